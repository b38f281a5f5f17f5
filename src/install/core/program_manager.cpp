/*
 * Translates bracketed Program Manager commands into freedesktop.org menu and autostart files.
 * ProgramItemCommand() builds the text for one item and FitCommandBlock() cuts it to a size limit;
 * DesktopMenu::execute() has it parsed and carries out the commands in order. CreateGroup and
 * ShowGroup set currentGroup_, which AddItem needs, so a group command has to come first.
 * Connect() hands out a menu object only after checking that the directories it writes to are
 * usable.
 */
#include "install/core/program_manager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "platform/file_bytes.h"
#include "platform/profile.h"
#include "platform/windirs.h"

namespace install {

const char kAutostartGroup[] = "AUTOSTART";

namespace {

std::string EnvDir(const char* name) {
  const char* v = std::getenv(name);
  // The XDG base-directory rules ignore relative paths.
  return (v && v[0] == '/') ? std::string(v) : std::string();
}

// A desktop entry string value: backslash and control characters escaped, so a value can
// never start a new line (and with it a new key).
std::string EntryValue(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Other control characters are dropped. The cast matters because the bytes of UTF-8
        // letters are negative where char is signed and would otherwise be dropped too.
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
  }
  // Readers skip spaces after the equals sign, so a leading one is written as \s to survive.
  if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
  return out;
}

std::string XmlText(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

bool IsRegularFile(const std::string& path, mode_t* mode = nullptr) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (mode) *mode = st.st_mode;
  return true;
}

bool IsAutostart(std::string_view group) { return platform::profile::SameName(group, kAutostartGroup); }

std::string Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

std::string ProgramItemCommand(std::string_view group, std::string_view targetDir, std::string_view name) {
  std::string g(group), t(targetDir), n(name);
  return "[CreateGroup(" + g + ")][ShowGroup(" + g + ",1)][AddItem(" + t + "/" + n + "," + n + "," + t + "/" + n +
         ",0)]";
}

std::string FitCommandBlock(const std::string& text, size_t blockSize) {
  if (blockSize == 0) return std::string();
  // One byte is held back, so at most blockSize - 1 characters come back. For "[A(1)][B(2)]" and a
  // blockSize of 10 the limit is 9: the first command ends at 6 and fits, the second at 12 does
  // not. When not even the first fits, the result is empty.
  if (text.size() <= blockSize - 1) return text;
  size_t keep = 0;
  for (size_t end = text.find(']'); end != std::string::npos && end + 1 <= blockSize - 1;
       end = text.find(']', end + 1))
    keep = end + 1;
  return text.substr(0, keep);
}

// One malformed command makes the whole result nullopt, so execute() does not start on text it can
// read only in part. Commands must follow each other with nothing in between; empty text gives an
// empty list.
std::optional<std::vector<MenuCommand>> ParseMenuCommands(std::string_view text) {
  std::vector<MenuCommand> commands;
  size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] != '[') return std::nullopt;
    size_t close = text.find(']', pos);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view body = text.substr(pos + 1, close - pos - 1);
    size_t open = body.find('(');
    if (open == std::string_view::npos || body.back() != ')') return std::nullopt;
    MenuCommand cmd;
    cmd.verb = Trim(body.substr(0, open));
    // The body is known to end in ")", so the length cannot drop below zero. For
    // "ShowGroup(Spiele,1)" open is 9 and the body 19 long, which leaves the 8 characters
    // "Spiele,1".
    std::string_view args = body.substr(open + 1, body.size() - open - 2);
    if (args.find_first_of("()") != std::string_view::npos) return std::nullopt;
    size_t a = 0;
    while (true) {
      size_t comma = args.find(',', a);
      cmd.args.push_back(Trim(args.substr(a, comma == std::string_view::npos ? std::string_view::npos : comma - a)));
      if (comma == std::string_view::npos) break;
      a = comma + 1;
    }
    commands.push_back(std::move(cmd));
    pos = close + 1;
  }
  return commands;
}

