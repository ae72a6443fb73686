#include "ui/MainWindow.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDialog>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>

#include "convert/convert_text.h"
#include "convert/csv_import.h"
#include "convert/manual_input.h"
#include "database/database_file.h"
#include "text/texts.h"
#include "ui/AgeDialog.h"
#include "ui/Bridge.h"
#include "ui/ChangeDocument.h"
#include "ui/DatabaseEditor.h"
#include "ui/Fonts.h"
#include "ui/ManualEntryWindow.h"
#include "ui/Memo.h"
#include "ui/MemoDocument.h"
#include "ui/MenuItems.h"
#include "ui/ProgressWindow.h"
#include "ui/UnmappedNotices.h"

using qv::ui::AddMenu;
using qv::ui::AddMenuItem;
using qv::ui::ToQString;
namespace texts = qv::texts;

namespace {

// The font dialog offers name, style and size only: no effects (strike-out,
// underline), which the memo does not take. The sample stood beside the
// effects and took its height from them: it keeps that height.
void HideFontEffects(QFontDialog& dialog) {
  int effects_height = 0;
  for (QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
    if (!group->findChildren<QCheckBox*>().isEmpty()) {
      effects_height = std::max(effects_height, group->sizeHint().height());
      group->hide();
    }
  }
  for (QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
    if (group->isHidden()) continue;
    group->setMinimumHeight(std::max(group->sizeHint().height(), effects_height));
  }
}

}  // namespace

TfmMain::TfmMain(qv::ItemDatabase& items, qv::Dialogs& dialogs, char separator, TfmDataBase& editor,
                 TfmManualInput& manual_entry, TfmAge& age_dialog, qv::ui::ProgressWindow& progress)
    : items_(items),
      dialogs_(dialogs),
      separator_(separator),
      editor_(editor),
      manual_entry_(manual_entry),
      age_dialog_(age_dialog),
      progress_(progress),
      memMain(new qv::ui::Memo(this)),
      fdMain(new QFontDialog(this)) {
  setObjectName(QStringLiteral("fmMain"));
  ShowPatient();
  setFont(qv::ui::WindowFont());
  move(192, 114);
  resize(484, 376);

  memMain->setObjectName(QStringLiteral("memMain"));
  memMain->setFont(qv::ui::MemoFont());
  memMain->setLineWrapMode(QPlainTextEdit::NoWrap);
  memMain->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setCentralWidget(memMain);
  // A paste or a typed character that had no Shift-JIS form is said once,
  // when typing pauses.
  auto* notices = new qv::ui::UnmappedNotices(*memMain, dialogs_);
  connect(memMain, &qv::ui::Memo::UnmappedCharacter, notices, &qv::ui::UnmappedNotices::Add);

  fdMain->setObjectName(QStringLiteral("fdMain"));
  fdMain->setOption(QFontDialog::DontUseNativeDialog, true);
  HideFontEffects(*fdMain);

  CreateMenu();
}

TfmMain::~TfmMain() = default;

