// The rows of one item's reference intervals, as the rows dialog lists them.
#pragma once

#include <QAbstractTableModel>
#include <cstddef>
#include <string_view>
#include <vector>

#include "database/ranges.h"

namespace qv::ui {

// The sex of a row as the rows dialog names it: "" -> 指定なし, "M" -> 男性,
// "F" -> 女性; any other text as it is.
std::string_view SexName(std::string_view sex);

// Seven text columns, one row per row, in the order given: 性別, 年齢から,
// 年齢まで, Low, High, 危険Low, 危険High (RangeRow::Field). The model holds
// its own copy; nothing is edited in place.
class RangeRowsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  const std::vector<RangeRow>& rows() const { return rows_; }
  // Replaces every row.
  void SetRows(std::vector<RangeRow> rows);
  // Adds `row` as the last row.
  void Append(RangeRow row);
  // Row `index` becomes `row`.
  void Replace(std::size_t index, RangeRow row);
  // Row `index` goes; the rows after it move up.
  void Remove(std::size_t index);

 private:
  std::vector<RangeRow> rows_;
};

}  // namespace qv::ui
