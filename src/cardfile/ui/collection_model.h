// The collection as a table model: one row per list entry, one column per visible list
// column, showing the field the settings assign to it. Column 1 carries the mark (">").
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <string>

#include "cardfile/core/collection.h"
#include "cardfile/core/settings.h"

namespace cardfile::ui {

class CollectionModel : public QAbstractTableModel, public CollectionObserver {
  Q_OBJECT
 public:
  CollectionModel(Collection& list, const CardFileSettings& settings, QObject* parent = nullptr);
  ~CollectionModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The column count or a column's field changed.
  void columnsChanged();
  // A note (UTF-8) column 1 shows before a record's text, such as the birthday list's day and
  // age; empty for none.
  void setRowNote(std::function<std::string(int32_t record)> note) { rowNote_ = std::move(note); }

  // CollectionObserver
  void AboutToReset() override;
  void Reset() override;
  void AboutToInsert(int row) override;
  void Inserted(int row) override;
  void AboutToRemove(int first, int last) override;
  void Removed(int first, int last) override;
  void Changed(int row) override;
  void SelectionChanged() override;

 signals:
  void selectionChangedByLogic();

 private:
  Collection& list_;
  const CardFileSettings& settings_;
  std::function<std::string(int32_t)> rowNote_;
  int columns_ = 0;
  bool resetting_ = false;
};

}  // namespace cardfile::ui
