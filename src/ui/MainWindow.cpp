#include "ui/MainWindow.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <utility>

#include "convert/convert_text.h"
#include "convert/csv_import.h"
#include "convert/given_files.h"
#include "convert/manual_input.h"
#include "database/database_file.h"
#include "text/texts.h"
#include "ui/AgeDialog.h"
#include "ui/Bridge.h"
#include "ui/ChangeDocument.h"
#include "ui/DatabaseEditor.h"
#include "ui/Fonts.h"
#include "ui/LayoutWindow.h"
#include "ui/ManualEntryWindow.h"
#include "ui/Memo.h"
#include "ui/MemoDocument.h"
#include "ui/MenuItems.h"
#include "ui/ProgressWindow.h"
#include "ui/StorageDialog.h"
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
  // A group that contains a check box counts as an effects group. The tallest one's height is
  // gathered in a first pass, since it must be known before any remaining group is sized.
  int effects_height = 0;
  for (QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
    if (!group->findChildren<QCheckBox*>().isEmpty()) {
      effects_height = std::max(effects_height, group->sizeHint().height());
      group->hide();
    }
  }
  for (QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
    // Tests for an explicit hide. Before the dialog is shown isVisible() would be false for every
    // group, so it could not tell the hidden groups from the others.
    if (group->isHidden()) continue;
    // The larger height wins: with effects of 90 and a group hint of 60 the group gets at least
    // 90, while a hint of 120 stays 120.
    group->setMinimumHeight(std::max(group->sizeHint().height(), effects_height));
  }
}

}  // namespace

TfmMain::TfmMain(qv::ItemDatabase& items, qv::Dialogs& dialogs, char separator, TfmDataBase& editor,
                 TfmManualInput& manual_entry, TfmAge& age_dialog, qv::ui::ProgressWindow& progress,
                 qv::PatientChooser& chooser, TfmLayout& layout_window, TfmStorage& storage_dialog)
    : items_(items),
      dialogs_(dialogs),
      separator_(separator),
      editor_(editor),
      manual_entry_(manual_entry),
      age_dialog_(age_dialog),
      progress_(progress),
      chooser_(chooser),
      layout_window_(layout_window),
      storage_dialog_(storage_dialog),
      memMain(new qv::ui::Memo(this)),
      lbJudgement(new QLabel(this)),
      fdMain(new QFontDialog(this)),
      changed_(new QTimer(this)) {
  setObjectName(QStringLiteral("fmMain"));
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

  // The bar under the text says whom the document was judged for; a change
  // of the text is looked at once the event that made it is done.
  statusBar()->setObjectName(QStringLiteral("sbMain"));
  lbJudgement->setObjectName(QStringLiteral("lbJudgement"));
  statusBar()->addWidget(lbJudgement, 1);
  changed_->setSingleShot(true);
  changed_->setInterval(0);
  connect(changed_, &QTimer::timeout, this, &TfmMain::DocumentChanged);
  // Edits in the document shown, and another document shown (a command's,
  // or one an undo goes back to).
  connect(memMain, &QPlainTextEdit::textChanged, changed_, qOverload<>(&QTimer::start));
  connect(memMain, &qv::ui::Memo::DocumentShown, changed_, qOverload<>(&QTimer::start));

  fdMain->setObjectName(QStringLiteral("fdMain"));
  fdMain->setOption(QFontDialog::DontUseNativeDialog, true);
  HideFontEffects(*fdMain);

  setAcceptDrops(true);  // files, which the memo leaves to the window
  CreateMenu();
  ShowPatient();
}

TfmMain::~TfmMain() = default;

void TfmMain::CreateMenu() {
  QMenuBar& bar = *menuBar();
  miFile = AddMenu(bar, "miFile", texts::kMenuFile);
  miOpen = AddMenuItem(*miFile, "miOpen", texts::kMenuOpen, this, &TfmMain::miOpenClick,
                       QKeySequence(Qt::CTRL | Qt::Key_O));
  miStorage =
      AddMenuItem(*miFile, "miStorage", texts::kMenuStorage, this, &TfmMain::miStorageClick);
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
  miJudgeQualified = AddMenuItem(*miTool, "miJudgeQualified", texts::kMenuJudgeQualified, this,
                                 &TfmMain::miJudgeQualifiedClick);
  miJudgeQualified->setCheckable(true);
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
  miLayout = AddMenuItem(*miTool, "miLayout", texts::kMenuLayout, this, &TfmMain::miLayoutClick);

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
  // A window can be shown again after being hidden, and FormShow would then wipe the user's text.
  // The flag is set before the call, so a show event that arrives while a start-up message is open
  // does not run it twice.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TfmMain::FormShow() {
  qv::ui::MemoDocument(*memMain).Clear();
  // Clearing the stacks after the text keeps the start-up clear itself from being undone.
  memMain->document()->clearUndoRedoStacks();
  SetWordWrap(miWordWrap->isChecked());
  // Gives miFontClick a font to start from before the user has confirmed any.
  chosen_font_ = memMain->font();
  fdMain->setCurrentFont(chosen_font_);
  // Runs last, so a message from loading appears over a window that is already set up.
  Run([&] { qv::StartUpLoadDataBase(items_, dialogs_, separator_); });
}

