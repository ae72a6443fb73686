// The main window: the document, the main menu that dispatches every
// command, and the font dialog.
#pragma once

#include <QFont>
#include <QMainWindow>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/conversion_input.h"
#include "convert/document_patient.h"
#include "convert/layout_import.h"
#include "convert/report_line.h"
#include "database/item_database.h"
#include "database/patient.h"
#include "interaction/dialogs.h"

class QAction;
class QActionGroup;
class QFontDialog;
class QLabel;
class QMenu;
class QTimer;
class TfmAge;
class TfmDataBase;
class TfmLayout;
class TfmManualInput;
class TfmStorage;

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
  // `progress`: the window that shows how far a long command has come;
  // `chooser`: where a patient of a result file is chosen; `layout_window`:
  // where an import layout is made; `storage_dialog`: where a date of a
  // patient in SS-MIX2 storage is chosen.
  TfmMain(qv::ItemDatabase& items, qv::Dialogs& dialogs, char separator, TfmDataBase& editor,
          TfmManualInput& manual_entry, TfmAge& age_dialog, qv::ui::ProgressWindow& progress,
          qv::PatientChooser& chooser, TfmLayout& layout_window, TfmStorage& storage_dialog);
  ~TfmMain() override;

  // The patient of each conversion: the one chosen in the Tools menu for the
  // next (neither sex nor age known at start, and stored nowhere), and whom
  // the document was judged for, as the bar under the text shows.
  const qv::DocumentPatient& judgement() const { return judgement_; }

  // Opens files given from outside the menus (GivenFilesInOrder): each
  // database as データベース読込(&B)... loads it, then each result file as
  // 開く(&O)... opens it with its first filter. Files named on the command
  // line come here once the window is up, files dropped on it once the drop
  // is over.
  void OpenGivenFiles(std::vector<std::string> paths);

 public slots:
  void FormShow();
  void miOpenClick();
  void miStorageClick();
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
  void miJudgeQualifiedClick();
  void miSexClick();
  void miAgeClick();
  void miLayoutClick();
  void miDataBaseClick();
  void miEditDataBaseClick();
  void miSaveDataBaseClick();
  void miLoadDataBaseClick();
  void miAddDataBaseClick();
  void miAboutClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Closing the main window ends the program, whatever else is open.
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateMenu();
  // The options a conversion for `patient` runs with: the High-Low option and
  // the option to judge qualified values as the Tools menu has them.
  qv::ConvertOptions convertOptions(const qv::Patient& patient) const;
  // The bar under the text, the title and the 性別 items: whom the document
  // was judged for and the patient of the next conversion.
  void ShowPatient();
  // A sex or an age chosen: amends the document's conversion and makes it
  // again for `patient` while the document is as that conversion left it
  // (DocumentPatient::AmendsDocument), else is the next conversion's patient.
  void ChoosePatient(const qv::Patient& patient);
  // A converting command for `patient`: `command(document, dialogs,
  // progress, read, judged)`, true when it converted (and `read` then holds
  // what it read, when the conversion can be made again from it; `judged`,
  // which starts as `patient`, whom it judged), under ChangeLong (`progress`
  // false: Change). Then the document is judged for `judged`; nothing
  // changes when the command did not convert and left the document as it
  // was.
  template <class F>
  void Convert(const qv::Patient& patient, bool progress, F&& command);
  // Opens a result file as 開く(&O)... does, for the next conversion's
  // patient: the file chosen in the open dialog, or the one `given` names.
  void OpenResults(const std::string* given);
  // Makes the document's conversion again for `patient`, as one undo step.
  void ConvertAgain(const qv::Patient& patient);
  // Looks at the text after a change: exactly as the last conversion left
  // it, as an earlier one left it (an undo), or edited; the bar says which.
  void DocumentChanged();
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
  qv::PatientChooser& chooser_;
  TfmLayout& layout_window_;
  TfmStorage& storage_dialog_;
  // The database file loaded last: the import layouts are beside it.
  std::string database_path_ = "default.edb";

  // Main menu.
  QMenu* miFile;
  QAction* miOpen;
  QAction* miStorage;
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
  QAction* miJudgeQualified;
  QMenu* miSex;  // one of three, as radio items
  QActionGroup* agSex;
  QAction* miSexUnspecified;
  QAction* miMale;
  QAction* miFemale;
  QAction* miAge;
  QAction* miLayout;
  QMenu* miDataBase;
  QAction* miEditDataBase;
  QAction* miSaveDataBase;
  QAction* miLoadDataBase;
  QAction* miAddDataBase;
  QMenu* miHelp;
  QAction* miAbout;

  // The document's text area, the bar under it and the font dialog.
  qv::ui::Memo* memMain;
  QLabel* lbJudgement;
  QFontDialog* fdMain;

  qv::DocumentPatient judgement_;
  // The last conversions, the latest last: the text each left (its length
  // and a hash), its patient, and what it read when it can be made again.
  struct Conversion {
    int length;
    std::size_t hash;
    qv::JudgedPatient judged;
    std::shared_ptr<const qv::ConversionInput> input;
  };
  std::vector<Conversion> conversions_;
  std::size_t judged_conversion_ = 0;  // the one the document is as
  QTimer* changed_;                    // a change of the text is looked at once it settles
  bool shown_ = false;
  QFont chosen_font_;  // the font last confirmed in the font dialog
};
