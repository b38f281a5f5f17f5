// The card file's tables, record images and companion files.
//
// A card file is a family of files sharing a directory and a base name:
//
//   SUFFIX        ROLE                                       KEY (see keys.h)
//   .dbf (given)  card table, 33 fields, record length 421
//   .DBT          memo file of the card table
//   .idl          card table by deleted state, record number  K-idl   slot 1
//   .i1 … .i13    card table by display field 1 … 12, 18      K-i1 …  slots 2 … 14
//   .ORD          folder table, 4 fields, record length 103
//   .ORT          memo file of the folder table
//   .ode          folder table by deleted state                K-ode   slot 1
//   .orx          folder table by folder and owner             K-orx   slot 2
//   .DCF          card-file settings
//
// Suffixes are appended to the base path (directory and base name) in the letter case of the
// card table's extension, so a card file adressen.dbf gets adressen.dbt, adressen.idl,
// adressen.ord, and ADRESSEN.DBF gets ADRESSEN.DBT, ADRESSEN.IDL, ADRESSEN.ORD. Existing files
// of the other case are found by the file layer and keep their names.
//
// Record images follow the engine's typed image form byte for byte:
//
//   KIND                SIZE  CONTENT
//   deletion flag       1     1 = deleted
//   C field, length L   L+1   length byte, then up to L characters (Windows-1252)
//   D field             11    length byte, then the 8-character display date
//   N without decimals  4     int32
//   M field             4     int32 memo block number, 0 = none
//   L field             1     1 = true
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dbf_table.h"

namespace cardfile {

// A length-prefixed text of capacity N, as the record image holds it.
template <int N>
struct __attribute__((packed)) PString {
  uint8_t len;
  char text[N];

  std::string str() const { return std::string(text, len <= N ? len : N); }
  void assign(std::string_view s) {
    size_t n = s.size() < static_cast<size_t>(N) ? s.size() : static_cast<size_t>(N);
    for (size_t i = 0; i < n; ++i) text[i] = s[i];
    for (size_t i = n; i < static_cast<size_t>(N); ++i) text[i] = 0;
    len = static_cast<uint8_t>(n);
  }
  PString& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
};

struct __attribute__((packed)) CardRecord {
  bool deleted;
  PString<30> Feld1;
  PString<30> Feld2;
  PString<30> Feld3;
  PString<30> Feld4;
  PString<7> Feld5;
  PString<20> Feld6;
  PString<7> Feld7;
  PString<20> Feld8;
  PString<30> Feld9;
  PString<30> Feld10;
  PString<30> Feld11;
  PString<15> Feld12;
  PString<20> Feld13;
  PString<20> Feld14;
  PString<20> Feld15;
  PString<20> Feld16;
  PString<20> Feld17;
  PString<10> DATUM;
  bool Erinnern;
  bool G1, G2, G3, G4, G5, G6, G7, G8, G9, G10;
  bool Markieren;
  bool Geschaeft;
  int32_t Privat;
  int32_t Memo;

