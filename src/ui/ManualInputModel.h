// The rows of the manual entry list.
#pragma once

#include <QAbstractTableModel>
#include <cstddef>
#include <vector>

#include "convert/manual_input.h"

namespace qv::ui {

// The rows as the list view shows them: the caption (editable in place),
// NewName and the value in the three visible columns, then Order, Unit, Low
// and High, which the view hides.
class ManualInputModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kCaption, kNewName, kValue, kOrder, kUnit, kLow, kHigh, kColumnCount };

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  std::vector<ManualInputRow>& rows() { return rows_; }
  const std::vector<ManualInputRow>& rows() const { return rows_; }
  // Replaces every row.
  void SetRows(std::vector<ManualInputRow> rows);
  // Gives every row away, leaving none.
  std::vector<ManualInputRow> TakeRows();
  // Shows the value just stored in row `row`.
  void ValueStored(std::size_t row);

 private:
  std::vector<ManualInputRow> rows_;
};

}  // namespace qv::ui
