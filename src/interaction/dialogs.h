// What the commands need from the user: the three message boxes and the open
// and save dialogs. The program answers with real windows, the batch
// converter with standard error, the tests with scripted fakes.
#pragma once

#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "interaction/error_messages.h"
#include "platform/errors.h"

namespace qv {

class SpooledBytes;

// The result of a modal window or dialog.
enum class ModalResult { Ok, Cancel, Yes, No };

// How a command sets up a file dialog before showing it. The filter is
// "description|pattern|description|pattern...", Shift-JIS bytes.
struct FileDialogSetup {
  std::string_view default_extension;
  std::string_view filter;
  int filter_index = 1;
};

// The file the user chose in a file dialog, and the filter chosen with it,
// which may say how the file is read or written.
struct ChosenFile {
  std::string path;      // in the file system's own encoding
  int filter_index = 1;  // 1 for the first filter
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // The information box: caption "Quorvantil", the message, one OK button.
  virtual void Information(std::string_view message) = 0;
  // The warning confirmation: Yes, No, or Cancel from the close box.
  virtual ModalResult WarningConfirmation(std::string_view message) = 0;
  // The error report for a failure's message (ErrorReportText is applied by
  // the implementation).
  virtual void ErrorReport(std::string_view message) = 0;
  // The critical notice, a message that cannot be missed: caption
  // "Quorvantil - 危険値", the warning icon, the message, one OK button;
  // keys pressed in its first second are ignored, so that an Enter typed
  // ahead cannot close it unread.
  virtual void CriticalNotice(std::string_view message) = 0;
  // The critical notice whose message may be more than memory should hold:
  // a command may list millions of results. The program shows it as
  // CriticalNotice (this, by default); the batch converter writes it out a
  // piece at a time.
  virtual void CriticalNoticeInPieces(const SpooledBytes& notice);

  // The chosen file and filter, or nothing when the user cancels. The dialog
  // opens on the filter chosen last in it with the same filters, the first
  // time on `setup.filter_index`.
  virtual std::optional<ChosenFile> ChooseOpenFile(const FileDialogSetup& setup) = 0;
  virtual std::optional<ChosenFile> ChooseSaveFile(const FileDialogSetup& setup) = 0;
};

// Asks with the warning confirmation before a file that exists is replaced.
// True when `path` does not exist or the answer is Yes.
bool ConfirmOverwrite(Dialogs& dialogs, const std::string& path);

// Thrown when the user stopped a long command (Progress::Step). It is not a
// failure: the command puts back what it changed (the document, the item
// database, the files) and the command boundary shows nothing.
struct Cancelled {};

// Runs a command to its end. An Error it throws is shown in the error report
// and the command stops there; what it already did stays done. A command the
// user stopped (Cancelled) has put everything back and ends without a word.
template <class F>
void RunCommand(Dialogs& dialogs, F&& command) {
  try {
    command();
  } catch (const Cancelled&) {
  } catch (const Error& e) {
    dialogs.ErrorReport(ErrorMessage(e));
  } catch (const std::bad_alloc&) {
    dialogs.ErrorReport(ErrorMessage(NotEnoughMemoryError()));
  }
}

}  // namespace qv
