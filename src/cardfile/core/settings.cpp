/*
 * Turns a card file's settings between the struct the window works on and the fixed-size record on
 * disk. Reading starts from defaults made for the screen width, checks the type word, decodes the
 * fields in file order and puts a default in place of a value that is out of range; writing
 * encodes the same order behind the type word. The text accessors sit on fixed char buffers in
 * Windows-1252, with a UTF-8 pair for each that converts and then calls the plain one. Encoder and
 * decoder must be changed together, since only the order of their calls fixes where a field lies.
 */
#include "cardfile/core/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "cardfile/core/host.h"
#include "resources/message_texts.h"
#include "base/charset.h"
#include "base/os.h"
#include "platform/stream.h"

namespace cardfile {
namespace {

// A buffer's text ends at its first zero, and after used − 1 bytes at the latest: the last byte
// is the terminator's, also in a file from elsewhere that left it out.
template <size_t N>
std::string FromBuffer(const std::array<char, N>& buf, size_t used = N) {
  size_t n = 0;
  while (n + 1 < used && buf[n] != '\0') ++n;
  return std::string(buf.data(), n);
}

// Cuts the text to used − 1 bytes, so a label buffer of 6 keeps "Telef" of "Telefon". The whole
// buffer is zeroed first: that supplies the terminator and leaves no rest of a longer old text to
// be written to disk. `used` must be at least 1, or the subtraction wraps around.
template <size_t N>
void ToBuffer(std::array<char, N>& buf, const std::string& text, size_t used = N) {
  std::fill(buf.begin(), buf.end(), '\0');
  size_t n = std::min(text.size(), used - 1);
  std::memcpy(buf.data(), text.data(), n);
}

}  // namespace

// The field number is not checked and must be 1..18. The label's own size goes along because each
// buffer is 16 wide in memory while fields 6 and 8 count only 6 bytes and field 12 only 9.
std::string CardFileSettings::Label(int field) const {
  return FromBuffer(labels[field - 1], kLabelSizes[field - 1]);
}
void CardFileSettings::SetLabel(int field, const std::string& text) {
  ToBuffer(labels[field - 1], text, kLabelSizes[field - 1]);
}
std::string CardFileSettings::GroupName(int g) const { return FromBuffer(groupNames[g - 1]); }
void CardFileSettings::SetGroupName(int g, const std::string& t) { ToBuffer(groupNames[g - 1], t); }
std::string CardFileSettings::FolderName(int f) const { return FromBuffer(folderNames[f - 1]); }
void CardFileSettings::SetFolderName(int f, const std::string& t) { ToBuffer(folderNames[f - 1], t); }
std::string CardFileSettings::FolderCommandLine(int f) const { return FromBuffer(folderCommandLines[f - 1]); }
void CardFileSettings::SetFolderCommandLine(int f, const std::string& t) {
  ToBuffer(folderCommandLines[f - 1], t);
}
std::string CardFileSettings::FolderExtension(int f) const { return FromBuffer(folderExtensions[f - 1]); }
void CardFileSettings::SetFolderExtension(int f, const std::string& t) { ToBuffer(folderExtensions[f - 1], t); }
std::string CardFileSettings::FolderDirectory(int f) const { return FromBuffer(folderDirectories[f - 1]); }
void CardFileSettings::SetFolderDirectory(int f, const std::string& t) { ToBuffer(folderDirectories[f - 1], t); }

namespace {
// The UTF-8 setters convert before the plain setter cuts, so the limit counts characters and no
// multi-byte sequence is split: "Größe" is 7 bytes in UTF-8 but 5 here, and fits a 6-byte label
// with its terminator.
std::string Utf8(const std::string& cp1252) { return base::Cp1252ToUtf8(cp1252); }
std::string Cp1252(std::string_view utf8) { return base::Utf8ToCp1252(utf8); }
}  // namespace

std::string CardFileSettings::LabelUtf8(int f) const { return Utf8(Label(f)); }
void CardFileSettings::SetLabelUtf8(int f, std::string_view t) { SetLabel(f, Cp1252(t)); }
std::string CardFileSettings::GroupNameUtf8(int g) const { return Utf8(GroupName(g)); }
void CardFileSettings::SetGroupNameUtf8(int g, std::string_view t) { SetGroupName(g, Cp1252(t)); }
std::string CardFileSettings::FolderNameUtf8(int f) const { return Utf8(FolderName(f)); }
void CardFileSettings::SetFolderNameUtf8(int f, std::string_view t) { SetFolderName(f, Cp1252(t)); }
std::string CardFileSettings::FolderCommandLineUtf8(int f) const { return Utf8(FolderCommandLine(f)); }
void CardFileSettings::SetFolderCommandLineUtf8(int f, std::string_view t) { SetFolderCommandLine(f, Cp1252(t)); }
std::string CardFileSettings::FolderExtensionUtf8(int f) const { return Utf8(FolderExtension(f)); }
void CardFileSettings::SetFolderExtensionUtf8(int f, std::string_view t) { SetFolderExtension(f, Cp1252(t)); }
std::string CardFileSettings::FolderDirectoryUtf8(int f) const { return Utf8(FolderDirectory(f)); }
void CardFileSettings::SetFolderDirectoryUtf8(int f, std::string_view t) { SetFolderDirectory(f, Cp1252(t)); }

// Field counts from 1, so the constant is the id just before the first label's text.
std::string DefaultLabel(int field) { return base::Utf8ToCp1252(Text(resources::kFirstDefaultLabel + field)); }

CardFileSettings MakeDefaultSettings(int screenWidth) {
  CardFileSettings s;
  s.font.SetFaceName("System");
  // Whole pixels only: a width of 1024 gives 56 per column, the last one starting at 952 and 16
  // pixels left over at the right.
  int share = screenWidth / kColumns;
  for (int i = 0; i < kColumns; ++i) {
    s.columnNumbers[i] = static_cast<uint8_t>(i + 1);
    s.columnX[i] = static_cast<int16_t>(share * i);
    s.columnWidth[i] = static_cast<int16_t>(share);
    s.columnFields[i] = static_cast<int16_t>(i + 1);
  }
  for (int f = 1; f <= kLabelCount; ++f) s.SetLabel(f, DefaultLabel(f));
  char buf[32];
  for (int f = 1; f <= kFolderCount; ++f) {
    std::snprintf(buf, sizeof buf, "Ordner %d", f);
    s.SetFolderName(f, buf);
    s.SetFolderExtension(f, "*.*");
  }
  for (int g = 1; g <= kGroupCount; ++g) {
    std::snprintf(buf, sizeof buf, "Gruppe %d", g);
    s.SetGroupName(g, buf);
  }
  // Index 1 on, current index 1 and column 1 showing field 1 belong together: column 1 shows the
  // field of the current index, and the current index has to be a maintained one.
  s.indexSwitches.fill(0);
  s.indexSwitches[0] = 1;
  s.columnCount = kColumns;
  s.columnsInUse = kColumns;
  s.secondRank = 2;
  s.currentIndex = 1;
  return s;
}

std::array<uint8_t, kSettingsRecordSize> EncodeSettings(const CardFileSettings& s) {
  platform::StreamWriter w;
  w.I16(s.columnsInUse);
  uint8_t font[LogFont::kSize];
  s.font.Encode(font);
  w.Bytes(font, LogFont::kSize);
  w.I16(s.fontExtra);
  w.I16(s.currentIndex);
  w.Bytes(s.columnNumbers.data(), kColumns);
  for (int16_t v : s.columnX) w.I16(v);
  for (int16_t v : s.columnWidth) w.I16(v);
  // Each label goes out with its own size, 261 bytes in all; writing the full 16 bytes each would
  // shift every field behind them.
  for (int i = 0; i < kLabelCount; ++i) w.Bytes(s.labels[i].data(), kLabelSizes[i]);
  for (auto& b : s.folderNames) w.Bytes(b.data(), b.size());
  for (auto& b : s.folderCommandLines) w.Bytes(b.data(), b.size());
  for (auto& b : s.folderExtensions) w.Bytes(b.data(), b.size());
  for (auto& b : s.folderDirectories) w.Bytes(b.data(), b.size());
  for (auto& b : s.groupNames) w.Bytes(b.data(), b.size());
  for (int16_t v : s.columnFields) w.I16(v);
  w.Bytes(s.indexSwitches.data(), kIndexCount);
  w.U8(s.columnCount);
  w.U8(s.secondRank);
  std::array<uint8_t, kSettingsRecordSize> out{};
  // The smaller of the two sizes bounds the copy, so neither buffer is overrun; bytes the writer
  // did not supply would stay zero.
  std::memcpy(out.data(), w.data().data(), std::min(out.size(), w.data().size()));
  return out;
}

namespace {

// A text buffer holds its terminator within its used size.
template <size_t N>
bool Terminated(const std::array<char, N>& buf, size_t used = N) {
  // Only the used bytes are searched. The decoder leaves the rest of a short label's buffer zero,
  // so a search over all 16 would find a terminator there that is not part of the record.
  return std::memchr(buf.data(), '\0', used) != nullptr;
}

template <size_t N, size_t M>
void RepairTexts(std::array<std::array<char, N>, M>& texts, const std::array<std::array<char, N>, M>& defaults) {
  for (size_t i = 0; i < M; ++i)
    if (!Terminated(texts[i])) texts[i] = defaults[i];
}

// A font a list can be drawn with: cell sizes of a screen font, a real weight, a face name
// that ends within its buffer.
bool PlausibleFont(const LogFont& f) {
  // Both bounds are included. A height may be negative, which in a Windows logical font asks for a
  // character height instead of a cell height; a width of 0 leaves the choice to the font mapper.
  auto within = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
  return within(f.height, -kMaxFontCell, kMaxFontCell) && within(f.width, 0, kMaxFontCell) &&
         within(f.weight, 0, 1000) && std::memchr(f.faceName.data(), '\0', f.faceName.size()) != nullptr;
}

}  // namespace

bool DecodeSettings(const uint8_t* bytes, size_t size, CardFileSettings& out) {
  if (size < kSettingsRecordSize) return false;
  // `out` is input as well as result: its values are set aside as the defaults, and it is assigned
  // only at the end, so a false return leaves it as the caller passed it. Bytes beyond the record
  // size are ignored.
  const CardFileSettings defaults = out;
  CardFileSettings s;
  platform::StreamReader r(std::string_view(reinterpret_cast<const char*>(bytes), kSettingsRecordSize));
  r.I16(&s.columnsInUse);
  uint8_t font[LogFont::kSize];
  r.Bytes(font, LogFont::kSize);
  s.font = LogFont::Decode(font);
  r.I16(&s.fontExtra);
  r.I16(&s.currentIndex);
  r.Bytes(s.columnNumbers.data(), kColumns);
  for (int16_t& v : s.columnX) r.I16(&v);
  for (int16_t& v : s.columnWidth) r.I16(&v);
  for (int i = 0; i < kLabelCount; ++i) r.Bytes(s.labels[i].data(), kLabelSizes[i]);
  for (auto& b : s.folderNames) r.Bytes(b.data(), b.size());
  for (auto& b : s.folderCommandLines) r.Bytes(b.data(), b.size());
  for (auto& b : s.folderExtensions) r.Bytes(b.data(), b.size());
  for (auto& b : s.folderDirectories) r.Bytes(b.data(), b.size());
  for (auto& b : s.groupNames) r.Bytes(b.data(), b.size());
  for (int16_t& v : s.columnFields) r.I16(&v);
  r.Bytes(s.indexSwitches.data(), kIndexCount);
  r.U8(&s.columnCount);
  r.U8(&s.secondRank);
  if (r.Failed()) return false;

  // A damaged or foreign record is repaired value by value: what lies outside its range (the
  // window uses these numbers as column, field and index positions, widths and the font) takes
  // its default, everything else the user set stays.
  if (s.columnCount < 1 || s.columnCount > kColumns) s.columnCount = defaults.columnCount;
  if (s.currentIndex < 1 || s.currentIndex > kIndexCount) s.currentIndex = defaults.currentIndex;
  if (s.secondRank < 1 || s.secondRank > kLabelCount) s.secondRank = defaults.secondRank;
  // Runs over all 18 columns, not just those in use, because a later, larger column count brings
  // the others into view with the fields stored here. A field of 0 or 19 would index outside the
  // labels; a width of 0 is accepted.
  for (int i = 0; i < kColumns; ++i) {
    if (s.columnFields[i] < 1 || s.columnFields[i] > kLabelCount) s.columnFields[i] = defaults.columnFields[i];
    if (s.columnWidth[i] < 0) s.columnWidth[i] = defaults.columnWidth[i];
    if (s.columnX[i] < 0) s.columnX[i] = defaults.columnX[i];
  }
  // The extra value belongs to the font chosen with it, so the two are replaced together.
  if (!PlausibleFont(s.font)) {
    s.font = defaults.font;
    s.fontExtra = defaults.fontExtra;
  }
  // A text without its terminator would be written back unterminated: its default instead.
  for (int i = 0; i < kLabelCount; ++i)
    if (!Terminated(s.labels[i], kLabelSizes[i])) s.labels[i] = defaults.labels[i];
  RepairTexts(s.folderNames, defaults.folderNames);
  RepairTexts(s.folderCommandLines, defaults.folderCommandLines);
  RepairTexts(s.folderExtensions, defaults.folderExtensions);
  RepairTexts(s.folderDirectories, defaults.folderDirectories);
  RepairTexts(s.groupNames, defaults.groupNames);

  // The stored copy is overridden: a record with 5 in use and a count of 12 comes out with 12 for
  // both.
  s.columnsInUse = s.columnCount;
  out = s;
  return true;
}

bool ReadSettings(const std::string& path, int screenWidth, CardFileSettings& out) {
  // Set before anything can fail, so each false return leaves usable settings, and the decoder
  // finds its defaults here.
  out = MakeDefaultSettings(screenWidth);
  auto* env = base::os::CurrentEnv();
  std::string name = base::os::ResolveCase(path);
  std::unique_ptr<base::os::File> file;
  if (!env->Exists(name)) return false;
  if (env->Open(name, base::os::OpenMode::kReadOnly, &file) != base::os::kOk) return false;
  // Room for the type word and one record, 1166 bytes. A shorter file shows in `got` and is turned
  // down by the decoder's size check.
  uint8_t buf[2 + kSettingsRecordSize];
  size_t got = 0;
  int rc = file->ReadAt(0, buf, sizeof buf, &got);
  // Closed before the result is looked at, so a failed read closes the file too.
  file->Close();
  if (rc != base::os::kOk) return false;
  platform::StreamReader r(std::string_view(reinterpret_cast<const char*>(buf), got));
  uint16_t type = 0;
  if (!r.Type(&type) || type != kSettingsStreamType) return false;
  // The type word has been consumed, so a full read leaves exactly the 1164 bytes the decoder asks
  // for.
  return DecodeSettings(buf + r.Position(), r.Remaining(), out);
}

// The type word must come first, as the reader checks it before it decodes anything.
bool WriteSettings(const std::string& path, const CardFileSettings& s) {
  platform::StreamWriter w;
  w.Type(kSettingsStreamType);
  auto body = EncodeSettings(s);
  w.Bytes(body.data(), body.size());
  // Through a temporary file: a kill while writing must not leave a cut .DCF, which the next
  // opening would silently replace by the defaults (labels, group names and columns lost).
  return base::os::ReplaceFileContents(path, w.data().data(), w.data().size()) == base::os::kOk;
}

}  // namespace cardfile
