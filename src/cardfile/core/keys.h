// Key folding and the index keys of the card file.
//
//   KEY     FILE   SLOT  COMPOSITION                                             LENGTH
//   K-idl   .idl   1     "0" deleted / "1" live, record number                   7
//   K-i1    .i1    2     Fold(Feld1) padded or cut to 30, record number          36
//   K-i2…4  .i2…4  3…5   Fold(Feld2…4) to 30, record number                      36
//   K-i5    .i5    6     Fold(Feld5) to 7                                        13
//   K-i6    .i6    7     Fold(Feld6) to 20                                       26
//   K-i7    .i7    8     Fold(Feld7) to 7                                        13
//   K-i8    .i8    9     Fold(Feld8) to 20                                       26
//   K-i9…11 .i9…11 10…12 Fold(Feld9…11) to 30                                    36
//   K-i12   .i12   13    Fold(Feld12) to 15                                      21
//   K-i13   .i13   14    DATUM characters 4-5, 1-2, 7-8 (6, blank when empty)    12
//   K-ode   .ode   1     "0" / "1" by the folder entry's deleted state, rec. no. 7
//   K-orx   .orx   2     Ordner (2) and Besitzer right-aligned in 10             12
//
// The record number is written right-aligned in 6 characters. Because the card keys end in
// it, equal field texts stand in record-number order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cardfile/core/schema.h"
#include "engine/index_file.h"

namespace cardfile {

// Folds a Windows-1252 field text for ordering: umlauts to two letters, ß to SS, blanks and
// punctuation dropped, a-z upper-cased. 0xE1 also becomes SS under the German date format
// (the DOS code page put ß there).
std::string Fold(std::string_view text);
// Fold, then padded with blanks or cut to length.
std::string FoldTo(std::string_view text, int length);
// The record number right-aligned in 6 characters.
std::string RecNoText(int32_t recNo);

constexpr int kCardSlots = 14;    // .idl and .i1 … .i13
constexpr int kFolderSlots = 2;   // .ode and .orx

int CardKeyLength(int slot);
int FolderKeyLength(int slot);

// The key of a card-table slot (1 … 14) or folder-table slot (1 … 2) for a given image and
// record number.
std::string CardKeyOf(int slot, const CardRecord& record, int32_t recNo);
// The key of a field slot (2 … 14) without its record number: the folded field text padded
// or cut to its length, or the month-day-year text.
std::string CardKeyText(int slot, const CardRecord& record);
std::string FolderKeyOf(int slot, const FolderRecord& record, int32_t recNo);
// The folder field of folder 1 … 4 (" 1" … " 4"): the prefix of that folder's keys in .orx.
std::string FolderField(int folder);
// The .orx key of a folder and owner: the folder field, then the owner right-aligned in 10.
std::string FolderOwnerKey(int folder, int32_t owner);

// ---- the key routines handed to the index engine ----
// Each reads the program-wide image and the current record number of the current work area.
std::string KeyIdl();
std::string KeyI(int n);  // K-i1 … K-i13
std::string KeyOde();
std::string KeyOrx();

engine::KeyFunction CardKeyRoutine(int slot);    // slot 1 = K-idl, n + 1 = K-in
engine::KeyFunction FolderKeyRoutine(int slot);  // slot 1 = K-ode, 2 = K-orx

}  // namespace cardfile