void TfmMain::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  QCoreApplication::quit();
}

void TfmMain::miExitClick() { close(); }

qv::ConvertOptions TfmMain::convertOptions(const qv::Patient& patient) const {
  return {miHighLow->isChecked(), separator_, patient, miJudgeQualified->isChecked()};
}

void TfmMain::miHighLowClick() {
  // Choosing the check item has already flipped its check, which is the option itself.
}

void TfmMain::miJudgeQualifiedClick() {
  // The same: the check is the option.
}

// The patient: one per conversion.

void TfmMain::miSexClick() {
  // Choosing a radio item has already checked it and unchecked the others.
  const qv::Sex sex = miMale->isChecked()     ? qv::Sex::Male
                      : miFemale->isChecked() ? qv::Sex::Female
                                              : qv::Sex::Unspecified;
  DocumentChanged();  // whether the text is as converted, now
  qv::Patient patient = judgement_.Chosen();
  patient.sex = sex;
  ChoosePatient(patient);
}

void TfmMain::miAgeClick() {
  DocumentChanged();
  qv::Patient patient = judgement_.Chosen();
  if (age_dialog_.Edit(patient)) ChoosePatient(patient);
}

void TfmMain::miLayoutClick() { layout_window_.Run(); }

void TfmMain::ChoosePatient(const qv::Patient& patient) {
  if (!judgement_.AmendsDocument()) {
    judgement_.ChooseNext(patient);
  } else if (const std::optional<qv::FilePatient>& file = judgement_.judged_file()) {
    // A result file's patient: the sex and the age the file gives stay the
    // file's; the choice changes only what the file does not give.
    const qv::Patient judged = *judgement_.judged();
    const qv::Patient amended = qv::ChoiceForFile(*file, judged, patient);
    if (amended != patient) dialogs_.Information(texts::kFilePatientKept);
    if (amended != judged) ConvertAgain(patient);
  } else if (patient != *judgement_.judged()) {
    ConvertAgain(patient);
  }
  ShowPatient();
}

void TfmMain::ShowPatient() {
  // The 性別 items show the patient a choice changes.
  const qv::Sex sex = judgement_.Chosen().sex;
  miSexUnspecified->setChecked(sex == qv::Sex::Unspecified);
  miMale->setChecked(sex == qv::Sex::Male);
  miFemale->setChecked(sex == qv::Sex::Female);
  setWindowTitle(ToQString(judgement_.Title(separator_)));
  lbJudgement->setText(ToQString(judgement_.BarText(separator_)));
}

void TfmMain::DocumentChanged() {
  changed_->stop();
  if (!judgement_.judged()) return;
  // The length first: most edits change it, and it costs nothing.
  const QTextDocument& text = *memMain->document();
  const int length = text.characterCount();
  std::optional<std::size_t> hash;
  for (std::size_t i = conversions_.size(); i-- > 0;) {
    const Conversion& conversion = conversions_[i];
    if (conversion.length != length) continue;
    if (!hash) hash = qHash(text.toPlainText());
    if (conversion.hash != *hash) continue;
    if (i != judged_conversion_) {
      judged_conversion_ = i;
      judgement_.AsConvertedBefore(conversion.judged, conversion.input != nullptr);
    }
    judgement_.SetEdited(false);
    ShowPatient();
    return;
  }
  judgement_.SetEdited(true);
  ShowPatient();
}

template <class F>
void TfmMain::Change(F&& command) {
  qv::ui::ChangeDocument(*memMain, dialogs_, std::forward<F>(command));
}

