// The fixed numbers shared by the main window, the card-file windows, dialogs, print jobs and
// folder windows: the command ids of the menu, tool bar and accelerators, and the private window
// messages. Plain C++ that needs nothing of the shell, so the card-file core includes it too.
#pragma once

#include <cstdint>

namespace shell {

enum Command : int {
  CM_NEW = 101,
  CM_OPEN = 102,
  CM_SAVE = 103,
  CM_SAVE_AS = 104,
  CM_EXPORT = 105,
  CM_IMPORT = 106,
  CM_PACK_MEMOS = 107,
  CM_PRINT = 108,
  CM_SYNC = 109,  // Datei › Synchronisieren (a CardDAV address book)
  CM_PRINTER_SETUP = 110,
  CM_EXIT = 111,
  CM_MODEM_SETUP = 180,
  CM_CUT = 201,
  CM_COPY = 202,
  CM_PASTE = 203,
  CM_DELETE = 204,
  CM_SELECT_ALL = 205,
  CM_SELECT_NONE = 206,
  CM_MARK = 207,
  CM_UNMARK = 208,
  CM_UNDELETE = 209,
  CM_FONT = 301,
  CM_GROUP_NAMES = 302,
  CM_FIELD_NAMES = 303,
  CM_INDEX = 304,
  CM_COLUMN_COUNT = 305,
  CM_FOLDERS = 306,
  CM_SECOND_RANK = 307,
  CM_SEARCH = 401,
  CM_SEARCH_NEXT = 402,
  CM_SHOW_ALL = 403,
  CM_SINGLE_VIEW = 404,
  CM_SHOW_DELETED = 405,
  CM_BIRTHDAYS = 406,
  CM_FIND_DUPLICATES = 407,
  CM_HELP_INDEX = 901,
  CM_HELP_FUNCTIONS = 902,
  CM_HELP_COMMANDS = 903,
  CM_HELP_KEYS = 904,
  CM_ABOUT = 999,
  CM_CLEAR_SEARCH_CHAR = 1903,
  CM_NEW_RECORD = 1905,
  CM_OPEN_FOLDER = 1907,
  CM_DIAL = 1924,
  CM_RUN_TAGWERKS = 1954,
  CM_RUN_EILBRIEF = 1955,
  CM_RUN_ETIKETTWERK = 1967,
  // the Window menu
  CM_ARRANGE_ICONS = 24335,
  CM_TILE = 24336,
  CM_CASCADE = 24337,
  CM_CLOSE_ALL = 24338,
};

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

}  // namespace shell
