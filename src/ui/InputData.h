// The value dialog of manual entry: one value typed for one row. The caller
// sets the caption, the label, the text and both button captions before each
// showing; the dialog keeps nothing else between showings.
#pragma once

#include <QDialog>

#include "text/dialogs.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfmInputData : public QDialog {
  Q_OBJECT

 public:
  explicit TfmInputData(QWidget* parent = nullptr);

  QLabel* lbNewName;
  QLineEdit* edData;
  QPushButton* btnOK;      // the default button (Enter): result Ok
  QPushButton* btnCancel;  // the cancel button (Esc): result No

  // Shows the dialog modally and gives its result: Ok from btnOK or Enter, No
  // from btnCancel or Esc, Cancel from the close box.
  qv::ModalResult ShowModal();
  // The result of the last showing.
  qv::ModalResult modalResult() const { return modal_result_; }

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

  qv::ModalResult modal_result_ = qv::ModalResult::Cancel;
};
