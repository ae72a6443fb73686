// The main window: the document, the main menu that dispatches every
// command, and the shared file and font dialogs.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "convert/report_line.h"
#include "text/dialogs.h"
#include "ui/Memo.h"

class QAction;
class QFileDialog;
class QFontDialog;
class QMenu;

class TfmMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TfmMain(QWidget* parent = nullptr);
  ~TfmMain() override;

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
  QMenu* miDataBase;
  QAction* miEditDataBase;
  QAction* miSaveDataBase;
  QAction* miLoadDataBase;
  QAction* miAddDataBase;
  QMenu* miHelp;
  QAction* miAbout;

  // The document's text area and the shared dialogs.
  qv::ui::Memo* memMain;
  QFileDialog* odMain;
  QFileDialog* sdMain;
  QFontDialog* fdMain;

  // Where the commands show their messages and ask for files. Tests put
  // scripted dialogs here.
  qv::Dialogs& dialogs() { return *dialogs_; }
  void SetDialogs(qv::Dialogs* dialogs) { dialogs_ = dialogs ? dialogs : own_dialogs_.get(); }

  qv::ui::MemoDocument& document() { return document_; }
  // The decimal separator, read from the user's locale once at start.
  char decimalSeparator() const { return separator_; }

  // Appends the records of a database file to the item database.
  void LoadDataBaseFile(const std::string& fileName);

  // One report line, with the High-Low option as the Tools menu has it.
  std::string MakeReportLine(std::string_view NewName, std::string_view Value,
                             std::string_view Order, std::string_view Unit, std::string_view Low,
                             std::string_view High) const;
  // The options every conversion runs with.
  qv::ConvertOptions convertOptions() const;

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
  void SetWordWrap(bool wrap);
  void RunEditItem(QAction* item, void (TfmMain::*handler)());
  void EnableEditItems();
  // Runs a command; an Error it throws ends in the error report.
  template <class F>
  void Run(F&& command) {
    qv::RunCommand(*dialogs_, std::forward<F>(command));
  }

  // Runs a command that changes the document. Its changes are written to the
  // memo at once, as one undo step, and before each message it shows, so that
  // a message stands over what the command did so far. With word wrap on, the
  // command works on the displayed lines as they are when it starts, and each
  // line it replaces takes that line's place in its paragraph.
  void ChangeDocument(const std::function<void(qv::Document&, qv::Dialogs&)>& command);

  std::unique_ptr<qv::Dialogs> own_dialogs_;
  qv::Dialogs* dialogs_;
  qv::ui::MemoDocument document_;
  char separator_;
  bool shown_ = false;
  QFont chosen_font_;  // the font last confirmed in the font dialog
};
