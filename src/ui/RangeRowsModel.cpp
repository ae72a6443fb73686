#include "ui/RangeRowsModel.h"

#include "text/texts.h"
#include "ui/Bridge.h"

namespace qv::ui {

namespace {

constexpr std::string_view kColumnCaptions[RangeRow::kFieldCount] = {
    texts::kColumnSex,  texts::kColumnAgeFrom,     texts::kColumnAgeTo,        texts::kColumnLow,
    texts::kColumnHigh, texts::kColumnCriticalLow, texts::kColumnCriticalHigh,
};

}  // namespace

std::string_view SexName(std::string_view sex) {
  if (sex.empty()) return texts::kSexUnspecified;
  if (sex == SexCode(Sex::Male)) return texts::kSexMale;
  if (sex == SexCode(Sex::Female)) return texts::kSexFemale;
  return sex;
}

int RangeRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RangeRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : RangeRow::kFieldCount;
}

QVariant RangeRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole ||
      static_cast<std::size_t>(index.row()) >= rows_.size()) {
    return {};
  }
  const RangeRow& row = rows_[static_cast<std::size_t>(index.row())];
  if (index.column() == 0) return ToQString(SexName(row.Sex));
  return ToQString(row.Field(index.column()));
}

QVariant RangeRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
      section < RangeRow::kFieldCount) {
    return ToQString(kColumnCaptions[section]);
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags RangeRowsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void RangeRowsModel::SetRows(std::vector<RangeRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void RangeRowsModel::Append(RangeRow row) {
  const int at = static_cast<int>(rows_.size());
  beginInsertRows(QModelIndex(), at, at);
  rows_.push_back(std::move(row));
  endInsertRows();
}

void RangeRowsModel::Replace(std::size_t index, RangeRow row) {
  if (index >= rows_.size()) return;
  rows_[index] = std::move(row);
  const int at = static_cast<int>(index);
  emit dataChanged(this->index(at, 0), this->index(at, RangeRow::kFieldCount - 1));
}

void RangeRowsModel::Remove(std::size_t index) {
  if (index >= rows_.size()) return;
  const int at = static_cast<int>(index);
  beginRemoveRows(QModelIndex(), at, at);
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
  endRemoveRows();
}

}  // namespace qv::ui
