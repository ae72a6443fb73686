// The rules every window of the program keeps with the system: a box or
// dialog belongs to the window in front when it opens, the file dialogs start
// in the working folder, and the memo's font is one the system has that
// holds Japanese, which the font dialog opens on.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QWindow>
#include <functional>
#include <map>
#include <vector>

#include "convert/layout_import.h"
#include "support/forms_fixture.h"
#include "text/texts.h"
#include "ui/Fonts.h"
#include "ui/QtDialogs.h"

namespace qv {
namespace {

using testing::Action;
using testing::Child;
using testing::FormsTest;
using testing::WhenModalOpens;

class WindowRulesTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    qt_dialogs_.MakeFileDialogs(*fmMain);
  }

  // Shows the main window (its start-up messages go to the scripted dialogs),
  // then lets the commands use the program's real boxes and dialogs.
  void StartWithRealDialogs() {
    Start();
    UseDialogs(&qt_dialogs_);
  }

  // Brings `window` to the front and makes it the active window.
  static void Activate(QWidget* window) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << window->objectName().toStdString();
  }

  // Runs `open` and gives the window the box or dialog it opened belongs to
  // (closing it unanswered), or nothing when none opened.
  static QWidget* OwnerOfWhatOpens(const std::function<void()>& open) {
    QWidget* owner = nullptr;
    bool opened = false;
    WhenModalOpens([&](QWidget* modal) {
      opened = true;
      owner = modal->parentWidget();
      // The system knows it as a window of its owner's.
      if (owner && modal->windowHandle()) {
        EXPECT_EQ(modal->windowHandle()->transientParent(), owner->windowHandle())
            << modal->metaObject()->className();
      }
      static_cast<QDialog*>(modal)->reject();
    });
    open();
    EXPECT_TRUE(opened);
    return owner;
  }

  ui::QtDialogs qt_dialogs_;
};

TEST_F(WindowRulesTest, EveryBoxAndFileDialogBelongsToTheWindowActiveWhenItOpens) {
  StartWithRealDialogs();
  struct Command {
    const char* name;
    std::function<void(Dialogs&)> run;
  };
  const FileDialogSetup csv{texts::kCsvExtension, texts::kCsvFilter, 1};
  const FileDialogSetup database{texts::kDataBaseExtension, texts::kDataBaseFilter, 1};
  const Command commands[] = {
      {"information", [](Dialogs& d) { d.Information(texts::kAboutText); }},
      {"warning question", [](Dialogs& d) { d.WarningConfirmation("?"); }},
      {"error report", [](Dialogs& d) { d.ErrorReport(texts::kFileNotFoundError); }},
      {"open dialog", [&csv](Dialogs& d) { EXPECT_FALSE(d.ChooseOpenFile(csv)); }},
      {"save dialog", [&database](Dialogs& d) { EXPECT_FALSE(d.ChooseSaveFile(database)); }},
  };
  // The database editor in front of the main window, then the main window
  // in front again: each command's box or dialog opens over the one in front.
  for (QWidget* active : {static_cast<QWidget*>(fmDataBase), static_cast<QWidget*>(fmMain)}) {
    Activate(active);
    for (const Command& command : commands) {
      SCOPED_TRACE(command.name);
      EXPECT_EQ(OwnerOfWhatOpens([&] { command.run(qt_dialogs_); }), active)
          << active->objectName().toStdString();
      Activate(active);
    }
  }
}

TEST_F(WindowRulesTest, ABoxOpenedAsTheActiveWindowClosesBelongsToTheMainWindow) {
  StartWithRealDialogs();
  Activate(fmDataBase);
  fmDataBase->close();
  EXPECT_EQ(OwnerOfWhatOpens([&] { qt_dialogs_.Information(texts::kAboutText); }), fmMain);
}

// Where the program starts without its database, the two messages come
// before the main window is on screen: they are windows of their own, each
// with its taskbar button, not windows of a window not yet shown.
TEST_F(WindowRulesTest, MessagesBeforeTheMainWindowIsOnScreenAreWindowsOfTheirOwn) {
  UseDialogs(&qt_dialogs_);
  std::vector<QWidget*> owners;
  std::function<void(QWidget*)> answer = [&](QWidget* modal) {
    owners.push_back(modal->parentWidget());
    if (owners.size() < 2) WhenModalOpens(answer);
    static_cast<QDialog*>(modal)->reject();
  };
  WhenModalOpens(answer);
  Start();
  EXPECT_EQ(owners, (std::vector<QWidget*>{nullptr, nullptr}));
  EXPECT_EQ(OwnerOfWhatOpens([&] { Action(fmMain, "miAbout")->trigger(); }), fmMain);
}

