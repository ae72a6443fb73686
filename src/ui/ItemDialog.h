// The item dialog, reused for every add and change of an item: six labelled
// edit boxes, OK (the default button, which closes only when the checks pass)
// and Cancel (Esc, as the close box), and below them the button that opens
// the rows dialog over the item's reference intervals by sex and age.
#pragma once

#include <QDialog>
#include <optional>
#include <string_view>
#include <vector>

#include "database/item_database.h"
#include "database/item_editing.h"
#include "interaction/dialogs.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TfmRanges;

class TfmEditItem : public QDialog, public qv::ItemDialog {
  Q_OBJECT

 public:
  // `items`: the item database whose names an added item must not repeat;
  // `dialogs`: where the checks show their messages; `separator`: the
  // decimal separator of the numbers; `ranges_dialog`: the rows dialog its
  // button opens.
  TfmEditItem(const qv::ItemDatabase& items, qv::Dialogs& dialogs, char separator,
              TfmRanges& ranges_dialog);

  // Sets the mode and the boxes, shows the dialog modally, and gives the six
  // texts when it closes with OK (EditWithRanges with no rows).
  std::optional<qv::Item> Edit(qv::EditMode mode, const qv::Item& item) override;
  // The same for an item with the rows `ranges`: the rows dialog edits a copy
  // of the rows as this showing last kept them (its OK keeps its edits, its
  // キャンセル drops them). OK gives the six texts and those rows.
  std::optional<qv::EditedItem> EditWithRanges(qv::EditMode mode, const qv::Item& item,
                                               const std::vector<qv::RangeRow>& ranges) override;
  // Adding or changing, as the last Edit set it.
  qv::EditMode mode() const { return mode_; }

 public slots:
  void FormShow();
  void btnOKClick();
  void btnRangesClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // True when some item's Name equals `name`, byte for byte.
  bool CheckDuplex(std::string_view name) const;
  // The six boxes as an item record, and back.
  qv::Item Texts() const;
  void SetTexts(const qv::Item& item);
  QLineEdit* Box(int column) const;

  const qv::ItemDatabase& items_;
  qv::Dialogs& dialogs_;
  const char separator_;
  TfmRanges& ranges_dialog_;
  qv::EditMode mode_ = qv::EditMode::Adding;
  std::vector<qv::RangeRow> ranges_;  // the rows as this showing last kept them

  QLabel* lbName;
  QLineEdit* edName;
  QLabel* lbNewName;
  QLineEdit* edNewName;
  QLabel* lbOrder;
  QLineEdit* edOrder;
  QLabel* lbUnit;
  QLineEdit* edUnit;
  QLabel* lbLow;
  QLineEdit* edLow;
  QLabel* lbHigh;
  QLineEdit* edHigh;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnRanges;
};
