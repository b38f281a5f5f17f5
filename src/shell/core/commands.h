// The command ids of the menu, the tool bar and the accelerators. Menu items carry their id as
// their object name ("204"), shortcuts as "accel204"; tests and scripts find them by it.
#pragma once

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

}  // namespace shell
