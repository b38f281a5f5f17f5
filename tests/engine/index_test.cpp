/*
 * Exercises the engine's index files from the outside: building, opening, searching, walking,
 * upkeep on appends and replaces, and the answer to damaged or unreachable files. The tests drive
 * a table through the shared record image img_, let a key function take the key from it, and then
 * read the position back through RecNo, Name and the walks. Errors arrive in the global
 * DbErrorCode, which must be compared before Text() is called, since Text() clears it. Tests that
 * look at or change file bytes close the index first, because appended keys and the header count
 * reach the disk only then. The others compare the order of a walk with an expected list.
 */
#include <algorithm>
#include <stdexcept>
#include <map>
#include <random>

#include "base/charset.h"
#include "index_fixture.h"

using namespace engine;
using namespace index_test;

namespace {

// The last message, taken; the code is cleared with it.
std::string Text() {
  // Clearing the code lets the next step of a test start clean. In an assertion message this call
  // is harmless, since the message is evaluated only after the comparison has failed.
  DbErrorCode = 0;
  return base::Cp850ToUtf8(TakeDbErrorText());
}

// The first character is kept as it stands, and later letters add a digit unless it equals the
// digit before. Pfister: f shares the digit of P and is dropped, then s, t and r give 2, 3 and 6.
// Tymczak: m gives 5, c gives 2, z repeats it and is dropped, the vowel a resets, so k gives 2
// again. Short codes are filled with zeros.
TEST(SoundexTest, Codes) {
  const struct {
    const char* text;
    const char* code;
  } cases[] = {
      {"Meier", "M600"},   {"Mayer", "M600"},  {"Schmidt", "S530"},  {"schmidt", "S530"},
      {"Müller", "M460"},  // the umlaut is no letter A-Z: ignored, no reset
      {"Pfister", "P236"}, {"Ashcraft", "A226"},  // H resets the previous digit
      {"Tymczak", "T522"}, {"Lee", "L000"},       {"", "0000"},        {"1-2-3", "1000"},
      {"Bb-b", "B000"},    // non-letters do not reset
      {"Washington", "W252"},
  };
  // Soundex works on single-byte text, so the UTF-8 literals are converted first; otherwise the
  // umlaut would arrive as two bytes.
  for (const auto& c : cases) EXPECT_EQ(Soundex(base::Utf8ToCp1252(c.text)), c.code) << c.text;
}

// Adds helpers for tests that work on the raw bytes of t.ind. They rely on the 10-character key of
// NameKey and on the index being closed while its file is rewritten.
class IndexTest : public IndexFixture {
 protected:
  // Index t.ind over the table, closed again, so that a test can change its bytes.
  std::string BuildClosed(const std::vector<std::string>& names) {
    MakeTable(names);
    Index_On("t.ind", NameKey());
    EXPECT_EQ(DbErrorCode, 0) << DbErrorText;
    // Without the close, the returned bytes could lack what is written only at that point, and a
    // later rewrite would meet an open file.
    CloseIndexes();
    return ReadFileBytes(dir_.file("t.ind"));
  }
  // Overwrites four bytes with a little-endian number and writes the whole file anew. The caller's
  // string is changed too, so several patches on the same string add up.
  void Patch(std::string& bytes, size_t at, int32_t value) {
    std::string v = Le32Bytes(value);
    bytes.replace(at, 4, v);
    WriteFileBytes(dir_.file("t.ind"), bytes);
  }
  // The header fills the first slot of 31 bytes, so node n starts at n * 31. The right link of
  // node 3, at field offset 8, therefore lies at 3 * 31 + 8 = 101.
  static size_t NodeAt(int n) { return size_t(n) * 31; }  // node size for key length 10
};

// A key function is the caller's code: whatever it throws ends the index operation with the
// damage code naming the index, never an exception through the engine; work goes on afterwards.
TEST_F(IndexTest, AKeyFunctionThatThrowsEndsTheOperationWithTheDamageCode) {
  MakeTable({"Berg", "Adler", "Zorn"});
  int throwing = 0;  // 0 none, 1 a std::exception, 2 anything else
  // The function captures the switch by reference, so one key function can fail or succeed from
  // one call to the next while the index stays open.
  KeyFunction key = [&]() -> std::string {
    if (throwing == 1) throw std::runtime_error("kaputt");
    if (throwing == 2) throw 5;
    return std::string(img_.name, 10);
  };
  for (int kind : {1, 2}) {
    SCOPED_TRACE(kind);
    throwing = kind;
    Index_On("t.ind", key);  // the build
    EXPECT_EQ(DbErrorCode, 222);
    const std::string text = Text();
    EXPECT_NE(text.find("t.ind"), std::string::npos) << text;
    // Only a std::exception carries a text to pass on; for the thrown int the message can do no
    // more than name the index.
    if (kind == 1) EXPECT_NE(text.find("kaputt"), std::string::npos) << text;
  }
  // The failed builds must not block the name: the same index is built again with the same
  // function, now returning keys.
  throwing = 0;
  Index_On("t.ind", key);
  ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
  for (int kind : {1, 2}) {
    SCOPED_TRACE(kind);
    throwing = kind;
    GO(1);
    SetName("Mohr");
    Replace();  // the key maintenance of a write
    EXPECT_EQ(DbErrorCode, 222);
    Text();
  }
  throwing = 0;
  // The two failed replaces must have left one entry for each of the three records, and a walk
  // that ends without an error.
  EXPECT_EQ(Walk().size(), 3u);
  EXPECT_EQ(DbErrorCode, 0) << DbErrorText;
}

TEST_F(IndexTest, KeysAppendedToAnEmptyIndexKeepTheirOrder) {
  MakeTable({});
  Index_On("t.ind", NameKey());
  ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
  EXPECT_TRUE(dEOF());
  EXPECT_TRUE(dBOF());
  // A search in an empty index must end at end of file without reaching for a node.
  FIND("B");
  EXPECT_FALSE(Found());
  EXPECT_TRUE(dEOF());

  AppendName("B");
  AppendName("A");
  AppendName("B");
  EXPECT_EQ(Walk(), (std::vector<std::string>{"A", "B", "B"}));
  // Equal keys keep the order in which they were added: record 1 comes before record 3, both with
  // key B. FIND must then stop at the earlier of the two.
  EXPECT_EQ(WalkRecords(), (std::vector<int32_t>{2, 1, 3}));
  FIND("B");
  EXPECT_TRUE(Found());
  EXPECT_EQ(RecNo(), 1);

  CloseIndexes();
  // The root, node 1, holds the first B with right link 3, left link 2 and parent 0. A went to its
  // left as node 2, and the second B to its right as node 3, since an equal key is placed behind
  // the existing one. The header names node 2 as the first key and counts 3 records.
  EXPECT_EQ(ReadFileBytes(dir_.file("t.ind")), HeaderBytes(10, 2, 3, 3) + NodeBytes(10, 1, 1, 3, 2, 0, "B") +
                                                   NodeBytes(10, 2, 2, 0, 0, 1, "A") +
                                                   NodeBytes(10, 3, 3, 0, 0, 1, "B"));
  Set_Index_To(1, "t.ind", NameKey());
  EXPECT_EQ(DbErrorCode, 0) << DbErrorText;
  EXPECT_EQ(RecNo(), 2) << "opening moves to the first key";
}

TEST_F(IndexTest, FindWithExactSeekOffAndOn) {
  MakeTable({base::Utf8ToCp1252("Meier"), base::Utf8ToCp1252("Müller"), base::Utf8ToCp1252("Mü"), "Zander"});
  Index_On("t.ind", NameKey());
  ASSERT_EQ(DbErrorCode, 0);
  // With exact seek off, a key matches when it begins with the text. Mü padded with blanks sorts
  // before Müller, as a blank is less than l, so the search for Mü ends at record 3 and not at
  // record 2.
  FIND(base::Utf8ToCp1252("Mül"));
  EXPECT_TRUE(Found());
  EXPECT_EQ(RecNo(), 2);
  FIND(base::Utf8ToCp1252("Mü"));
  EXPECT_TRUE(Found());
  EXPECT_EQ(RecNo(), 3) << "the first key that begins with the text";

  SetExactSeek(true);
  FIND(base::Utf8ToCp1252("Mül"));
  EXPECT_FALSE(Found());
  EXPECT_TRUE(dEOF());
  // A miss leaves the position one behind the last record: 4 records, so 5.
  EXPECT_EQ(RecNo(), 5);
  FIND(base::Utf8ToCp1252("Mü"));
  EXPECT_TRUE(Found()) << "blank-padded, the whole key matches";
  EXPECT_EQ(RecNo(), 3);
  SKIP(1);
  EXPECT_EQ(RecNo(), 2) << "the walk goes on from the found key";
}

TEST_F(IndexTest, FindSkipsHiddenRecordsAmongTheMatches) {
  MakeTable({"Berg", "Bach", "Bauer"});
  Index_On("t.ind", NameKey());
  GO(2);
  img_.deleted = 1;
  // The mark is written while hiding is still off; only afterwards do searches pass over the
  // record.
  Replace();
  SetHideDeleted(true);
  FIND("Ba");
  EXPECT_TRUE(Found());
  // Bach in record 2 is the first key that begins with Ba, but it is hidden, so the search goes on
  // to Bauer. For the text Bach no further match follows, and the search ends at end of file.
  EXPECT_EQ(RecNo(), 3);
  FIND("Bach");
  EXPECT_FALSE(Found());
  EXPECT_TRUE(dEOF());
}

TEST_F(IndexTest, SeekNearFindsTheFirstKeyNotLess) {
  MakeTable({"Cramer", "Adler", "Berg"});
  Index_On("t.ind", NameKey());
  // The sorted keys are Adler (2), Berg (3) and Cramer (1). Bz lies behind Berg and gives Cramer,
  // the empty text gives the first key, and Cramerx is greater than the blank-padded Cramer, so
  // nothing is left.
  const struct {
    const char* text;
    int32_t rec;  // 0: end of file
  } cases[] = {{"Be", 3}, {"Bz", 1}, {"A", 2}, {"", 2}, {"Aa", 2}, {"Berg   ", 3}, {"Zz", 0}, {"Cramerx", 0}};
  for (const auto& c : cases) {
    SeekNear(c.text);
    EXPECT_EQ(DbErrorCode, 0) << c.text;
    if (c.rec == 0) {
      EXPECT_TRUE(dEOF()) << c.text;
    } else {
      EXPECT_EQ(RecNo(), c.rec) << c.text;
      EXPECT_FALSE(dEOF()) << c.text;
    }
  }
  // The last case ended at end of file, so the position is set anew. One step back from Cramer
  // must give Berg, which shows that the index position moved and not just the record.
  SeekNear("Bz");
  SKIP(-1);
  EXPECT_EQ(RecNo(), 3) << "the index stands on the record SeekNear reached";
}

TEST_F(IndexTest, DescendingIndexStartsWithTheGreatestText) {
  MakeTable({"Berg", "Adler", "Cramer"});
  Index_On("t.ind DESCENDING", NameKey());
  GoTop();
  EXPECT_EQ(Name(), "Cramer");
  GoBottom();
  EXPECT_EQ(Name(), "Adler");
  // The searched text is given in plain form; the index turns it into its descending form itself,
  // also when it is only the beginning of a key.
  FIND("Be");
  EXPECT_TRUE(Found());
  EXPECT_EQ(Name(), "Berg");
  SetExactSeek(true);
  FIND("Berg");
  EXPECT_TRUE(Found()) << "the blanks of the padding are complemented with the text";
}

TEST_F(IndexTest, SoundexIndexFindsByCode) {
  MakeTable({"Schmidt", "Meier", "Mayer"});
  Index_On("t.ind SOUNDEX", NameKey());
  ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
  // The header byte at offset 10 holds the key length. It follows the four-character code and not
  // the ten characters that the key function returns.
  EXPECT_EQ(ReadFileBytes(dir_.file("t.ind"))[10], 4) << "key length of the code";
  // Mayr is not in the table, but its code M600 is that of Meier and Mayer. The search stops at
  // the lower record, 2, since the build puts equal codes in record order.
  FIND("Mayr");
  EXPECT_TRUE(Found());
  EXPECT_EQ(RecNo(), 2);
  EXPECT_EQ(WalkRecords(), (std::vector<int32_t>{2, 3, 1}));
}

TEST_F(IndexTest, WrongKeyLengthFailsAppendAndReplace) {
  MakeTable({"Adler"});
  bool shortKey = false;
  Index_On("t.ind", [&] { return shortKey ? std::string(img_.name, 9) : std::string(img_.name, 10); });
  ASSERT_EQ(DbErrorCode, 0);
  // The index was built with length 10; from here on the function returns 9 characters, which the
  // engine can notice only when it asks for the next key.
  shortKey = true;
  SetName("Berger");
  Append();
  EXPECT_EQ(DbErrorCode, 216);
  EXPECT_EQ(Text(), "Benützer-definierte Schlüsselfunktion gibt unkorrekte Schlüssellänge.\r\nErwartete "
                    "Schlüssellänge= 10\r\nSchlüssel= [Berger   ] " +
                        dir_.file("t.ind") + " [REPLACE/APPEND]");
  EXPECT_EQ(RecCount(), 1) << "a key that cannot be had writes no record";
  DbErrorCode = 0;
  GO(1);
  shortKey = true;
  SetName("Zander");
  Replace();
  EXPECT_EQ(DbErrorCode, 216);
  std::string t = Text();
  EXPECT_NE(t.find("[Zander   ]"), std::string::npos) << t;
  EXPECT_NE(t.find(" [REPLACE]"), std::string::npos) << t;
  // The table still holds the old name, so the key is checked before the record is written.
  EXPECT_EQ(Peek(1, 1), "Adler     ");
}

TEST_F(IndexTest, CountMismatchCannotBeOpened) {
  BuildClosed({"A", "B"});
  // The table now has 3 records while the index header still counts 2. Comparing these two numbers
  // at opening is what reveals an index that missed an append.
  AppendName("C");  // no index open: the index falls behind
  Set_Index_To(1, "t.ind", NameKey());
  EXPECT_EQ(DbErrorCode, 222);
  EXPECT_EQ(Text(), "Beschädigte Indexdatei. \r\nUnstimmigkeit beim Datensatz-Zählen zwischen " + dir_.file("t.ind") +
                        " und " + dir_.file("t.dbf"));
  // A refused index must not keep its place: the slot has no name and no order is current.
  EXPECT_EQ(IndexFileName(1), "");
  EXPECT_EQ(CurrentOrder(), 0);
}

TEST_F(IndexTest, UnchangedKeyTouchesNoNode) {
  MakeTable({"Adler", "Berg"});
  CountingEnv env;
  // Installed before the index is built, because a file goes through the Env that was set when it
  // was opened.
  base::os::SetEnv(&env);
  Index_On("t.ind", NameKey());
  GO(2);
  img_.deleted = 0;
  int reads = env.bySuffix["ind"].reads, writes = env.bySuffix["ind"].writes;
  // The new key equals the old one, so the index file is neither read nor written, although the
  // record itself is replaced.
  Replace();  // same name
  EXPECT_EQ(DbErrorCode, 0);
  EXPECT_EQ(env.bySuffix["ind"].reads, reads);
  EXPECT_EQ(env.bySuffix["ind"].writes, writes);
  SetName("Aal");
  Replace();
  // Unlike an appended key, which waits for the close, a changed key writes to the index file
  // during the replace.
  EXPECT_GT(env.bySuffix["ind"].writes, writes);
  EXPECT_EQ(Walk(), (std::vector<std::string>{"Aal", "Adler"}));
  CloseIndexes();
  // The counting Env is a local object and must be uninstalled before it goes out of scope, after
  // the files opened through it are closed.
  base::os::SetEnv(nullptr);
  EXPECT_EQ(CheckTree(dir_.file("t.ind")).problem, "");
}

TEST_F(IndexTest, OpeningChecks) {
  MakeTable({"A"});
  MakeIndex("t.ind", NameKey());
  // The slot number is checked before anything else is done with the file, and a missing key
  // function is refused with the same code but its own text.
  Set_Index_To(17, "t.ind", NameKey());
  EXPECT_EQ(DbErrorCode, 220);
  EXPECT_EQ(Text(), "Indexdatei-Anordnungsparameter außer Reichweite [Set_Index_To(<>," + dir_.file("t.ind") + ",17)]");
  Set_Index_To(2, "t.ind", nullptr);
  EXPECT_EQ(DbErrorCode, 220);
  EXPECT_EQ(Text(), "Versuch die Indexdatei mit NIL-Zeiger zu öffnen. [SET_INDEX_TO(<>," + dir_.file("t.ind") + ",2)]");

  Set_Index_To(1, "t.ind", NameKey());
  ASSERT_EQ(DbErrorCode, 0);
  UseTable("t.dbf", 2);
  // The comparison of names ignores case, and it reaches across work areas: t.ind is still open in
  // area 1 while area 2 is selected.
  Set_Index_To(1, "T.IND", NameKey());
  EXPECT_EQ(DbErrorCode, 220) << "the same index in two work areas";
  EXPECT_EQ(Text(), "Indexdatei bereits geöffnet: " + dir_.file("T.IND") + " für " + dir_.file("t.dbf") +
                        "\n\rVersuch Indexdatei gleichen Namens zu öffnen für " + dir_.file("t.dbf") + ". [Index_On]");

  Select(3);
  Set_Index_To(1, "t.ind", NameKey());
  // Area 3 has no table, yet the answer is 220: the test for an index already open comes before
  // the test for a table. Once area 1 has closed the index, the same call gives 215.
  EXPECT_EQ(DbErrorCode, 220);  // still open in area 1
  Select(1);
  CloseIndexes();
  Select(3);
  Set_Index_To(1, "t.ind", NameKey());
  EXPECT_EQ(DbErrorCode, 215);
  EXPECT_EQ(Text(), "Versuch die Indexdatei " + dir_.file("t.ind") + " ohne offene DBF Datei zu öffnen. [SET_INDEX_TO(<>," +
                        dir_.file("t.ind") + ",1)]");
}

TEST_F(IndexTest, MissingFileReportsTheIoErrorAndWithAHookAlsoTheDamage) {
  MakeTable({"A"});
  Set_Index_To(1, "none.ind", NameKey());
  EXPECT_EQ(DbErrorCode, 2) << "aborting off: the operation ends with the I/O error";
  EXPECT_EQ(Text(), "Unfähig die Indexdatei: " + dir_.file("none.ind") + " zu öffnen");

  std::vector<int> codes;
  InstallErrorHook([&] { codes.push_back(DbErrorCode); });
  AbortOn();
  Set_Index_To(1, "none.ind", NameKey());
  AbortOff();
  // With aborting on, the hook is called for the I/O error and returns, and the operation goes on
  // to the unusable header, which it reports as a second error. The text left behind is that of
  // the second one.
  EXPECT_EQ(codes, (std::vector<int>{2, 222}));
  EXPECT_EQ(Text(), "Beschädigte Indexdatei. " + dir_.file("none.ind") + " (Invalid node size).");
  EXPECT_EQ(IndexFileName(1), "");
}

TEST_F(IndexTest, AnErrorAbandonsTheWholeOperationWithAHookToo) {
  MakeTable({"A", "B"});
  Set_Index_To(1, "", nullptr);
  MakeIndex("t.ind", NameKey());
  std::string bytes = ReadFileBytes(dir_.file("t.ind"));
  // The first bytes of the file are the version mark, so this file is refused by its version
  // before its other fields matter.
  bytes[0] = 'X';
  WriteFileBytes(dir_.file("t.ind"), bytes);
  int calls = 0;
  InstallErrorHook([&] { ++calls; });
  AbortOn();
  Set_Index_To(1, "t.ind", NameKey());
  AbortOff();
  // The hook returns normally, but no follow-up error may be raised from the rest of the opening.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(DbErrorCode, 223);
  EXPECT_EQ(Text(), "Inkorrekte Indexversion: " + dir_.file("t.ind"));
  EXPECT_EQ(IndexFileName(1), "");
}

// Damaged files: every walk ends with the code of the damage, never in a loop.
TEST_F(IndexTest, DamagedTreesGiveTheirCodes) {
  // The tree has its root C in node 1, and the way to E leads through node 3. Turning the right
  // link of node 3 to 1 therefore sends the search back to the root. A parent link of 0 belongs to
  // the root alone; found in node 2 it gives 254, while the other damaged links give 222.
  const struct {
    const char* what;
    int node;
    size_t field;  // 8 right, 12 left, 16 parent
    int32_t value;
    const char* op;  // "walk", "find E", "find A"
    int code;
  } cases[] = {
      {"right link past the end", 3, 8, 99, "walk", 222},
      {"left link past the end", 1, 12, 1000, "find A", 222},
      {"negative link", 3, 8, -5, "walk", 222},
      {"right link back to the parent (walk circle)", 4, 8, 2, "walk", 222},
      {"descent circle", 3, 8, 1, "find E", 222},
      {"parent circle on the climb", 4, 16, 4, "walk", 222},
      {"parent link to nothing below the root", 2, 16, 0, "walk", 254},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh engine, since the case before left its damaged index open.
    ResetEngine();
    AbortOff();
    std::string bytes = BuildClosed({"A", "B", "C", "D", "E"});
    Patch(bytes, NodeAt(c.node) + c.field, c.value);
    DbErrorCode = 0;
    Set_Index_To(1, "t.ind", NameKey());
    // Opening does not check all links, so it succeeds here; the damage shows only when an
    // operation reaches the node.
    ASSERT_EQ(DbErrorCode, 0) << Text();
    if (std::string(c.op) == "walk") {
      Walk();
    } else {
      // Five characters are the word find and its blank; the rest is the key to look for.
      FIND(std::string(c.op).substr(5));
    }
    EXPECT_EQ(DbErrorCode, c.code) << Text();
  }
}

TEST_F(IndexTest, DamagedHeaderOrNodesAreRefused) {
  std::string good = BuildClosed({"A", "B", "C"});
  // Each case spoils one header field: the version at 0, the first node at 2, the key length at 10
  // and the record count at 13, where 7 stands against 3 records in the table.
  const struct {
    const char* what;
    size_t at;
    std::string bytes;
    int code;
  } cases[] = {
      {"version", 0, "2T", 223},
      {"first past the end", 2, Le32Bytes(40), 222},
      {"key length over 100", 10, std::string(1, char(101)), 222},
      {"count", 13, Le32Bytes(7), 222},
  };
  for (const auto& c : cases) {
    // A fresh copy for every case, so that an earlier damage cannot cause the code expected of a
    // later one.
    std::string b = good;
    b.replace(c.at, c.bytes.size(), c.bytes);
    WriteFileBytes(dir_.file("t.ind"), b);
    DbErrorCode = 0;
    Set_Index_To(1, "t.ind", NameKey());
    EXPECT_EQ(DbErrorCode, c.code) << c.what;
    EXPECT_EQ(IndexFileName(1), "") << c.what;
  }
  // A file cut inside a node: the walk stops with 222.
  WriteFileBytes(dir_.file("t.ind"), good.substr(0, good.size() - 5));
  DbErrorCode = 0;
  Set_Index_To(1, "t.ind", NameKey());
  Walk();
  EXPECT_EQ(DbErrorCode, 222);
  // Too short for a header.
  WriteFileBytes(dir_.file("t.ind"), "1T");
  DbErrorCode = 0;
  Set_Index_To(1, "t.ind", NameKey());
  // The two bytes are a valid version mark, so the answer is the damage code 222 and not the
  // version code 223.
  EXPECT_EQ(DbErrorCode, 222);
}

TEST_F(IndexTest, SetOrderToSwitchesAndRestoresOrders) {
  MakeTable({"b", "c", "a"});
  Index_On("asc.ind", NameKey());
  MakeIndex("desc.ind DESCENDING", NameKey());
  Set_Index_To(2, "desc.ind DESCENDING", NameKey());
  ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
  // Opening a second index does not make it the current one; that takes SET_ORDER_TO.
  EXPECT_EQ(CurrentOrder(), 1);
  GO(1);
  SET_ORDER_TO(2);
  EXPECT_EQ(CurrentOrder(), 2);
  EXPECT_EQ(RecNo(), 1) << "the record keeps its place";
  // Record 1 holds b. In the descending order its successor is a, where the ascending one would
  // give c, so the step proves that the new order has taken up the position.
  SKIP(1);
  EXPECT_EQ(Name(), "a");
  EXPECT_EQ(Walk(), (std::vector<std::string>{"c", "b", "a"}));
  SET_ORDER_TO(1);
  EXPECT_EQ(CurrentOrder(), 1);
  EXPECT_EQ(Walk(), (std::vector<std::string>{"a", "b", "c"}));

  SET_ORDER_TO(3);
  EXPECT_EQ(DbErrorCode, 221);
  EXPECT_EQ(Text(), "Indexdatei nicht geöffnet.. (DBF=" + dir_.file("t.dbf") + ") [SET_ORDER_TO(3)]");
  SET_ORDER_TO(0);
  EXPECT_EQ(DbErrorCode, 220);
  EXPECT_EQ(Text(), "Unzulässige Indexdatei-Folge: SET_ORDER_TO. (DBF=" + dir_.file("t.dbf") + ") [SET_ORDER_TO(0)]");
  CloseIndexes();
  EXPECT_EQ(CurrentOrder(), 0);
  SET_ORDER_TO(2);
  // With no index open at all, the same code 221 comes with a different text, naming the primary
  // index.
  EXPECT_EQ(DbErrorCode, 221);
  EXPECT_EQ(Text(), "Primärer Index nicht geöffnet. (DBF=" + dir_.file("t.dbf") + ") [SET_ORDER_TO(2)]");
}

TEST_F(IndexTest, WithoutPrimaryIndexFindReports221) {
  MakeTable({"A"});
  FIND("A");
  EXPECT_EQ(DbErrorCode, 221);
  EXPECT_EQ(Text(), "Indexdatei nicht geöffnet. beim Suchen von \"A\" in " + dir_.file("t.dbf") + " [FIND]");
}

TEST_F(IndexTest, PrimaryIndexServesItsFirstNodesFromTheCache) {
  MakeTable({"A", "B", "C", "D", "E"});
  CountingEnv env;
  base::os::SetEnv(&env);
  for (const char* options : {"", " NOCACHE"}) {
    Index_On(std::string("t.ind") + options, NameKey());
    FIND("E");
    // Counted after a first search, which has already brought the nodes on the way to E into the
    // cache.
    int reads = env.bySuffix["ind"].reads;
    FIND("E");
    FIND("D");
    EXPECT_TRUE(Found());
    if (*options)
      EXPECT_EQ(env.bySuffix["ind"].reads, reads + 7) << "without cache: E = C D E + look back at D; D = C D + look back at C";
    else
      EXPECT_EQ(env.bySuffix["ind"].reads, reads) << "nodes once read come from the cache";
    CloseIndexes();
  }
  // a second index made primary gets the cache; the one it replaced loses it
  Index_On("t.ind", NameKey());
  MakeIndex("u.ind", NameKey());
  Set_Index_To(2, "u.ind", NameKey());
  // The switch hands the cache over; the search that follows fills it, and only the repeated one
  // must do without reads.
  SET_ORDER_TO(2);
  FIND("E");
  int reads = env.bySuffix["ind"].reads;
  FIND("E");
  EXPECT_EQ(env.bySuffix["ind"].reads, reads);
  base::os::SetEnv(nullptr);
}

TEST_F(IndexTest, FlushFileReportsAFailedCommit) {
  base::os::FaultEnv faults(base::os::PosixEnv());
  base::os::SetEnv(&faults);
  std::unique_ptr<base::os::File> f;
  ASSERT_EQ(faults.Open(dir_.file("x.ind"), base::os::OpenMode::kCreate, &f), 0);
  Index4::FlushFile(*f);
  EXPECT_EQ(DbErrorCode, 0);
  // The commit counts as a write for the faulty Env, so it can be made to fail although no byte
  // was written to the file.
  faults.FailWriteAfter(1);
  Index4::FlushFile(*f);
  EXPECT_EQ(DbErrorCode, base::os::kDiskWrite);
  EXPECT_EQ(Text(), "Ausschreibung(flush) unmöglich für die Datei  [Index4.FlushFile]");
  f->Close();
  base::os::SetEnv(nullptr);
}

TEST_F(IndexTest, HeaderReachesTheDiskWhenClosed) {
  MakeTable({"A"});
  Index_On("t.ind", NameKey());
  AppendName("B");
  // The file on disk still counts 1 record after the append. Had the program ended here, the next
  // opening would see 1 against 2 and refuse the index.
  EXPECT_EQ(Le32(ReadFileBytes(dir_.file("t.ind")), 13), 1);
  CloseIndexes();
  std::string b = ReadFileBytes(dir_.file("t.ind"));
  EXPECT_EQ(Le32(b, 13), 2);
  EXPECT_EQ(Le32(b, 6), 2);
}

// Appends and key changes in random order: after each round the walk in both orders must
// match a sorted reference (equal keys in the order they were added), and the files' trees
// must hold their parent links and header ends.
TEST_F(IndexTest, RandomAppendsAndReplacesKeepTheTreesSound) {
  // The fixed seed makes a failure repeatable. Names of one to three letters out of five allow
  // only 5 + 25 + 125 = 155 values, so 300 records are bound to contain equal keys.
  std::mt19937 rng(12345);
  auto randomName = [&] {
    std::string s;
    int len = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < len; ++i) s += static_cast<char>('a' + rng() % 5);  // many equal keys
    return s;
  };
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back(randomName());
  MakeTable(names);
  Index_On("asc.ind", NameKey());
  MakeIndex("desc.ind DESCENDING", NameKey());
  Set_Index_To(2, "desc.ind DESCENDING", NameKey());
  ASSERT_EQ(DbErrorCode, 0) << DbErrorText;

