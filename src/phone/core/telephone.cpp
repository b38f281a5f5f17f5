#include "phone/core/telephone.h"

namespace phone {

void Telephone::Start(const DialCard* card, int chosenField) {
  this->chosenField = chosenField >= 1 && chosenField <= 5 ? chosenField : 0;
  numbers = {};
  if (card)
    for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = card->numbers[i].substr(0, kNumberEditChars);
  list = settings_.NumberHistory;
}

void Telephone::Keypad(int id) {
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
  numberBuffer = boxText.substr(0, kNumberBufferChars);
  if (numberBuffer.empty()) return;
  if (list.empty() || list.front() != numberBuffer) list.insert(list.begin(), numberBuffer);
  Dial(numberBuffer);
}

std::string Telephone::RedialNumber(const std::string& boxText) const {
  return chosenField >= 1 && chosenField <= 5 ? numbers[chosenField - 1] : boxText;
}

void Telephone::AutoDial(const std::string& boxText) {
  autoRedial = !dialOnDesktop;
  std::string number = RedialNumber(boxText);
  if (!number.empty()) Dial(number);
}

void Telephone::Dial(const std::string& number) {
  if (dialOnDesktop) dialOnDesktop(number);
  else dialler_.Dial(number);
}

void Telephone::BusyAnswer(const std::string& boxText) {
  if (!autoRedial) return;
  std::string number = RedialNumber(boxText);
  if (!number.empty()) dialler_.Dial(number);
}

void Telephone::HangUp() {
  // Before the hang-up's own waits: a BUSY read meanwhile must not dial again.
  autoRedial = false;
  dialler_.HangUp();
  handsetLifted = false;
}

void Telephone::Accept() {
  std::vector<std::string> first(list.begin(), list.begin() + std::min<size_t>(list.size(), kNumberHistoryCapacity));
  settings_.SetNumberHistory(std::move(first));
}

}  // namespace phone
