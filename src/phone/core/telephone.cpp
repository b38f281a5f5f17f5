/*
 * Turns the dialog's buttons into numbers to dial and keeps what a redial needs. Texts stay UTF-8
 * until Dial, BusyAnswer or Accept converts them to Windows-1252. chosenField decides which number
 * AutoDial and BusyAnswer repeat: one of the five edits, or the number box when it is 0. While
 * autoRedial is set, a BUSY dials that number again.
 */
#include "phone/core/telephone.h"

#include "base/charset.h"

namespace phone {

namespace {

// At most n characters of a UTF-8 text, never cutting a character.
std::string FirstChars(const std::string& utf8, size_t n) {
  size_t at = 0, chars = 0;
  while (at < utf8.size() && chars < n) {
    // Steps over the lead byte, then over its continuation bytes (10xxxxxx), so "ü" moves at by
    // two and chars by one.
    ++at;
    while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) ++at;
    ++chars;
  }
  return utf8.substr(0, at);
}

}  // namespace

void Telephone::Start(const DialCard* card, int chosenField) {
  this->chosenField = chosenField >= 1 && chosenField <= 5 ? chosenField : 0;
  numbers = {};
  if (card)
    for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = FirstChars(card->numbers[i], kNumberEditChars);
  // The history is kept in the settings file as Windows-1252.
  list.clear();
  for (const std::string& n : settings_.NumberHistory) list.push_back(base::Cp1252ToUtf8(n));
}

void Telephone::Keypad(int id) {
  // Button 105 gives 105 - 101 = 4 and appends "4"; once the buffer is full, further digits are
  // ignored.
  if (id >= kKeypadZero && id < kKeypadZero + 10) {
    if (numberBuffer.size() < kNumberBufferChars) numberBuffer += static_cast<char>('0' + (id - kKeypadZero));
  } else if (id == kKeypadStar) {
    if (!numberBuffer.empty()) numberBuffer.pop_back();
  } else if (id == kKeypadHash) {
    numberBuffer.clear();
  }
}

void Telephone::DialField(int index) {
  if (index < 1 || index > 5) return;
  chosenField = index;
  if (!numbers[index - 1].empty()) Dial(numbers[index - 1]);
}

void Telephone::DialBox(const std::string& boxText) {
  chosenField = 0;
  numberBuffer = FirstChars(boxText, kNumberBufferChars);
  if (numberBuffer.empty()) return;
  // Only the top entry is compared, so a number from further down is listed twice until Accept.
  if (list.empty() || list.front() != numberBuffer) list.insert(list.begin(), numberBuffer);
  Dial(numberBuffer);
}

std::string Telephone::RedialNumber(const std::string& boxText) const {
  return chosenField >= 1 && chosenField <= 5 ? numbers[chosenField - 1] : boxText;
}

void Telephone::AutoDial(const std::string& boxText) {
  // Set before Dial, whose waits process messages and may already deliver a BUSY.
  autoRedial = !dialOnDesktop;
  std::string number = RedialNumber(boxText);
  if (!number.empty()) Dial(number);
}

void Telephone::Dial(const std::string& number) {
  const std::string bytes = base::Utf8ToCp1252(number);
  if (dialOnDesktop) dialOnDesktop(bytes);
  else dialler_.Dial(bytes);
}

void Telephone::BusyAnswer(const std::string& boxText) {
  if (!autoRedial) return;
  std::string number = RedialNumber(boxText);
  if (!number.empty()) dialler_.Dial(base::Utf8ToCp1252(number));
}

void Telephone::HangUp() {
  // Before the hang-up's own waits: a BUSY read meanwhile must not dial again.
  autoRedial = false;
  dialler_.HangUp();
  handsetLifted = false;
}

void Telephone::Accept() {
  // The top ten are picked before SetNumberHistory sorts; given the whole list, it would keep the
  // ten lowest in byte order instead.
  std::vector<std::string> first;
  for (size_t i = 0; i < std::min<size_t>(list.size(), kNumberHistoryCapacity); ++i)
    first.push_back(base::Utf8ToCp1252(list[i]));
  settings_.SetNumberHistory(std::move(first));
}

}  // namespace phone
