/*
 * Answers the views' questions straight from the item database and turns the database's observer
 * calls into Qt's model signals. Reads go from data to the database by row and column; an in-place
 * edit goes from setData to RenameItem. The model registers itself as observer for its whole life,
 * so the database must outlive it.
 */
#include "ui/ItemTableModel.h"

#include "database/item_editing.h"
#include "text/texts.h"
#include "ui/Bridge.h"

namespace qv::ui {

namespace {

// Indexed by column, so the order must match Item::Field.
constexpr std::string_view kColumnCaptions[Item::kFieldCount] = {
    texts::kColumnName, texts::kColumnNewName, texts::kColumnOrder,
    texts::kColumnUnit, texts::kColumnLow,     texts::kColumnHigh,
};

}  // namespace

ItemTableModel::ItemTableModel(ItemDatabase& database, QObject* parent)
    : QAbstractTableModel(parent), database_(database) {
  database_.SetObserver(this);
}

// Unregisters, so that the database does not call a destroyed model.
ItemTableModel::~ItemTableModel() { database_.SetObserver(nullptr); }

int ItemTableModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells have no children in a flat table.
  return parent.isValid() ? 0 : static_cast<int>(database_.size());
}

int ItemTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Item::kFieldCount;
}

QVariant ItemTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= database_.size()) return {};
  // Only the Name column answers the edit role, in line with flags and setData; the in-place
  // editor starts from this text.
  if (role == Qt::DisplayRole || (role == Qt::EditRole && index.column() == 0)) {
    return ToQString(database_[static_cast<std::size_t>(index.row())].Field(index.column()));
  }
  return {};
}

QVariant ItemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
      section < Item::kFieldCount) {
    return ToQString(kColumnCaptions[section]);
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ItemTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  if (index.column() == 0) flags |= Qt::ItemIsEditable;
  return flags;
}

bool ItemTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || index.column() != 0) return false;
  const auto row = static_cast<std::size_t>(index.row());
  if (row >= database_.size()) return false;
  // No signal is sent from here; views are told through Changed, when the database reports the
  // rename.
  RenameItem(database_, row, FromQString(value.toString()));
  return true;
}

// The begin and end calls must come in pairs with the change to the database between them, as Qt's
// views rely on the row count matching at both moments.
void ItemTableModel::AboutToReset() { beginResetModel(); }
void ItemTableModel::Reset() { endResetModel(); }

void ItemTableModel::AboutToInsert(std::size_t first, std::size_t count) {
  // Qt wants the last row inclusive: first 3 and count 2 give rows 3 to 4. A count of 0 would put
  // the last row before the first, so it must be at least 1.
  beginInsertRows(QModelIndex(), static_cast<int>(first), static_cast<int>(first + count - 1));
}
void ItemTableModel::Inserted() { endInsertRows(); }

void ItemTableModel::AboutToRemove(std::size_t index) {
  beginRemoveRows(QModelIndex(), static_cast<int>(index), static_cast<int>(index));
}
void ItemTableModel::Removed() { endRemoveRows(); }

void ItemTableModel::Changed(std::size_t index) {
  const int row = static_cast<int>(index);
  // The observer call names only the row, so its six cells are reported together.
  emit dataChanged(this->index(row, 0), this->index(row, Item::kFieldCount - 1));
}

}  // namespace qv::ui
