#include "ui/Main.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QShowEvent>

#include "database/database_file.h"
#include "text/number.h"
#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/DataBase.h"
#include "ui/Fonts.h"
#include "ui/Forms.h"
#include "ui/MessageBoxes.h"

using qv::ui::ToQString;
namespace texts = qv::texts;

namespace {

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

QMenu* AddMenu(QMenuBar* bar, const char* name, std::string_view caption) {
  QMenu* menu = bar->addMenu(ToQString(caption));
  menu->setObjectName(QLatin1String(name));
  menu->menuAction()->setObjectName(QLatin1String(name));
  return menu;
}

}  // namespace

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
  fdMain->setOption(QFontDialog::DontUseNativeDialog, true);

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
  miAddDataBase->setEnabled(false);

  miHelp = AddMenu(bar, "miHelp", texts::kMenuHelp);
  miAbout = AddItem(miHelp, "miAbout", texts::kMenuAbout);

  QList<QKeySequence> keys;
  for (QAction* action : {miOpen, miSave, miCut, miCopy, miPaste, miSelectAll}) {
    keys << action->shortcut();
  }
  memMain->SetMenuShortcuts(keys);

  connect(miOpen, &QAction::triggered, this, &TfmMain::miOpenClick);
  connect(miSave, &QAction::triggered, this, &TfmMain::miSaveClick);
  connect(miExit, &QAction::triggered, this, &TfmMain::miExitClick);
  connect(miEdit, &QMenu::aboutToShow, this, &TfmMain::miEditClick);
  connect(miCut, &QAction::triggered, this, &TfmMain::miCutClick);
  connect(miCopy, &QAction::triggered, this, &TfmMain::miCopyClick);
  connect(miPaste, &QAction::triggered, this, &TfmMain::miPasteClick);
  connect(miSelectAll, &QAction::triggered, this, &TfmMain::miSelectAllClick);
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
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TfmMain::FormShow() {
  document_.Clear();
  memMain->document()->clearUndoRedoStacks();
  const bool wrap = miWordWrap->isChecked();
  memMain->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  memMain->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
  memMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  fdMain->setCurrentFont(memMain->font());
  Run([&] { qv::StartUpLoadDataBase(fmDataBase->Items, dialogs(), separator_); });
}

void TfmMain::LoadDataBaseFile(const std::string& fileName) {
  qv::LoadDataBaseFile(fileName, fmDataBase->Items, dialogs(), separator_);
}

void TfmMain::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  QCoreApplication::quit();
}

void TfmMain::miExitClick() { close(); }

void TfmMain::miHighLowClick() {
  // The action's own check toggles on triggering; nothing else keeps the option.
}

void TfmMain::miDataBaseClick() { miAddDataBase->setEnabled(!fmDataBase->Items.empty()); }

void TfmMain::miEditDataBaseClick() {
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
void TfmMain::miOpenClick() {}
void TfmMain::miSaveClick() {}
void TfmMain::miEditClick() {}
void TfmMain::miCutClick() {}
void TfmMain::miCopyClick() {}
void TfmMain::miPasteClick() {}
void TfmMain::miSelectAllClick() {}
void TfmMain::miWordWrapClick() {}
void TfmMain::miFontClick() {}
void TfmMain::miConvertClick() {}
void TfmMain::miManualClick() {}
void TfmMain::miAboutClick() {}
