// The three message boxes and the shared file dialogs, behind the core's
// Dialogs seam. Tests put their own Dialogs in place of these.
#pragma once

#include <QMessageBox>
#include <memory>

#include "text/dialogs.h"

class QFileDialog;

namespace qv::ui {

// The information box: caption "Quorvantil", no icon, the message, one "OK".
// Centred on the screen. Enter, Space, Esc and the close box close it. CR LF
// starts a new line; a single "&" is not shown and underlines the next
// character ("&&" shows one "&").
std::unique_ptr<QMessageBox> CreateInformationBox(std::string_view message);

// The warning confirmation: caption "警告", the exclamation icon, "はい(&Y)"
// (default, focused) and "いいえ(&N)". Esc means No; the close box means Cancel.
class WarningBox : public QMessageBox {
 public:
  explicit WarningBox(std::string_view message);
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

// The error report: caption "Quorvantil", the stop icon, one OK; the message
// with a "." appended after a last character above ".".
std::unique_ptr<QMessageBox> CreateErrorReport(std::string_view message);

// The rich text that shows `message` as the information box does.
QString InformationHtml(std::string_view message);

// Qt name filters for a "description|pattern|..." filter. A pattern "*.*"
// matches every file, as it does for the user.
QStringList NameFilters(std::string_view filter);

// The program's Dialogs: real boxes, and the two shared file dialogs, which
// open on the full path chosen last in each.
class QtDialogs : public Dialogs {
 public:
  QtDialogs(QFileDialog* open_dialog, QFileDialog* save_dialog)
      : open_dialog_(open_dialog), save_dialog_(save_dialog) {}

  void Information(std::string_view message) override;
  ModalResult WarningConfirmation(std::string_view message) override;
  void ErrorReport(std::string_view message) override;
  std::optional<std::string> ChooseOpenFile(const FileDialogSetup& setup) override;
  std::optional<std::string> ChooseSaveFile(const FileDialogSetup& setup) override;

 private:
  QFileDialog* open_dialog_;
  QFileDialog* save_dialog_;
};

// Sets up a shared file dialog for a command and shows it. The chosen file's
// path in the file system's encoding, or nothing when cancelled.
std::optional<std::string> RunFileDialog(QFileDialog& dialog, const FileDialogSetup& setup);

// Makes a file dialog one of the shared ones: Qt's own dialog (the same on
// every desktop), no overwrite prompt and no existence check of its own.
void SetUpSharedFileDialog(QFileDialog& dialog, bool save);

}  // namespace qv::ui
