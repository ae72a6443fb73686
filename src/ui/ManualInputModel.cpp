/*
 * Holds the manual entry rows as a flat table for the list view. SetRows() loads them and
 * TakeRows() moves them out, both inside a model reset; in between, captions change through
 * setData(), and values are written straight into rows() and announced by ValueStored().
 */
#include "ui/ManualInputModel.h"

#include "text/texts.h"
#include "ui/Bridge.h"

namespace qv::ui {

int ManualInputModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a row, and rows have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ManualInputModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ManualInputModel::data(const QModelIndex& index, int role) const {
  // Display and edit roles share one text, so the caption editor starts from what the list shows.
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  const ManualInputRow& row = rows_[static_cast<std::size_t>(index.row())];
  switch (index.column()) {
    case kCaption:
      return ToQString(row.Caption);
    case kNewName:
      return ToQString(row.NewName);
    case kValue:
      return ToQString(row.Value);
    case kOrder:
      return ToQString(row.Order);
    case kUnit:
      return ToQString(row.Unit);
    case kLow:
      return ToQString(row.Low);
    case kHigh:
      return ToQString(row.High);
    default:
      return {};
  }
}

QVariant ManualInputModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kCaption:
      return ToQString(texts::kColumnTestName);
    case kNewName:
      return ToQString(texts::kColumnOutputName);
    case kValue:
      return ToQString(texts::kColumnValue);
    default:
      return {};
  }
}

Qt::ItemFlags ManualInputModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  // Only the caption is edited in place.
  if (index.column() == kCaption) flags |= Qt::ItemIsEditable;
  return flags;
}

bool ManualInputModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Refuses all but an edit of the caption; values do not come this way.
  if (!index.isValid() || index.column() != kCaption || role != Qt::EditRole) return false;
  rows_[static_cast<std::size_t>(index.row())].Caption = FromQString(value.toString());
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

void ManualInputModel::SetRows(std::vector<ManualInputRow> rows) {
  beginResetModel();
  // Old indexes die with the old rows, so the change has to lie within the reset.
  rows_ = std::move(rows);
  endResetModel();
}

std::vector<ManualInputRow> ManualInputModel::TakeRows() {
  beginResetModel();
  std::vector<ManualInputRow> rows = std::move(rows_);
  // A moved-from vector is valid but its content is unspecified; clear() makes sure that
  // rowCount() is 0 when the reset ends.
  rows_.clear();
  endResetModel();
  return rows;
}

void ManualInputModel::ValueStored(std::size_t row) {
  // Only the value cell is announced, so a caller that changes another field of the row needs its
  // own signal.
  const QModelIndex cell = index(static_cast<int>(row), kValue);
  emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
}

}  // namespace qv::ui
