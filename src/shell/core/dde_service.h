// The service other programs use to drive the active card file: topic "Private" with the
// items "Suche_normal" (quick search), "Suche_Stichwort" (the search dialog) and
// "Send_Feldnamen" (the labels of the display fields). This is the logic without the bus:
// it checks the item and the text and talks to the frame and its active card-file window; the
// D-Bus binding (shell/dbus) only carries the calls.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/core/card_file_child.h"

namespace shell {

constexpr char kDdeTopic[] = "Private";
constexpr char kItemQuickSearch[] = "Suche_normal";
constexpr char kItemKeywordSearch[] = "Suche_Stichwort";
constexpr char kItemFieldNames[] = "Send_Feldnamen";
constexpr char kNoDataText[] = "Keine Daten da!";
constexpr size_t kQuickSearchMaxChars = 35;
constexpr size_t kKeywordMaxChars = 20;  // the search dialog's keyword field

enum class DdeItem { kQuickSearch, kKeywordSearch, kFieldNames, kUnknown };

// Item names are compared without regard to ASCII case, as the old string handles were.
DdeItem ParseDdeItem(std::string_view name);

// A poked text as the card file can hold it: Windows-1252 bytes, or empty with *why set when
// the text is longer than maxChars characters or has a character the card files cannot hold
// (control characters included). A text is refused whole, never cut.
bool CheckPokeText(std::string_view utf8, size_t maxChars, std::string* cp1252, std::string* why);

struct DdeReply {
  enum class Status { kOk, kUnknownItem, kWrongTransaction, kInvalidText };
  Status status = Status::kOk;
  std::string data;     // a request's answer (UTF-8)
  std::string message;  // German text of a refusal
};

// The main window as the service sees it: its active card-file window and its quick-search field.
class DdeFrame {
 public:
  virtual ~DdeFrame() = default;
  virtual CardFileWindow* activeCardFile() const = 0;  // nullptr when none is open
  virtual void setSearchText(const std::string& utf8Text) = 0;
};

class DdeService {
 public:
  explicit DdeService(DdeFrame& frame);

  // Opens the search dialog of a card-file window; keyword (UTF-8) is empty or checked. The
  // default opens the window's search dialog as it stands; the search dialog's owner may put a
  // hook in that fills in the keyword.
  using KeywordSearch = std::function<void(CardFileWindow& window, const std::string& keyword)>;
  void setKeywordSearch(KeywordSearch hook) { keywordSearch_ = std::move(hook); }
  // Puts a keyword (UTF-8) into a search dialog that is open already; false when none is.
  using OpenKeywordDialog = std::function<bool(const std::string& keyword)>;
  void setOpenKeywordDialog(OpenKeywordDialog hook) { openKeywordDialog_ = std::move(hook); }

  // A poke that can be answered while other work is under way, without waiting for it: a
  // keyword for a search dialog that is open already goes into that dialog instead of opening
  // another. Nothing when the poke must wait for its turn.
  std::optional<DdeReply> pokeAtOnce(std::string_view item, std::string_view utf8Data);

  // A poke: without an active card-file window it is acknowledged and does nothing.
  DdeReply poke(std::string_view item, std::string_view utf8Data);
  // A request: "Send_Feldnamen" answers the active window's label list or "Keine Daten da!".
  DdeReply request(std::string_view item);

 private:
  DdeFrame& frame_;
  KeywordSearch keywordSearch_;
  OpenKeywordDialog openKeywordDialog_;
};

}  // namespace shell
