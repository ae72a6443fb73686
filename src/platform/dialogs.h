// What the commands need from the user: the three message boxes and the open
// and save dialogs. The program answers with real windows, the batch
// converter with standard error, the tests with scripted fakes.
#pragma once

#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace qv {

// The result of a modal window or dialog.
enum class ModalResult { Ok, Cancel, Yes, No };

// How a command sets up a file dialog before showing it. The filter is
// "description|pattern|description|pattern...", Shift-JIS bytes.
struct FileDialogSetup {
  std::string_view default_extension;
  std::string_view filter;
  int filter_index = 1;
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

  // The chosen file's path in the file system's own encoding, or nothing when
  // the user cancels.
  virtual std::optional<std::string> ChooseOpenFile(const FileDialogSetup& setup) = 0;
  virtual std::optional<std::string> ChooseSaveFile(const FileDialogSetup& setup) = 0;
};

// Asks with the warning confirmation before a file that exists is replaced.
// True when `path` does not exist or the answer is Yes.
bool ConfirmOverwrite(Dialogs& dialogs, const std::string& path);

// Runs a command to its end. An Error it throws is shown in the error report
// and the command stops there; what it already did stays done.
template <class F>
void RunCommand(Dialogs& dialogs, F&& command) {
  try {
    command();
  } catch (const Error& e) {
    dialogs.ErrorReport(e.message());
  } catch (const std::bad_alloc&) {
    dialogs.ErrorReport(NotEnoughMemoryError().message());
  }
}

}  // namespace qv
