// The key routines as the index engine calls them: no arguments, the program-wide image and
// the current work area's record number. Each names the one part of the image it reads, so an
// index build fills only that part for every record.
#include "cardfile/core/keys.h"
#include "engine/work_area.h"

namespace cardfile {

namespace {

constexpr int kDeletionFlag = 0;  // the image's deletion flag, in the engine's numbering
constexpr int kBirthdayField = 18;  // DATUM, the field of .i13

}  // namespace

std::string KeyIdl() { return CardKeyOf(1, CardImage, engine::RecNo()); }
std::string KeyI(int n) { return CardKeyOf(n + 1, CardImage, engine::RecNo()); }
std::string KeyOde() { return FolderKeyOf(1, FolderImage, engine::RecNo()); }
std::string KeyOrx() { return FolderKeyOf(2, FolderImage, engine::RecNo()); }

engine::KeyFunction CardKeyRoutine(int slot) {
  if (slot == 1) return engine::KeyFunction(KeyIdl, {kDeletionFlag});
  if (slot >= 2 && slot <= kCardSlots) {
    const int n = slot - 1;
    return engine::KeyFunction([n] { return KeyI(n); }, {n == kCardIndexes ? kBirthdayField : n});
  }
  return nullptr;
}

engine::KeyFunction FolderKeyRoutine(int slot) {
  if (slot == 1) return engine::KeyFunction(KeyOde, {kDeletionFlag});
  if (slot == 2) return engine::KeyFunction(KeyOrx, {1, 2});  // Besitzer, Ordner
  return nullptr;
}

}  // namespace cardfile