void TfmMain::CreateMenu() {
  QMenuBar& bar = *menuBar();
  miFile = AddMenu(bar, "miFile", texts::kMenuFile);
  miOpen = AddMenuItem(*miFile, "miOpen", texts::kMenuOpen, this, &TfmMain::miOpenClick,
                       QKeySequence(Qt::CTRL | Qt::Key_O));
  miSave = AddMenuItem(*miFile, "miSave", texts::kMenuSave, this, &TfmMain::miSaveClick,
                       QKeySequence(Qt::CTRL | Qt::Key_S));
  miExit = AddMenuItem(*miFile, "miExit", texts::kMenuExit, this, &TfmMain::miExitClick);

  // A shortcut key of an Edit item runs the menu's opening first (RunEditItem).
  miEdit = AddMenu(bar, "miEdit", texts::kMenuEdit, this, &TfmMain::miEditClick);
  connect(miEdit, &QMenu::aboutToHide, this, &TfmMain::EnableEditItems);
  miCut = AddMenuItem(
      *miEdit, "miCut", texts::kMenuCut, this, [this] { RunEditItem(miCut, &TfmMain::miCutClick); },
      QKeySequence(Qt::CTRL | Qt::Key_X));
  miCopy = AddMenuItem(
      *miEdit, "miCopy", texts::kMenuCopy, this,
      [this] { RunEditItem(miCopy, &TfmMain::miCopyClick); }, QKeySequence(Qt::CTRL | Qt::Key_C));
  miPaste = AddMenuItem(
      *miEdit, "miPaste", texts::kMenuPaste, this,
      [this] { RunEditItem(miPaste, &TfmMain::miPasteClick); }, QKeySequence(Qt::CTRL | Qt::Key_V));
  miSelectAll = AddMenuItem(
      *miEdit, "miSelectAll", texts::kMenuSelectAll, this,
      [this] { RunEditItem(miSelectAll, &TfmMain::miSelectAllClick); },
      QKeySequence(Qt::CTRL | Qt::Key_A));

  miForm = AddMenu(bar, "miForm", texts::kMenuForm);
  miWordWrap =
      AddMenuItem(*miForm, "miWordWrap", texts::kMenuWordWrap, this, &TfmMain::miWordWrapClick);
  miWordWrap->setCheckable(true);
  miFont = AddMenuItem(*miForm, "miFont", texts::kMenuFont, this, &TfmMain::miFontClick);

  miTool = AddMenu(bar, "miTool", texts::kMenuTool);
  miConvert =
      AddMenuItem(*miTool, "miConvert", texts::kMenuConvert, this, &TfmMain::miConvertClick);
  miManual = AddMenuItem(*miTool, "miManual", texts::kMenuManual, this, &TfmMain::miManualClick);
  miHighLow =
      AddMenuItem(*miTool, "miHighLow", texts::kMenuHighLow, this, &TfmMain::miHighLowClick);
  miHighLow->setCheckable(true);
  miSex = qv::ui::AddSubMenu(*miTool, "miSex", texts::kMenuSex);
  agSex = new QActionGroup(miSex);
  agSex->setObjectName(QStringLiteral("agSex"));
  agSex->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
  miSexUnspecified = AddMenuItem(*miSex, "miSexUnspecified", texts::kMenuSexUnspecified, this,
                                 &TfmMain::miSexClick);
  miMale = AddMenuItem(*miSex, "miMale", texts::kMenuMale, this, &TfmMain::miSexClick);
  miFemale = AddMenuItem(*miSex, "miFemale", texts::kMenuFemale, this, &TfmMain::miSexClick);
  for (QAction* item : {miSexUnspecified, miMale, miFemale}) {
    item->setCheckable(true);
    agSex->addAction(item);
  }
  miSexUnspecified->setChecked(true);
  miAge = AddMenuItem(*miTool, "miAge", texts::kMenuAge, this, &TfmMain::miAgeClick);

  miDataBase = AddMenu(bar, "miDataBase", texts::kMenuDataBase, this, &TfmMain::miDataBaseClick);
  miEditDataBase = AddMenuItem(*miDataBase, "miEditDataBase", texts::kMenuEditDataBase, this,
                               &TfmMain::miEditDataBaseClick);
  miSaveDataBase = AddMenuItem(*miDataBase, "miSaveDataBase", texts::kMenuSaveDataBase, this,
                               &TfmMain::miSaveDataBaseClick);
  miLoadDataBase = AddMenuItem(*miDataBase, "miLoadDataBase", texts::kMenuLoadDataBase, this,
                               &TfmMain::miLoadDataBaseClick);
  miAddDataBase = AddMenuItem(*miDataBase, "miAddDataBase", texts::kMenuAddDataBase, this,
                              &TfmMain::miAddDataBaseClick);
  miAddDataBase->setEnabled(false);

  miHelp = AddMenu(bar, "miHelp", texts::kMenuHelp);
  miAbout = AddMenuItem(*miHelp, "miAbout", texts::kMenuAbout, this, &TfmMain::miAboutClick);

  // The memo leaves these keys to the menu.
  QList<QKeySequence> keys;
  for (QAction* action : {miOpen, miSave, miCut, miCopy, miPaste, miSelectAll}) {
    keys << action->shortcut();
  }
  memMain->SetMenuShortcuts(keys);
}

void TfmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TfmMain::FormShow() {
  qv::ui::MemoDocument(*memMain).Clear();
  memMain->document()->clearUndoRedoStacks();
  SetWordWrap(miWordWrap->isChecked());
  chosen_font_ = memMain->font();
  fdMain->setCurrentFont(chosen_font_);
  Run([&] { qv::StartUpLoadDataBase(items_, dialogs_, separator_); });
}

void TfmMain::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  QCoreApplication::quit();
}

void TfmMain::miExitClick() { close(); }

qv::ConvertOptions TfmMain::convertOptions() const {
  return {miHighLow->isChecked(), separator_, patient_};
}

