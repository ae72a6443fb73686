// The warning confirmation.
#pragma once

#include <QMessageBox>
#include <string_view>

#include "interaction/dialogs.h"

namespace qv::ui {

// Caption "警告", the exclamation icon, "はい(&Y)" (default, focused) and
// "いいえ(&N)". Esc means No; the close box means Cancel. A box of `owner`
// when one is given: it stays in front of it and has no taskbar button.
class WarningBox : public QMessageBox {
 public:
  explicit WarningBox(std::string_view message, QWidget* owner = nullptr);
  // The answer after exec(): Yes, No, or Cancel from the close box.
  ModalResult answer() const;
  QAbstractButton* yesButton() const { return yes_; }
  QAbstractButton* noButton() const { return no_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QAbstractButton* yes_;
  QAbstractButton* no_;
  bool closed_by_box_ = false;
};

}  // namespace qv::ui
