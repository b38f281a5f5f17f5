// The index checker against small index files written here byte by byte.
#include "cardfile/core/index_check.h"

#include <gtest/gtest.h>

#include <map>

#include "cardfile/core/keys.h"
#include "cardfile/core/schema.h"
#include "engine/dates.h"
#include "engine/errors.h"
#include "engine/work_area.h"
#include "engine_test.h"

using namespace cardfile;

namespace {

// An index as the engine grows it by inserting keys one after another (equal keys right).
struct IndexImage {
  // Key length in bytes. With the 21 bytes before each key it fixes the node size, so with L = 6 a
  // node takes 27 bytes and node 4 starts at byte 108.
  int L;
  std::string bytes;
  size_t NodeSize() const { return static_cast<size_t>(L) + 21; }
  // Slot 0 is the header, so node numbers start at 1 and the number 0 can stand for "no node". The
  // pointer goes stale once bytes grows, so fetch it again after an append.
  uint8_t* Node(uint32_t n) { return reinterpret_cast<uint8_t*>(bytes.data()) + n * NodeSize(); }
  // Numbers lie in the file with the lowest byte first, whatever the machine's own byte order.
  static void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
  static uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
  std::string Key(uint32_t n) { return std::string(reinterpret_cast<char*>(Node(n)) + 21, L); }

  // Record i of the list becomes node i + 1. A node holds its record number at 0, its own number
  // at 4, the right child at 8, the left at 12, the parent at 16, the key length at 20 and the key
  // from 21. Every key must be exactly keyLength bytes, because it is copied whole.
  IndexImage(int keyLength, const std::vector<std::pair<int32_t, std::string>>& records) : L(keyLength) {
    // Header and node 1 exist even for an empty index, so the loop appends only from the second
    // record on.
    bytes.assign(2 * NodeSize(), '\0');
    bytes[0] = 0x31;
    bytes[1] = 0x54;
    bytes[10] = static_cast<char>(L);
    Node(1)[20] = static_cast<uint8_t>(L);
    uint32_t first = 0, last = 0;
    for (size_t i = 0; i < records.size(); ++i) {
      uint32_t n = static_cast<uint32_t>(i + 1);
      if (n > 1) bytes.append(NodeSize(), '\0');
      uint8_t* node = Node(n);
      Put32(node, records[i].first);
      Put32(node + 4, n);
      node[20] = static_cast<uint8_t>(L);
      std::copy(records[i].second.begin(), records[i].second.end(), node + 21);
      if (n == 1) {
        first = last = 1;
        continue;
      }
      uint32_t cur = 1;
      // A new node is the smallest if the walk never turned right, and the largest if it never
      // turned left.
      bool leftmost = true, rightmost = true;
      for (;;) {
        // Equal keys go right, so they come out in the order they were inserted: the second MEIER
        // becomes the right child of node 1.
        bool goRight = records[i].second >= Key(cur);
        (goRight ? leftmost : rightmost) = false;
        uint32_t child = Get32(Node(cur) + (goRight ? 8 : 12));
        if (!child) {
          Put32(Node(cur) + (goRight ? 8 : 12), n);
          Put32(Node(n) + 16, cur);
          break;
        }
        cur = child;
      }
      if (leftmost) first = n;
      if (rightmost) last = n;
    }
    // The header has the first node in key order at 2, the last at 6 and the record count at 13.
    // An empty index keeps 0 in all three.
    Put32(Node(0) + 2, first);
    Put32(Node(0) + 6, last);
    Put32(Node(0) + 13, static_cast<uint32_t>(records.size()));
  }
};

}  // namespace

// Each test checks an image against the keys its records ought to have; keys_ supplies those keys
// both for building the image and for the checker's callback.
class IndexCheckTest : public EngineTest {
 protected:
  std::map<int32_t, std::string> keys_ = {{1, "MEIER "}, {2, "ADLER "}, {3, "MEIER "}, {4, "ZANDER"}, {5, "BAUER "}};
  // The file is always t.ix, since that name is part of the expected messages.
  std::string Check(IndexImage& idx, int32_t count = 5) {
    WriteFileBytes("t.ix", idx.bytes);
    return CheckIndexFile("t.ix", 6, count, [&](int32_t r) { return keys_[r]; });
  }
  // Gives root 1 with left child 2 and right child 3, node 5 to the right of 2 and node 4 to the
  // right of 3. The first node is therefore 2 and the last 4.
  IndexImage Good() {
    std::vector<std::pair<int32_t, std::string>> recs(keys_.begin(), keys_.end());
    return IndexImage(6, recs);
  }
};

