#include "cardfile/ui/duplicate_groups_model.h"

#include <algorithm>

namespace cardfile::ui {
namespace {

QString Trimmed(const std::string& utf8) { return QString::fromStdString(utf8).trimmed(); }

QString RuleWord(DuplicateRule rule) {
  switch (rule) {
    case kRuleNames: return QStringLiteral("Name");
    case kRulePhones: return QStringLiteral("Telefon");
    case kRuleCompany: return QStringLiteral("Firma");
    default: return QString();
  }
}

// A group row's internal id; a card row carries its group's id + 1 instead.
constexpr quintptr kGroupRow = 0;

}  // namespace

DuplicateGroupsModel::DuplicateGroupsModel(std::vector<DuplicateGroup> groups, ReadCard read, QObject* parent)
    : QAbstractItemModel(parent), read_(std::move(read)) {
  groups_.reserve(groups.size());
  rowOfId_.reserve(groups.size());
  for (DuplicateGroup& g : groups) {
    rowOfId_.push_back(static_cast<int>(groups_.size()));
    groups_.push_back({std::move(g), groups_.size(), static_cast<int>(groups_.size()) + 1});
  }
}

QModelIndex DuplicateGroupsModel::index(int row, int column, const QModelIndex& parent) const {
  if (!hasIndex(row, column, parent)) return {};
  if (!parent.isValid()) return createIndex(row, column, kGroupRow);
  return createIndex(row, column, groups_[static_cast<size_t>(parent.row())].id + 1);
}

QModelIndex DuplicateGroupsModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == kGroupRow) return {};
  return createIndex(rowOfId_[child.internalId() - 1], 0, kGroupRow);
}

int DuplicateGroupsModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return groupCount();
  // Only a group's first column has rows beneath it; cards have none.
  if (parent.internalId() != kGroupRow || parent.column() != 0) return 0;
  return static_cast<int>(group(parent.row()).records.size());
}

int DuplicateGroupsModel::columnCount(const QModelIndex&) const { return kColumns; }

Qt::ItemFlags DuplicateGroupsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.internalId() != kGroupRow) f |= Qt::ItemNeverHasChildren;
  return f;
}

int DuplicateGroupsModel::groupOf(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return -1;
  return index.internalId() == kGroupRow ? index.row() : rowOfId_[index.internalId() - 1];
}

int32_t DuplicateGroupsModel::recordOf(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this || index.internalId() == kGroupRow) return 0;
  return group(rowOfId_[index.internalId() - 1]).records[static_cast<size_t>(index.row())];
}

const DuplicateGroupsModel::Shown& DuplicateGroupsModel::shown(int32_t record) const {
  auto it = shown_.find(record);
  if (it != shown_.end()) return it->second;
  Shown s;
  if (std::optional<CardRecord> c = read_ ? read_(record) : std::nullopt) {
    s.name = (Trimmed(c->DisplayFieldUtf8(kFieldFirstName)) + QLatin1Char(' ') + Trimmed(c->DisplayFieldUtf8(kFieldSurname))).trimmed();
    s.firm = Trimmed(c->DisplayFieldUtf8(kFieldFirm1));
    s.place = (Trimmed(c->DisplayFieldUtf8(kFieldPostcode)) + QLatin1Char(' ') + Trimmed(c->DisplayFieldUtf8(kFieldTown))).trimmed();
    s.street = Trimmed(c->DisplayFieldUtf8(kFieldStreet));
  } else {
    // Kept as well: a card that failed once is not read again on every paint.
    s.name = QStringLiteral("(Karte nicht lesbar)");
  }
  return shown_.emplace(record, std::move(s)).first->second;
}

QVariant DuplicateGroupsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // A group's line may be wider than the list: its tooltip gives all of it.
  const bool groupTip = role == Qt::ToolTipRole && index.internalId() == kGroupRow;
  if (role != Qt::DisplayRole && !groupTip) return {};
  if (index.internalId() == kGroupRow) {
    if (index.column() != kNumber) return {};
    const Entry& e = groups_[static_cast<size_t>(index.row())];
    const DuplicateGroup& g = e.group;
    return QStringLiteral("Gruppe %1 (%2): %3, %4 Karten")
        .arg(QString::number(e.number), RuleWord(g.rule), QString::fromStdString(g.reason),
             QString::number(g.records.size()));
  }
  const int32_t record = recordOf(index);
  // The number is known without reading the card.
  if (index.column() == kNumber) return QString::number(record);
  const Shown& s = shown(record);
  switch (index.column()) {
    case kName: return s.name;
    case kFirm: return s.firm;
    case kPlace: return s.place;
    case kStreet: return s.street;
    default: return {};
  }
}

QVariant DuplicateGroupsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kNumber: return QStringLiteral("Nr.");
    case kName: return QStringLiteral("Name");
    case kFirm: return QStringLiteral("Firma");
    case kPlace: return QStringLiteral("PLZ Ort");
    case kStreet: return QStringLiteral("Straße");
    default: return {};
  }
}

void DuplicateGroupsModel::merged(const std::vector<int32_t>& deleted, std::optional<int32_t> rewritten) {
  auto gone = [&](int32_t r) { return std::find(deleted.begin(), deleted.end(), r) != deleted.end(); };
  // From the last group up, so that the rows still to be looked at keep their numbers.
  int firstChanged = -1;
  for (int row = groupCount() - 1; row >= 0; --row) {
    std::vector<int32_t>& records = groups_[static_cast<size_t>(row)].group.records;
    const auto left = std::count_if(records.begin(), records.end(), [&](int32_t r) { return !gone(r); });
    if (static_cast<size_t>(left) == records.size()) continue;
    firstChanged = row;
    if (left < 2) {
      // A group of one card is none any more.
      beginRemoveRows({}, row, row);
      rowOfId_[groups_[static_cast<size_t>(row)].id] = -1;
      groups_.erase(groups_.begin() + row);
      for (size_t r = static_cast<size_t>(row); r < groups_.size(); ++r) rowOfId_[groups_[r].id] = static_cast<int>(r);
      endRemoveRows();
      continue;
    }
    const QModelIndex parent = index(row, 0);
    for (int i = static_cast<int>(records.size()) - 1; i >= 0; --i) {
      if (!gone(records[static_cast<size_t>(i)])) continue;
      beginRemoveRows(parent, i, i);
      records.erase(records.begin() + i);
      endRemoveRows();
    }
  }
  for (int32_t r : deleted) shown_.erase(r);
  // The titles from the first changed group on: its count of cards, and the numbers of the
  // groups that moved up. A group keeps its number until its rows have moved, so that a view
  // sees each change on its own.
  if (firstChanged >= 0 && firstChanged < groupCount()) {
    for (size_t r = static_cast<size_t>(firstChanged); r < groups_.size(); ++r) groups_[r].number = static_cast<int>(r) + 1;
    emit dataChanged(index(firstChanged, 0), index(groupCount() - 1, 0), {Qt::DisplayRole});
  }
  if (rewritten && shown_.erase(*rewritten) > 0) {
    // Only rows that were shown have texts to refresh; the others read the card when first asked.
    for (int row = 0; row < groupCount(); ++row) {
      const std::vector<int32_t>& records = group(row).records;
      for (size_t i = 0; i < records.size(); ++i)
        if (records[i] == *rewritten) {
          const QModelIndex parent = index(row, 0);
          emit dataChanged(index(static_cast<int>(i), kName, parent), index(static_cast<int>(i), kStreet, parent),
                           {Qt::DisplayRole});
        }
    }
  }
}

}  // namespace cardfile::ui
