// Feeds arbitrary item names and texts to the service other programs reach over D-Bus, as the
// bus hands them over: the item up to the first zero byte, the text after it. A text that gets
// through reaches the card-file window as the card files can hold it.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/charset.h"
#include "fake_card_file_window.h"
#include "shell/core/dde_service.h"

namespace {

// The card-file window: it only notes what it was asked to search.
class Window : public FakeCardFileWindow {
 public:
  Window() { fieldNames = "Firma 1|Name"; }
  void indexSearch(const std::string& utf8Text) override { searched = utf8Text; }
  std::string searched;
};

// The frame: it answers with its one card-file window.
class Frame : public shell::DdeFrame {
 public:
  explicit Frame(Window& window) : window_(window) {}
  shell::CardFileWindow* activeCardFile() const override { return &window_; }
  void setSearchText(const std::string&) override {}

 private:
  Window& window_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t zero = input.find('\0');
  const std::string_view item = input.substr(0, zero);
  const std::string_view text = zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1);

  Window window;
  Frame frame(window);
  shell::DdeService service(frame);
  const shell::DdeReply poke = service.poke(item, text);
  service.request(item);

  if (poke.status == shell::DdeReply::Status::kOk && shell::ParseDdeItem(item) == shell::DdeItem::kQuickSearch) {
    // What reaches the window is the text itself, within the field's length, and no control.
    if (window.searched != text) __builtin_trap();
    const std::string cp1252 = base::Utf8ToCp1252(window.searched);
    if (cp1252.size() > shell::kQuickSearchMaxChars) __builtin_trap();
    for (unsigned char c : cp1252)
      if (c < 0x20) __builtin_trap();
  }
  std::string cp1252, why;
  const bool taken = shell::CheckPokeText(text, shell::kKeywordMaxChars, &cp1252, &why);
  if (taken != why.empty() || (taken && base::Cp1252ToUtf8(cp1252) != text)) __builtin_trap();
  return 0;
}
