/*
 * The main window: its menu, the memo, and the commands that join them to the item database.
 * Commands that rewrite the memo go through ChangeDocument, which runs them on a staged copy of
 * the lines and writes the changes back before a message is shown and at the end. Database
 * commands work on fmDataBase->Items instead. The first showing loads the database at start-up, so
 * CreateForms must have finished before this window is shown. Conversion options are read from the
 * menu's check item at the time of use.
 */
#include "ui/Main.h"

#include <algorithm>
#include <cstdint>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QShowEvent>

#include "convert/convert_text.h"
#include "convert/csv_import.h"
#include "database/database_file.h"
#include "text/number.h"
#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/DataBase.h"
#include "ui/Fonts.h"
#include "ui/Forms.h"
#include "ui/ManualInput.h"
#include "ui/MessageBoxes.h"

using qv::ui::ToQString;
namespace texts = qv::texts;

namespace {

// Without a shortcut the action keeps Qt's default context; the object name is the member's name
// in the calls below.
QAction* AddItem(QMenu* menu, const char* name, std::string_view caption,
                 const QKeySequence& shortcut = {}) {
  QAction* action = menu->addAction(ToQString(caption));
  action->setObjectName(QLatin1String(name));
  if (!shortcut.isEmpty()) {
    action->setShortcut(shortcut);
    // The main menu's keys also work while the database editor is active.
    action->setShortcutContext(Qt::ApplicationShortcut);
  }
  return action;
}

// The menu and the action that stands for it in the bar get the same object name.
QMenu* AddMenu(QMenuBar* bar, const char* name, std::string_view caption) {
  QMenu* menu = bar->addMenu(ToQString(caption));
  menu->setObjectName(QLatin1String(name));
  menu->menuAction()->setObjectName(QLatin1String(name));
  return menu;
}

// Dialogs that first write a command's staged changes to the memo.
class FlushingDialogs : public qv::Dialogs {
 public:
  // `flush` is kept as a copy, but it works on the caller's variables by reference, so this object
  // must not outlive the command.
  FlushingDialogs(qv::Dialogs& dialogs, std::function<void()> flush)
      : dialogs_(dialogs), flush_(std::move(flush)) {}

  void Information(std::string_view message) override {
    // Written first, so that the user sees the memo as far as the command has come while the
    // message is open.
    flush_();
    dialogs_.Information(message);
  }
  qv::ModalResult WarningConfirmation(std::string_view message) override {
    flush_();
    return dialogs_.WarningConfirmation(message);
  }
  void ErrorReport(std::string_view message) override {
    try {
      // When writing the memo is itself what failed, this is likely to throw again; letting that
      // out would lose the report.
      flush_();
    } catch (...) {
      // The report of the failure comes first; the lines stay staged.
    }
    dialogs_.ErrorReport(message);
  }
  std::optional<std::string> ChooseOpenFile(const qv::FileDialogSetup& setup) override {
    // File choices pass straight through, with nothing written to the memo beforehand.
    return dialogs_.ChooseOpenFile(setup);
  }
  std::optional<std::string> ChooseSaveFile(const qv::FileDialogSetup& setup) override {
    return dialogs_.ChooseSaveFile(setup);
  }

 private:
  qv::Dialogs& dialogs_;
  std::function<void()> flush_;
};

// The font dialog offers name, style and size only: no effects (strike-out,
// underline), which the memo does not take. The sample stood beside the
// effects and took its height from them: it keeps that height.
void HideFontEffects(QFontDialog& dialog) {
  int effects_height = 0;
  for (QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
    // The effects group is recognised by holding check boxes, not by its title, which depends on
    // the translation.
    if (!group->findChildren<QCheckBox*>().isEmpty()) {
      effects_height = std::max(effects_height, group->sizeHint().height());
      group->hide();
    }
  }
  for (QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
    if (group->isHidden()) continue;
    // With an effects group 90 high and a sample that asks for 60, the sample gets a minimum of
    // 90; a group that asks for more keeps its own height.
    group->setMinimumHeight(std::max(group->sizeHint().height(), effects_height));
  }
}

}  // namespace

