// The manual entry window: every item of the database as a row, values typed
// in the value dialog for one row, the selected rows or all rows. The rows are
// a copy taken when the window shows; the main window turns them into report
// lines when the window closes with OK.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <cstddef>
#include <vector>

#include "convert/manual_input.h"
#include "text/dialogs.h"

class QAction;
class QMenu;
class QMenuBar;
class QTreeView;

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
  // Shows the value just stored in row `row`.
  void ValueStored(std::size_t row);

 private:
  std::vector<ManualInputRow> rows_;
};

}  // namespace qv::ui

class TfmManualInput : public QDialog {
  Q_OBJECT

 public:
  explicit TfmManualInput(QWidget* parent = nullptr);

  QMenuBar* mmManualInput;
  QAction* miOK;
  QTreeView* lvManualInput;
  QMenu* pmManualInput;
  QAction* miInput;
  QAction* miSequence;
  QAction* miAll;

  // Shows the window modally: Ok when closed by "OK(&O)", Cancel otherwise.
  // The rows stay until DropRows, so that the caller can read them.
  qv::ModalResult ShowModal();
  const std::vector<qv::ManualInputRow>& rows() const { return model_->rows(); }
  void DropRows();
  qv::ui::ManualInputModel* model() const { return model_; }

 public slots:
  void FormShow();
  void InputOne();
  void miSequenceClick();
  void miAllClick();
  void pmManualInputPopup();
  void miOKClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The selected rows' indexes, in list order.
  std::vector<std::size_t> SelectedRows() const;
  void SetUpColumns();

  qv::ui::ManualInputModel* model_;
};
