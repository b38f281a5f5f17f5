// Program groups and items. The installer speaks the old Program Manager's command language
// ("[CreateGroup(G)][ShowGroup(G,1)][AddItem(T/N,N,T/N,0)]"); DesktopMenu carries those
// commands out as freedesktop entries of the user's application menu:
//
//   group G          $XDG_DATA_HOME/desktop-directories/sunmeadow-<g>.directory and
//                    $XDG_CONFIG_HOME/menus/applications-merged/sunmeadow-<g>.menu
//                    (a submenu holding the entries of category X-Sunmeadow-<g>)
//   item in G        $XDG_DATA_HOME/applications/sunmeadow-<g>-<n>.desktop
//   item in          $XDG_CONFIG_HOME/autostart/sunmeadow-<n>.desktop (started at login)
//   "AUTOSTART"
//
// <g> and <n> are the names in lower case with everything but letters and digits made "-",
// so no name from INSTALL.INI can place a file elsewhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace install {

// The command block held at most this many bytes, its terminating zero included.
constexpr size_t kCommandBlockSize = 200;
extern const char kAutostartGroup[];  // "AUTOSTART"

// The command for one item: group G, target directory T, item name N. A text that does not fit
// the block loses whole bracketed commands from its end, so what remains is still well formed.
std::string ProgramItemCommand(std::string_view group, std::string_view targetDir, std::string_view name);
std::string FitCommandBlock(const std::string& text, size_t blockSize = kCommandBlockSize);

struct MenuCommand {
  std::string verb;               // "CreateGroup", "ShowGroup", "AddItem"
  std::vector<std::string> args;  // split at ","
};
// Splits "[Verb(a,b)][…]" into commands; nullopt when the text is not of that form.
std::optional<std::vector<MenuCommand>> ParseMenuCommands(std::string_view text);

// The desktop's application menu, standing in for the Program Manager.
class DesktopMenu {
 public:
  struct Paths {
    std::string dataHome;    // $XDG_DATA_HOME, else ~/.local/share
    std::string configHome;  // $XDG_CONFIG_HOME, else ~/.config
  };
  // The conversation: nullopt (with the reason in *error) when there is no place for menu
  // entries — no home directory, or the directories cannot be created.
  static std::optional<DesktopMenu> Connect(std::string* error);
  static std::optional<DesktopMenu> ConnectAt(const Paths& paths, std::string* error);

  // Carries out one command text; false with a German reason when any command was refused or
  // a file could not be written. Files written so far stay.
  bool execute(std::string_view commandText, std::string* error);

  const Paths& paths() const { return paths_; }
  // The files written by execute, in order (for the installer's report and for tests).
  const std::vector<std::string>& writtenFiles() const { return written_; }

  static std::string Slug(std::string_view name);
  // A path as one argument of an Exec line (quoted where the desktop entry rules ask for it),
  // already escaped as a desktop entry string value.
  static std::string ExecArgument(const std::string& path);

 private:
  explicit DesktopMenu(Paths paths) : paths_(std::move(paths)) {}
  bool createGroup(const std::string& group, std::string* error);
  bool addItem(const std::vector<std::string>& args, std::string* error);
  bool writeFile(const std::string& path, const std::string& text, std::string* error);

  Paths paths_;
  std::string currentGroup_;
  std::vector<std::string> written_;
};

}  // namespace install