TEST_F(IndexCheckTest, AGoodIndexAndAnEmptyOnePass) {
  IndexImage good = Good();
  EXPECT_EQ(Check(good), "");
  IndexImage empty(6, {});
  EXPECT_EQ(Check(empty, 0), "");
  // Keys appended in ascending order make a tree as deep as the table is long.
  // Built directly as the chain 1 -> 2 -> ... (each node the right child of the one before).
  IndexImage deep(6, {{1, RecNoText(1)}});
  // Inserting the keys one by one would walk the whole chain each time, over a billion steps in
  // all. A checker that recursed per level would need 50000 nested calls here.
  const int32_t kDeep = 50000;
  for (uint32_t n = 2; n <= kDeep; ++n) {
    deep.bytes.append(deep.NodeSize(), '\0');
    uint8_t* node = deep.Node(n);
    IndexImage::Put32(node, n);
    IndexImage::Put32(node + 4, n);
    IndexImage::Put32(node + 16, n - 1);
    node[20] = 6;
    std::string k = RecNoText(static_cast<int32_t>(n));
    std::copy(k.begin(), k.end(), node + 21);
    IndexImage::Put32(deep.Node(n - 1) + 8, n);
  }
  // The header's first node stays 1 from the constructor; only the last node and the count have
  // grown.
  IndexImage::Put32(deep.Node(0) + 6, kDeep);
  IndexImage::Put32(deep.Node(0) + 13, kDeep);
  WriteFileBytes("deep.ix", deep.bytes);
  EXPECT_EQ(CheckIndexFile("deep.ix", 6, kDeep, [](int32_t r) { return RecNoText(r); }), "");
}

TEST_F(IndexCheckTest, EachDisagreementIsNamed) {
  struct Case {
    const char* what;
    std::function<void(IndexImage&)> damage;
    int32_t count;
    const char* message;
  } cases[] = {
      {"version", [](IndexImage& i) { i.bytes[1] = 'X'; }, 5, "t.ix: falsche Versionskennung"},
      {"count", [](IndexImage&) {}, 6, "t.ix: Datensatzzahl im Kopf 5, die Tabelle hat 6"},
      {"key", [](IndexImage& i) { i.Node(4)[21] = 'Y'; }, 5,
       "t.ix: Knoten 4 (Datensatz 4): Schlüssel \"YANDER\", erwartet \"ZANDER\""},
      {"parent", [](IndexImage& i) { IndexImage::Put32(i.Node(4) + 16, 2); }, 5,
       "t.ix: Knoten 4 hat den Elternverweis 2, erwartet 3"},
      {"first", [](IndexImage& i) { IndexImage::Put32(i.Node(0) + 2, 5); }, 5,
       "t.ix: Kopf nennt als ersten Knoten 5, erwartet 2"},
      {"last", [](IndexImage& i) { IndexImage::Put32(i.Node(0) + 6, 1); }, 5,
       "t.ix: Kopf nennt als letzten Knoten 1, erwartet 4"},
      {"record twice", [](IndexImage& i) { IndexImage::Put32(i.Node(3), 1); }, 5,
       "t.ix: Datensatz 1 steht zweimal im Index (Knoten 1 und 3)"},
      {"own number", [](IndexImage& i) { IndexImage::Put32(i.Node(5) + 4, 9); }, 5,
       "t.ix: Knoten 5 trägt die Nummer 9"},
      {"cycle", [](IndexImage& i) { IndexImage::Put32(i.Node(4) + 8, 1); }, 5,
       "t.ix: Knoten 1 hat den Elternverweis 0, erwartet 4"},
  };
  // Each case damages a fresh image, so the exact message belongs to that one change.
  for (auto& c : cases) {
    IndexImage idx = Good();
    c.damage(idx);
    EXPECT_EQ(Check(idx, c.count), c.message) << c.what;
  }
  // Unsorted: swap the keys of the tree nodes and adjust the expected keys to match.
  IndexImage swapped = Good();
  // Bytes 21 to 26 are the six key bytes. With keys_ changed to match, every record still has its
  // expected key and only the order is wrong.
  std::swap_ranges(swapped.Node(2) + 21, swapped.Node(2) + 27, swapped.Node(4) + 21);
  keys_[2] = "ZANDER";
  keys_[4] = "ADLER ";
  EXPECT_NE(Check(swapped).find("Reihenfolge falsch"), std::string::npos) << Check(swapped);
}