// The memo and the three Qt dialogs are children of this window, which deletes them. The default
// message dialogs use odMain and sdMain, and document_ works on the memo, so those must be made
// first.
TfmMain::TfmMain(QWidget* parent)
    : QMainWindow(parent),
      memMain(new qv::ui::Memo(this)),
      odMain(new QFileDialog(this)),
      sdMain(new QFileDialog(this)),
      fdMain(new QFontDialog(this)),
      own_dialogs_(std::make_unique<qv::ui::QtDialogs>(odMain, sdMain)),
      dialogs_(own_dialogs_.get()),
      document_(*memMain),
      separator_(qv::SystemDecimalSeparator()) {
  setObjectName(QStringLiteral("fmMain"));
  setWindowTitle(ToQString(texts::kAppTitle));
  setFont(qv::ui::WindowFont());
  move(192, 114);
  resize(484, 376);

  memMain->setObjectName(QStringLiteral("memMain"));
  memMain->setFont(qv::ui::MemoFont());
  memMain->setLineWrapMode(QPlainTextEdit::NoWrap);
  memMain->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setCentralWidget(memMain);

  odMain->setObjectName(QStringLiteral("odMain"));
  sdMain->setObjectName(QStringLiteral("sdMain"));
  fdMain->setObjectName(QStringLiteral("fdMain"));
  qv::ui::SetUpSharedFileDialog(*odMain, false);
  qv::ui::SetUpSharedFileDialog(*sdMain, true);
  // HideFontEffects works on the dialog's child widgets, which only Qt's own font dialog has; a
  // native one would show its effects regardless.
  fdMain->setOption(QFontDialog::DontUseNativeDialog, true);
  HideFontEffects(*fdMain);

  CreateMenu();
}

TfmMain::~TfmMain() = default;

void TfmMain::CreateMenu() {
  QMenuBar* bar = menuBar();
  miFile = AddMenu(bar, "miFile", texts::kMenuFile);
  miOpen = AddItem(miFile, "miOpen", texts::kMenuOpen, QKeySequence(Qt::CTRL | Qt::Key_O));
  miSave = AddItem(miFile, "miSave", texts::kMenuSave, QKeySequence(Qt::CTRL | Qt::Key_S));
  miExit = AddItem(miFile, "miExit", texts::kMenuExit);

  miEdit = AddMenu(bar, "miEdit", texts::kMenuEdit);
  miCut = AddItem(miEdit, "miCut", texts::kMenuCut, QKeySequence(Qt::CTRL | Qt::Key_X));
  miCopy = AddItem(miEdit, "miCopy", texts::kMenuCopy, QKeySequence(Qt::CTRL | Qt::Key_C));
  miPaste = AddItem(miEdit, "miPaste", texts::kMenuPaste, QKeySequence(Qt::CTRL | Qt::Key_V));
  miSelectAll =
      AddItem(miEdit, "miSelectAll", texts::kMenuSelectAll, QKeySequence(Qt::CTRL | Qt::Key_A));

  miForm = AddMenu(bar, "miForm", texts::kMenuForm);
  miWordWrap = AddItem(miForm, "miWordWrap", texts::kMenuWordWrap);
  miWordWrap->setCheckable(true);
  miFont = AddItem(miForm, "miFont", texts::kMenuFont);

  miTool = AddMenu(bar, "miTool", texts::kMenuTool);
  miConvert = AddItem(miTool, "miConvert", texts::kMenuConvert);
  miManual = AddItem(miTool, "miManual", texts::kMenuManual);
  miHighLow = AddItem(miTool, "miHighLow", texts::kMenuHighLow);
  miHighLow->setCheckable(true);

  miDataBase = AddMenu(bar, "miDataBase", texts::kMenuDataBase);
  miEditDataBase = AddItem(miDataBase, "miEditDataBase", texts::kMenuEditDataBase);
  miSaveDataBase = AddItem(miDataBase, "miSaveDataBase", texts::kMenuSaveDataBase);
  miLoadDataBase = AddItem(miDataBase, "miLoadDataBase", texts::kMenuLoadDataBase);
  miAddDataBase = AddItem(miDataBase, "miAddDataBase", texts::kMenuAddDataBase);
  // Disabled until miDataBaseClick looks at the database, which it does each time the menu opens.
  miAddDataBase->setEnabled(false);

  miHelp = AddMenu(bar, "miHelp", texts::kMenuHelp);
  miAbout = AddItem(miHelp, "miAbout", texts::kMenuAbout);

  QList<QKeySequence> keys;
  for (QAction* action : {miOpen, miSave, miCut, miCopy, miPaste, miSelectAll}) {
    // Taken from the actions themselves, so that the memo and the menu cannot disagree about the
    // keys; the items must therefore exist by now.
    keys << action->shortcut();
  }
  memMain->SetMenuShortcuts(keys);

  connect(miOpen, &QAction::triggered, this, &TfmMain::miOpenClick);
  connect(miSave, &QAction::triggered, this, &TfmMain::miSaveClick);
  connect(miExit, &QAction::triggered, this, &TfmMain::miExitClick);
  connect(miEdit, &QMenu::aboutToShow, this, &TfmMain::miEditClick);
  // The opening greys out items by the selection and the closing enables them again. Without the
  // second step a disabled item's shortcut would not fire after a later selection.
  connect(miEdit, &QMenu::aboutToHide, this, &TfmMain::EnableEditItems);
  // The four edit items go through RunEditItem rather than straight to their handlers, because
  // outside the open menu their enabled state says nothing about the selection.
  connect(miCut, &QAction::triggered, this, [this] { RunEditItem(miCut, &TfmMain::miCutClick); });
  connect(miCopy, &QAction::triggered, this,
          [this] { RunEditItem(miCopy, &TfmMain::miCopyClick); });
  connect(miPaste, &QAction::triggered, this,
          [this] { RunEditItem(miPaste, &TfmMain::miPasteClick); });
  connect(miSelectAll, &QAction::triggered, this,
          [this] { RunEditItem(miSelectAll, &TfmMain::miSelectAllClick); });
  connect(miWordWrap, &QAction::triggered, this, &TfmMain::miWordWrapClick);
  connect(miFont, &QAction::triggered, this, &TfmMain::miFontClick);
  connect(miConvert, &QAction::triggered, this, &TfmMain::miConvertClick);
  connect(miManual, &QAction::triggered, this, &TfmMain::miManualClick);
  connect(miHighLow, &QAction::triggered, this, &TfmMain::miHighLowClick);
  connect(miDataBase, &QMenu::aboutToShow, this, &TfmMain::miDataBaseClick);
  connect(miEditDataBase, &QAction::triggered, this, &TfmMain::miEditDataBaseClick);
  connect(miSaveDataBase, &QAction::triggered, this, &TfmMain::miSaveDataBaseClick);
  connect(miLoadDataBase, &QAction::triggered, this, &TfmMain::miLoadDataBaseClick);
  connect(miAddDataBase, &QAction::triggered, this, &TfmMain::miAddDataBaseClick);
  connect(miAbout, &QAction::triggered, this, &TfmMain::miAboutClick);
}

void TfmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Show events come again when the window is hidden and shown or restored; the start-up work must
  // run once only, or it would clear the user's text.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TfmMain::FormShow() {
  document_.Clear();
  // The clearing must not be something the user can undo.
  memMain->document()->clearUndoRedoStacks();
  SetWordWrap(miWordWrap->isChecked());
  // The memo's font at start is the font dialog's first choice; from here on miFontClick keeps
  // chosen_font_ and the memo in step.
  chosen_font_ = memMain->font();
  fdMain->setCurrentFont(chosen_font_);
  Run([&] { qv::StartUpLoadDataBase(fmDataBase->Items, dialogs(), separator_); });
}

void TfmMain::LoadDataBaseFile(const std::string& fileName) {
  // Called without Run, unlike the menu's load, so an exception from it goes on to the caller.
  qv::LoadDataBaseFile(fileName, fmDataBase->Items, dialogs(), separator_);
}

void TfmMain::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  // Quits explicitly, since the database editor may still be open and would otherwise keep the
  // program running.
  QCoreApplication::quit();
}

// Goes through close, so that leaving by the menu and by the close box both end in closeEvent.
void TfmMain::miExitClick() { close(); }

std::string TfmMain::MakeReportLine(std::string_view NewName, std::string_view Value,
                                    std::string_view Order, std::string_view Unit,
                                    std::string_view Low, std::string_view High) const {
  return qv::MakeReportLine(NewName, Value, Order, Unit, Low, High, convertOptions());
}

// Built anew at each call, so a change of the check item counts from the next conversion on.
qv::ConvertOptions TfmMain::convertOptions() const { return {miHighLow->isChecked(), separator_}; }

