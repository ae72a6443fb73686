/*
 * Builds an application-modal yes/no warning and turns the way it was dismissed into a
 * ModalResult; closeEvent() records a close, which answer() weighs before the clicked button.
 */
#include "ui/WarningBox.h"

#include <QCloseEvent>
#include <QPushButton>

#include "text/texts.h"
#include "ui/Bridge.h"

namespace qv::ui {

WarningBox::WarningBox(std::string_view message, QWidget* owner) : QMessageBox(owner) {
  setWindowTitle(ToQString(texts::kWarningCaption));
  setIcon(QMessageBox::Warning);
  setTextFormat(Qt::PlainText);
  setText(MessageText(message));
  yes_ = addButton(ToQString(texts::kYesButton), QMessageBox::YesRole);
  no_ = addButton(ToQString(texts::kNoButton), QMessageBox::NoRole);
  setDefaultButton(static_cast<QPushButton*>(yes_));
  setEscapeButton(no_);
  setWindowModality(Qt::ApplicationModal);
}

void WarningBox::closeEvent(QCloseEvent* event) {
  closed_by_box_ = true;
  QMessageBox::closeEvent(event);
}

ModalResult WarningBox::answer() const {
  // Must come first: QMessageBox::closeEvent() makes the escape button the clicked one, so the
  // close box would otherwise read as No.
  if (closed_by_box_) return ModalResult::Cancel;
  if (clickedButton() == yes_) return ModalResult::Yes;
  if (clickedButton() == no_) return ModalResult::No;
  return ModalResult::Cancel;
}

}  // namespace qv::ui
