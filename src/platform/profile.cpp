/*
 * Reads and edits INI files by splitting the whole file into classified lines, searching that list
 * and, for a change, joining the lines again. Each public call that takes a file loads it afresh,
 * so nothing is cached between calls. Readers go from FindSection to FindKey or walk up to
 * SectionEnd; writers search the same way, alter the list and hand it to Save. Where a section or
 * key occurs twice, lookups settle on the first.
 */
#include "platform/profile.h"

#include <cctype>
#include <memory>
#include <optional>

#include "base/os.h"
#include "platform/file_bytes.h"

namespace platform::profile {
namespace {

// The two ends differ: CR and LF are stripped at the back but not at the front. The result is a
// view into the caller's text and must not outlive it.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Save writes text alone; kind, name and value are derived from it for searching. Build changed
// lines through ParseLine so that they stay in step.
struct Line {
  std::string text;  // without the line end
  enum Kind { kOther, kSection, kKey } kind = kOther;
  std::string name;   // section or key name, trimmed
  std::string value;  // key value, trimmed
};

struct Document {
  std::vector<Line> lines;
  std::string eol = "\r\n";
  // Describes the last line; the default makes a newly created file end with a line end.
  bool endsWithEol = true;
};

Line ParseLine(std::string text) {
  Line line;
  line.text = std::move(text);
  // t looks into line.text, so the text has to be moved in first; name and value below are copies.
  std::string_view t = TrimBlanks(line.text);
  if (t.empty() || t.front() == ';') return line;
  if (t.front() == '[') {
    t.remove_prefix(1);
    size_t close = t.find(']');
    line.kind = Line::kSection;
    // Without a closing bracket the rest of the line is the name.
    line.name = std::string(TrimBlanks(close == std::string_view::npos ? t : t.substr(0, close)));
    return line;
  }
  // The first equals sign splits: "Path = a=b" gives the name "Path" and the value "a=b". A line
  // without one stays kOther, which lookups pass over and Save keeps.
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return line;
  line.kind = Line::kKey;
  line.name = std::string(TrimBlanks(t.substr(0, eq)));
  line.value = std::string(TrimBlanks(t.substr(eq + 1)));
  return line;
}

Document Load(const std::string& file) {
  Document doc;
  std::string bytes;
  if (ReadFileBytes(file, &bytes) != 0) return doc;
  // One CR LF anywhere picks CR LF for the whole file on saving; LF needs a file with no CR LF at
  // all.
  if (bytes.find("\r\n") == std::string::npos && bytes.find('\n') != std::string::npos) doc.eol = "\n";
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t nl = bytes.find('\n', pos);
    std::string text = bytes.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    doc.lines.push_back(ParseLine(std::move(text)));
    // "a\nb" leaves here with two lines and no final line end; "a\nb\n" also gives two lines but
    // leaves through the loop condition, with endsWithEol still true.
    if (nl == std::string::npos) {
      doc.endsWithEol = false;
      break;
    }
    pos = nl + 1;
  }
  return doc;
}

bool Save(const std::string& file, const Document& doc) {
  std::string bytes;
  for (size_t i = 0; i < doc.lines.size(); ++i) {
    bytes += doc.lines[i].text;
    if (i + 1 < doc.lines.size() || doc.endsWithEol) bytes += doc.eol;
  }
  return WriteFileBytesSafely(file, bytes) == 0;
}

// Index of the section's header line, or nullopt.
std::optional<size_t> FindSection(const Document& doc, std::string_view section) {
  for (size_t i = 0; i < doc.lines.size(); ++i)
    if (doc.lines[i].kind == Line::kSection && SameName(doc.lines[i].name, section)) return i;
  return std::nullopt;
}

// One past the section's last line (the next header or the end).
size_t SectionEnd(const Document& doc, size_t header) {
  size_t i = header + 1;
  while (i < doc.lines.size() && doc.lines[i].kind != Line::kSection) ++i;
  return i;
}

std::optional<size_t> FindKey(const Document& doc, size_t header, std::string_view key) {
  size_t end = SectionEnd(doc, header);
  for (size_t i = header + 1; i < end; ++i)
    if (doc.lines[i].kind == Line::kKey && SameName(doc.lines[i].name, key)) return i;
  return std::nullopt;
}

std::string Unquoted(const std::string& v) {
  // Two characters are the minimum, or a lone quote would match itself. One pair comes off, and
  // blanks inside it survive because trimming came before.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

std::string ResolvedPath(const std::string& file) { return base::os::ResolveCase(file); }

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  a = TrimBlanks(a);
  b = TrimBlanks(b);
  if (a.size() != b.size()) return false;
  // The casts matter: tolower is undefined for the negative values a plain char can hold.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string GetString(const std::string& file, std::string_view section, std::string_view key,
                      std::string_view def, size_t size) {
  // Returning here keeps size - 1 below from wrapping round.
  if (size == 0) return std::string();
  Document doc = Load(ResolvedPath(file));
  std::string result(def);
  if (auto header = FindSection(doc, section)) {
    if (auto line = FindKey(doc, *header, key)) result = Unquoted(doc.lines[*line].value);
  }
  // The default is cut as well: with size 5, "abcdef" becomes "abcd".
  if (result.size() > size - 1) result.resize(size - 1);
  return result;
}

// The empty default sends a missing key down the path of an empty value: ToInt finds no digit and
// returns def. Length 64 leaves 63 characters, the same cut ToInt makes itself.
int GetInt(const std::string& file, std::string_view section, std::string_view key, int def) {
  return ToInt(GetString(file, section, key, "", 64), def);
}

int ToInt(std::string_view v, int def) {
  v = v.substr(0, 63);
  size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  if (i >= v.size() || !std::isdigit(static_cast<unsigned char>(v[i]))) return def;
  long long n = 0;
  // Stopping once n reaches 100000000000 keeps it below 10^12, so long long cannot overflow, while
  // such a value is still large enough to be clamped to the int limits below.
  while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])) && n < 100000000000LL)
    n = n * 10 + (v[i++] - '0');
  if (negative) n = -n;
  if (n > 2147483647LL) return 2147483647;
  if (n < -2147483647LL - 1) return -2147483647 - 1;
  return static_cast<int>(n);
}

