/*
 * Pins down the layout that tables, record images and companion files share. The tests compare the
 * field definitions with the record lengths, the image members with fixed byte offsets, and the
 * signature check with definitions that differ in one mark. The last test covers how companion
 * names are built from a table's path. No table file is opened; the checks work on values in
 * memory.
 */
#include "cardfile/core/schema.h"

#include <gtest/gtest.h>

#include <cstring>

#include "temp_dir.h"

using namespace cardfile;

TEST(SchemaTest, TableDefinitionsGiveTheRecordLengths) {
  auto card = CardFieldDescs();
  ASSERT_EQ(card.size(), 33u);
  // A table record starts with one byte for the deletion mark, so the first field lies at offset
  // 1. Each field must follow the one before without a gap.
  int length = 1;
  for (auto& f : card) {
    EXPECT_EQ(f.offset, length) << f.name;
    length += f.length;
  }
  EXPECT_EQ(length, kCardRecordLength);
  EXPECT_EQ(card[17].name, "DATUM");
  EXPECT_EQ(card[18].name, "Erinnern");
  EXPECT_EQ(card[31].type, 'N');
  EXPECT_EQ(card[32].type, 'M');

  auto folder = FolderFieldDescs();
  ASSERT_EQ(folder.size(), 4u);
  length = 1;
  for (auto& f : folder) length += f.length;
  EXPECT_EQ(length, kFolderRecordLength);
}

TEST(SchemaTest, ImageMembersSitWhereTheEngineWritesThem) {
  // Offsets follow from the typed image form: text fields take length + 1, the date 11.
  EXPECT_EQ(offsetof(CardRecord, Feld1), 1u);
  // A text field of 30 characters takes 31 bytes with its length byte. Four of them after the
  // first byte put Feld5 at 125.
  EXPECT_EQ(offsetof(CardRecord, Feld5), 1u + 4 * 31);
  EXPECT_EQ(offsetof(CardRecord, Erinnern), 408u);
  EXPECT_EQ(offsetof(CardRecord, G10), 418u);
  EXPECT_EQ(offsetof(CardRecord, Memo), 425u);
  EXPECT_EQ(offsetof(FolderRecord, Ordner), 5u);
  EXPECT_EQ(offsetof(FolderRecord, Name), 8u);
  EXPECT_EQ(offsetof(FolderRecord, Memo), 89u);

  CardRecord r{};
  r.Feld7 = "Herr und Frau";  // cut to the capacity of 7
  EXPECT_EQ(r.Feld7.str(), "Herr un");
  r.SetDisplayField(18, "24.12.60");
  EXPECT_EQ(r.DATUM.str(), "24.12.60");
  r.SetGroup(10, true);
  EXPECT_TRUE(r.G10);
  EXPECT_TRUE(r.Group(10));
  EXPECT_FALSE(r.Group(1));
  const auto* bytes = reinterpret_cast<const unsigned char*>(&r);
  // The text is stored with its length in front: byte 7, then the seven characters "Herr un".
  EXPECT_EQ(bytes[offsetof(CardRecord, Feld7)], 7);
  EXPECT_EQ(std::memcmp(bytes + offsetof(CardRecord, Feld7) + 1, "Herr un", 7), 0);
}

TEST(SchemaTest, SignatureNeedsEveryMark) {
  engine::DbfTable t;
  auto fields = CardFieldDescs();
  // The signature asks for upper-case names, while the definitions also hold mixed case such as
  // "Erinnern". The cast keeps toupper defined for characters with a negative value.
  for (auto& f : fields)
    for (auto& ch : f.name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // Sets the list and the separate count together. Each case below starts from a fresh copy of the
  // good fields and changes one thing, so a refusal can come only from that change.
  auto check = [&](std::vector<engine::FieldDesc> fs) {
    t.fields = fs;
    t.fieldCount = static_cast<uint8_t>(fs.size());
    return HasCardSignature(t);
  };
  EXPECT_TRUE(check(fields));
  auto renamed = fields;
  renamed[18].name = "ERINNERT";
  EXPECT_FALSE(check(renamed));
  auto notUpper = fields;
  notUpper[18].name = "Erinnern";
  EXPECT_FALSE(check(notUpper));
  auto decimals = fields;
  decimals[31].decimals = 2;
  EXPECT_FALSE(check(decimals));
  auto dateLength = fields;
  dateLength[17].length = 10;
  EXPECT_FALSE(check(dateLength));
  auto type31 = fields;
  type31[30].type = 'C';
  EXPECT_FALSE(check(type31));
  auto shorter = fields;
  shorter.pop_back();
  EXPECT_FALSE(check(shorter));
}

TEST(SchemaTest, CompanionAndClipboardNames) {
  EXPECT_EQ(BasePath("/data/adressen.dbf"), "/data/adressen");
  // A dot in a directory name starts no extension, and of several dots in the file name just the
  // last one counts.
  EXPECT_EQ(BasePath("/da.ta/adressen"), "/da.ta/adressen");
  EXPECT_EQ(BasePath("kunden.neu.DBF"), "kunden.neu");
  // Companions take the letter case of the table's extension.
  EXPECT_EQ(CardIndexPath("/d/a.dbf", 1), "/d/a.idl");
  // From order 2 on the number in the extension is one less than the order: 2 gives i1 and 14
  // gives I13. Order 15 has no file and yields an empty path.
  EXPECT_EQ(CardIndexPath("/d/a.dbf", 2), "/d/a.i1");
  EXPECT_EQ(CardIndexPath("/d/A.DBF", 14), "/d/A.I13");
  EXPECT_EQ(CardIndexPath("/d/a.dbf", 15), "");
  EXPECT_EQ(FolderIndexPath("/d/a.dbf", 1), "/d/a.ode");
  EXPECT_EQ(FolderIndexPath("/d/a.DBF", 2), "/d/a.ORX");
  EXPECT_EQ(CompanionPath("/d/k.neu.dbf", kCardMemoSuffix), "/d/k.neu.dbt");
  EXPECT_EQ(CompanionPath("/d/K.DBF", kFolderTableSuffix), "/d/K.ORD");
  // Mixed case in the extension counts as lower case.
  EXPECT_EQ(CompanionPath("/d/k.Dbf", kSettingsSuffix), "/d/k.dcf");
  EXPECT_EQ(ClipboardCardTableName(), "ZA1.AZF");
  EXPECT_EQ(ClipboardFolderTableName(), "ZB1.AZF");
  EXPECT_EQ(ClipboardFolderIndexName(), "ZB1.ORX");
}
