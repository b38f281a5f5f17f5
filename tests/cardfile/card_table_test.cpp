// The schema on real tables: the engine fills the program-wide images and the key routines
// read them.
#include <gtest/gtest.h>

#include "cardfile/core/keys.h"
#include "cardfile/core/schema.h"
#include "base/charset.h"
#include "engine/dates.h"
#include "engine/errors.h"
#include "engine/work_area.h"
#include "engine_test.h"

using namespace cardfile;

class CardTableTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::SetDateFormatCode(5);
    engine::AbortOff();
  }
};

TEST_F(CardTableTest, EngineAcceptsTheImagesAndKeysFollowTheCurrentRecord) {
  // With the century base at 1900 the two-digit year 60 is stored as 1960, which the raw record
  // shows at the end.
  engine::SetCenturyBase(1900);
  ASSERT_TRUE(CreateCardTable("kartei.dbf"));
  engine::Select(1);
  engine::Use("kartei.dbf", &CardImage, sizeof CardImage);
  ASSERT_EQ(engine::DbErrorCode, 0) << base::Cp850ToUtf8(engine::DbErrorText);
  EXPECT_EQ(engine::ImageSizeFor(engine::CurrentWorkArea()->table), sizeof(CardRecord));

  engine::ClearRecord();
  EXPECT_EQ(CardImage.DATUM.str(), "  .  .  ");
  CardImage.Feld10 = base::Utf8ToCp1252("Schäfer-Öztürk");
  CardImage.DATUM = "24.12.60";
  CardImage.Privat = 1;
  engine::Append();
  // Clearing keeps the first card's date out of Adler's record, whose empty date is tested below.
  engine::ClearRecord();
  CardImage.Feld10 = "Adler";
  engine::Append();
  ASSERT_EQ(engine::DbErrorCode, 0) << base::Cp850ToUtf8(engine::DbErrorText);

  engine::GO(1);
  EXPECT_EQ(KeyIdl(), "1     1");
  // The fold writes ä, Ö and ü as AE, OE and UE, drops the hyphen and uses capitals. The text is
  // padded to 30 and the record number right-aligned in 6, so equal names still give different
  // keys.
  EXPECT_EQ(KeyI(10), "SCHAEFEROEZTUERK                   1");
  // The order is month, day, year: 24.12.60 becomes 122460. The empty date of record 2 leaves six
  // blanks there.
  EXPECT_EQ(KeyI(13), "122460     1");
  EXPECT_EQ(CardKeyRoutine(11)(), KeyI(10));
  engine::GO(2);
  EXPECT_EQ(KeyI(10), "ADLER                              2");
  EXPECT_EQ(KeyI(13), "           2");
  CardImage.deleted = true;
  engine::Replace();
  engine::GO(2);
  // The leading digit is 0 for a deleted card and 1 for a live one, so deleted cards come first in
  // this index.
  EXPECT_EQ(KeyIdl(), "0     2");
  CardImage.deleted = false;
  engine::Replace();
  engine::GO(2);
  EXPECT_EQ(KeyIdl(), "1     2");
  engine::Use("", nullptr, 0);

  // The stored record holds the date as year, month, day.
  engine::DbfTable t;
  t.fileName = "kartei.dbf";
  engine::OpenDbf(t);
  engine::GetDbfRecord(t, 1);
  // fields counts from 0, so 17 is the 18th field, the date.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t.record.data()) + t.fields[17].offset, 8), "19601224");
  engine::CloseDbf(t);
}

TEST_F(CardTableTest, FolderImageAndKeys) {
  ASSERT_TRUE(CreateFolderTable("kartei.ORD"));
  EXPECT_TRUE(std::filesystem::exists("kartei.ORT"));
  engine::Select(2);
  engine::Use("kartei.ORD", &FolderImage, sizeof FolderImage);
  ASSERT_EQ(engine::DbErrorCode, 0) << base::Cp850ToUtf8(engine::DbErrorText);
  engine::ClearRecord();
  FolderImage.Besitzer = 17;
  FolderImage.Ordner = " 2";
  FolderImage.Name = "/home/anna/Briefe/angebot.odt";
  engine::Append();
  ASSERT_EQ(engine::DbErrorCode, 0);
  engine::GO(1);
  // The folder's two characters come first, then the owner right-aligned in 10, so the entries of
  // one folder stand together, ordered by owner.
  EXPECT_EQ(KeyOrx(), " 2        17");
  EXPECT_EQ(FolderKeyRoutine(1)(), "1     1");
  EXPECT_EQ(FolderImage.Name.str().substr(0, 29), "/home/anna/Briefe/angebot.odt");
  engine::Use("", nullptr, 0);
}

TEST_F(CardTableTest, RecognitionOnDisk) {
  ASSERT_TRUE(CreateCardTable("karte.dbf"));
  ASSERT_TRUE(CreateFolderTable("karte.ORD"));
  EXPECT_TRUE(IsCardFile("karte.dbf"));
  EXPECT_TRUE(IsCardFile("KARTE.DBF"));  // found without regard to case
  EXPECT_FALSE(IsCardFile("karte.ORD"));
  EXPECT_FALSE(IsCardFile("fehlt.dbf"));
  WriteFileBytes("text.dbf", "kein dBase\n");
  EXPECT_FALSE(IsCardFile("text.dbf"));
  EXPECT_EQ(engine::DbErrorCode, 0);  // a negative answer leaves no error behind

  // 33 fields whose 19th is not ERINNERN.
  auto fields = CardFieldDescs();
  // The count of 33 and the other field names stay as they are, so this name alone must cause the
  // refusal.
  fields[18].name = "ERINNERT";
  engine::DbfTable t;
  engine::CreateDbf(t, "fremd.dbf", 33, fields);
  ASSERT_EQ(engine::DbErrorCode, 0);
  EXPECT_FALSE(IsCardFile("fremd.dbf"));
}