void TfmMain::miHighLowClick() {
  // Choosing the check item has already flipped its check, which is the option itself.
}

// Runs `command` on a staged copy of the document. The command gets dialogs that flush the staged
// changes to the memo before a message; a last flush writes what is left. The flush picks one of
// three ways: the whole text after a clearing, a range of lines when lines and paragraphs match,
// or whole paragraphs rebuilt from their wrapped pieces.
void TfmMain::ChangeDocument(const std::function<void(qv::Document&, qv::Dialogs&)>& command) {
  std::vector<int> paragraphs;  // the paragraph of each line, as the command found them
  qv::StagedDocument staged([&] {
    // Taken together with the lines, so that paragraphs[i] belongs to line i. With a first
    // paragraph wrapped into two lines and a second of one line, this is 0, 0, 1.
    paragraphs = document_.LineParagraphs();
    return document_.Lines();
  });
  // Each write puts only what changed since the last one into the memo, all
  // of it one undo step: a command that shows many messages over a long text
  // stays fast.
  const int undo_steps = document_.UndoSteps();
  // Stands for no write yet, which must differ from 0, a memo written with no lines.
  constexpr std::size_t kFirstLines = SIZE_MAX;
  std::size_t written_lines = kFirstLines;  // the staged lines the memo holds
  const auto flush = [&] {
    if (!staged.cleared_since_written() && staged.changed_begin() == staged.changed_end()) return;
    const std::vector<std::string>& lines = staged.lines();
    // The count has grown once this command has made its first undo step; later writes then join
    // that step. The first write starts its own and does not join what the user did before.
    const bool join = document_.UndoSteps() > undo_steps;
    if (staged.cleared_since_written()) {
      document_.SetLines(lines, join);
    } else if (staged.changed_begin() < staged.changed_end()) {
      const std::size_t begin = staged.changed_begin();
      const std::size_t end = staged.changed_end();
      if (staged.cleared()) {  // since the clearing each line is a paragraph
        document_.ReplaceParagraphs(
            static_cast<int>(begin), static_cast<int>(std::min(end, written_lines)),
            std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(begin),
                                     lines.begin() + static_cast<std::ptrdiff_t>(end)),
            join);
      } else {
        // The lines are pieces of paragraphs (word wrap): the paragraphs that
        // hold a changed line are made again from all their pieces. A line
        // added after the first lines is a paragraph of its own.
        const std::size_t first_added = paragraphs.size();
        const int added_base = paragraphs.empty() ? 0 : paragraphs.back() + 1;
        const auto paragraph = [&](std::size_t i) {
          return i < first_added ? paragraphs[i] : added_base + static_cast<int>(i - first_added);
        };
        std::size_t from = begin;
        while (from > 0 && paragraph(from - 1) == paragraph(begin)) --from;
        std::size_t to = end;
        while (to < lines.size() && paragraph(to) == paragraph(end - 1)) ++to;
        std::vector<std::string> text;
        for (std::size_t i = from; i < to; ++i) {
          // Counted from the first rebuilt paragraph; pieces with the same number are joined
          // without a break, since the break between them was only word wrap.
          const auto p = static_cast<std::size_t>(paragraph(i) - paragraph(from));
          if (p >= text.size()) text.resize(p + 1);
          text[p] += lines[i];
        }
        // Before the first write the memo holds the lines the command found, afterwards those of
        // the last write.
        const std::size_t held = written_lines == kFirstLines ? first_added : written_lines;
        const int shown = held > 0 ? paragraph(held - 1) + 1 : 0;
        document_.ReplaceParagraphs(paragraph(from), std::min(paragraph(to - 1) + 1, shown), text,
                                    join);
      }
    }
    // Reached only when the write did not throw; after a failure the changes still count as
    // unwritten and a later flush tries them again.
    staged.MarkWritten();
    written_lines = lines.size();
  };
  FlushingDialogs flushing(dialogs(), flush);
  qv::RunCommand(flushing, [&] { command(staged, flushing); });
  // Uses the plain dialogs, so that reporting a failed write does not start another write.
  qv::RunCommand(dialogs(), flush);  // even writing the memo can fail
}

void TfmMain::miOpenClick() {
  // The parameter `dialogs` hides the member function of that name: the command must use the
  // flushing dialogs, or its messages would appear before its lines.
  ChangeDocument([&](qv::Document& document, qv::Dialogs& dialogs) {
    qv::OpenCsvCommand(fmDataBase->Items, document, dialogs, convertOptions());
  });
}

