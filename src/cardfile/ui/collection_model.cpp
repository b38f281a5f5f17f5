/*
 * Turns the collection's notices into the signals Qt views expect and answers their questions from
 * the list and settings directly, keeping no copy of the rows. Only the column count is copied, so
 * that it changes inside a reset and not whenever the settings do. Rows and columns count from 0
 * here, while the settings count columns from 1.
 */
#include "cardfile/ui/collection_model.h"

#include "cardfile/core/schema.h"

namespace cardfile::ui {

CollectionModel::CollectionModel(Collection& list, const CardFileSettings& settings, QObject* parent)
    : QAbstractTableModel(parent), list_(list), settings_(settings), columns_(settings.columnCount) {
  list_.SetObserver(this);
}

CollectionModel::~CollectionModel() { list_.SetObserver(nullptr); }

int CollectionModel::rowCount(const QModelIndex& parent) const {
  // Between AboutToReset and Reset the list is being rebuilt, so the model claims no rows.
  return parent.isValid() || resetting_ ? 0 : list_.Count();
}

int CollectionModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant CollectionModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= list_.Count() || index.column() >= columns_) return {};
  const ListRow e = list_.At(index.row());
  if (role == Qt::DisplayRole) {
    int field = settings_.ColumnField(index.column() + 1);
    const std::string text = e.fields.FieldUtf8(field);  // kept without trailing blanks
    if (index.column() != 0) return QString::fromStdString(text);
    // Column 0 has one character before the text, marked or not: ">Meier" or " Meier".
    return QString::fromStdString((e.marked ? ">" : " ") + text);
  }
  if (role == Qt::UserRole) return e.record;
  return {};
}

QVariant CollectionModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) {
    // A row's note ("heute 76", "So 20.1. 58") heads its row, in a column of its own.
    if (rowNote_ && section >= 0 && section < list_.Count()) {
      const std::string note = rowNote_(list_.At(section).record);
      if (!note.empty()) return QString::fromStdString(note);
    }
    return section + 1;
  }
  if (section < 0 || section >= columns_) return {};
  // A column whose field is not set yet (the settings are read after the view asks) has no title.
  const int field = settings_.ColumnField(section + 1);
  // Keeps field numbers outside 1 to kDisplayFields from reaching the label lookup.
  if (field < 1 || field > cardfile::kDisplayFields) return {};
  return QString::fromStdString(settings_.LabelUtf8(field));
}

void CollectionModel::columnsChanged() {
  beginResetModel();
  columns_ = settings_.columnCount;
  endResetModel();
}

// Must be followed by Reset, which ends the bracket; until then the views wait and the model
// counts as empty.
void CollectionModel::AboutToReset() {
  beginResetModel();
  resetting_ = true;
}
void CollectionModel::Reset() {
  resetting_ = false;
  columns_ = settings_.columnCount;
  endResetModel();
}
// The notice has to come before the list changes and Inserted after it, as Qt requires of a begin
// and end pair.
void CollectionModel::AboutToInsert(int row) { beginInsertRows({}, row, row); }
void CollectionModel::Inserted(int) { endInsertRows(); }
void CollectionModel::AboutToRemove(int first, int last) { beginRemoveRows({}, first, last); }
void CollectionModel::Removed(int, int) { endRemoveRows(); }
// Reports the whole row, since any column may show the changed field.
void CollectionModel::Changed(int row) { emit dataChanged(index(row, 0), index(row, columns_ - 1)); }
void CollectionModel::SelectionChanged() { emit selectionChangedByLogic(); }

}  // namespace cardfile::ui
