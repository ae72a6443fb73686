// The item dialog, reused for every add and change of an item: six labelled
// edit boxes, OK (the default button, which closes only when the checks pass)
// and Cancel (Esc, as the close box).
#pragma once

#include <QDialog>
#include <optional>

#include "database/item_editing.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfmEditItem : public QDialog, public qv::ItemDialog {
  Q_OBJECT

 public:
  explicit TfmEditItem(QWidget* parent = nullptr);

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

  // Adding or changing; the caller sets it before each showing.
  qv::EditMode Mode = qv::EditMode::Adding;

  // The six boxes as an item record, and back.
  qv::Item Texts() const;
  void SetTexts(const qv::Item& item);

  // Sets the mode and the boxes, shows the dialog modally, and gives the six
  // texts when it closes with OK.
  std::optional<qv::Item> Edit(qv::EditMode mode, const qv::Item& item) override;

 public slots:
  void FormShow();
  void btnOKClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* Box(int column) const;
};
