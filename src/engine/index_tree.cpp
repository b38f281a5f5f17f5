// The tree of an open index (see index_tree.h).
#include "engine/index_tree.h"

#include <cstring>

namespace engine::index_detail {

[[noreturn]] void FailCycle(const IndexFile& ix) { Fail(222, DamagedText(ix, "Zyklus in den Knotenverweisen")); }
// A walk in key order met a key smaller than the one before it (or larger, walking back).
[[noreturn]] void FailOutOfOrder(const IndexFile& ix, int32_t n) {
  Fail(222, DamagedText(ix, "Knoten " + std::to_string(n) + " außer der Schlüsselfolge"));
}


// In-order successor by the links alone; own == 0 when there is none.
Node Successor(IndexFile& ix, const Node& from) {
  StepGuard g{ix};
  if (from.right != 0) {
    Node n = ReadNode(ix, from.right);
    while (n.left != 0) {
      g.step();
      n = ReadNode(ix, n.left);
    }
    return n;
  }
  Node child = from;
  for (;;) {
    g.step();
    if (child.parent == 0) return Node{};
    Node p = ReadNode(ix, child.parent);
    if (p.left == child.own) return p;
    if (p.right != child.own) Fail(222, DamagedText(ix, "Knoten " + std::to_string(child.own) + " ohne Elternverweis"));
    child = p;
  }
}

Node Predecessor(IndexFile& ix, const Node& from) {
  StepGuard g{ix};
  if (from.left != 0) {
    Node n = ReadNode(ix, from.left);
    while (n.right != 0) {
      g.step();
      n = ReadNode(ix, n.right);
    }
    return n;
  }
  Node child = from;
  for (;;) {
    g.step();
    if (child.parent == 0) return Node{};
    Node p = ReadNode(ix, child.parent);
    if (p.right == child.own) return p;
    if (p.left != child.own) Fail(222, DamagedText(ix, "Knoten " + std::to_string(child.own) + " ohne Elternverweis"));
    child = p;
  }
}

void CountWalk(IndexFile& ix, int dir) {
  if (ix.walkDir != dir) {
    ix.walkDir = dir;
    ix.walkSteps = 0;
  }
  if (++ix.walkSteps > ix.fileNodes) FailCycle(ix);
}

void ResetWalk(IndexFile& ix) {
  ix.walkDir = 0;
  ix.walkSteps = 0;
}

// NextKey: the current node moves to its successor; false (end flag set) at the last key.
bool NextKey(IndexFile& ix) {
  StepGuard g{ix};
  for (;;) {
    if (ix.cur.own == 0 || ix.cur.own == ix.last()) {
      ix.eof = true;
      return false;
    }
    CountWalk(ix, 1);
    Node n = Successor(ix, ix.cur);
    if (n.own == 0) Fail(254, "Ungültige Knotennummer (0) im DBF Arbeitsbereich " + std::to_string(ix.area) +
                                  ", Order " + std::to_string(ix.order) + " " + ix.name);
    if (n.own == ix.cur.own) FailCycle(ix);
    if (std::memcmp(n.keyBytes, ix.cur.keyBytes, ix.keyLength) < 0) FailOutOfOrder(ix, n.own);
    ix.cur = n;
    if (n.rec != 0) return true;
    g.step();
  }
}

bool PrevKey(IndexFile& ix) {
  StepGuard g{ix};
  for (;;) {
    if (ix.cur.own == 0 || ix.cur.own == ix.first()) {
      ix.bof = true;
      return false;
    }
    CountWalk(ix, -1);
    Node n = Predecessor(ix, ix.cur);
    if (n.own == 0) Fail(254, "Ungültige Knotennummer (0) im DBF Arbeitsbereich " + std::to_string(ix.area) +
                                  ", Order " + std::to_string(ix.order) + " " + ix.name);
    if (n.own == ix.cur.own) FailCycle(ix);
    if (std::memcmp(n.keyBytes, ix.cur.keyBytes, ix.keyLength) > 0) FailOutOfOrder(ix, n.own);
    ix.cur = n;
    if (n.rec != 0) return true;
    g.step();
  }
}

bool PositionFirst(IndexFile& ix) {
  ResetWalk(ix);
  ix.bof = ix.eof = false;
  if (ix.first() == 0) {
    ix.cur = Node{};
    ix.bof = ix.eof = true;
    return false;
  }
  ix.cur = ReadNode(ix, ix.first());
  if (ix.cur.rec == 0 && !NextKey(ix)) {
    ix.bof = ix.eof = true;
    return false;
  }
  return true;
}

bool PositionLast(IndexFile& ix) {
  ResetWalk(ix);
  ix.bof = ix.eof = false;
  if (ix.last() == 0) {
    ix.cur = Node{};
    ix.bof = ix.eof = true;
    return false;
  }
  ix.cur = ReadNode(ix, ix.last());
  if (ix.cur.rec == 0 && !PrevKey(ix)) {
    ix.bof = ix.eof = true;
    return false;
  }
  return true;
}

// The index stands behind its last key (the work area is at end of file).
void PositionEnd(IndexFile& ix) {
  if (ix.last() != 0) {
    ResetWalk(ix);
    ix.cur = ReadNode(ix, ix.last());
  } else {
    ix.cur = Node{};
    ix.bof = true;
  }
  ix.eof = true;
}

int ComparePrefix(std::string_view text, std::string_view key) {
  size_t n = std::min(text.size(), key.size());
  int c = std::memcmp(text.data(), key.data(), n);
  if (c != 0) return c;
  return text.size() > key.size() ? 1 : 0;
}

// Descends from the root with the search text compared against each key cut to the text's
// length. Returns true on an equal key, with ix.cur on the first equal key in key order: equal
// keys go right, so below an equal key the descent goes on to the left, and the last equal key
// met is the leftmost — one node per level instead of walking back key by key. Without a
// match, ix.cur is the last visited node that carries a record (nearest) or none.
bool Descend(IndexFile& ix, const std::string& text) {
  ResetWalk(ix);
  ix.bof = ix.eof = false;
  ix.cur = Node{};
  if (ix.first() == 0) return false;
  StepGuard g{ix};
  bool match = false;
  int32_t n = 1;
  for (;;) {
    g.step();
    Node node = ReadNode(ix, n);
    int c = ComparePrefix(text, node.key());
    if (c == 0 && node.rec != 0) {
      ix.cur = node;
      match = true;
    } else if (node.rec != 0 && !match) {
      ix.cur = node;
    }
    int32_t next = c <= 0 ? node.left : node.right;
    if (next == 0) return match;
    n = next;
  }
}

// After a match: back to the first key in key order that still matches.
void BackToFirstMatch(IndexFile& ix, const std::string& text) {
  StepGuard g{ix};
  while (ix.cur.own != ix.first()) {
    g.step();
    Node here = ix.cur;
    if (!PrevKey(ix)) break;
    if (ComparePrefix(text, ix.cur.key()) != 0) {
      ix.cur = here;
      break;
    }
  }
  ix.bof = ix.eof = false;
  ResetWalk(ix);
}

// Finds the node of a stored key and record: the first equal key, then forward through the
// equal keys. Returns false when the key is missing (*keyMissing) or no equal key has the record.
bool LocateRecord(IndexFile& ix, const std::string& key, int32_t rec, bool* keyMissing) {
  *keyMissing = false;
  if (!Descend(ix, key)) {
    *keyMissing = true;
    return false;
  }
  BackToFirstMatch(ix, key);
  StepGuard g{ix};
  for (;;) {
    if (ix.cur.rec == rec) return true;
    g.step();
    if (!NextKey(ix) || ix.cur.key() != key) return false;
  }
}

// ---- insertion and deletion ----

// Finds the leaf the new key hangs from: by the key order when there is one (see KeyOrder),
// else by the descent from the root. *left tells which child the new node becomes; *pos is
// the new key's place in the order, *byOrder whether the order found the leaf.
Node FindLeaf(IndexFile& ix, const std::string& key, bool* left, KeyOrder::Pos* pos, bool* byOrder) {
  *byOrder = false;
  if (KeyOrder* order = OrderFor(ix)) {
    const uint8_t* k = reinterpret_cast<const uint8_t*>(key.data());
    *pos = order->UpperBound(k);
    int32_t before = order->Before(*pos), at = order->At(*pos);
    if (before != 0) {
      Node p = ReadNode(ix, before);
      if (p.right == 0) {
        *left = false;
        *byOrder = true;
        return p;
      }
    }
    if (at != 0) {
      Node s = ReadNode(ix, at);
      if (s.left == 0) {
        *left = true;
        *byOrder = true;
        return s;
      }
    }
    DropOrder(ix);  // out of step with the file: the descent decides from now on
    ix.orderRefused = true;
  }
  StepGuard g{ix};
  Node leaf = ReadNode(ix, 1);
  for (;;) {
    g.step();
    *left = std::memcmp(key.data(), leaf.keyBytes, ix.keyLength) < 0;
    int32_t next = *left ? leaf.left : leaf.right;
    if (next == 0) return leaf;
    leaf = ReadNode(ix, next);
  }
}

void InsertKeyInTree(IndexFile& ix, int32_t rec, const std::string& key) {
  const uint8_t* k = reinterpret_cast<const uint8_t*>(key.data());
  if (ix.first() == 0) {
    // The empty index's node 1 takes the first key.
    KeyOrder* order = OrderFor(ix);
    Node n = MakeNode(rec, 1, 0, 0, 0, key);
    WriteNode(ix, n);
    ix.setFirst(1);
    ix.setLast(1);
    ix.reusable = 0;
    ix.cur = n;
    ix.bof = ix.eof = false;
    if (order && ix.keyOrder) {
      if (order->empty())
        order->InsertAt(KeyOrder::Pos{}, 1, k);
      else
        DropOrder(ix);
    }
    return;
  }
  bool left = false, byOrder = false;
  KeyOrder::Pos pos;
  Node leaf = FindLeaf(ix, key, &left, &pos, &byOrder);
  int32_t number = ix.reusable != 0 ? ix.reusable : static_cast<int32_t>(ix.fileNodes);
  ix.reusable = 0;
  if (left)
    leaf.left = number;
  else
    leaf.right = number;
  WriteNode(ix, leaf);
  Node n = MakeNode(rec, number, 0, 0, leaf.own, key);
  WriteNode(ix, n);
  if (left && leaf.own == ix.first()) ix.setFirst(number);
  if (!left && leaf.own == ix.last()) ix.setLast(number);
  ix.cur = n;
  ix.bof = ix.eof = false;
  if (byOrder && ix.keyOrder) {
    if (ix.keyOrder->Reserve(int64_t(number) + 1)) {
      ix.keyOrder->InsertAt(pos, number, k);
    } else {
      DropOrder(ix);
      ix.orderRefused = true;
    }
  } else {
    DropOrder(ix);
  }
}

void InsertKey(IndexFile& ix, int32_t rec, const std::string& key) {
  ResetWalk(ix);
  try {
    InsertKeyInTree(ix, rec, key);
  } catch (...) {
    DropOrder(ix);
    throw;
  }
}

[[noreturn]] void FailDelete(int check) { Fail(254, "Fehler beim Knotenlöschen:  L:" + std::to_string(check) + " "); }

// Takes a node with at most one child and a parent out of the tree.
void Unlink(IndexFile& ix, const Node& n, int check) {
  if (n.left != 0 && n.right != 0) FailDelete(check);
  int32_t child = n.left != 0 ? n.left : n.right;
  Node p = ReadNode(ix, n.parent);
  if (p.left == n.own)
    p.left = child;
  else if (p.right == n.own)
    p.right = child;
  else
    FailDelete(check + 1);
  WriteNode(ix, p);
  if (child != 0) {
    Node c = ReadNode(ix, child);
    c.parent = p.own;
    WriteNode(ix, c);
  }
}

// Keeps the key order in step with a deletion; a step it cannot follow drops it.
void OrderRemove(IndexFile& ix, int32_t n) {
  if (ix.keyOrder && !ix.keyOrder->Remove(n)) DropOrder(ix);
}
void OrderRename(IndexFile& ix, int32_t from, int32_t to) {
  if (ix.keyOrder && !ix.keyOrder->Rename(from, to)) DropOrder(ix);
}

// Removes node z. Node 1 stays the root: when the root goes, the node that takes its place
// hands its contents to node 1 and its own number becomes free.
void DeleteNodeInTree(IndexFile& ix, int32_t z) {
  Node Z = ReadNode(ix, z);
  ix.headerChanged = true;
  if (Z.left != 0 && Z.right != 0) {
    // Two children: the in-order successor's record and key move into z.
    StepGuard g{ix};
    Node y = ReadNode(ix, Z.right);
    while (y.left != 0) {
      g.step();
      y = ReadNode(ix, y.left);
    }
    bool yWasLast = y.own == ix.last();
    Z.rec = y.rec;
    Z.setKey(y.key());
    WriteNode(ix, Z);
    y = ReadNode(ix, y.own);
    Unlink(ix, y, 1);
    if (yWasLast) ix.setLast(z);
    ix.reusable = y.own;
    // z's key leaves the order and y's place, right behind it, passes to z
    OrderRemove(ix, z);
    OrderRename(ix, y.own, z);
    return;
  }
  Node succ, pred;
  if (z == ix.first()) succ = Successor(ix, Z);
  if (z == ix.last()) pred = Predecessor(ix, Z);
  if (Z.parent != 0) {
    Unlink(ix, Z, 3);
    ix.reusable = z;
    if (z == ix.first()) ix.setFirst(succ.own);
    if (z == ix.last()) ix.setLast(pred.own);
    OrderRemove(ix, z);
    return;
  }
  if (z != 1) FailDelete(5);
  int32_t c = Z.left != 0 ? Z.left : Z.right;
  if (c == 0) {
    // The only key: node 1 becomes the empty index's node again.
    WriteNode(ix, MakeNode(0, 1, 0, 0, 0, std::string(ix.keyLength, '\0')));
    ix.setFirst(0);
    ix.setLast(0);
    ix.reusable = 0;
    OrderRemove(ix, 1);
    return;
  }
  Node C = ReadNode(ix, c);
  if (C.parent != 1) FailDelete(6);
  WriteNode(ix, MakeNode(C.rec, 1, C.right, C.left, 0, C.key()));
  for (int32_t gc : {C.left, C.right}) {
    if (gc == 0) continue;
    Node n = ReadNode(ix, gc);
    if (n.parent != c) FailDelete(7);
    n.parent = 1;
    WriteNode(ix, n);
  }
  ix.reusable = c;
  int32_t first = z == ix.first() ? succ.own : ix.first();
  int32_t last = z == ix.last() ? pred.own : ix.last();
  ix.setFirst(first == c ? 1 : first);
  ix.setLast(last == c ? 1 : last);
  OrderRemove(ix, 1);
  OrderRename(ix, c, 1);
}

void DeleteNode(IndexFile& ix, int32_t z) {
  try {
    DeleteNodeInTree(ix, z);
  } catch (...) {
    DropOrder(ix);
    throw;
  }
}

}  // namespace engine::index_detail