std::optional<DesktopMenu> DesktopMenu::Connect(std::string* error) {
  Paths paths;
  paths.dataHome = EnvDir("XDG_DATA_HOME");
  paths.configHome = EnvDir("XDG_CONFIG_HOME");
  std::string home = EnvDir("HOME");
  // HOME is only a fallback, applied to each directory separately; with both XDG variables set it
  // is not needed.
  if (paths.dataHome.empty() && !home.empty()) paths.dataHome = home + "/.local/share";
  if (paths.configHome.empty() && !home.empty()) paths.configHome = home + "/.config";
  if (paths.dataHome.empty() || paths.configHome.empty()) {
    *error = "Kein Benutzerverzeichnis für Menüeinträge (HOME und XDG_DATA_HOME fehlen).";
    return std::nullopt;
  }
  return ConnectAt(paths, error);
}

std::optional<DesktopMenu> DesktopMenu::ConnectAt(const Paths& paths, std::string* error) {
  for (const std::string& dir : {paths.dataHome + "/applications", paths.dataHome + "/desktop-directories",
                                 paths.configHome + "/menus/applications-merged", paths.configHome + "/autostart"}) {
    if (!platform::MakeDirectories(dir) || access(dir.c_str(), W_OK) != 0) {
      *error = "Das Verzeichnis " + dir + " kann nicht beschrieben werden.";
      return std::nullopt;
    }
  }
  return DesktopMenu(paths);
}

std::string DesktopMenu::Slug(std::string_view name) {
  std::string out;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    // Only ASCII letters and digits stay, and a run of other bytes becomes one hyphen, with none
    // at either end. "Große Spiele 2" gives "gro-e-spiele-2", the two bytes of ß sharing a hyphen.
    bool keep = u < 0x80 && std::isalnum(u);
    if (keep)
      out += static_cast<char>(std::tolower(u));
    else if (!out.empty() && out.back() != '-')
      out += '-';
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? std::string("eintrag") : out;
}

// Quoting comes first, then % is doubled because a single one starts a field code. EntryValue()
// goes last because a reader undoes its escapes first: /opt/a$b is quoted as "/opt/a\$b" and
// stored as "/opt/a\\$b".
std::string DesktopMenu::ExecArgument(const std::string& path) {
  static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string arg;
  if (path.find_first_of(reserved) != std::string::npos) {
    arg = "\"";
    for (char c : path) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') arg += '\\';
      arg += c;
    }
    arg += "\"";
  } else {
    arg = path;
  }
  std::string out;
  for (char c : arg) {
    if (c == '%') out += "%%";
    else out += c;
  }
  return EntryValue(out);
}

bool DesktopMenu::writeFile(const std::string& path, const std::string& text, std::string* error) {
  if (platform::WriteFileBytesSafely(path, text) != 0) {
    *error = "Die Datei " + path + " konnte nicht geschrieben werden.";
    return false;
  }
  written_.push_back(path);
  return true;
}

bool DesktopMenu::createGroup(const std::string& group, std::string* error) {
  currentGroup_ = group;
  // Autostart items go into a directory of their own, so this group needs no menu files.
  // currentGroup_ is already set, which is what addItem() relies on.
  if (IsAutostart(group)) return true;
  // One slug names both files and the category. addItem() builds its Categories line from the same
  // slug, and that match is what puts an item into the group, so the two places have to change
  // together.
  const std::string id = "sunmeadow-" + Slug(group);
  std::string directory = "[Desktop Entry]\nType=Directory\nName=" + EntryValue(group) + "\nIcon=folder\n";
  std::string menu =
      "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
      "<Menu>\n"
      "  <Name>Applications</Name>\n"
      "  <Menu>\n"
      "    <Name>" + XmlText(id) + "</Name>\n"
      "    <Directory>" + XmlText(id) + ".directory</Directory>\n"
      "    <Include>\n"
      "      <Category>X-Sunmeadow-" + XmlText(Slug(group)) + "</Category>\n"
      "    </Include>\n"
      "  </Menu>\n"
      "</Menu>\n";
  return writeFile(paths_.dataHome + "/desktop-directories/" + id + ".directory", directory, error) &&
         writeFile(paths_.configHome + "/menus/applications-merged/" + id + ".menu", menu, error);
}