  // the build puts equal keys in record order
  std::map<int32_t, std::pair<std::string, int64_t>> ref;  // record -> (name, stamp)
  // The stamp is a running number for the moment a key entered the index; it decides the order
  // among equal names.
  int64_t stamp = 0;
  for (size_t i = 0; i < names.size(); ++i) ref[int32_t(i + 1)] = {names[i], int64_t(i + 1)};
  stamp = int64_t(names.size());

  auto expected = [&](bool descending) {
    std::vector<std::pair<std::pair<std::string, int64_t>, int32_t>> v;
    for (auto& [rec, e] : ref) v.push_back({e, rec});
    std::stable_sort(v.begin(), v.end(), [&](const auto& a, const auto& b) {
      // Only the names are turned round for the descending order; equal names stay in the order of
      // their stamps in both. Comparing the unpadded names is enough, since the padding blank is
      // less than any letter used.
      if (a.first.first != b.first.first)
        return descending ? a.first.first > b.first.first : a.first.first < b.first.first;
      return a.first.second < b.first.second;
    });
    std::vector<int32_t> recs;
    for (auto& x : v) recs.push_back(x.second);
    return recs;
  };

  for (int round = 0; round < 6; ++round) {
    for (int op = 0; op < 150; ++op) {
      if (rng() % 3 == 0) {
        std::string n = randomName();
        AppendName(n);
        ref[RecNo()] = {n, ++stamp};
      } else {
        int32_t rec = 1 + static_cast<int32_t>(rng() % ref.size());
        GO(rec);
        std::string n = randomName();
        SetName(n);
        Replace();
        ASSERT_EQ(DbErrorCode, 0) << Text();
        // A replace with the same name leaves the key where it is, so its stamp stays. A changed
        // name is taken out and added anew, behind the keys already equal to it.
        if (ref[rec].first != n) ref[rec] = {n, ++stamp};
      }
    }
    SET_ORDER_TO(1);
    ASSERT_EQ(WalkRecords(), expected(false)) << "round " << round;
    // This order stays current for the next round, so the first round changes the table under the
    // ascending order and the later ones under the descending one. Both indexes must follow either
    // way.
    SET_ORDER_TO(2);
    ASSERT_EQ(WalkRecords(), expected(true)) << "round " << round;
    GoBottom();
    EXPECT_EQ(RecNo(), expected(true).back());
    SKIP(-1);
    EXPECT_EQ(RecNo(), expected(true)[ref.size() - 2]);
    ASSERT_EQ(DbErrorCode, 0) << Text();
  }
  CloseIndexes();
  TreeCheck asc = CheckTree(dir_.file("asc.ind"));
  TreeCheck desc = CheckTree(dir_.file("desc.ind"));
  EXPECT_EQ(asc.problem, "");
  EXPECT_EQ(desc.problem, "");
  EXPECT_EQ(asc.records, expected(false));
  EXPECT_EQ(desc.records, expected(true));
  // node numbers were reused: one node per record
  EXPECT_EQ(ReadFileBytes(dir_.file("asc.ind")).size(), (ref.size() + 1) * 31);
  Set_Index_To(1, "asc.ind", NameKey());
  EXPECT_EQ(DbErrorCode, 0) << "the count was kept: " << Text();
}

