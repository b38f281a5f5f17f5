// Shared by the index tests: a one-field table in a work area, a key function over its image,
// an Env that counts what reaches the files, and a reader that checks an index file's tree.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/dbf_table.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "base/os.h"
#include "engine/work_area.h"
#include "engine_test.h"

namespace index_test {

// Reads four bytes, lowest first: 01 02 00 00 gives 513. Each byte goes through uint8_t because a
// plain char from 0x80 up may be negative and would spread its sign over the higher bytes.
inline int32_t Le32(const std::string& b, size_t at) {
  return static_cast<int32_t>(uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
                              uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24);
}
// The reverse of Le32: 258 becomes 02 01 00 00. Shifting the unsigned value makes -1 come out as
// four FF bytes.
inline std::string Le32Bytes(int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((uint32_t(v) >> (8 * i)) & 0xFF);
  return s;
}

// Expected bytes of a header record (node size bytes) and of a node.
inline std::string HeaderBytes(int keyLength, int32_t first, int32_t last, int32_t count) {
  // Puts first at offset 2, last at 6, the key length at 10 and the count at 13. CheckTree reads
  // the first three at these same offsets, so a change of layout has to be made in both.
  std::string h = "1T" + Le32Bytes(first) + Le32Bytes(last) + std::string(1, char(keyLength)) + std::string(2, '\0') +
                  Le32Bytes(count) + std::string(4, '\0');
  // The fixed part is 21 bytes; the zeros bring the header to the size of a node, so that node n
  // starts at n * (keyLength + 21).
  return h + std::string(keyLength, '\0');
}
// Field offsets are record 0, own number 4, right 8, left 12, parent 16, key length 20 and key 21.
// Note that right comes before left; 0 stands for no child or no parent.
inline std::string NodeBytes(int keyLength, int32_t rec, int32_t own, int32_t right, int32_t left, int32_t parent,
                             const std::string& key) {
  std::string k = key;
  // A short key is filled with blanks like the table field, so a test can write "B" for a key of
  // ten bytes; a longer key is cut.
  k.resize(keyLength, ' ');
  return Le32Bytes(rec) + Le32Bytes(own) + Le32Bytes(right) + Le32Bytes(left) + Le32Bytes(parent) +
         std::string(1, char(keyLength)) + k;
}

// Reads an index file and checks its tree: own numbers, parent links, key order (left < node
// <= right), header first and last. Returns the record numbers in key order.
struct TreeCheck {
  // Runs parallel to keys. Both stay empty for an empty index and whenever the walk stops at a
  // problem.
  std::vector<int32_t> records;
  std::vector<std::string> keys;
  // Empty when the tree holds together; otherwise it describes a fault that was found, not
  // necessarily the first.
  std::string problem;
};
inline TreeCheck CheckTree(const std::string& path) {
  TreeCheck r;
  std::string b = ReadFileBytes(path);
  // The key length at offset 10 and the header's numbers lie in the first 21 bytes, so a shorter
  // file cannot be interpreted.
  if (b.size() < 21) {
    r.problem = "short file";
    return r;
  }
  int L = uint8_t(b[10]);
  size_t ns = size_t(L) + 21;
  // Counts the header's slot too, so valid node numbers run from 1 to nodes - 1: 186 bytes with
  // 31-byte slots give 6, for nodes 1 to 5.
  int64_t nodes = static_cast<int64_t>(b.size() / ns);
  int32_t first = Le32(b, 2), last = Le32(b, 6);
  if (first == 0) {
    if (last != 0) r.problem = "first 0, last not";
    return r;
  }
  auto at = [&](int32_t n) { return size_t(n) * ns; };
  std::vector<int32_t> order;
  // A node met twice means a cycle or a shared child. Marking nodes makes the walk end even on a
  // damaged file.
  std::vector<char> seen(static_cast<size_t>(nodes), 0);
  // iterative in-order walk
  std::vector<int32_t> stack;
  int32_t n = 1;
  while ((n != 0 || !stack.empty()) && r.problem.empty()) {
    // Goes down the left links and stacks each node; the node popped afterwards is next in key
    // order, and its right subtree follows. For the five-key tree this visits nodes 2, 4, 1, 3, 5,
    // that is A to E.
    while (n != 0) {
      if (n < 0 || n >= nodes || seen[n]) {
        r.problem = "bad or repeated node " + std::to_string(n);
        return r;
      }
      seen[n] = 1;
      if (Le32(b, at(n) + 4) != n) r.problem = "own number of " + std::to_string(n);
      int32_t left = Le32(b, at(n) + 12);
      // A child number beyond the file is not followed here; the range check above reports it when
      // the walk gets to that child.
      if (left != 0 && left < nodes && Le32(b, at(left) + 16) != n) r.problem = "parent of " + std::to_string(left);
      int32_t right = Le32(b, at(n) + 8);
      if (right != 0 && right < nodes && Le32(b, at(right) + 16) != n) r.problem = "parent of " + std::to_string(right);
      stack.push_back(n);
      n = left;
    }
    n = stack.back();
    stack.pop_back();
    order.push_back(n);
    n = Le32(b, at(n) + 8);
  }
  if (!r.problem.empty()) return r;
  if (Le32(b, at(1) + 16) != 0) r.problem = "root has a parent";
  // order cannot be empty here: first is not 0, so the walk began at node 1 and either listed it
  // or returned with a problem.
  if (order.front() != first) r.problem = "header first " + std::to_string(first);
  if (order.back() != last) r.problem = "header last " + std::to_string(last);
  for (int32_t m : order) {
    r.records.push_back(Le32(b, at(m)));
    r.keys.push_back(b.substr(at(m) + 21, L));
  }
  // equal keys go right: a left child's subtree is strictly less
  for (size_t i = 1; i < r.keys.size(); ++i)
    if (r.keys[i - 1] > r.keys[i]) r.problem = "keys out of order at " + std::to_string(i);
  // The comparison of neighbours lets equal keys pass, so a B with another B as its left child is
  // only caught here. Strings compare as unsigned bytes, which also suits complemented keys.
  for (int32_t m = 1; m < nodes && r.problem.empty(); ++m) {
    // Nodes the walk did not reach are passed over without being reported.
    if (!seen[m]) continue;
    int32_t left = Le32(b, at(m) + 12);
    if (left != 0 && !(b.substr(at(left) + 21, L) < b.substr(at(m) + 21, L)))
      r.problem = "left child not less at " + std::to_string(m);
  }
  return r;
}

// Counts reads and writes per file name suffix and remembers every opened path.
class CountingEnv : public base::os::Env {
 public:
  CountingEnv() : base_(base::os::PosixEnv()) {}
  struct Counts {
    int reads = 0, writes = 0;
  };
  // Open files keep pointers to these entries. A std::map does not move its entries when others
  // are added, so the pointers stay valid as new suffixes appear.
  std::map<std::string, Counts> bySuffix;  // "ind", "dbf", "$$$"
  std::vector<std::string> opened;