  // Display field n (1 … 17) as text; 18 is the birthday.
  std::string DisplayField(int n) const;
  // The same text as a view into the image (valid while the image is unchanged).
  std::string_view DisplayText(int n) const;
  // Display field n in UTF-8, for windows.
  std::string DisplayFieldUtf8(int n) const;
  void SetDisplayField(int n, std::string_view text);
  // Group membership n (1 … 10).
  bool Group(int n) const;
  void SetGroup(int n, bool on);
};

struct __attribute__((packed)) FolderRecord {
  bool deleted;
  int32_t Besitzer;
  PString<2> Ordner;
  PString<80> Name;
  int32_t Memo;
};

static_assert(sizeof(bool) == 1);
static_assert(sizeof(CardRecord) == 429, "card image: 1 + 17 texts + date + 13 flags + 2 integers");
static_assert(sizeof(FolderRecord) == 93, "folder image: 1 + 4 + 3 + 81 + 4");
static_assert(offsetof(CardRecord, DATUM) == 397);
static_assert(offsetof(CardRecord, Privat) == 421);

// The one image per kind of table that the program hands to the engine.
extern CardRecord CardImage;
extern FolderRecord FolderImage;

// ---- table definitions ----
struct FieldDef {
  const char* name;
  char type;
  uint8_t length;
  uint8_t decimals;
};

constexpr int kCardFieldCount = 33;
constexpr int kFolderFieldCount = 4;
constexpr int kCardRecordLength = 421;
constexpr int kFolderRecordLength = 103;
constexpr int kDisplayFields = 18;  // fields 1 … 18 can be shown, relabelled and exported

// The display fields (Feld1 … Feld17 and the birthday) by what their default labels say. Users
// may relabel them; the program still takes field 10 for the surname, 13 … 17 for the numbers.
enum CardField : int {
  kFieldFirm1 = 1,
  kFieldFirm2,
  kFieldDepartment,
  kFieldStreet,
  kFieldPostcode,
  kFieldTown,
  kFieldSalutation,
  kFieldTitle,
  kFieldFirstName,
  kFieldSurname,
  kFieldInfo,
  kFieldCustomerNumber,
  kFieldPhone1,  // the five numbers: Telefon 1, Fax 1, Autotelefon, Telefon 2, Fax 2
  kFieldFax1,
  kFieldCarPhone,
  kFieldPhone2,
  kFieldFax2,
  kFieldBirthday,
};
constexpr int kPhoneFields = 5;
constexpr int kCardIndexes = 13;    // .i1 … .i13

extern const FieldDef kCardFields[kCardFieldCount];
extern const FieldDef kFolderFields[kFolderFieldCount];

std::vector<engine::FieldDesc> CardFieldDescs();
std::vector<engine::FieldDesc> FolderFieldDescs();

// ---- file set ----
inline constexpr const char* kCardMemoSuffix = ".DBT";
inline constexpr const char* kDeletedIndexSuffix = ".idl";
inline constexpr const char* kFolderTableSuffix = ".ORD";
inline constexpr const char* kFolderMemoSuffix = ".ORT";
inline constexpr const char* kFolderIndexSuffix = ".orx";
inline constexpr const char* kFolderDeletedIndexSuffix = ".ode";
inline constexpr const char* kSettingsSuffix = ".DCF";

// Directory and base name of a card table path, without its extension.
std::string BasePath(const std::string& cardTablePath);
// A companion of the card table: base path + suffix in the letter case of the table's extension.
std::string CompanionPath(const std::string& cardTablePath, const std::string& suffix);
// ".i1" … ".i13".
std::string CardIndexSuffix(int n);
// The file of a card-table order slot: 1 = .idl, n + 1 = .in.
std::string CardIndexPath(const std::string& cardTablePath, int slot);
// The file of a folder-table order slot: 1 = .ode, 2 = .orx.
std::string FolderIndexPath(const std::string& cardTablePath, int slot);

// Creates the card table with its memo file (.DBT), or the folder table (named by its own path,
// .ORD) with its memo file (.ORT), suffixes in the case of the table's extension. Errors go
// through the engine's error path; the result tells whether the engine reported one.
bool CreateCardTable(const std::string& path);
bool CreateFolderTable(const std::string& path);

// ---- recognition ----
// The card-file signature: 33 fields, field 32 without decimals, field 18 of length 8,
// field 31 logical, field 19 named ERINNERN.
bool HasCardSignature(const engine::DbfTable& table);
// Opens the table quietly and tests the signature; a missing file or a file that is not a
// table is not a card file.
bool IsCardFile(const std::string& path);

// ---- record clipboard ----
// The clipboard tables of one program instance live in the current directory.
std::string ClipboardCardTableName(int instance = 1);    // "ZA1.AZF"
std::string ClipboardFolderTableName(int instance = 1);  // "ZB1.AZF"
std::string ClipboardFolderIndexName(int instance = 1);  // "ZB1.ORX", in the case of ".AZF"

}  // namespace cardfile
