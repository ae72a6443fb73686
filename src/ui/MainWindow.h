// The main window: the document, the main menu that dispatches every
// command, and the font dialog.
#pragma once

#include <QFont>
#include <QMainWindow>

#include "convert/report_line.h"
#include "database/item_database.h"
#include "database/patient.h"
#include "interaction/dialogs.h"

class QAction;
class QActionGroup;
class QFontDialog;
class QMenu;
class TfmAge;
class TfmDataBase;
class TfmManualInput;

namespace qv::ui {
class Memo;
class ProgressWindow;
}  // namespace qv::ui

class TfmMain : public QMainWindow {
  Q_OBJECT

 public:
  // `items`: the item database the commands work on; `dialogs`: where they
  // show messages and ask for files; `separator`: the decimal separator;
  // `editor`: the database editor it shows; `manual_entry`: the window that
  // takes values typed by hand; `age_dialog`: where the patient's age is typed;
  // `progress`: the window that shows how far a long command has come.
  TfmMain(qv::ItemDatabase& items, qv::Dialogs& dialogs, char separator, TfmDataBase& editor,
          TfmManualInput& manual_entry, TfmAge& age_dialog, qv::ui::ProgressWindow& progress);
  ~TfmMain() override;

  // The patient the conversions run for, as the Tools menu has it: neither
  // sex nor age known at start, and stored nowhere.
  const qv::Patient& patient() const { return patient_; }

 public slots:
  void FormShow();
  void miOpenClick();
  void miSaveClick();
  void miExitClick();
  void miEditClick();
  void miCutClick();
  void miCopyClick();
  void miPasteClick();
  void miSelectAllClick();
  void miWordWrapClick();
  void miFontClick();
  void miConvertClick();
  void miManualClick();
  void miHighLowClick();
  void miSexClick();
  void miAgeClick();
  void miDataBaseClick();
  void miEditDataBaseClick();
  void miSaveDataBaseClick();
  void miLoadDataBaseClick();
  void miAddDataBaseClick();
  void miAboutClick();

 protected:
  void showEvent(QShowEvent* event) override;
  // Closing the main window ends the program, whatever else is open.
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateMenu();
  // The options every conversion runs with: the High-Low option and the
  // patient as the Tools menu has them.
  qv::ConvertOptions convertOptions() const;
  // The window's title: the program's name, and the patient when known.
  void ShowPatient();
  void SetWordWrap(bool wrap);
  void RunEditItem(QAction* item, void (TfmMain::*handler)());
  void EnableEditItems();
  // Runs a command; an Error it throws ends in the error report.
  template <class F>
  void Run(F&& command) {
    qv::RunCommand(dialogs_, std::forward<F>(command));
  }
  // Runs a command that changes the document (see ChangeDocument).
  template <class F>
  void Change(F&& command);
  // Runs a command that reads or converts much: `command(dialogs, progress)`
  // under the progress window, which shows when it runs long; stopped, it
  // has put everything back and ends without a word.
  template <class F>
  void RunLong(F&& command);
  // Change for such a command: `command(document, dialogs, progress)`; a
  // stop leaves the memo as it was.
  template <class F>
  void ChangeLong(F&& command);

  qv::ItemDatabase& items_;
  qv::Dialogs& dialogs_;
  const char separator_;
  TfmDataBase& editor_;
  TfmManualInput& manual_entry_;
  TfmAge& age_dialog_;
  qv::ui::ProgressWindow& progress_;

  // Main menu.
  QMenu* miFile;
  QAction* miOpen;
  QAction* miSave;
  QAction* miExit;
  QMenu* miEdit;
  QAction* miCut;
  QAction* miCopy;
  QAction* miPaste;
  QAction* miSelectAll;
  QMenu* miForm;
  QAction* miWordWrap;
  QAction* miFont;
  QMenu* miTool;
  QAction* miConvert;
  QAction* miManual;
  QAction* miHighLow;
  QMenu* miSex;  // one of three, as radio items
  QActionGroup* agSex;
  QAction* miSexUnspecified;
  QAction* miMale;
  QAction* miFemale;
  QAction* miAge;
  QMenu* miDataBase;
  QAction* miEditDataBase;
  QAction* miSaveDataBase;
  QAction* miLoadDataBase;
  QAction* miAddDataBase;
  QMenu* miHelp;
  QAction* miAbout;

  // The document's text area and the font dialog.
  qv::ui::Memo* memMain;
  QFontDialog* fdMain;

  qv::Patient patient_;
  bool shown_ = false;
  QFont chosen_font_;  // the font last confirmed in the font dialog
};
