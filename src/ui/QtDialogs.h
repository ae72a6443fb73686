// The program's Dialogs: the real message boxes and the two shared file
// dialogs, behind the core's seam. Tests put their own Dialogs in its place.
#pragma once

#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "interaction/dialogs.h"

class QFileDialog;
class QWidget;

namespace qv::ui {

class SystemFileDialog;

class QtDialogs : public Dialogs {
 public:
  QtDialogs();
  ~QtDialogs() override;

  // Makes the shared open dialog odMain and save dialog sdMain, kept by
  // `window` (the main window). Each opens over the window that is active
  // when it opens, the first time in the working folder, then on the full
  // path chosen last in it (until then no file is offered), and on the
  // filter chosen last in it with the same filters. On Windows they are the
  // system's own dialogs, elsewhere Qt's. The message boxes belong to the
  // active window as well, else to `window` once it is on screen.
  void MakeFileDialogs(QWidget& window);

  void Information(std::string_view message) override;
  ModalResult WarningConfirmation(std::string_view message) override;
  void ErrorReport(std::string_view message) override;
  void CriticalNotice(std::string_view message) override;
  std::optional<ChosenFile> ChooseOpenFile(const FileDialogSetup& setup) override;
  std::optional<ChosenFile> ChooseSaveFile(const FileDialogSetup& setup) override;

 private:
  // The window a box or dialog opening now belongs to.
  QWidget* Owner() const;

  QPointer<QWidget> main_window_;
  QPointer<QFileDialog> open_dialog_;
  QPointer<QFileDialog> save_dialog_;
  std::unique_ptr<SystemFileDialog> system_open_dialog_;
  std::unique_ptr<SystemFileDialog> system_save_dialog_;
};

// The window a box or dialog opening now belongs to, so that it stays in
// front of it and goes with it: the active window, else (none is, or the one
// that was has just been hidden) the visible window it belongs to, else
// `fallback` once it is on screen, else none.
QWidget* DialogOwner(QWidget* fallback);

// Makes `window`, a window of the program's own that has no parent widget
// (the age, rows, item and value dialogs, manual entry), a window of the
// window it opens from (DialogOwner, else the modal window in front, else
// none): the system keeps it in front of that window and gives it no
// taskbar button of its own. Call it as it opens. A window that moves itself
// to its place keeps it; one that does not opens centred over its owner.
// `fallback` (the main window) owns it when nothing else does, as it owns
// the message boxes (a window that opens as a command goes on after the
// system's file dialog closed, before any window is active again).
void OwnByOpener(QWidget& window, QWidget* fallback = nullptr);

// Qt name filters for a "description|pattern|..." filter, each the
// description and its pattern after it, which the shared dialogs leave out
// of the list they show (the description names it already). A pattern "*.*"
// matches every file, as it does for the user.
//   "CSVファイル(*.csv)|*.csv|すべてのファイル(*.*)|*.*"
//     -> "CSVファイル(*.csv) (*.csv)", "すべてのファイル(*.*) (*)"
QStringList NameFilters(std::string_view filter);

// Makes a file dialog one of the shared ones: Qt's own dialog (the same on
// every desktop), no overwrite prompt and no existence check of its own.
void SetUpSharedFileDialog(QFileDialog& dialog, bool save);

// Sets up a shared file dialog for a command and shows it, on the path chosen
// last in it and on the filter chosen last in it with the same filters (the
// first time on the command's). The chosen file's path in the file system's
// encoding and the filter chosen, or nothing when cancelled.
std::optional<ChosenFile> RunFileDialog(QFileDialog& dialog, const FileDialogSetup& setup);

}  // namespace qv::ui
