#include "shell/core/dde_service.h"

#include "base/charset.h"

namespace shell {
namespace {

// Folds only A to Z, independent of the locale; other bytes must match exactly.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Control characters have no place in a search text; the five bytes Windows-1252 leaves
// unassigned come back from the converter as C1 controls and are refused with them.
bool IsControl(unsigned char b) {
  // Tab and line breaks fall under the first test, so a text of several lines is refused. 0x80,
  // the euro sign, passes.
  return b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

DdeReply Refused(DdeReply::Status status, std::string message) {
  DdeReply r;
  r.status = status;
  r.message = std::move(message);
  return r;
}

DdeReply UnknownItem(std::string_view item) {
  return Refused(DdeReply::Status::kUnknownItem,
                 "Das Thema \"Private\" kennt das Element \"" + std::string(item) + "\" nicht.");
}

}  // namespace

DdeItem ParseDdeItem(std::string_view name) {
  if (EqualIgnoringCase(name, kItemQuickSearch)) return DdeItem::kQuickSearch;
  if (EqualIgnoringCase(name, kItemKeywordSearch)) return DdeItem::kKeywordSearch;
  if (EqualIgnoringCase(name, kItemFieldNames)) return DdeItem::kFieldNames;
  return DdeItem::kUnknown;
}

bool CheckPokeText(std::string_view utf8, size_t maxChars, std::string* cp1252, std::string* why) {
  cp1252->clear();
  // Every character the card files can hold comes back unchanged from Windows-1252; one they
  // cannot hold, or a malformed sequence, does not.
  std::string bytes = base::Utf8ToCp1252(utf8);
  bool representable = base::Cp1252ToUtf8(bytes) == utf8;
  for (unsigned char b : bytes) representable = representable && !IsControl(b);
  if (!representable) {
    *why = "Der Text enthält Zeichen, die eine Kartei nicht speichern kann.";
    return false;
  }
  if (bytes.size() > maxChars) {
    *why = "Der Text ist länger als " + std::to_string(maxChars) + " Zeichen.";
    return false;
  }
  *cp1252 = std::move(bytes);
  return true;
}

DdeService::DdeService(DdeFrame& frame) : frame_(frame) {}

DdeReply DdeService::poke(std::string_view item, std::string_view utf8Data) {
  DdeItem which = ParseDdeItem(item);
  if (which == DdeItem::kUnknown) return UnknownItem(item);
  if (which == DdeItem::kFieldNames)
    return Refused(DdeReply::Status::kWrongTransaction, "\"Send_Feldnamen\" wird angefordert, nicht gesendet.");
  std::string cp1252, why;
  size_t limit = which == DdeItem::kQuickSearch ? kQuickSearchMaxChars : kKeywordMaxChars;
  if (!CheckPokeText(utf8Data, limit, &cp1252, &why)) return Refused(DdeReply::Status::kInvalidText, why);

  CardFileWindow* window = frame_.activeCardFile();
  if (!window) return {};  // acknowledged; nothing to search in
  std::string text = base::Cp1252ToUtf8(cp1252);
  if (which == DdeItem::kQuickSearch) {
    frame_.setSearchText(text);
    window->indexSearch(text);
  } else if (keywordSearch_) {
    keywordSearch_(*window, text);
  } else {
    window->search();
  }
  return {};
}

std::optional<DdeReply> DdeService::pokeAtOnce(std::string_view item, std::string_view utf8Data) {
  if (ParseDdeItem(item) != DdeItem::kKeywordSearch || !openKeywordDialog_) return std::nullopt;
  std::string cp1252, why;
  if (!CheckPokeText(utf8Data, kKeywordMaxChars, &cp1252, &why)) return Refused(DdeReply::Status::kInvalidText, why);
  if (!openKeywordDialog_(base::Cp1252ToUtf8(cp1252))) return std::nullopt;
  return DdeReply{};
}

DdeReply DdeService::request(std::string_view item) {
  DdeItem which = ParseDdeItem(item);
  if (which == DdeItem::kUnknown) return UnknownItem(item);
  if (which != DdeItem::kFieldNames)
    return Refused(DdeReply::Status::kWrongTransaction, "\"" + std::string(item) + "\" wird gesendet, nicht angefordert.");
  DdeReply r;
  if (CardFileWindow* window = frame_.activeCardFile()) {
    r.data = window->fieldNameList();
  } else {
    r.data = kNoDataText;
  }
  return r;
}

}  // namespace shell
