// Verifies index files against their tables, reading the index file format directly:
//
//   record 0: 0x31 0x54 version mark, first node u32, last node u32, key length u8, 2 zero,
//             table record count u32, 4 zero
//   node n at n * (L + 21): record u32, own number u32, right u32 (keys >=), left u32 (keys <),
//             parent u32, key length u8, key bytes
//
// An index agrees with its table when its header counts the table's records, the tree from
// node 1 holds exactly one node per record with the key the key routine gives for that
// record, children point back to their parents, the in-order walk is sorted (equal keys never
// to the left), and the header's first and last name the ends of that walk.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cardfile {

// Checks one index file; keyOf gives the expected key of a record. Returns "" when the index
// agrees, else the first disagreement in German (naming the file); an index whose build or
// update was cut off is named as unfinished.
std::string CheckIndexFile(const std::string& indexPath, int keyLength, int32_t recordCount,
                           const std::function<std::string(int32_t record)>& keyOf);

// Checks every index file that exists beside a card table (.idl, .i1 … .i13) and beside its
// folder table (.ode, .orx) when that exists. checked receives the files looked at. Returns
// "" when all agree, else one line per index that fails (an error of the table itself ends
// the check). Uses a free work area for each table and closes it again.
std::string CheckCardFileIndexes(const std::string& cardTablePath, std::vector<std::string>* checked);

}  // namespace cardfile
