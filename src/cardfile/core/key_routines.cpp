// The key routines as the index engine calls them: no arguments, the program-wide image and
// the current work area's record number.
#include "cardfile/core/keys.h"
#include "engine/work_area.h"

namespace cardfile {

std::string KeyIdl() { return CardKeyOf(1, CardImage, engine::RecNo()); }
std::string KeyI(int n) { return CardKeyOf(n + 1, CardImage, engine::RecNo()); }
std::string KeyOde() { return FolderKeyOf(1, FolderImage, engine::RecNo()); }
std::string KeyOrx() { return FolderKeyOf(2, FolderImage, engine::RecNo()); }

engine::KeyFunction CardKeyRoutine(int slot) {
  if (slot == 1) return KeyIdl;
  if (slot >= 2 && slot <= kCardSlots) return [n = slot - 1] { return KeyI(n); };
  return nullptr;
}

engine::KeyFunction FolderKeyRoutine(int slot) {
  if (slot == 1) return KeyOde;
  if (slot == 2) return KeyOrx;
  return nullptr;
}

}  // namespace cardfile