  int Open(const std::string& path, base::os::OpenMode mode, std::unique_ptr<base::os::File>* out) override {
    // Noted before the attempt, so paths whose opening fails are listed as well.
    opened.push_back(path);
    std::unique_ptr<base::os::File> inner;
    int rc = base_->Open(path, mode, &inner);
    // The caller gets a wrapped file only on success; on failure *out is left as it was and the
    // code is passed on.
    if (rc == 0) *out = std::make_unique<CountedFile>(std::move(inner), &bySuffix[Suffix(path)]);
    return rc;
  }
  bool Exists(const std::string& p) override { return base_->Exists(p); }
  int Delete(const std::string& p) override { return base_->Delete(p); }
  int Rename(const std::string& a, const std::string& b) override { return base_->Rename(a, b); }
  int FreeSpace(const std::string& p, uint64_t* b) override { return base_->FreeSpace(p, b); }
  int ListDir(const std::string& d, std::vector<std::string>* n) override { return base_->ListDir(d, n); }

  static std::string Suffix(const std::string& path) {
    std::string e = base::os::Extension(path);
    // Lower case makes "named.IND" and "t.ind" count under the same "ind".
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
  }

 private:
  class CountedFile : public base::os::File {
   public:
    CountedFile(std::unique_ptr<base::os::File> f, Counts* c) : f_(std::move(f)), c_(c) {}
    int ReadAt(uint64_t o, void* b, size_t n, size_t* got) override {
      // Counts calls, not bytes, and counts them even when the read then fails.
      ++c_->reads;
      return f_->ReadAt(o, b, n, got);
    }
    int WriteAt(uint64_t o, const void* b, size_t n) override {
      ++c_->writes;
      return f_->WriteAt(o, b, n);
    }
    int Size(uint64_t* s) override { return f_->Size(s); }
    int Truncate(uint64_t s) override { return f_->Truncate(s); }
    int Sync() override { return f_->Sync(); }
    int Close() override { return f_->Close(); }
    const std::string& Path() const override { return f_->Path(); }

