#include "ui/AgeDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/Fonts.h"
#include "ui/LineEdits.h"
#include "ui/QtDialogs.h"

using qv::ui::FromQString;
using qv::ui::ToQString;
namespace texts = qv::texts;

TfmAge::TfmAge(qv::Dialogs& dialogs, char separator)
    : dialogs_(dialogs),
      separator_(separator),
      lbAge(new QLabel(ToQString(texts::kAgeLabel), this)),
      edAge(new QLineEdit(this)),
      btnOK(new QPushButton(ToQString(texts::kOkButton), this)),
      btnCancel(new QPushButton(ToQString(texts::kCancelButtonJapanese), this)) {
  setObjectName(QStringLiteral("fmAge"));
  setWindowTitle(ToQString(texts::kAgeCaption));
  setFont(qv::ui::WindowFont());
  // Like every window: resizable, with minimise and maximise boxes.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  resize(260, 110);

  lbAge->setObjectName(QStringLiteral("lbAge"));
  lbAge->setBuddy(edAge);
  edAge->setObjectName(QStringLiteral("edAge"));
  qv::ui::MakeOneLineBox(*edAge, dialogs_);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbAge);
  layout->addWidget(edAge);
  layout->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  setTabOrder(edAge, btnOK);
  setTabOrder(btnOK, btnCancel);

  // OK has no result of its own: its handler closes the dialog once the age
  // is accepted. キャンセル, Esc and the close box give Cancel.
  connect(btnOK, &QPushButton::clicked, this, &TfmAge::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfmAge::Edit(qv::Patient& patient) {
  edAge->setText(ToQString(qv::AgeText(patient, separator_)));
  age_ = patient.age;
  qv::ui::OwnByOpener(*this);
  if (exec() != QDialog::Accepted) return false;
  patient.age = age_;
  return true;
}

void TfmAge::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfmAge::FormShow() {
  // Typing replaces the age shown.
  edAge->setFocus(Qt::OtherFocusReason);
  edAge->selectAll();
}

void TfmAge::btnOKClick() {
  // A refused age has shown its message; the dialog stays with the text as typed.
  if (qv::CheckAgeText(FromQString(edAge->text()), age_, dialogs_, separator_)) accept();
}
