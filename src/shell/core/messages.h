// The private window messages: fixed numbers between the main window, the card-file windows,
// dialogs, print jobs and folder windows, and the small layer that delivers them.
//
// `send` calls the target at once and returns its answer. `post` queues the message through
// the Qt event loop and delivers it later, unless the target has been destroyed meanwhile.
// A target dispatches all its messages in one place, its handleMessage.
//
// Where a Windows message carried a pointer to text in lParam (a search text, a buffer to be
// filled), the text travels in Message::text, in UTF-8; a target that answers with text
// writes it there (only `send` brings it back).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace shell {

// Window-system messages the layer also carries.
constexpr uint16_t WM_SETFOCUS = 0x0007;
constexpr uint16_t WM_CLOSE = 0x0010;
constexpr uint16_t WM_COMMAND = 0x0111;

// Frame and card-file window messages.
constexpr uint16_t WM_PRINT = 108;
constexpr uint16_t WM_COLUMN_MOVED = 1900;
constexpr uint16_t WM_FOCUS_LIST = 1901;
constexpr uint16_t WM_REDRAW_COLUMN = 1902;
constexpr uint16_t WM_LETTER_BUTTON = 1904;
constexpr uint16_t WM_NEW_RECORD = 1905;
constexpr uint16_t WM_CHOOSE_COLUMN_FIELD = 1906;
constexpr uint16_t WM_OPEN_FOLDER = 1907;
constexpr uint16_t WM_LETTER_SEARCH = 1908;
constexpr uint16_t WM_SET_SEARCH_TEXT = 1909;
constexpr uint16_t WM_INDEX_SEARCH = 1910;
constexpr uint16_t WM_CHOOSE_FONT = 1912;
constexpr uint16_t WM_CARDFILE_COUNT = 1913;
constexpr uint16_t WM_EDIT_RECORD = 1914;
constexpr uint16_t WM_DELETE_SELECTED = 1917;
constexpr uint16_t WM_SELECT_ALL = 1918;
constexpr uint16_t WM_SELECT_NONE = 1919;
constexpr uint16_t WM_REFRESH = 1920;
constexpr uint16_t WM_SHOW_DELETED = 1921;
constexpr uint16_t WM_SHOW_TOOL = 1923;
constexpr uint16_t WM_SET_FILENAME = 1925;
constexpr uint16_t WM_GET_FILENAME = 1926;
constexpr uint16_t WM_BINDER_PAGE = 1927;
constexpr uint16_t WM_BINDER_TAB = 1928;
constexpr uint16_t WM_SHOW_FILEINFO = 1929;
constexpr uint16_t WM_GET_WORKAREA = 1930;
constexpr uint16_t WM_ENABLE_FOLDERBUTTON = 1931;
constexpr uint16_t WM_SHOW_ALL = 1932;
constexpr uint16_t WM_SHOW_COUNTS = 1933;
constexpr uint16_t WM_GET_ACTIVE_CARDFILE = 1934;
constexpr uint16_t WM_GET_LISTBOX = 1935;
constexpr uint16_t WM_FOLDER_OPTIONS = 1936;
constexpr uint16_t WM_GET_DELETEDVIEW = 1937;
constexpr uint16_t WM_UNDELETE_SELECTED = 1938;
constexpr uint16_t WM_GET_SELECTED_DOCUMENT = 1939;
constexpr uint16_t WM_SHOW_MEMO = 1940;
constexpr uint16_t WM_GET_CARDTABLE = 1941;
constexpr uint16_t WM_SET_CARDTABLE = 1942;
constexpr uint16_t WM_GET_FOLDERTABLE = 1943;
constexpr uint16_t WM_SET_FOLDERTABLE = 1944;
constexpr uint16_t WM_CHOOSE_INDEX = 1945;
constexpr uint16_t WM_CHOOSE_COLUMN_COUNT = 1946;
constexpr uint16_t WM_EDIT_GROUP_NAMES = 1947;
constexpr uint16_t WM_EDIT_FIELD_LABELS = 1948;
constexpr uint16_t WM_SEARCH = 1949;
constexpr uint16_t WM_FORM_NAVIGATE = 1950;
constexpr uint16_t WM_SINGLE_VIEW = 1951;
constexpr uint16_t WM_MARK_SELECTED = 1952;
constexpr uint16_t WM_UNMARK_SELECTED = 1953;
constexpr uint16_t WM_RUN_TAGWERKS = 1954;
constexpr uint16_t WM_RUN_EILBRIEF = 1955;
constexpr uint16_t WM_CHOOSE_SECOND_RANK = 1956;
constexpr uint16_t WM_SPINE_PASSON = 1957;
constexpr uint16_t WM_PHONE_OFFHOOK = 1958;
constexpr uint16_t WM_PACK_MEMOS = 1959;
constexpr uint16_t WM_RUN_EXPORT = 1960;
constexpr uint16_t WM_RUN_IMPORT = 1961;
constexpr uint16_t WM_GET_WINDOW_KIND = 1962;
constexpr uint16_t WM_FILL_FIELD_LABELS = 1963;
constexpr uint16_t WM_PRINT_FETCH_RECORD = 1966;
constexpr uint16_t WM_RUN_ETIKETTWERK = 1967;
constexpr uint16_t WM_PHONE_STATUS = 1968;
constexpr uint16_t WM_PHONE_BUSY = 1969;
constexpr uint16_t WM_SHOW_LIST_TITLE = 1970;
constexpr uint16_t WM_GET_LIST_TITLE = 1971;
constexpr uint16_t WM_DIAL_FIELD = 1972;
constexpr uint16_t WM_GET_FIELD_NAME_LIST = 1973;

// The tool bar's hover notification (a registered message in the old window system; here a
// fixed number above the private range).
constexpr uint16_t WM_SHOW_HINT = 0xC001;

struct Message {
  uint16_t id = 0;
  intptr_t wParam = 0;
  intptr_t lParam = 0;
  std::string text;  // UTF-8
};

class MessageTarget {
 public:
  MessageTarget();
  virtual ~MessageTarget();
  MessageTarget(const MessageTarget&) = delete;
  MessageTarget& operator=(const MessageTarget&) = delete;

  virtual intptr_t handleMessage(Message& message) = 0;

  // Alive while the target exists; posted messages hold a weak reference.
  std::weak_ptr<void> lifeToken() const { return alive_; }

 private:
  std::shared_ptr<void> alive_;
};

// Delivers at once; 0 when target is null. The target may write an answer into message.text.
intptr_t send(MessageTarget* target, Message& message);
intptr_t send(MessageTarget* target, uint16_t id, intptr_t wParam = 0, intptr_t lParam = 0);
// Queues for the event loop; dropped when the target is gone by then, or when there is no
// application object to run the loop.
void post(MessageTarget* target, Message message);
void post(MessageTarget* target, uint16_t id, intptr_t wParam = 0, intptr_t lParam = 0);

// A handle as the messages carry it (WM_GET_ACTIVE_CARDFILE answers one; 0 = none).
inline intptr_t HandleOf(MessageTarget* target) { return reinterpret_cast<intptr_t>(target); }
inline MessageTarget* TargetOf(intptr_t handle) { return reinterpret_cast<MessageTarget*>(handle); }

}  // namespace shell
