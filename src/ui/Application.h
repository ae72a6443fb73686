// The program: what every window shares, and the eleven windows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "database/item_database.h"
#include "interaction/dialogs.h"

class QApplication;
class TfmMain;
class TfmAge;
class TfmDataBase;
class TfmEditItem;
class TfmRanges;
class TfmManualInput;
class TfmInputData;
class TfmSelectPatient;
class TfmLayout;
class TfmStorage;

namespace qv::ui {

class QtDialogs;
class ProgressWindow;

// Owns the item database, the Dialogs the commands talk to and the decimal
// separator, and creates the eleven windows once, each given what it uses:
//
//   main window fmMain        items, dialogs, separator, the editor, manual
//                             entry, the age dialog, the progress window,
//                             the patient chooser, the layout window, the
//                             storage's dialog
//   patient chooser fmSelectPatient  dialogs, separator
//   layout window fmLayout      dialogs
//   storage's dialog fmStorage  dialogs
//   progress window fmProgress  (nothing)
//   age dialog fmAge            dialogs, separator
//   database editor fmDataBase  items, the item dialog, dialogs
//   item dialog fmEditItem      items (their names), dialogs, separator, the
//                               rows dialog
//   rows dialog fmRanges        dialogs, separator
//   manual entry fmManualInput  items, the value dialog, dialogs
//   value dialog fmInputData    dialogs
//
// A window is made after the windows it is given, so they are made from the
// bottom of this table up. No window reaches another in any other way.
class Application {
 public:
  // `dialogs`: where the commands show messages and ask for files; the real
  // message boxes and file dialogs when none is given (tests give theirs).
  explicit Application(Dialogs* dialogs = nullptr);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Shows the main window, which loads default.edb when it first shows.
  void Show();
  // Opens `paths` in the main window (TfmMain::OpenGivenFiles) once the
  // event loop runs: after Show, so after default.edb.
  void OpenLater(std::vector<std::string> paths);

  ItemDatabase& items() { return items_; }

 private:
  const char separator_;
  ItemDatabase items_;
  std::unique_ptr<QtDialogs> qt_dialogs_;
  Dialogs& dialogs_;
  std::unique_ptr<TfmInputData> value_dialog_;
  std::unique_ptr<TfmManualInput> manual_entry_;
  std::unique_ptr<TfmRanges> ranges_dialog_;
  std::unique_ptr<TfmEditItem> item_dialog_;
  std::unique_ptr<TfmDataBase> editor_;
  std::unique_ptr<TfmAge> age_dialog_;
  std::unique_ptr<ProgressWindow> progress_window_;
  std::unique_ptr<TfmSelectPatient> patient_chooser_;
  std::unique_ptr<TfmLayout> layout_window_;
  std::unique_ptr<TfmStorage> storage_dialog_;
  std::unique_ptr<TfmMain> main_window_;
};

// Application-wide set-up: the title, Qt's Japanese translation whatever the
// system locale, the window font, and no settings read or stored.
void SetUpApplication(QApplication& application);

// The files named on the program's command line (as "Open with", a file
// dropped on its icon or the desktop entry name them), as the core opens
// them: every argument after the program's own name that Qt left (`argc`
// and `argv` as QApplication left them). On Windows they are taken as the
// system gave them, in Unicode, whatever the code page; elsewhere as bytes.
std::vector<std::string> CommandLineFiles(int argc, char** argv);

}  // namespace qv::ui