// The first appended name, m, sits in the root, and changing it to c removes the key from node 1.
// In the last list the key after m is q, which hangs to the left of z and has y below it, so the
// replacement comes from deeper down and brings a child along.
TEST_F(IndexTest, ReplacingTheRootKeepsNodeOneTheRoot) {
  // Single key, root with one child, root with two children.
  for (const std::vector<std::string>& names :
       {std::vector<std::string>{"m"}, std::vector<std::string>{"m", "a"}, std::vector<std::string>{"m", "z"},
        std::vector<std::string>{"m", "a", "z"}, std::vector<std::string>{"m", "z", "q", "y"}}) {
    ResetEngine();
    AbortOff();
    MakeTable({});
    Index_On("t.ind", NameKey());
    for (const auto& n : names) AppendName(n);
    GO(1);
    SetName("c");
    Replace();
    ASSERT_EQ(DbErrorCode, 0) << Text();
    std::vector<std::string> sorted = names;
    // Record 1 is the first name of the list, so the expected walk is the list with that name
    // exchanged and sorted again: m, z, q, y becomes c, q, y, z.
    sorted[0] = "c";
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(Walk(), sorted) << names.size();
    CloseIndexes();
    TreeCheck t = CheckTree(dir_.file("t.ind"));
    EXPECT_EQ(t.problem, "") << names.size();
    EXPECT_EQ(t.records.size(), names.size());
  }
}

}  // namespace
