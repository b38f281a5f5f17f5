#include "cardfile/core/keys.h"

#include <cstdio>

#include "engine/dates.h"

namespace cardfile {

namespace {

constexpr int kFieldLength[13] = {30, 30, 30, 30, 7, 20, 7, 20, 30, 30, 30, 15, 0};

std::string PadOrCut(std::string s, size_t length) {
  s.resize(length, ' ');
  return s;
}

std::string RightAligned(long long value, size_t width) {
  std::string s = std::to_string(value);
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

}  // namespace

std::string Fold(std::string_view text) {
  // Ordering must not depend on the country of the moment except for the one rule the old
  // German DOS code page needs: 0xE1 was ß there.
  const bool german = engine::DateFormatCode() == 5;
  std::string out;
  out.reserve(text.size() + 4);
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case 0xE4: case 0xC4: out += "AE"; continue;
      case 0xF6: case 0xD6: out += "OE"; continue;
      case 0xFC: case 0xDC: out += "UE"; continue;
      case 0xDF: out += "SS"; continue;
      default: break;
    }
    if (c < 0x30 || (c >= 0x7B && c <= 0xC3)) continue;  // blanks, punctuation, symbols
    if (c == 0xE1 && german) {
      out += "SS";
      continue;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    out += static_cast<char>(c);
  }
  return out;
}

std::string FoldTo(std::string_view text, int length) { return PadOrCut(Fold(text), length); }

std::string RecNoText(int32_t recNo) { return RightAligned(recNo, 6); }

int CardKeyLength(int slot) {
  if (slot == 1) return 7;
  if (slot == 14) return 12;
  if (slot >= 2 && slot <= 13) return kFieldLength[slot - 2] + 6;
  return 0;
}

int FolderKeyLength(int slot) {
  if (slot == 1) return 7;
  if (slot == 2) return 12;
  return 0;
}

std::string CardKeyText(int slot, const CardRecord& record) {
  if (slot >= 2 && slot <= 13) {
    int n = slot - 1;
    return FoldTo(record.DisplayText(n), kFieldLength[n - 1]);
  }
  if (slot == 14) {
    // Month, day, year of the display date (for DD.MM.YY), so that a year's birthdays stand
    // together whatever the year of birth; an empty date gives blanks.
    std::string d = PadOrCut(record.DATUM.str(), 8);
    return d.substr(3, 2) + d.substr(0, 2) + d.substr(6, 2);
  }
  return std::string();
}

std::string CardKeyOf(int slot, const CardRecord& record, int32_t recNo) {
  if (slot == 1) return (record.deleted ? "0" : "1") + RecNoText(recNo);
  if (slot >= 2 && slot <= 14) return CardKeyText(slot, record) + RecNoText(recNo);
  return std::string();
}

std::string FolderKeyOf(int slot, const FolderRecord& record, int32_t recNo) {
  if (slot == 1) return (record.deleted ? "0" : "1") + RecNoText(recNo);
  if (slot == 2) {
    std::string owner = RightAligned(record.Besitzer, 10);
    if (owner.size() > 10) owner = owner.substr(owner.size() - 10);
    return PadOrCut(record.Ordner.str(), 2) + owner;
  }
  return std::string();
}

}  // namespace cardfile
