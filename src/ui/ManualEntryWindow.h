// The manual entry window: every item of the database as a row, values typed
// in the value dialog for one row, the selected rows or all rows. The rows
// are a copy taken when the window shows; they go to the caller when the
// window closes with OK, and are dropped when it closes.
#pragma once

#include <QDialog>
#include <cstddef>
#include <optional>
#include <vector>

#include "convert/manual_input.h"
#include "database/item_database.h"
#include "interaction/dialogs.h"

class QAction;
class QMenu;
class QMenuBar;

namespace qv::ui {
class ManualInputModel;
class ReportListView;
}  // namespace qv::ui

class TfmManualInput : public QDialog {
  Q_OBJECT

 public:
  // `items`: the item database whose rows it shows; `value_dialog`: where a
  // value is typed for a row; `dialogs`: where the list's in-place editor says
  // that typed or pasted text met a character with no Shift-JIS form.
  TfmManualInput(const qv::ItemDatabase& items, qv::ValueDialog& value_dialog,
                 qv::Dialogs& dialogs);

  // Shows the window modally, its rows made afresh from the database. The
  // rows with their values when it closes by "OK(&O)", nothing when it
  // closes any other way.
  std::optional<std::vector<qv::ManualInputRow>> Run();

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
  void ValueStored(std::size_t row);

  const qv::ItemDatabase& items_;
  qv::ValueDialog& value_dialog_;

  QMenuBar* mmManualInput;
  QAction* miOK;
  qv::ui::ReportListView* lvManualInput;
  QMenu* pmManualInput;
  QAction* miInput;
  QAction* miSequence;
  QAction* miAll;
  qv::ui::ManualInputModel* model_;
};
