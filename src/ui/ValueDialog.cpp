#include "ui/ValueDialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QShowEvent>

#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/Fonts.h"
#include "ui/LineEdits.h"
#include "ui/QtDialogs.h"

namespace {

// Where the window opens, each time it opens: shown again, a window would
// otherwise open where the system last had it, on some systems lower by its
// title bar. A maximised window opens maximised.
constexpr QPoint kPlace(192, 114);

}  // namespace

using qv::ui::FromQString;
using qv::ui::ToQString;

TfmInputData::TfmInputData(qv::Dialogs& dialogs)
    : lbNewName(new QLabel(this)),
      edData(new QLineEdit(this)),
      btnOK(new QPushButton(ToQString(qv::texts::kOkButton), this)),
      btnCancel(new QPushButton(ToQString(qv::texts::kCancelButton), this)) {
  setObjectName(QStringLiteral("fmInputData"));
  setFont(qv::ui::WindowFont());
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  move(kPlace);
  resize(197, 149);

  lbNewName->setObjectName(QStringLiteral("lbNewName"));
  lbNewName->setGeometry(16, 12, 165, 16);
  lbNewName->setTextFormat(Qt::PlainText);
  // A single "&" underlines the next character, as in every label.
  lbNewName->setBuddy(edData);

  edData->setObjectName(QStringLiteral("edData"));
  edData->setGeometry(16, 34, 165, 22);

  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setGeometry(16, 76, 75, 25);
  btnOK->setDefault(true);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(106, 76, 75, 25);

  qv::ui::MakeOneLineBox(*edData, dialogs);
  connect(btnOK, &QPushButton::clicked, this, &TfmInputData::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfmInputData::btnCancelClick);
}

qv::ValueAnswer TfmInputData::Ask(const qv::ManualInputRow& row, const qv::ValueButtons& buttons) {
  // "[*]" in a title is Qt's mark for unsaved changes; doubled it shows as itself.
  setWindowTitle(ToQString(row.Caption).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
  lbNewName->setText(ToQString(row.NewName));
  edData->setText(ToQString(row.Value));
  btnOK->setText(ToQString(buttons.ok));
  btnCancel->setText(ToQString(buttons.cancel));
  // Whatever closes the dialog without a button (the close box) leaves Cancel.
  modal_result_ = qv::ModalResult::Cancel;
  if (!isMaximized()) move(kPlace);
  qv::ui::OwnByOpener(*this);
  exec();
  return {modal_result_, FromQString(edData->text())};
}

void TfmInputData::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfmInputData::FormShow() {
  // Typing replaces the old value.
  edData->setFocus();
  edData->selectAll();
}

void TfmInputData::keyPressEvent(QKeyEvent* event) {
  // Esc presses the cancel button, which answers No; only the close box answers Cancel.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    btnCancel->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfmInputData::btnOKClick() { Close(qv::ModalResult::Ok); }

void TfmInputData::btnCancelClick() { Close(qv::ModalResult::No); }

void TfmInputData::Close(qv::ModalResult result) {
  modal_result_ = result;
  done(result == qv::ModalResult::Ok ? Accepted : Rejected);
}
