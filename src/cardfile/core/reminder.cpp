/*
 * Turns a card's birthday and reminder wish into one text line and appends that line to the import
 * file of another program. HandOverReminder takes the text from ReminderLine and reads an empty
 * result as nothing to hand over.
 */
#include "cardfile/core/reminder.h"

#include <fcntl.h>
#include <unistd.h>

#include "cardfile/core/record_form.h"
#include "base/os.h"

namespace cardfile {
namespace {

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

std::string ReminderLine(const CardRecord& record) {
  std::string date = EightCharacterBirthday(record);
  if (date.size() < 8) return std::string();
  return std::string(record.Erinnern ? "E;" : "L;") + date + ";" + TrimRight(record.DisplayField(kFieldSurname)) + "," +
         TrimRight(record.DisplayField(kFieldFirstName)) + ";" + TrimRight(record.DisplayField(kFieldInfo));
}

bool HandOverReminder(const std::string& importPath, const CardRecord& record) {
  if (importPath.size() < 12) return false;
  std::string line = ReminderLine(record);
  if (line.empty()) return false;
  line += "\r\n";
  // The reminder program's directory may name the file in another letter case.
  std::string path = base::os::ResolveCase(importPath);
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // With O_APPEND the line goes to the current end of the file in one call; a partial write counts
  // as failure.
  bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  return ok;
}

}  // namespace cardfile