std::vector<std::string> GetKeys(const std::string& file, std::string_view section) {
  std::vector<std::string> keys;
  Document doc = Load(ResolvedPath(file));
  auto header = FindSection(doc, section);
  if (!header) return keys;
  size_t end = SectionEnd(doc, *header);
  // Repeated keys are listed each time they occur, although GetString reads the first.
  for (size_t i = *header + 1; i < end; ++i)
    if (doc.lines[i].kind == Line::kKey) keys.push_back(doc.lines[i].name);
  return keys;
}

std::vector<std::pair<std::string, std::string>> GetEntries(const std::string& file, std::string_view section) {
  std::vector<std::pair<std::string, std::string>> entries;
  Document doc = Load(ResolvedPath(file));
  auto header = FindSection(doc, section);
  if (!header) return entries;
  size_t end = SectionEnd(doc, *header);
  for (size_t i = *header + 1; i < end; ++i)
    if (doc.lines[i].kind == Line::kKey) entries.emplace_back(doc.lines[i].name, Unquoted(doc.lines[i].value));
  return entries;
}

std::vector<std::string> GetSections(const std::string& file) {
  std::vector<std::string> sections;
  Document doc = Load(ResolvedPath(file));
  for (const Line& l : doc.lines)
    if (l.kind == Line::kSection) sections.push_back(l.name);
  return sections;
}

bool WriteString(const std::string& file, std::string_view section, std::string_view key,
                 std::string_view value) {
  // Resolved once, so that the file read and the file replaced are the same.
  std::string path = ResolvedPath(file);
  Document doc = Load(path);
  std::string text = std::string(key) + "=" + std::string(value);
  auto header = FindSection(doc, section);
  if (!header) {
    // A blank line sets the new section off, unless the file is empty or already ends in one.
    if (!doc.lines.empty() && !TrimBlanks(doc.lines.back().text).empty()) doc.lines.push_back(ParseLine(""));
    doc.lines.push_back(ParseLine("[" + std::string(section) + "]"));
    doc.lines.push_back(ParseLine(text));
    doc.endsWithEol = true;
    return Save(path, doc);
  }
  if (auto line = FindKey(doc, *header, key)) {
    // The whole line is replaced, so the caller's spelling of the key takes over and blanks around
    // the old equals sign go.
    doc.lines[*line] = ParseLine(text);
    return Save(path, doc);
  }
  // After the section's last non-blank line.
  size_t at = SectionEnd(doc, *header);
  while (at > *header + 1 && TrimBlanks(doc.lines[at - 1].text).empty()) --at;
  // With the header at 3, one key at 4, a blank at 5 and the next header at 6, at has moved from 6
  // back to 5, and the blank still separates the sections.
  doc.lines.insert(doc.lines.begin() + static_cast<long>(at), ParseLine(text));
  // A new last line gets a line end; an insertion further up leaves the file's ending as it was.
  if (at + 1 == doc.lines.size()) doc.endsWithEol = true;
  return Save(path, doc);
}

bool DeleteKey(const std::string& file, std::string_view section, std::string_view key) {
  std::string path = ResolvedPath(file);
  Document doc = Load(path);
  auto header = FindSection(doc, section);
  if (!header) return true;
  auto line = FindKey(doc, *header, key);
  if (!line) return true;
  doc.lines.erase(doc.lines.begin() + static_cast<long>(*line));
  return Save(path, doc);
}

bool DeleteSection(const std::string& file, std::string_view section) {
  std::string path = ResolvedPath(file);
  Document doc = Load(path);
  auto header = FindSection(doc, section);
  if (!header) return true;
  size_t end = SectionEnd(doc, *header);
  // Comments and blank lines up to the next header go with the section.
  doc.lines.erase(doc.lines.begin() + static_cast<long>(*header), doc.lines.begin() + static_cast<long>(end));
  return Save(path, doc);
}

}  // namespace platform::profile
