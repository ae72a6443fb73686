// The item dialog, reused for every add and change of an item: six labelled
// edit boxes, OK (the default button, which closes only when the checks pass)
// and Cancel (Esc, as the close box).
#pragma once

#include <QDialog>
#include <optional>
#include <string_view>

#include "database/item_database.h"
#include "database/item_editing.h"
#include "platform/dialogs.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfmEditItem : public QDialog, public qv::ItemDialog {
  Q_OBJECT

 public:
  // `items`: the item database whose names an added item must not repeat;
  // `dialogs`: where the checks show their messages; `separator`: the
  // decimal separator of the numbers.
  TfmEditItem(const qv::ItemDatabase& items, qv::Dialogs& dialogs, char separator);

  // Sets the mode and the boxes, shows the dialog modally, and gives the six
  // texts when it closes with OK.
  std::optional<qv::Item> Edit(qv::EditMode mode, const qv::Item& item) override;
  // Adding or changing, as the last Edit set it.
  qv::EditMode mode() const { return mode_; }

 public slots:
  void FormShow();
  void btnOKClick();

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
  qv::EditMode mode_ = qv::EditMode::Adding;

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
};