   private:
    std::unique_ptr<base::os::File> f_;
    // Points into the bySuffix of the CountingEnv that opened the file, so that object must
    // outlive any reading or writing through it.
    Counts* c_;
  };
  base::os::Env* base_;
};

// A table with one character field NAME of width 10, open in work area 1 with a caller image.
class IndexFixture : public EngineTest {
 protected:
#pragma pack(push, 1)
  // The record as the engine exchanges it with the caller: a deletion mark, a length byte and the
  // ten characters, 12 bytes without gaps. Its size is handed to Use together with its address.
  struct Image {
    uint8_t deleted;
    uint8_t len;
    char name[10];
  };
#pragma pack(pop)
  Image img_{};

  void SetUp() override {
    EngineTest::SetUp();
    // With aborting off an error is only recorded, so tests can provoke failures and read
    // DbErrorCode. It comes after the base SetUp so that this setting is the one that holds.
    engine::AbortOff();
  }

  void CreateTable(const std::string& file, int width = 10) {
    std::vector<engine::FieldDesc> fields(1);
    fields[0].name = "NAME";
    fields[0].type = 'C';
    fields[0].length = static_cast<uint8_t>(width);
    engine::DbfTable t;
    engine::CreateDbf(t, file, 1, fields);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(engine::DbErrorCode, 0) << engine::DbErrorText;
    engine::CloseDbf(t);
  }

  void UseTable(const std::string& file, int area = 1) {
    engine::Select(area);
    // An area other than 1 gets an alias such as A2, so the same file can be open in two areas.
    // All areas share the one img_, so it shows whichever record was loaded last.
    engine::Use(area == 1 ? file : file + " ALIAS A" + std::to_string(area), &img_, sizeof(Image));
    ASSERT_EQ(engine::DbErrorCode, 0) << engine::DbErrorText;
  }

  // Creates t.dbf with the names in record order and opens it in area 1.
  void MakeTable(const std::vector<std::string>& names, const std::string& file = "t.dbf") {
    CreateTable(file);
    UseTable(file);
    for (const auto& n : names) AppendName(n);
  }

  void SetName(const std::string& s) {
    img_.len = 10;
    // Blanks first, then at most ten characters over them: "Berg" is stored with six blanks behind
    // it, and anything past ten is cut.
    std::memset(img_.name, ' ', 10);
    std::memcpy(img_.name, s.data(), std::min<size_t>(s.size(), 10));
  }
  // Takes the filling blanks off again, so results compare directly with the names given to
  // AppendName. An all-blank field gives an empty string.
  std::string Name() const {
    std::string s(img_.name, 10);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  void AppendName(const std::string& s) {
    SetName(s);
    img_.deleted = 0;
    // Append takes the new record from img_, so the name and the deletion mark have to be set
    // before it.
    engine::Append();
    ASSERT_EQ(engine::DbErrorCode, 0) << engine::DbErrorText;
  }

  engine::KeyFunction NameKey() {
    // Reads img_ at the time of the call, so it gives the key of whichever record the image holds
    // then. The blanks stay on, which keeps every key ten bytes long.
    return [this] { return std::string(img_.name, 10); };
  }

  // Names in the current order, from GoTop to the end.
  std::vector<std::string> Walk() {
    std::vector<std::string> out;
    engine::GoTop();
    // The guard ends the loop after 100000 steps, so a broken index that never reaches the end
    // fails a comparison instead of hanging the test.
    for (int guard = 0; !engine::dEOF() && guard < 100000; ++guard) {
      out.push_back(Name());
      engine::SKIP(1);
    }
    return out;
  }
  // Like Walk, but gives record numbers, which tell records with equal names apart. Both move the
  // table's current record to the end.
  std::vector<int32_t> WalkRecords() {
    std::vector<int32_t> out;
    engine::GoTop();
    for (int guard = 0; !engine::dEOF() && guard < 100000; ++guard) {
      out.push_back(engine::RecNo());
      engine::SKIP(1);
    }
    return out;
  }
};

}  // namespace index_test
