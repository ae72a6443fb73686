/*
 * Drives the main window and the windows built with it, with `dialogs` holding the prepared file
 * choices and recording the messages and file filters shown. Tests that never call Start() see the
 * windows as built, hidden and with their designed state. Start() reads default.edb from the
 * test's folder, so a test that wants that file writes it first; without it two messages are
 * recorded, which later tests clear before checking their own. Commands then run through a menu
 * action or straight through its click handler, and the results are read from the shared item
 * list, the recorded messages and the saved bytes.
 */
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAction>
#include <QFileDialog>
#include <QFontDialog>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>

#include "interaction/error_messages.h"
#include "support/forms_fixture.h"
#include "text/texts.h"
#include "ui/Bridge.h"

namespace qv {
namespace {

using testing::Action;
using testing::Child;
using testing::FormsTest;
using testing::Info;
using testing::WriteBytes;
using ui::ToQString;

// Start() is deliberately not called: the windows must exist, carry their captions and places, and
// still be hidden before the program starts up.
TEST_F(FormsTest, CreatesTheFiveWindowsOnceEach) {
  ASSERT_NE(fmMain, nullptr);
  ASSERT_NE(fmDataBase, nullptr);
  ASSERT_NE(fmEditItem, nullptr);
  ASSERT_NE(fmManualInput, nullptr);
  ASSERT_NE(fmInputData, nullptr);
  struct Case {
    QWidget* window;
    const char* name;
    std::string_view caption;
    QRect geometry;
  };
  const Case cases[] = {
      {fmMain, "fmMain", texts::kAppTitle, {192, 114, 484, 376}},
      {fmDataBase, "fmDataBase", texts::kDataBaseCaption, {231, 173, 696, 480}},
      {fmEditItem, "fmEditItem", texts::kEditItemCaption, {750, 249, 217, 330}},
      {fmManualInput, "fmManualInput", texts::kManualInputCaption, {284, 209, 612, 480}},
      {fmInputData, "fmInputData", "", {192, 114, 197, 149}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.window->objectName(), QLatin1String(c.name));
    int windows = 0;  // one of each
    // The list of top-level widgets includes hidden ones, so a second copy of a window is counted
    // even though nothing has been shown yet.
    for (const QWidget* window : QApplication::topLevelWidgets()) {
      windows += window->objectName() == QLatin1String(c.name);
    }
    EXPECT_EQ(windows, 1) << c.name;
    EXPECT_EQ(c.window->windowTitle(), ToQString(c.caption)) << c.name;
    EXPECT_EQ(c.window->pos(), c.geometry.topLeft()) << c.name;
    EXPECT_EQ(c.window->size(), c.geometry.size()) << c.name;
    EXPECT_FALSE(c.window->isVisible()) << c.name;
  }
}

// The other windows open at their designed place every time they open,
// wherever they were when they closed: shown again, a window would otherwise
// open where the system last had it, on some systems lower by its title bar.
TEST_F(FormsTest, WindowsOpenAtTheirDesignedPlaceEveryTime) {
  Start();
  Items().Append(Item{"TP", "TP", "1", "g/dl", "", ""});
  // Shared by the openers below: each stores the position at which its window appeared, and the
  // loop compares it once the window is closed again.
  QPoint seen;
  // Notes where the modal window opened, then moves it away and closes it.
  const auto when_open = [&seen] {
    // Must be armed before the call that opens the window, since the handler is what closes it.
    testing::WhenModalOpens([&seen](QWidget* modal) {
      seen = modal->pos();
      modal->move(seen + QPoint(40, 20));
      modal->close();
    });
  };
  struct Case {
    const char* name;
    QPoint place;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"fmDataBase",
       {231, 173},
       [&] {
         // This window is not handled through the modal hook: its position is read directly after
         // Present() returns, and then it is moved and closed in the same way.
         fmDataBase->Present();
         seen = fmDataBase->pos();
         fmDataBase->move(seen + QPoint(40, 20));
         fmDataBase->close();
       }},
      {"fmEditItem",
       {750, 249},
       [&] {
         when_open();
         fmEditItem->Edit(EditMode::Adding, Item{});
       }},
      {"fmManualInput",
       {284, 209},
       [&] {
         when_open();
         fmManualInput->Run();
       }},
      {"fmInputData",
       {192, 114},
       [&] {
         when_open();
         fmInputData->Ask(ManualInputRow{"TP", "TP", "", "1", "g/dl", "", ""}, kOneValueButtons);
       }},
  };
  for (const Case& c : cases) {
    // The first showing checks the designed place, the next two that the move is forgotten. The
    // database window, for example, is closed at (271, 193) and must open at (231, 173) again.
    for (int showing = 1; showing <= 3; ++showing) {
      // Reset to (0, 0), so that a window that does not open fails the check instead of passing
      // with the position left by the showing before.
      seen = {};
      c.open();
      EXPECT_EQ(seen, c.place) << c.name << ", showing " << showing;
    }
  }
}

TEST_F(FormsTest, MainMenuHasEveryItemWithItsCaptionShortcutAndState) {
  struct Case {
    const char* menu;
    const char* name;
    std::string_view caption;
    QKeySequence shortcut;
    bool checkable, enabled;
  };
  // An empty key sequence equals the shortcut of an action that has none, so these rows also fail
  // if an item gains a shortcut.
  const QKeySequence none;
  const Case cases[] = {
      {"miFile", "miOpen", texts::kMenuOpen, QKeySequence("Ctrl+O"), false, true},
      {"miFile", "miStorage", texts::kMenuStorage, none, false, true},
      {"miFile", "miSave", texts::kMenuSave, QKeySequence("Ctrl+S"), false, true},
      {"miFile", "miExit", texts::kMenuExit, none, false, true},
      {"miEdit", "miCut", texts::kMenuCut, QKeySequence("Ctrl+X"), false, true},
      {"miEdit", "miCopy", texts::kMenuCopy, QKeySequence("Ctrl+C"), false, true},
      {"miEdit", "miPaste", texts::kMenuPaste, QKeySequence("Ctrl+V"), false, true},
      {"miEdit", "miSelectAll", texts::kMenuSelectAll, QKeySequence("Ctrl+A"), false, true},
      {"miForm", "miWordWrap", texts::kMenuWordWrap, none, true, true},
      {"miForm", "miFont", texts::kMenuFont, none, false, true},
      {"miTool", "miConvert", texts::kMenuConvert, none, false, true},
      {"miTool", "miManual", texts::kMenuManual, none, false, true},
      {"miTool", "miHighLow", texts::kMenuHighLow, none, true, true},
      {"miTool", "miJudgeQualified", texts::kMenuJudgeQualified, none, true, true},
      {"miTool", "miSex", texts::kMenuSex, none, false, true},
      {"miTool", "miAge", texts::kMenuAge, none, false, true},
      {"miTool", "miLayout", texts::kMenuLayout, none, false, true},
      {"miDataBase", "miEditDataBase", texts::kMenuEditDataBase, none, false, true},
      {"miDataBase", "miSaveDataBase", texts::kMenuSaveDataBase, none, false, true},
      {"miDataBase", "miLoadDataBase", texts::kMenuLoadDataBase, none, false, true},
      {"miDataBase", "miAddDataBase", texts::kMenuAddDataBase, none, false, false},
      {"miHelp", "miAbout", texts::kMenuAbout, none, false, true},
  };
  // Filled in table order and compared below with the order in the menu, so the rows of `cases`
  // must stand in the order in which the items appear.
  std::map<std::string, std::vector<std::string>> items_by_menu;
  for (const Case& c : cases) {
    const auto* menu = fmMain->findChild<QMenu*>(QLatin1String(c.menu));
    ASSERT_NE(menu, nullptr) << c.menu;
    items_by_menu[c.menu].push_back(c.name);
    QAction* action = nullptr;
    // Searches only this menu's own actions: an item that exists but sits in another menu is
    // reported as missing.
    for (QAction* a : menu->actions()) {
      if (a->objectName() == QLatin1String(c.name)) action = a;
    }
    ASSERT_NE(action, nullptr) << c.name;
    EXPECT_EQ(action->text(), ToQString(c.caption)) << c.name;
    EXPECT_EQ(action->shortcut(), c.shortcut) << c.name;
    EXPECT_EQ(action->isCheckable(), c.checkable) << c.name;
    EXPECT_FALSE(action->isChecked()) << c.name;
    EXPECT_EQ(action->isEnabled(), c.enabled) << c.name;
  }
  // The menus in the bar, in order, with their captions, and nothing else in them.
  const std::pair<const char*, std::string_view> menus[] = {
      {"miFile", texts::kMenuFile},         {"miEdit", texts::kMenuEdit},
      {"miForm", texts::kMenuForm},         {"miTool", texts::kMenuTool},
      {"miDataBase", texts::kMenuDataBase}, {"miHelp", texts::kMenuHelp}};
  const QList<QAction*> bar = fmMain->menuBar()->actions();
  // Stops the test on a difference, because the loop uses the bar's index to read `menus` and a
  // longer bar would run past its end.
  ASSERT_EQ(bar.size(), static_cast<qsizetype>(std::size(menus)));
  for (qsizetype i = 0; i < bar.size(); ++i) {
    EXPECT_EQ(bar[i]->menu()->objectName(), QLatin1String(menus[i].first));
    EXPECT_EQ(bar[i]->text(), ToQString(menus[i].second));
    std::vector<std::string> names;
    // Separators are actions too and would add their names here, so the comparison also fails on a
    // separator that the table does not have.
    for (QAction* a : bar[i]->menu()->actions()) names.push_back(a->objectName().toStdString());
    EXPECT_EQ(names, items_by_menu[menus[i].first]) << menus[i].first;
  }
}

TEST_F(FormsTest, StartsWithAnEmptyTextAreaWithoutWrapAndWithTheMemoFont) {
  // A database with a header and no items is valid, so start-up has nothing to report and the
  // check for no messages holds.
  WriteBytes(dir / "default.edb", std::string(texts::kDataBaseHeader) + "\r\n");
  // Put in before Start() to show that start-up itself empties the text area.
  Memo()->setPlainText(QStringLiteral("design-time text"));
  Start();
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(Memo()->toPlainText().isEmpty());
  EXPECT_EQ(MemoDoc().LineCount(), 0u);
  EXPECT_EQ(Memo()->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(Memo()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(Memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(fmMain->centralWidget(), Memo());
  // Qt gives -1 here for a font sized in points, so this also checks that the size was set in
  // pixels.
  EXPECT_EQ(Memo()->font().pixelSize(), 19);
  EXPECT_EQ(Child<QFontDialog>(fmMain, "fdMain")->currentFont().family(), Memo()->font().family());
  EXPECT_EQ(fmMain->font().pixelSize(), 12);
}

TEST_F(FormsTest, StartUpLoadsTheDefaultDatabaseFromTheWorkingFolder) {
  WriteBytes(dir / "default.edb", std::string(texts::kDataBaseHeader) +
                                      "\r\nTP,TP,1,g/dl,6.5,8.3\r\nALB,Alb,1,g/dl,3.8,5.3\r\n");
  Start();
  EXPECT_TRUE(dialogs.shown.empty());
  ASSERT_EQ(Items().size(), 2u);
  EXPECT_EQ(Items()[1], (Item{"ALB", "Alb", "1", "g/dl", "3.8", "5.3"}));
  // The merge command's enabled state is brought up to date when the data menu opens, so the
  // handler for that is run before the state is read.
  fmMain->miDataBaseClick();
  EXPECT_TRUE(Action(fmMain, "miAddDataBase")->isEnabled());
}

TEST_F(FormsTest, StartUpWithoutTheDefaultDatabaseShowsTwoMessagesAndRunsOnEmpty) {
  Start();
  EXPECT_EQ(dialogs.shown, (std::vector<testing::Shown>{Info(texts::kDataBaseNotFound),
                                                        Info(texts::kReadFailed)}));
  EXPECT_TRUE(fmMain->isVisible());
  EXPECT_TRUE(Items().empty());
  fmMain->miDataBaseClick();
  EXPECT_FALSE(Action(fmMain, "miAddDataBase")->isEnabled());
}

TEST_F(FormsTest, StartUpWithAWrongHeaderShowsOneMessage) {
  // The row below the header is well formed, so the empty list shows that a wrong header rejects
  // the whole file.
  WriteBytes(dir / "default.edb", "database for qrvn,,,,,\r\nTP,TP,1,g/dl,6.5,8.3\r\n");
  Start();
  EXPECT_EQ(dialogs.shown, (std::vector<testing::Shown>{Info(texts::kNotADataBaseFile)}));
  EXPECT_TRUE(Items().empty());
}

TEST_F(FormsTest, OpeningTheDataMenuEnablesMergeExactlyWhenTheDatabaseHasItems) {
  Start();
  QMenu* menu = Child<QMenu>(fmMain, "miDataBase");
  Items().Append(Item{"TP", "TP", "1", "g/dl", "", ""});
  // Sends the menu's own signal instead of calling the handler, so the connection between the two
  // is tested as well.
  emit menu->aboutToShow();
  EXPECT_TRUE(Action(fmMain, "miAddDataBase")->isEnabled());
  Items().Clear();
  emit menu->aboutToShow();
  EXPECT_FALSE(Action(fmMain, "miAddDataBase")->isEnabled());
}

TEST_F(FormsTest, LoadMergeAndSaveGoThroughTheSharedDialogs) {
  Start();
  dialogs.shown.clear();
  const std::string header = std::string(texts::kDataBaseHeader) + "\r\n";
  WriteBytes(dir / "a.edb", header + "TP,TP,1,g/dl,6.5,8.3\r\n");
  // TP is in both files with different contents and ALB only in this one, so the merge has one
  // duplicate to refuse and one item to add.
  WriteBytes(dir / "b.edb", header + "TP,X,1,,,\r\nALB,Alb,1,g/dl,3.8,5.3\r\n");

  // Answers are used in order: a.edb goes to the load command and b.edb to the merge.
  dialogs.open_files = {dir / "a.edb", dir / "b.edb"};
  Action(fmMain, "miLoadDataBase")->trigger();
  // Triggering a disabled action does nothing in Qt, and merge is disabled while the list is
  // empty. The state has to be refreshed after the load, or the merge would not run.
  fmMain->miDataBaseClick();
  Action(fmMain, "miAddDataBase")->trigger();
  ASSERT_EQ(Items().size(), 2u);
  EXPECT_EQ(Items()[0].NewName, "TP");  // the earlier item stays
  EXPECT_EQ(dialogs.messages(), (std::vector<testing::Shown>{Info(
                                    std::string("TP") + std::string(texts::kDuplicateInDataBase) +
                                    "\r\n" + std::string(texts::kEarlierDataKept))}));

  dialogs.save_files = {dir / "saved.edb"};
  Action(fmMain, "miSaveDataBase")->trigger();
  // The saved file holds the merged list in order, with TP as a.edb gave it and ALB after it.
  EXPECT_EQ(testing::ReadBytes(dir / "saved.edb"),
            header + "TP,TP,1,g/dl,6.5,8.3\r\nALB,Alb,1,g/dl,3.8,5.3\r\n");
}

TEST_F(FormsTest, AFolderChosenAsDatabaseIsNotFoundAndCannotBeSavedOnto) {
  Start();
  dialogs.shown.clear();
  // Gives the list something to lose, so that the size check after the failed load means
  // something.
  Items().Append(Item{"TP", "TP", "1", "g/dl", "", ""});
  std::filesystem::create_directory(dir.path() / "folder.edb");
  // A folder is not a file: the existence test fails first, as for a missing file.
  dialogs.open_files = {dir / "folder.edb"};
  fmMain->miLoadDataBaseClick();
  EXPECT_EQ(dialogs.messages(), (std::vector<testing::Shown>{Info(texts::kDataBaseNotFound),
                                                             Info(texts::kReadFailed)}));
  EXPECT_EQ(Items().size(), 1u);  // the list as it was
  // A save onto a folder fails with the error report.
  dialogs.shown.clear();
  dialogs.save_files = {dir / "folder.edb"};
  fmMain->miSaveDataBaseClick();
  EXPECT_EQ(dialogs.messages(),
            (std::vector<testing::Shown>{testing::ErrorBox(texts::kAccessDeniedError)}));
}

// A file that is there when the command looks but cannot be read when it opens
// it (here a socket, which exists but never opens as a file).
TEST_F(FormsTest, ADatabaseThatCannotBeReadGivesTheErrorReportAndKeepsTheList) {
  Start();
  dialogs.shown.clear();
  Items().Append(Item{"TP", "TP", "1", "g/dl", "", ""});
  const std::string path = dir / "socket.edb";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  // Binding creates the socket's entry in the folder, which is all the test needs: nothing listens
  // on it, and closing the descriptor does not remove the entry.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  dialogs.open_files = {path};
  fmMain->miLoadDataBaseClick();
  ::close(fd);
  // Opening a socket by its path fails with ENXIO. Only the error report appears, without the two
  // messages given for a file that is not found.
  EXPECT_EQ(dialogs.messages(),
            (std::vector<testing::Shown>{testing::ErrorBox(IoErrorMessage(ENXIO))}));
  EXPECT_EQ(Items().size(), 1u);
  EXPECT_TRUE(fmMain->isVisible());
}

TEST_F(FormsTest, ExitClosesTheMainWindow) {
  Start();
  // Leaves a second window open, so that Exit is tried while the main window is not the only one
  // showing.
  fmDataBase->show();
  Action(fmMain, "miExit")->trigger();
  EXPECT_FALSE(fmMain->isVisible());
}

}  // namespace
}  // namespace qv