template <class F>
void TfmMain::RunLong(F&& command) {
  qv::ui::WithProgress(progress_, [&](qv::Progress& progress) {
    // The time the user takes over a message or a file dialog is not the command's.
    qv::ProgressDialogs dialogs(dialogs_, progress);
    // The command must use the dialogs it is given here. Going to dialogs_ directly would count
    // the user's waiting time as the command's own.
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

namespace {

// Whether a command changed the document it was given (the staged copy of
// the memo's lines).
bool Changed(const qv::Document& document) {
  const auto* staged = dynamic_cast<const qv::StagedDocument*>(&document);
  return !staged || staged->modified();
}

}  // namespace

template <class F>
void TfmMain::Convert(const qv::Patient& patient, bool progress, F&& command) {
  bool converted = false;
  bool failed = false;  // with the document changed part-way
  std::shared_ptr<const qv::ConversionInput> read;
  qv::JudgedPatient judged{patient, std::nullopt};
  const auto run = [&](qv::Document& document, qv::Dialogs& dialogs, qv::Progress& steps) {
    try {
      converted = command(document, dialogs, steps, read, judged);
    } catch (const qv::Cancelled&) {
      throw;  // the document is put back
    } catch (...) {
      failed = Changed(document);
      throw;
    }
  };
  if (progress) {
    ChangeLong(run);
  } else {
    Change([&](qv::Document& document, qv::Dialogs& dialogs) {
      run(document, dialogs, qv::Progress::None());
    });
  }
  if (!converted && !failed) return;
  // The document is judged for `judged` now; only a whole conversion can
  // be made again. A few conversions are kept for an undo to go back to.
  if (!converted) read.reset();
  constexpr std::size_t kKept = 8;
  if (conversions_.size() == kKept) conversions_.erase(conversions_.begin());
  conversions_.push_back({memMain->document()->characterCount(), qHash(memMain->toPlainText()),
                          judged, std::move(read)});
  judged_conversion_ = conversions_.size() - 1;
  judgement_.ConvertedFor(judged, conversions_.back().input != nullptr);
  changed_->stop();
  ShowPatient();
}

void TfmMain::miOpenClick() { OpenResults(nullptr); }

void TfmMain::OpenResults(const std::string* given) {
  const qv::Patient patient = judgement_.next();
  Convert(patient, true,
          [&](qv::Document& document, qv::Dialogs& dialogs, qv::Progress& progress,
              std::shared_ptr<const qv::ConversionInput>& read, qv::JudgedPatient& judged) {
            if (given) {
              // A file given from outside opens with the first filter.
              qv::GivenFileDialogs given_dialogs(dialogs, *given);
              qv::ResultFileBytes bytes;
              if (!qv::OpenCsvCommand(items_, document, given_dialogs, convertOptions(patient),
                                      progress, &bytes)) {
                return false;
              }
              read = std::make_shared<const qv::ConversionInput>(std::move(bytes));
              return true;
            }
            std::optional<qv::ConversionInput> input =
                qv::OpenResultsCommand(items_, qv::LayoutFolder(database_path_), document, dialogs,
                                       chooser_, convertOptions(patient), progress, &judged);
            if (!input) return false;
            read = std::make_shared<const qv::ConversionInput>(std::move(*input));
            return true;
          });
}

void TfmMain::miStorageClick() {
  const std::optional<TfmStorage::Choice> choice = storage_dialog_.Choose();
  if (!choice) return;
  const qv::Patient patient = judgement_.next();
  Convert(patient, true,
          [&](qv::Document& document, qv::Dialogs& dialogs, qv::Progress& progress,
              std::shared_ptr<const qv::ConversionInput>& read, qv::JudgedPatient& judged) {
            qv::StoredDateResults results;
            if (!qv::ImportStoredDate(choice->root, choice->patient_id, choice->date, items_,
                                      document, dialogs, chooser_, convertOptions(patient),
                                      progress, &results, &judged)) {
              return false;
            }
            read = std::make_shared<const qv::ConversionInput>(std::move(results));
            return true;
          });
}

void TfmMain::miConvertClick() {
  const qv::Patient patient = judgement_.next();
  // With word wrap on, the lines are pieces of paragraphs.
  std::vector<int> paragraphs;
  if (miWordWrap->isChecked()) paragraphs = qv::ui::MemoDocument(*memMain).LineParagraphs();
  Convert(patient, true,
          [&](qv::Document& document, qv::Dialogs& dialogs, qv::Progress& progress,
              std::shared_ptr<const qv::ConversionInput>& read, qv::JudgedPatient&) {
            if (document.LineCount() == 0) return false;  // nothing to convert
            std::vector<std::string> lines = document.Lines();
            qv::ConvertDocument(items_, document, dialogs, convertOptions(patient), progress);
            read = std::make_shared<const qv::ConversionInput>(std::move(lines),
                                                               std::move(paragraphs));
            return true;
          });
}

void TfmMain::miManualClick() {
  // The window's rows are rebuilt as it shows; only OK turns them into lines.
  if (const auto rows = manual_entry_.Run()) {
    const qv::Patient patient = judgement_.next();
    // A manual entry is not made again: nothing is kept of it.
    Convert(patient, false,
            [&](qv::Document& document, qv::Dialogs& dialogs, qv::Progress&,
                std::shared_ptr<const qv::ConversionInput>&, qv::JudgedPatient&) {
              qv::ConfirmManualInput(*rows, document, dialogs, convertOptions(patient));
              return true;
            });
  }
}

void TfmMain::ConvertAgain(const qv::Patient& patient) {
  const std::shared_ptr<const qv::ConversionInput> input = conversions_[judged_conversion_].input;
  Convert(patient, true,
          [&](qv::Document& document, qv::Dialogs& dialogs, qv::Progress& progress,
              std::shared_ptr<const qv::ConversionInput>& read, qv::JudgedPatient& judged) {
            if (!input->MakeAgain(items_, document, dialogs, convertOptions(patient), progress,
                                  &judged)) {
              return false;
            }
            read = input;
            return true;
          });
}

// The item database.

void TfmMain::miDataBaseClick() { miAddDataBase->setEnabled(!items_.empty()); }

void TfmMain::miEditDataBaseClick() { editor_.Present(); }

void TfmMain::miSaveDataBaseClick() {
  RunLong([&](qv::Dialogs& dialogs, qv::Progress& progress) {
    qv::RunCommand(dialogs,
                   [&] { qv::SaveDataBaseCommand(items_, dialogs, separator_, progress); });
  });
}

void TfmMain::miLoadDataBaseClick() {
  RunLong([&](qv::Dialogs& dialogs, qv::Progress& progress) {
    qv::RunCommand(dialogs, [&] {
      qv::LoadDataBaseCommand(items_, dialogs, separator_, progress, &database_path_);
    });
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
      // Saving only reads the memo, so it needs no ChangeDocument. The temporary wrapper lasts
      // until the call returns, and it takes the progress as well because reading a long text is
      // part of the work.
      qv::SaveDocumentCommand(qv::ui::MemoDocument(*memMain, &progress), dialogs, progress);
    });
  });
}

void TfmMain::miEditClick() {
  // Cut and Copy depend on a selection; Paste is offered whatever the clipboard holds.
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
  // With nothing selected, Ctrl+C finds miCopy just disabled, so the handler is skipped and the
  // memo's copy is never called.
  if (item->isEnabled()) (this->*handler)();
  EnableEditItems();
}

void TfmMain::EnableEditItems() {
  // While the menu is closed every item stays enabled, so that its shortcut
  // key always reaches RunEditItem.
  for (QAction* item : {miCut, miCopy, miPaste, miSelectAll}) item->setEnabled(true);
}

// The menu reaches these four through RunEditItem, which tests the item first; a direct call skips
// that test.
void TfmMain::miCutClick() { memMain->cut(); }
void TfmMain::miCopyClick() { memMain->copy(); }
void TfmMain::miPasteClick() { memMain->paste(); }
void TfmMain::miSelectAllClick() { memMain->selectAll(); }

void TfmMain::SetWordWrap(bool wrap) {
  memMain->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  // Wrapped lines fit the width, so the horizontal bar is needed only without wrapping.
  memMain->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
  memMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TfmMain::miWordWrapClick() {
  // Choosing the check item has already flipped its check.
  SetWordWrap(miWordWrap->isChecked());
  // Moves the cursor to the start of the text and drops any selection. FormShow calls SetWordWrap
  // directly and so skips this step.
  memMain->moveCursor(QTextCursor::Start);
}

void TfmMain::miFontClick() {
  // Resets the dialog to the last confirmed font, so a choice the user cancelled does not
  // reappear.
  fdMain->setCurrentFont(chosen_font_);
  if (fdMain->exec() != QDialog::Accepted) return;
  // Name, style and size: the dialog offers nothing else.
  chosen_font_ = fdMain->selectedFont();
  memMain->setFont(chosen_font_);
}

void TfmMain::miAboutClick() { dialogs_.Information(texts::kAboutText); }

// Files given from outside the menus.

void TfmMain::OpenGivenFiles(std::vector<std::string> paths) {
  for (const qv::GivenFile& file : qv::GivenFilesInOrder(std::move(paths))) {
    if (file.kind == qv::GivenFile::Kind::kDataBase) {
      RunLong([&](qv::Dialogs& dialogs, qv::Progress& progress) {
        qv::GivenFileDialogs given(dialogs, file.path);
        qv::RunCommand(given, [&] {
          qv::LoadDataBaseCommand(items_, given, separator_, progress, &database_path_);
        });
      });
    } else {
      OpenResults(&file.path);
    }
  }
}

void TfmMain::dragEnterEvent(QDragEnterEvent* event) {
  if (!qv::ui::DroppedFiles(*event->mimeData()).empty()) event->acceptProposedAction();
}

void TfmMain::dropEvent(QDropEvent* event) {
  std::vector<std::string> files = qv::ui::DroppedFiles(*event->mimeData());
  if (files.empty()) return;
  event->acceptProposedAction();
  // Opened once the drop is over, so that the program the files came from
  // does not wait for the messages and the progress of this one.
  QTimer::singleShot(
      0, this, [this, files = std::move(files)]() mutable { OpenGivenFiles(std::move(files)); });
}