// As the user meets it: the About box over the main window, and the editor's
// question before it deletes an item over the editor.
TEST_F(WindowRulesTest, TheMenusBoxesBelongToTheirWindows) {
  StartWithRealDialogs();
  Items().Append(Item{"TP", "TP", "1", "g/dl", "", ""});
  Activate(fmMain);
  EXPECT_EQ(OwnerOfWhatOpens([&] { Action(fmMain, "miAbout")->trigger(); }), fmMain);
  Action(fmMain, "miEditDataBase")->trigger();
  Activate(fmDataBase);
  auto* list = Child<QAbstractItemView>(fmDataBase, "lvDataBase");
  list->selectionModel()->select(list->model()->index(0, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_EQ(OwnerOfWhatOpens([&] { Action(fmDataBase, "miDelete")->trigger(); }), fmDataBase);
  EXPECT_EQ(Items().size(), 1u);
}

// The windows the program keeps for its commands (the age dialog, manual
// entry and its value dialog, the item dialog and its rows dialog) belong to
// the window they open from, as the boxes do, so that a click on the main
// window cannot bring it over them; the system knows it as their transient
// parent. They keep their places.
TEST_F(WindowRulesTest, EveryModalWindowBelongsToTheWindowItOpensFrom) {
  Start();
  Items().Append(Item{"TP", "TP", "1", "g/dl", "", ""});
  struct Seen {
    QWidget* owner = nullptr;
    QPoint centre;
  };
  std::map<QString, Seen> seen;
  // Notes the window that opened and its owner, runs `then` in it, closes it.
  const auto when_open = [&seen](std::function<void(QWidget*)> then) {
    WhenModalOpens([&seen, then](QWidget* modal) {
      EXPECT_TRUE(QTest::qWaitForWindowActive(modal)) << modal->objectName().toStdString();
      EXPECT_EQ(modal->parentWidget(), nullptr);
      QWidget* owner = nullptr;
      const QWindow* transient = modal->windowHandle()->transientParent();
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (transient && window->windowHandle() == transient) owner = window;
      }
      seen[modal->objectName()] = {owner, modal->geometry().center()};
      if (then) then(modal);
      static_cast<QDialog*>(modal)->reject();
    });
  };

  Activate(fmMain);
  when_open(nullptr);
  Action(fmMain, "miAge")->trigger();

  Activate(fmMain);
  when_open([&](QWidget*) {
    auto* list = Child<QAbstractItemView>(fmManualInput, "lvManualInput");
    list->selectionModel()->select(list->model()->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    when_open(nullptr);
    Action(fmManualInput, "miInput")->trigger();
  });
  Action(fmMain, "miManual")->trigger();

  Action(fmMain, "miEditDataBase")->trigger();
  Activate(fmDataBase);
  when_open([&](QWidget*) {
    when_open(nullptr);
    Child<QAbstractButton>(fmEditItem, "btnRanges")->click();
  });
  Action(fmDataBase, "miAdd")->trigger();

  // The layout window, and the patient chooser of a file opened by a layout.
  Activate(fmMain);
  when_open(nullptr);
  Action(fmMain, "miLayout")->trigger();
  testing::WriteBytes(dir / "lab.edl",
                      "Layout for QRVN\r\nName,Lab\r\nPatientId,1\r\nItemName,2\r\n"
                      "Result,3\r\n");
  testing::WriteBytes(dir / "two.csv", "1,TP,7\r\n2,TP,8\r\n");
  dialogs.open_files = {dir / "two.csv"};
  dialogs.open_filters = {kFirstLayoutFilter};
  Activate(fmMain);
  when_open(nullptr);
  Action(fmMain, "miOpen")->trigger();

  // The storage's dialog.
  Activate(fmMain);
  when_open(nullptr);
  Action(fmMain, "miStorage")->trigger();

  QWidget* fmAge = testing::FindWindow<QWidget>("fmAge");
  QWidget* fmRanges = testing::FindWindow<QWidget>("fmRanges");
  QWidget* fmLayout = testing::FindWindow<QWidget>("fmLayout");
  QWidget* fmSelectPatient = testing::FindWindow<QWidget>("fmSelectPatient");
  QWidget* fmStorage = testing::FindWindow<QWidget>("fmStorage");
  const struct {
    QWidget* window;
    QWidget* owner;
  } cases[] = {
      {fmAge, fmMain},           {fmManualInput, fmMain}, {fmInputData, fmManualInput},
      {fmEditItem, fmDataBase},  {fmRanges, fmEditItem},  {fmLayout, fmMain},
      {fmSelectPatient, fmMain}, {fmStorage, fmMain},
  };
  for (const auto& c : cases) {
    const std::string name = c.window->objectName().toStdString();
    ASSERT_EQ(seen.count(c.window->objectName()), 1u) << name << " did not open";
    EXPECT_EQ(seen[c.window->objectName()].owner, c.owner) << name;
  }

  // In a run of 全入力(&A) each value dialog opens as the one before has just
  // closed: it belongs to manual entry all the same.
  Items().Append(Item{"ALB", "Alb", "1", "g/dl", "", ""});
  std::vector<QWidget*> value_owners;
  std::function<void(QWidget*)> note_value = [&](QWidget* modal) {
    value_owners.push_back(nullptr);
    const QWindow* transient = modal->windowHandle()->transientParent();
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (transient && window->windowHandle() == transient) value_owners.back() = window;
    }
    if (value_owners.size() < 2) WhenModalOpens(note_value);
    Child<QAbstractButton>(modal, "btnCancel")->click();  // Skip: on to the next row
  };
  Activate(fmMain);
  when_open([&](QWidget*) {
    WhenModalOpens(note_value);
    Action(fmManualInput, "miAll")->trigger();
  });
  Action(fmMain, "miManual")->trigger();
  EXPECT_EQ(value_owners, (std::vector<QWidget*>{fmManualInput, fmManualInput}));
  // The age dialog, which has no place of its own, opens centred over the
  // main window (the rows dialog over the item dialog, as far as the screen
  // lets it).
  const QPoint off = seen[fmAge->objectName()].centre - fmMain->geometry().center();
  EXPECT_LE(off.manhattanLength(), 8);
}

// Whatever folder a file dialog of the program visited before (Qt's own
// dialogs share the folder visited last), the first open and save dialogs
// start in the working folder.
TEST_F(WindowRulesTest, TheFirstFileDialogsStartInTheWorkingFolder) {
  const std::filesystem::path elsewhere = dir / "elsewhere";
  std::filesystem::create_directory(elsewhere);
  QFileDialog().setDirectory(QString::fromStdString(elsewhere.string()));

  ui::QtDialogs fresh;
  fresh.MakeFileDialogs(*fmMain);
  Start();
  const QString working_folder = QDir::currentPath();
  const FileDialogSetup setup{texts::kCsvExtension, texts::kCsvFilter, 1};
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    QString folder;
    WhenModalOpens([&folder](QWidget* modal) {
      folder = static_cast<QFileDialog*>(modal)->directory().absolutePath();
      static_cast<QFileDialog*>(modal)->reject();
    });
    EXPECT_FALSE(save ? fresh.ChooseSaveFile(setup) : fresh.ChooseOpenFile(setup));
    EXPECT_EQ(folder, working_folder);
  }
}