void TfmMain::miConvertClick() {
  ChangeDocument([&](qv::Document& document, qv::Dialogs& dialogs) {
    qv::ConvertDocument(fmDataBase->Items, document, dialogs, convertOptions());
  });
}

// Adding to the database is offered only when there is something in it to add to.
void TfmMain::miDataBaseClick() { miAddDataBase->setEnabled(!fmDataBase->Items.empty()); }

void TfmMain::miEditDataBaseClick() {
  // show does nothing for a window that is already visible, so raise and activateWindow are needed
  // to bring it to the front.
  fmDataBase->show();
  fmDataBase->raise();
  fmDataBase->activateWindow();
}

void TfmMain::miSaveDataBaseClick() {
  Run([&] { qv::SaveDataBaseCommand(fmDataBase->Items, dialogs()); });
}

void TfmMain::miLoadDataBaseClick() {
  Run([&] { qv::LoadDataBaseCommand(fmDataBase->Items, dialogs(), separator_); });
}

void TfmMain::miAddDataBaseClick() {
  Run([&] { qv::MergeDataBaseCommand(fmDataBase->Items, dialogs(), separator_); });
}

// Commands that come with their own pieces of the program.
void TfmMain::miSaveClick() {
  // Works on the memo's document directly, with no staged copy.
  Run([&] { qv::SaveDocumentCommand(document_, dialogs()); });
}

void TfmMain::miEditClick() {
  // Cut and copy need a selection; paste and select all are offered regardless.
  const bool selection = memMain->textCursor().hasSelection();
  miCut->setEnabled(selection);
  miCopy->setEnabled(selection);
  miPaste->setEnabled(true);
  miSelectAll->setEnabled(true);
}

void TfmMain::RunEditItem(QAction* item, void (TfmMain::*handler)()) {
  // A shortcut key runs the menu's opening first, then the item if enabled;
  // the key is used up either way.
  miEditClick();
  // The handler is a member function pointer, called on this window; a disabled item runs nothing.
  if (item->isEnabled()) (this->*handler)();
  EnableEditItems();
}

void TfmMain::EnableEditItems() {
  // While the menu is closed every item stays enabled, so that its shortcut
  // key always reaches RunEditItem.
  for (QAction* item : {miCut, miCopy, miPaste, miSelectAll}) item->setEnabled(true);
}

void TfmMain::miCutClick() { memMain->cut(); }
void TfmMain::miCopyClick() { memMain->copy(); }
void TfmMain::miPasteClick() { memMain->paste(); }
void TfmMain::miSelectAllClick() { memMain->selectAll(); }

void TfmMain::SetWordWrap(bool wrap) {
  memMain->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  // Wrapped lines fit the width, so the horizontal bar goes; without wrapping it stays even when
  // the lines are short.
  memMain->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
  memMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TfmMain::miWordWrapClick() {
  // Choosing the check item has already flipped its check.
  SetWordWrap(miWordWrap->isChecked());
  // Puts the cursor at the top of the text after the lines have been laid out anew.
  memMain->moveCursor(QTextCursor::Start);
}

void TfmMain::miFontClick() {
  // Set before each showing, so that a choice cancelled last time is not what the dialog starts
  // from.
  fdMain->setCurrentFont(chosen_font_);
  if (fdMain->exec() != QDialog::Accepted) return;
  // Name, style and size: the dialog offers nothing else.
  chosen_font_ = fdMain->selectedFont();
  // Reached only after OK; a cancelled dialog leaves both chosen_font_ and the memo alone.
  memMain->setFont(chosen_font_);
}
void TfmMain::miManualClick() {
  // The window's rows are rebuilt as it shows; only OK turns them into lines.
  if (fmManualInput->ShowModal() == qv::ModalResult::Ok) {
    ChangeDocument([&](qv::Document& document, qv::Dialogs&) {
      // The rows are read from the window after it has closed, so they must last until
      // ChangeDocument returns.
      qv::ConfirmManualInput(fmManualInput->rows(), document, convertOptions());
    });
  }
  // Runs after OK and after any other result, and must stay behind the block above, which still
  // needs the rows.
  fmManualInput->DropRows();
}
void TfmMain::miAboutClick() { dialogs().Information(texts::kAboutText); }