bool DesktopMenu::addItem(const std::vector<std::string>& args, std::string* error) {
  // AddItem(command line, name, icon file, icon index)
  if (currentGroup_.empty() || args.empty() || args.size() > 4 || args[0].empty()) {
    *error = "Der Programmeintrag ist fehlerhaft.";
    return false;
  }
  const std::string& program = args[0];
  std::string name = args.size() > 1 && !args[1].empty() ? args[1] : program.substr(program.rfind('/') + 1);
  std::string iconFile = args.size() > 2 ? args[2] : program;

  mode_t mode = 0;
  // A regular file with any execute bit is started directly; anything else, such as a document, is
  // handed to xdg-open.
  bool runnable = IsRegularFile(program, &mode) && (mode & 0111) != 0;
  std::string exec = runnable ? ExecArgument(program) : "xdg-open " + ExecArgument(program);
  std::string icon;
  // The icon file itself is tried first but counts only with a picture extension. For
  // /opt/k/korven that leaves korven.svg, korven.png and korven.xpm, the first hit winning; with
  // none the entry gets no Icon line.
  for (const char* ext : {"", ".svg", ".png", ".xpm"}) {
    std::string candidate = iconFile + ext;
    bool picture = candidate.size() > 4 && (candidate.ends_with(".svg") || candidate.ends_with(".png") ||
                                            candidate.ends_with(".xpm"));
    if (picture && IsRegularFile(candidate)) {
      icon = candidate;
      break;
    }
  }

  // A program item is named after its file ("korven"); the desktop's menu lists applications by
  // their title, which starts with a capital ("Korven").
  std::string title = name;
  if (!title.empty() && title[0] >= 'a' && title[0] <= 'z') title[0] = static_cast<char>(title[0] - 'a' + 'A');
  std::string entry = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + EntryValue(title) + "\nExec=" + exec + "\n";
  size_t slash = program.rfind('/');
  // Path sets the working directory. It is left out for a program directly below the root or
  // without a slash.
  if (slash != std::string::npos && slash > 0) entry += "Path=" + EntryValue(program.substr(0, slash)) + "\n";
  if (!icon.empty()) entry += "Icon=" + EntryValue(icon) + "\n";
  entry += "Terminal=false\n";

  std::string path;
  if (IsAutostart(currentGroup_)) {
    path = paths_.configHome + "/autostart/sunmeadow-" + Slug(name) + ".desktop";
  } else {
    entry += "Categories=X-Sunmeadow-" + Slug(currentGroup_) + ";\n";
    path = paths_.dataHome + "/applications/sunmeadow-" + Slug(currentGroup_) + "-" + Slug(name) + ".desktop";
  }
  return writeFile(path, entry, error);
}

bool DesktopMenu::execute(std::string_view commandText, std::string* error) {
  auto commands = ParseMenuCommands(commandText);
  if (!commands) {
    *error = "Der Befehl ist fehlerhaft: " + std::string(commandText);
    return false;
  }
  // Commands take effect one by one, and the first failure ends the run with *error set; files
  // written by earlier commands stay.
  for (const MenuCommand& cmd : *commands) {
    bool ok = true;
    if (platform::profile::SameName(cmd.verb, "CreateGroup") && cmd.args.size() >= 1 && !cmd.args[0].empty()) {
      ok = createGroup(cmd.args[0], error);
    } else if (platform::profile::SameName(cmd.verb, "ShowGroup") && cmd.args.size() >= 1 && !cmd.args[0].empty()) {
      // A group of the menu is always shown; showing it only makes it the one items go to.
      currentGroup_ = cmd.args[0];
    } else if (platform::profile::SameName(cmd.verb, "AddItem")) {
      ok = addItem(cmd.args, error);
    } else {
      *error = "Unbekannter Befehl: " + cmd.verb;
      ok = false;
    }
    if (!ok) return false;
  }
  return true;
}

}  // namespace install
