// The rows dialog: the reference intervals of one item by sex and age, and
// their critical limits. A list of the rows, a row editor below it (a choice
// box for the sex and six boxes), 追加 / 修正 / 削除, then OK (the default
// button) and キャンセル (Esc, as the close box). It works on a copy: only OK
// gives the rows back.
#pragma once

#include <QDialog>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/ranges.h"
#include "interaction/dialogs.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qv::ui {
class RangeRowsModel;
class ReportListView;
}  // namespace qv::ui

class TfmRanges : public QDialog {
  Q_OBJECT

 public:
  // `dialogs`: where a refused row shows its message; `separator`: the
  // decimal separator of the numbers.
  TfmRanges(qv::Dialogs& dialogs, char separator);
  ~TfmRanges() override;

  // Lists `rows`, shows the dialog modally, and gives the rows as the user
  // left them when it closes with OK; nothing when it closes any other way.
  // `item_low` and `item_high` are the item's own limits, which a row's empty
  // Low or High stands for when a row is checked.
  std::optional<std::vector<qv::RangeRow>> Edit(const std::vector<qv::RangeRow>& rows,
                                                std::string_view item_low = {},
                                                std::string_view item_high = {});

 public slots:
  void FormShow();
  // 追加: the editor's row, once CheckRangeRow accepts it (against the item's
  // limits and the other rows), as the last row, selected.
  void btnAddClick();
  // 修正: the editor's row, once accepted, in place of the selected row.
  // Nothing without a selected row.
  void btnChangeClick();
  // 削除: the selected row goes. Nothing without a selected row.
  void btnDeleteClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The selected row, if any.
  std::optional<std::size_t> SelectedRow() const;
  // The editor as a row, and back; the selected row fills the editor.
  qv::RangeRow EditorRow() const;
  void SetEditorRow(const qv::RangeRow& row);
  void SelectionChanged();
  QLineEdit* Box(int column) const;

  // Whether `row` may take the place of row `replaced` (the rows' count: a
  // new row): CheckRangeRow against the item's limits and the other rows.
  bool Accepts(const qv::RangeRow& row, std::size_t replaced) const;

  qv::Dialogs& dialogs_;
  const char separator_;
  std::string item_low_;
  std::string item_high_;

  QLabel* lbRanges;
  qv::ui::ReportListView* lvRanges;
  qv::ui::RangeRowsModel* model_;
  QLabel* lbSex;
  QComboBox* cbSex;  // 指定なし, 男性, 女性: "", "M", "F"
  QLabel* lbAgeFrom;
  QLineEdit* edAgeFrom;
  QLabel* lbAgeTo;
  QLineEdit* edAgeTo;
  QLabel* lbLow;
  QLineEdit* edLow;
  QLabel* lbHigh;
  QLineEdit* edHigh;
  QLabel* lbCriticalLow;
  QLineEdit* edCriticalLow;
  QLabel* lbCriticalHigh;
  QLineEdit* edCriticalHigh;
  QPushButton* btnAdd;
  QPushButton* btnChange;
  QPushButton* btnDelete;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};
