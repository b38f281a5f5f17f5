/*
 * Makes the texts of a letter from a card, the settings and a template. ParseLetterTemplate brings
 * the file's bytes to UTF-8 with "\n" line ends and splits off the subject; MakeLetter then fills
 * the placeholders and cuts the body into paragraphs. Card texts are converted on the way in, so a
 * Letter holds UTF-8 throughout.
 */
#include "print/core/letter.h"

#include <cstdio>

#include "base/charset.h"

namespace print {

namespace {

bool IsUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // n is the number of continuation bytes the lead byte asks for; 4 marks a byte that cannot
    // lead. A Windows-1252 "ü" (0xFC) ends up there, which makes the caller convert the text.
    const size_t n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
    if (n == 4 || i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

std::string Trimmed(const std::string& s) {
  size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

LetterTemplate ParseLetterTemplate(const std::string& bytes) {
  std::string text = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? bytes.substr(3) : bytes;
  if (!IsUtf8(text)) text = base::Cp1252ToUtf8(text);
  std::string unix;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      unix += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      unix += text[i];
    }
  }
  LetterTemplate t;
  const std::string key = "Betreff:";
  // The subject counts only at the very start, so the byte-order mark must be gone by now.
  if (unix.rfind(key, 0) == 0) {
    size_t end = unix.find('\n');
    t.subject = Trimmed(unix.substr(key.size(), end == std::string::npos ? std::string::npos : end - key.size()));
    // The subject line leaves the body together with its line end; a file with nothing else gives
    // an empty body.
    unix = end == std::string::npos ? std::string() : unix.substr(end + 1);
  }
  t.body = unix;
  return t;
}

Letter MakeLetter(const CardTexts& card, const LetterSettings& s, std::vector<std::string>* unknown) {
  Letter l;
  Placeholders names{s.labels, s.date};
  for (const std::string& line : s.sender)
    if (!Trimmed(line).empty()) l.senderLines.push_back(Trimmed(line));
  for (const std::string& line : l.senderLines) l.returnLine += (l.returnLine.empty() ? "" : " \u00b7 ") + line;
  for (const std::string& line : AddressLines(card)) l.address.push_back(base::Cp1252ToUtf8(line));
  l.date = s.date;
  l.subject = FillPlaceholders(s.subject.empty() ? s.templ.subject : s.subject, card, names, unknown);
  l.salutation = base::Cp1252ToUtf8(Salutation(card));
  // Paragraphs: runs of lines between empty lines; leading and trailing empty lines dropped.
  std::string body = FillPlaceholders(s.templ.body, card, names, unknown);
  // The split follows the filling, so a line whose only placeholder came out empty separates
  // paragraphs too. "A\nB\n\nC" gives "A\nB" and "C".
  std::string paragraph;
  size_t at = 0;
  while (at <= body.size()) {
    size_t end = body.find('\n', at);
    if (end == std::string::npos) end = body.size();
    std::string line = body.substr(at, end - at);
    if (Trimmed(line).empty()) {
      if (!paragraph.empty()) l.paragraphs.push_back(paragraph);
      paragraph.clear();
    } else {
      paragraph += (paragraph.empty() ? "" : "\n") + line;
    }
    at = end + 1;
  }
  // The last paragraph has no empty line after it when the body ends in text.
  if (!paragraph.empty()) l.paragraphs.push_back(paragraph);
  l.closing = s.closing;
  if (!l.senderLines.empty()) l.signature = l.senderLines.front();
  return l;
}

std::string NumericDate(int year, int month, int day) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", day, month, year);
  return buf;
}

// A character without a Windows-1252 byte does not survive the way there and back, so the texts
// differ.
bool FitsCp1252(const std::string& utf8) { return base::Cp1252ToUtf8(base::Utf8ToCp1252(utf8)) == utf8; }

}  // namespace print
