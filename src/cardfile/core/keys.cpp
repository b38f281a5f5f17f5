#include "cardfile/core/keys.h"

#include <charconv>
#include <cstdio>

#include "engine/dates.h"

namespace cardfile {

namespace {

constexpr int kFieldLength[13] = {30, 30, 30, 30, 7, 20, 7, 20, 30, 30, 30, 15, 0};

std::string PadOrCut(std::string s, size_t length) {
  s.resize(length, ' ');
  return s;
}

void AppendRightAligned(std::string& out, long long value, size_t width) {
  char digits[24];
  const size_t n = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  if (n < width) out.append(width - n, ' ');
  out.append(digits, n);
}

std::string RightAligned(long long value, size_t width) {
  std::string s;
  AppendRightAligned(s, value, width);
  return s;
}

// What each byte folds to: nothing, one or two characters.
struct FoldTable {
  uint8_t length[256];
  char text[256][2];
};

constexpr FoldTable MakeFoldTable(bool german) {
  FoldTable t{};
  for (int c = 0; c < 256; ++c) {
    auto put = [&](const char* s, uint8_t n) {
      t.length[c] = n;
      t.text[c][0] = s[0];
      t.text[c][1] = n > 1 ? s[1] : '\0';
    };
    if (c == 0xE4 || c == 0xC4) put("AE", 2);
    else if (c == 0xF6 || c == 0xD6) put("OE", 2);
    else if (c == 0xFC || c == 0xDC) put("UE", 2);
    else if (c == 0xDF) put("SS", 2);
    else if (c < 0x30 || (c >= 0x7B && c <= 0xC3)) put("", 0);  // blanks, punctuation, symbols
    else if (c == 0xE1 && german) put("SS", 2);
    else {
      const char one[1] = {static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c)};
      put(one, 1);
    }
  }
  return t;
}

// Ordering must not depend on the country of the moment except for the one rule the old
// German DOS code page needs: 0xE1 was ß there.
constexpr FoldTable kFold = MakeFoldTable(false);
constexpr FoldTable kFoldGerman = MakeFoldTable(true);

// Appends the fold of text to out.
void AppendFolded(std::string& out, std::string_view text) {
  const FoldTable& table = engine::DateFormatCode() == 5 ? kFoldGerman : kFold;
  const size_t at = out.size();
  out.resize(at + 2 * text.size());
  char* p = out.data() + at;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    p[0] = table.text[c][0];
    p[1] = table.text[c][1];
    p += table.length[c];
  }
  out.resize(static_cast<size_t>(p - out.data()));
}

// The key of a field slot without its record number, appended to out.
void AppendKeyText(std::string& out, int slot, const CardRecord& record) {
  if (slot >= 2 && slot <= 13) {
    const int n = slot - 1;
    const size_t at = out.size();
    AppendFolded(out, record.DisplayText(n));
    out.resize(at + static_cast<size_t>(kFieldLength[n - 1]), ' ');
  } else if (slot == 14) {
    // Month, day, year of the display date (for DD.MM.YY), so that a year's birthdays stand
    // together whatever the year of birth; an empty date gives blanks.
    std::string d = PadOrCut(record.DATUM.str(), 8);
    out += d.substr(3, 2) + d.substr(0, 2) + d.substr(6, 2);
  }
}

}  // namespace

std::string Fold(std::string_view text) {
  std::string out;
  AppendFolded(out, text);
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
  std::string key;
  AppendKeyText(key, slot, record);
  return key;
}

// Built in one string: the key routines run for every record of every index build.
std::string CardKeyOf(int slot, const CardRecord& record, int32_t recNo) {
  std::string key;
  if (slot == 1) {
    key.reserve(7);
    key += record.deleted ? '0' : '1';
  } else if (slot >= 2 && slot <= 14) {
    key.reserve(static_cast<size_t>(CardKeyLength(slot)) + 64);
    AppendKeyText(key, slot, record);
  } else {
    return key;
  }
  AppendRightAligned(key, recNo, 6);
  return key;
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

std::string FolderField(int folder) { return std::string(" ") + static_cast<char>('0' + folder); }

std::string FolderOwnerKey(int folder, int32_t owner) {
  FolderRecord entry{};
  entry.Ordner = FolderField(folder);
  entry.Besitzer = owner;
  return FolderKeyOf(2, entry, 0);
}

}  // namespace cardfile
