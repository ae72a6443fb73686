// The value dialog of manual entry: one value typed for one row. Each showing
// fills it afresh from the row (caption, label, text) and the two button
// captions; it keeps nothing else between showings.
#pragma once

#include <QDialog>

#include "convert/manual_input.h"
#include "interaction/dialogs.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfmInputData : public QDialog, public qv::ValueDialog {
  Q_OBJECT

 public:
  // `dialogs`: where the edit box says that typed or pasted text met a
  // character with no Shift-JIS form.
  explicit TfmInputData(qv::Dialogs& dialogs);

  // Fills the dialog from `row` (the caption from its Caption, the label from
  // NewName, the edit box from Value) and `buttons`, shows it modally, and
  // gives its result and the edit box's text: Ok from btnOK or Enter, No from
  // btnCancel or Esc, Cancel from the close box.
  qv::ValueAnswer Ask(const qv::ManualInputRow& row, const qv::ValueButtons& buttons) override;

 public slots:
  void FormShow();
  void btnOKClick();
  void btnCancelClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Closes the dialog with `result`.
  void Close(qv::ModalResult result);

  QLabel* lbNewName;
  QLineEdit* edData;
  QPushButton* btnOK;      // the default button (Enter): result Ok
  QPushButton* btnCancel;  // the cancel button (Esc): result No
  qv::ModalResult modal_result_ = qv::ModalResult::Cancel;
};