TEST_F(IndexCheckTest, MissingRecordAndEqualKeyOnTheLeft) {
  // Record 5 left out of the tree.
  IndexImage idx(6, {{1, "MEIER "}, {2, "ADLER "}, {3, "MEIER "}, {4, "ZANDER"}});
  // The count is raised to 5 so that it agrees with the table; otherwise the count would be
  // reported instead of the missing record.
  IndexImage::Put32(idx.Node(0) + 13, 5);
  EXPECT_EQ(Check(idx), "t.ix: Datensatz 5 fehlt im Index");

  // An equal key in a left subtree would hide it from a search.
  keys_ = {{1, "MEIER "}, {2, "MEIER "}};
  IndexImage eq(6, {{1, "MEIER "}, {2, "MEIER "}});
  // Links, first and last node are all made to fit the new shape, which leaves the equal key on
  // the left as the only disagreement.
  IndexImage::Put32(eq.Node(1) + 12, 2);  // node 2 moved from right to left
  IndexImage::Put32(eq.Node(1) + 8, 0);
  IndexImage::Put32(eq.Node(0) + 2, 2);
  IndexImage::Put32(eq.Node(0) + 6, 1);
  EXPECT_NE(Check(eq, 2).find("Reihenfolge falsch"), std::string::npos) << Check(eq, 2);
}

TEST_F(IndexCheckTest, CardFileIndexesAreCheckedWithTheirKeyRoutines) {
  engine::SetDateFormatCode(5);
  engine::AbortOff();
  ASSERT_TRUE(CreateCardTable("k.dbf"));
  engine::Select(1);
  engine::Use("k.dbf", &CardImage, sizeof CardImage);
  const char* names[] = {"Meier", "Adler", "Zander"};
  for (const char* n : names) {
    engine::ClearRecord();
    CardImage.Feld10 = n;
    engine::Append();
  }
  engine::Use("", nullptr, 0);
  ASSERT_EQ(engine::DbErrorCode, 0);

  std::vector<std::string> checked;
  // Index files that do not exist are no error and are not listed as checked.
  EXPECT_EQ(CheckCardFileIndexes("k.dbf", &checked), "");
  EXPECT_TRUE(checked.empty());

  CardRecord r{};
  std::vector<std::pair<int32_t, std::string>> recs;
  for (int32_t i = 1; i <= 3; ++i) {
    r.Feld10 = names[i - 1];
    // Key routine 11 belongs to .i10, because routine 1 serves .idl and the numbered files follow
    // one behind.
    recs.emplace_back(i, CardKeyOf(11, r, i));
  }
  IndexImage i10(36, recs);
  WriteFileBytes("k.i10", i10.bytes);
  IndexImage idl(7, {{1, "1     1"}, {2, "1     2"}, {3, "1     3"}});
  WriteFileBytes("k.idl", idl.bytes);
  EXPECT_EQ(CheckCardFileIndexes("k.dbf", &checked), "");
  EXPECT_EQ(checked, (std::vector<std::string>{"k.idl", "k.i10"}));

  // The .i1 holds keys of the wrong field.
  WriteFileBytes("k.i1", i10.bytes);
  // Both keys are 36 bytes long, so only the content can give the mix-up away. Node 2 is named
  // because ADLER is the first key in order.
  EXPECT_EQ(CheckCardFileIndexes("k.dbf", nullptr),
            "k.i1: Knoten 2 (Datensatz 2): Schlüssel \"ADLER                              2\", erwartet \""
            "                                   2\"");
  EXPECT_EQ(engine::CurrentArea(), 1);
}