bool Monospaced(const QString& family) {
  QFont font(family);
  font.setPixelSize(19);
  const QFontMetricsF metrics(font);
  return QFontDatabase::isFixedPitch(family) ||
         metrics.horizontalAdvance(QLatin1Char('i')) == metrics.horizontalAdvance(QLatin1Char('W'));
}

// Run also where the font database names families in Japanese.
TEST(MemoFont, FallsBackToAMonospacedFamilyThatHoldsJapanese) {
  const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
  QStringList monospaced;
  QStringList proportional;
  for (const QString& family : japanese) (Monospaced(family) ? monospaced : proportional) << family;
  if (monospaced.isEmpty()) GTEST_SKIP() << "needs a monospaced font that holds Japanese";

  const QString gothic = QStringLiteral("\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF");  // ＭＳ ゴシック
  ASSERT_FALSE(QFontDatabase::families().contains(gothic));
  const QString fallback = ui::MemoFamily({gothic});
  EXPECT_TRUE(monospaced.contains(fallback)) << fallback.toStdString();
  EXPECT_FALSE(proportional.contains(fallback)) << fallback.toStdString();

  // A wanted family the system has is taken as it is, the first of them.
  const QString listed = QFontDatabase::families().constLast();
  EXPECT_EQ(ui::MemoFamily({gothic, listed, fallback}), listed);

  // The memo's own font is a family as the database, and so the font
  // dialog, names it.
  const QFont memo = ui::MemoFont();
  EXPECT_TRUE(QFontDatabase::families().contains(memo.family())) << memo.family().toStdString();
  EXPECT_EQ(memo.pixelSize(), 19);
}

class MemoFontTest : public FormsTest {};

TEST_F(MemoFontTest, TheFontDialogOpensOnTheMemosFont) {
  Start();
  const QFont memo = Memo()->font();
  for (int showing = 0; showing < 2; ++showing) {
    QString family;
    WhenModalOpens([&family](QWidget* modal) {
      family = static_cast<QFontDialog*>(modal)->currentFont().family();
      // OK on the font it opened on keeps the memo's font.
      static_cast<QFontDialog*>(modal)->accept();
    });
    Action(fmMain, "miFont")->trigger();
    EXPECT_EQ(family, memo.family());
    EXPECT_EQ(Memo()->font().family(), memo.family());
  }
}

}  // namespace
}  // namespace qv
