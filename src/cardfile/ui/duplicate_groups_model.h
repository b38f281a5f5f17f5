// The groups of a duplicate scan as a tree model: each group a top-level row, its cards the rows
// beneath it, in five columns (Nr., Name, Firma, PLZ Ort, Straße). A group row shows its title in
// column 0 ("Gruppe 3 (Name): gleicher Name, 2 Karten").
//
// A card's texts are read when a view first asks for one of them and kept after that, so a result
// that names every card of a large card file comes up at once: only the rows on screen are read.
#pragma once

#include <QAbstractItemModel>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "cardfile/core/duplicates.h"
#include "cardfile/core/schema.h"

namespace cardfile::ui {

class DuplicateGroupsModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  // Reads one card; nothing when it cannot be read. Called from data(), that is while a view
  // paints: it must not ask the user anything.
  using ReadCard = std::function<std::optional<CardRecord>(int32_t record)>;
  enum Column { kNumber, kName, kFirm, kPlace, kStreet, kColumns };

  DuplicateGroupsModel(std::vector<DuplicateGroup> groups, ReadCard read, QObject* parent = nullptr);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  int groupCount() const { return static_cast<int>(groups_.size()); }
  const DuplicateGroup& group(int row) const { return groups_[static_cast<size_t>(row)].group; }
  // The group row an index belongs to (its own row for a group), -1 for none.
  int groupOf(const QModelIndex& index) const;
  // The card's record number for a card row, 0 otherwise.
  int32_t recordOf(const QModelIndex& index) const;

  // After a merge: the deleted records leave every group, a group left with fewer than two cards
  // leaves the list (the groups after it move up and are numbered anew), and the texts of the
  // rewritten card are read again the next time a view asks.
  void merged(const std::vector<int32_t>& deleted, std::optional<int32_t> rewritten);

 private:
  struct Entry {
    DuplicateGroup group;
    quintptr id;  // stays with the group while rows above it go; a card row's internal id is id + 1
    int number;   // in the title; set anew once rows above it have gone
  };
  struct Shown {
    QString name, firm, place, street;
  };
  const Shown& shown(int32_t record) const;

  std::vector<Entry> groups_;
  std::vector<int> rowOfId_;  // by Entry::id; -1 once the group has gone
  ReadCard read_;
  mutable std::unordered_map<int32_t, Shown> shown_;
};

}  // namespace cardfile::ui