void TfmMain::miHighLowClick() {
  // Choosing the check item has already flipped its check, which is the option itself.
}

// The patient.

void TfmMain::miSexClick() {
  // Choosing a radio item has already checked it and unchecked the others.
  patient_.sex = miMale->isChecked()     ? qv::Sex::Male
                 : miFemale->isChecked() ? qv::Sex::Female
                                         : qv::Sex::Unspecified;
  ShowPatient();
}

void TfmMain::miAgeClick() {
  if (age_dialog_.Edit(patient_)) ShowPatient();
}

void TfmMain::ShowPatient() { setWindowTitle(ToQString(qv::WindowTitle(patient_, separator_))); }

template <class F>
void TfmMain::Change(F&& command) {
  qv::ui::ChangeDocument(*memMain, dialogs_, std::forward<F>(command));
}

template <class F>
void TfmMain::RunLong(F&& command) {
  qv::ui::WithProgress(progress_, [&](qv::Progress& progress) {
    // The time the user takes over a message or a file dialog is not the command's.
    qv::ProgressDialogs dialogs(dialogs_, progress);
    command(dialogs, progress);
  });
}

template <class F>
void TfmMain::ChangeLong(F&& command) {
  RunLong([&](qv::Dialogs& dialogs, qv::Progress& progress) {
    qv::ui::ChangeDocument(
        *memMain, dialogs,
        [&](qv::Document& staged, qv::Dialogs& flushing) { command(staged, flushing, progress); },
        progress);
  });
}

// The conversions.

void TfmMain::miOpenClick() {
  ChangeLong([&](qv::Document& document, qv::Dialogs& dialogs, qv::Progress& progress) {
    qv::OpenCsvCommand(items_, document, dialogs, convertOptions(), progress);
  });
}

void TfmMain::miConvertClick() {
  ChangeLong([&](qv::Document& document, qv::Dialogs& dialogs, qv::Progress& progress) {
    qv::ConvertDocument(items_, document, dialogs, convertOptions(), progress);
  });
}

void TfmMain::miManualClick() {
  // The window's rows are rebuilt as it shows; only OK turns them into lines.
  if (const auto rows = manual_entry_.Run()) {
    Change([&](qv::Document& document, qv::Dialogs& dialogs) {
      qv::ConfirmManualInput(*rows, document, dialogs, convertOptions());
    });
  }
}

// The item database.

void TfmMain::miDataBaseClick() { miAddDataBase->setEnabled(!items_.empty()); }

void TfmMain::miEditDataBaseClick() { editor_.Present(); }

void TfmMain::miSaveDataBaseClick() {
  RunLong([&](qv::Dialogs& dialogs, qv::Progress& progress) {
    qv::RunCommand(dialogs, [&] { qv::SaveDataBaseCommand(items_, dialogs, progress); });
  });
}

void TfmMain::miLoadDataBaseClick() {
  RunLong([&](qv::Dialogs& dialogs, qv::Progress& progress) {
    qv::RunCommand(dialogs,
                   [&] { qv::LoadDataBaseCommand(items_, dialogs, separator_, progress); });
  });
}

void TfmMain::miAddDataBaseClick() {
  RunLong([&](qv::Dialogs& dialogs, qv::Progress& progress) {
    qv::RunCommand(dialogs,
                   [&] { qv::MergeDataBaseCommand(items_, dialogs, separator_, progress); });
  });
}

// The document as plain text.

void TfmMain::miSaveClick() {
  RunLong([&](qv::Dialogs& dialogs, qv::Progress& progress) {
    qv::RunCommand(dialogs, [&] {
      qv::SaveDocumentCommand(qv::ui::MemoDocument(*memMain, &progress), dialogs, progress);
    });
  });
}

void TfmMain::miEditClick() {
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
  memMain->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
  memMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TfmMain::miWordWrapClick() {
  // Choosing the check item has already flipped its check.
  SetWordWrap(miWordWrap->isChecked());
  memMain->moveCursor(QTextCursor::Start);
}

void TfmMain::miFontClick() {
  fdMain->setCurrentFont(chosen_font_);
  if (fdMain->exec() != QDialog::Accepted) return;
  // Name, style and size: the dialog offers nothing else.
  chosen_font_ = fdMain->selectedFont();
  memMain->setFont(chosen_font_);
}

void TfmMain::miAboutClick() { dialogs_.Information(texts::kAboutText); }
