#include "ui/CriticalNoticeBox.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>

#include "text/texts.h"
#include "ui/Bridge.h"

namespace qv::ui {

CriticalNoticeBox::CriticalNoticeBox(std::string_view message, QWidget* owner)
    : QMessageBox(owner) {
  setObjectName(QStringLiteral("fmCriticalNotice"));
  setWindowTitle(ToQString(texts::kCriticalCaption));
  setIcon(QMessageBox::Warning);
  setTextFormat(Qt::PlainText);
  setText(MessageText(message));
  QPushButton* ok = addButton(ToQString(texts::kOkButton), QMessageBox::AcceptRole);
  setDefaultButton(ok);
  setEscapeButton(ok);
  setWindowModality(Qt::ApplicationModal);
}

CriticalNoticeBox::~CriticalNoticeBox() { qApp->removeEventFilter(this); }

bool CriticalNoticeBox::guarding() const {
  return !shown_.isValid() || shown_.elapsed() < kKeyGuardMs;
}

void CriticalNoticeBox::showEvent(QShowEvent* event) {
  QMessageBox::showEvent(event);
  if (!shown_.isValid()) {
    shown_.start();
    // Every key on its way to the box or one of its buttons passes here
    // first, shortcuts included.
    qApp->installEventFilter(this);
  }
}

bool CriticalNoticeBox::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
      break;
    default:
      return false;
  }
  if (!guarding()) {
    qApp->removeEventFilter(this);
    return false;
  }
  // The box is modal: no other window takes keys meanwhile either.
  return true;
}

}  // namespace qv::ui
