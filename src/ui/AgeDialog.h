// The age dialog of the Tools menu: the patient's age in years, typed in one
// box. OK (the default button) closes only when the age is accepted;
// キャンセル (Esc, as the close box) leaves the age as it was.
#pragma once

#include <QDialog>
#include <optional>

#include "database/patient.h"
#include "interaction/dialogs.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfmAge : public QDialog {
  Q_OBJECT

 public:
  // `dialogs`: where a refused age shows its message; `separator`: the
  // decimal separator of the age.
  TfmAge(qv::Dialogs& dialogs, char separator);

  // Shows the dialog modally over the age of `patient` (empty when not
  // given). On OK the patient takes the typed age (none for an empty box)
  // and the answer is true; any other close leaves the patient as it was.
  bool Edit(qv::Patient& patient);

 public slots:
  void FormShow();
  void btnOKClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  qv::Dialogs& dialogs_;
  const char separator_;
  std::optional<long double> age_;  // the age accepted by the last OK

  QLabel* lbAge;
  QLineEdit* edAge;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};
