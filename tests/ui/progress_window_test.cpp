// The progress window of the long commands: a quick command never shows it;
// each of the six long commands, stopped from it with 中止 or Esc, leaves the
// memo (and its undo steps), the item list, its rows and the files as they
// were; the window belongs to the window active when it shows, or else to the
// main window. The window is made to show at the first step, so that the
// commands stay small.
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <map>

#include "convert/csv_import.h"
#include "convert/document.h"
#include "database/ranges_file.h"
#include "support/forms_fixture.h"
#include "text/sjis.h"
#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/ProgressWindow.h"

namespace qv {
namespace {

using testing::Action;
using testing::Child;
using testing::FormsTest;
using testing::ReadBytes;
using testing::WriteBytes;

// Counts the times a window shows.
class ShowCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) ++shows;
    return false;
  }
  int shows = 0;
};

std::string DataBaseText(std::size_t count, std::string_view prefix) {
  std::string text = std::string(texts::kDataBaseHeader) + "\r\n";
  for (std::size_t i = 0; i < count; ++i) {
    text += std::string(prefix) + std::to_string(i) + ",N,1,g/dl,1,9\r\n";
  }
  return text;
}

std::map<std::string, std::string> Files(const testing::TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    files[testing::Utf8Of(entry.path().filename())] = ReadBytes(testing::Utf8Of(entry.path()));
  }
  return files;
}

class ProgressWindowTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    WriteBytes(dir / "default.edb",
               std::string(texts::kDataBaseHeader) + "\r\nTP,TP,1,g/dl,6.5,8.3\r\nDUP,D1,1,,,\r\n");
    WriteBytes(dir / "default.edr", std::string(texts::kRangesHeader) + "\r\nTP,M,,,6,8,,\r\n");
    Start();
    // A second item of a name: a result of it shows a message.
    Items().Append(Item{"DUP", "D2", "1", "", "", ""});
    ASSERT_EQ(Items().size(), 3u);
    dialogs.shown.clear();
    window = testing::FindWindow<ui::ProgressWindow>("fmProgress");
  }

  void TearDown() override {
    delete answer_timer_;
    FormsTest::TearDown();
  }

  // Once the progress window shows, `stop` stops the command from it, at the
  // first step, or at the first once `after_messages` messages were shown.
  void StopWhenShown(const std::function<void()>& stop, std::size_t after_messages) {
    window->SetTimings(0, 0);
    delete answer_timer_;
    answer_timer_ = new QTimer;
    answer_timer_->setInterval(0);
    QObject::connect(answer_timer_, &QTimer::timeout, [this, stop, after_messages] {
      if (!window->isVisible() || dialogs.messages().size() < after_messages) return;
      answer_timer_->stop();
      shown_ = true;
      // Modal: while it shows, no other window takes input.
      EXPECT_EQ(QApplication::activeModalWidget(), window);
      stop();
    });
    answer_timer_->start();
  }

  struct State {
    QString memo;
    int undo_steps;
    std::vector<Item> items;
    RangeTable ranges;
    std::map<std::string, std::string> files;
  };
  State Now() {
    return {Memo()->toPlainText(), Memo()->document()->availableUndoSteps(), Items().items(),
            Items().ranges(), Files(dir)};
  }

  // Runs the command of `item`, stopped from the window by each of 中止 and
  // Esc: nothing changes, and the window hides.
  void ExpectStopChangesNothing(const char* item, const std::function<void()>& answer,
                                std::size_t after_messages = 0) {
    const std::pair<const char*, std::function<void()>> stops[] = {
        {"the stop button",
         [this] { QTest::mouseClick(Child<QPushButton>(window, "btnStop"), Qt::LeftButton); }},
        {"Esc", [this] { QTest::keyClick(window, Qt::Key_Escape); }},
    };
    for (const auto& [how, stop] : stops) {
      SCOPED_TRACE(how);
      answer();
      const State before = Now();
      shown_ = false;
      StopWhenShown(stop, after_messages);
      if (std::string_view(item) == "miAddDataBase") fmMain->miDataBaseClick();
      Action(fmMain, item)->trigger();
      EXPECT_TRUE(shown_) << "the progress window never showed";
      EXPECT_FALSE(window->isVisible());
      const State after = Now();
      EXPECT_EQ(after.memo, before.memo);
      EXPECT_EQ(after.undo_steps, before.undo_steps);
      EXPECT_EQ(after.items, before.items);
      EXPECT_TRUE(after.ranges == before.ranges);
      EXPECT_EQ(after.files, before.files);
      for (const testing::Shown& shown : dialogs.shown) {
        EXPECT_NE(shown.kind, testing::Shown::kError) << shown;
      }
      messages = dialogs.messages();
      dialogs.shown.clear();
    }
  }

  // A memo of `lines` lines, typed as the user would: one undo step.
  void FillMemo(const std::string& line, int lines) {
    QString text;
    for (int i = 0; i < lines; ++i) text += ui::ToQString(line) + QLatin1Char('\n');
    Memo()->selectAll();
    Memo()->insertPlainText(text);
  }

  ui::ProgressWindow* window = nullptr;
  std::vector<testing::Shown> messages;  // those the last stopped command showed

 private:
  QTimer* answer_timer_ = nullptr;
  bool shown_ = false;
};

TEST_F(ProgressWindowTest, AQuickCommandShowsNothing) {
  ShowCounter counter;
  window->installEventFilter(&counter);
  WriteBytes(dir / "small.csv", "TP,7.2\r\nALB,4.0\r\n");
  dialogs.open_files = {dir / "small.csv"};
  Action(fmMain, "miOpen")->trigger();
  EXPECT_EQ(Memo()->toPlainText().toStdString(),
            "TP 7.2 g/dl, \n" + SjisToUtf8("ALB") + SjisToUtf8(texts::kNotInDataBase) + "\n");
  dialogs.save_files = {dir / "small.txt"};
  Action(fmMain, "miSave")->trigger();
  EXPECT_EQ(ReadBytes(dir / "small.txt"),
            "TP 7.2 g/dl, \r\nALB" + std::string(texts::kNotInDataBase) + "\r\n");
  EXPECT_EQ(counter.shows, 0);
  window->removeEventFilter(&counter);
}

TEST_F(ProgressWindowTest, AStoppedOpenLeavesTheMemoAsItWas) {
  FillMemo("keep me", 3);
  // The first line's name has two items: its message writes the lines so
  // far to the memo before the stop comes.
  std::string csv = "DUP,1\r\n";
  for (int i = 0; i < 20000; ++i) csv += "TP," + std::to_string(i % 10) + "\r\n";
  WriteBytes(dir / "big.csv", csv);
  ExpectStopChangesNothing("miOpen", [&] { dialogs.open_files = {dir / "big.csv"}; });
  EXPECT_EQ(messages, std::vector{testing::Info("DUP" + std::string(texts::kDuplicateInDataBase))});
  // The UTF-8 route, too.
  WriteBytes(dir / "big-utf8.csv", "\xEF\xBB\xBF" + csv + std::string(1200000, 'x'));
  ExpectStopChangesNothing("miOpen", [&] { dialogs.open_files = {dir / "big-utf8.csv"}; });
}

// While a long import or conversion runs, the memo shows the text it had,
// untouched, until the command's last step: then the new text at once. A
// stop at any step leaves that text shown, never having changed.
TEST_F(ProgressWindowTest, TheOldTextStaysOnScreenUntilTheCommandEnds) {
  std::string csv;
  for (int i = 0; i < 40000; ++i) csv += "TP," + std::to_string(i % 10) + "\r\n";
  WriteBytes(dir / "big.csv", csv);
  for (const char* item : {"miOpen", "miConvert"}) {
    for (const int stop_at : {1, 3, 8, 0}) {  // 0: to its end
      SCOPED_TRACE(std::string(item) + ", stopped at step " + std::to_string(stop_at));
      FillMemo(" TP 7.2 ", 30000);
      const QString old_text = Memo()->toPlainText();
      QTextDocument* shown = Memo()->document();
      int changes = 0;
      int steps = 0;
      const QMetaObject::Connection watching = QObject::connect(
          shown, &QTextDocument::contentsChange, [&](int, int, int) { ++changes; });
      window->SetTimings(0, 0);
      QTimer stopping;
      stopping.setInterval(0);
      QObject::connect(&stopping, &QTimer::timeout, [&] {
        if (!window->isVisible()) return;
        EXPECT_EQ(Memo()->document(), shown);
        if (++steps == stop_at) QTest::keyClick(window, Qt::Key_Escape);
      });
      stopping.start();
      dialogs.open_files = {dir / "big.csv"};
      Action(fmMain, item)->trigger();
      stopping.stop();
      QObject::disconnect(watching);
      EXPECT_EQ(changes, 0);
      EXPECT_GE(steps, stop_at);
      if (stop_at > 0) {
        EXPECT_EQ(Memo()->document(), shown);
        EXPECT_EQ(Memo()->toPlainText(), old_text);
      } else {
        EXPECT_NE(Memo()->document(), shown);
        EXPECT_NE(Memo()->toPlainText(), old_text);
        Memo()->undo();
        EXPECT_EQ(Memo()->toPlainText(), old_text);
      }
    }
  }
}

TEST_F(ProgressWindowTest, AStoppedConversionLeavesTheMemoAsItWas) {
  FillMemo(" TP 7.2 ", 20000);
  Memo()->moveCursor(QTextCursor::Start);
  // The message of each of the first two lines shows the memo with the
  // lines so far; the stop comes after both.
  Memo()->insertPlainText(QStringLiteral(" DUP 1 DUP 2 \n DUP 3 DUP 4 \n"));
  ExpectStopChangesNothing(
      "miConvert", [] {}, 2);
  const testing::Shown duplicate = testing::Info("DUP" + std::string(texts::kDuplicateInDataBase));
  EXPECT_EQ(messages, std::vector({duplicate, duplicate}));
}

TEST_F(ProgressWindowTest, AStoppedSaveKeepsTheOldFile) {
  FillMemo("TP 7.2 g/dl, ", 20000);
  WriteBytes(dir / "old.txt", "old report\r\n");
  for (const int filter : {1, kTextUtf8Filter}) {
    ExpectStopChangesNothing("miSave", [&] {
      dialogs.save_files = {dir / "old.txt"};
      dialogs.save_filters = {filter};
      dialogs.confirmations = {ModalResult::Yes};
    });
  }
}

TEST_F(ProgressWindowTest, AStoppedDataBaseLoadOrMergeKeepsTheItemsAndRows) {
  WriteBytes(dir / "big.edb", DataBaseText(20000, "B"));
  WriteBytes(dir / "big.edr", std::string(texts::kRangesHeader) + "\r\nB1,F,,,1,2,,\r\n");
  for (const char* item : {"miLoadDataBase", "miAddDataBase"}) {
    SCOPED_TRACE(item);
    ExpectStopChangesNothing(item, [&] { dialogs.open_files = {dir / "big.edb"}; });
  }
}

TEST_F(ProgressWindowTest, AStoppedDataBaseSaveKeepsBothOldFiles) {
  std::vector<Item> items;
  for (int i = 0; i < 20000; ++i) items.push_back({"S" + std::to_string(i), "S", "", "", "", ""});
  Items().Append(std::move(items));
  WriteBytes(dir / "old.edb", DataBaseText(2, "OLD"));
  WriteBytes(dir / "old.edr", std::string(texts::kRangesHeader) + "\r\n");
  ExpectStopChangesNothing("miSaveDataBase", [&] {
    dialogs.save_files = {dir / "old.edb"};
    dialogs.confirmations = {ModalResult::Yes};
  });
}

// A stop asked for up to the point where a command makes its changes for
// good still stops it there; from that point on 中止 is disabled, and
// neither it nor Esc nor the close box says that the command stopped.
TEST_F(ProgressWindowTest, ACommandThatCanNoLongerBeStoppedSaysNothingFalse) {
  window->SetTimings(0, 0);
  auto* stop = Child<QPushButton>(window, "btnStop");
  EXPECT_THROW(ui::WithProgress(*window,
                                [&](Progress& progress) {
                                  progress.Step(1, 10);
                                  ASSERT_TRUE(window->isVisible());
                                  QTest::mouseClick(stop, Qt::LeftButton);
                                  progress.Committing();
                                }),
               Cancelled);
  bool ended = false;
  ui::WithProgress(*window, [&](Progress& progress) {
    progress.Step(1, 10);
    ASSERT_TRUE(window->isVisible());
    progress.Committing();
    EXPECT_FALSE(stop->isEnabled());
    QTest::mouseClick(stop, Qt::LeftButton);
    QTest::keyClick(window, Qt::Key_Escape);
    window->close();
    EXPECT_FALSE(window->stopped());
    progress.Step(10, 10);
    ended = true;
  });
  EXPECT_TRUE(ended);
  EXPECT_FALSE(window->isVisible());
  // The next command can be stopped again.
  EXPECT_THROW(ui::WithProgress(*window,
                                [&](Progress& progress) {
                                  progress.Step(1, 10);
                                  EXPECT_TRUE(stop->isEnabled());
                                  QTest::keyClick(window, Qt::Key_Escape);
                                  progress.Step(2, 10);
                                }),
               Cancelled);
}

// Over the window in front, owned by it; with none active (so right after
// the system's file dialog closed, before the window it opened over is
// active again) over the main window.
TEST_F(ProgressWindowTest, ItBelongsToTheActiveWindowOrElseTheMainWindow) {
  std::string csv;
  for (int i = 0; i < 20000; ++i) csv += "TP,7.2\r\n";
  WriteBytes(dir / "big.csv", csv);
  Action(fmMain, "miEditDataBase")->trigger();
  const auto activate = [](QWidget* w) {
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
  };
  struct Case {
    const char* name;
    std::function<bool()> arrange;
    QWidget* owner;
  };
  const Case cases[] = {
      {"the editor active", [&] { return activate(fmDataBase); }, fmDataBase},
      {"no window active",
       [&] {
         const bool active = activate(fmDataBase);
         fmDataBase->close();
         return active && QApplication::activeWindow() != fmMain;
       },
       fmMain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.arrange());
    QWindow* owner = nullptr;
    QPoint centre;
    window->SetTimings(0, 0);
    QTimer::singleShot(0, [&] {
      owner = window->windowHandle() ? window->windowHandle()->transientParent() : nullptr;
      centre = window->geometry().center();
      QTest::keyClick(window, Qt::Key_Escape);
    });
    dialogs.open_files = {dir / "big.csv"};
    Action(fmMain, "miOpen")->trigger();
    EXPECT_EQ(owner, c.owner->windowHandle());
    // Centred over it, give or take a frame's margins.
    EXPECT_LE((centre - c.owner->geometry().center()).manhattanLength(), 8);
  }
}

// After a stop the next command runs as ever, and its result is one undo step.
TEST_F(ProgressWindowTest, TheNextCommandRunsToItsEnd) {
  FillMemo("keep me", 1);
  std::string csv;
  for (int i = 0; i < 20000; ++i) csv += "TP,7.2\r\n";
  WriteBytes(dir / "big.csv", csv);
  ExpectStopChangesNothing("miOpen", [&] { dialogs.open_files = {dir / "big.csv"}; });
  window->SetTimings(ui::ProgressWindow::kShowAfterMs, ui::ProgressWindow::kEventsEveryMs);
  dialogs.open_files = {dir / "big.csv"};
  Action(fmMain, "miOpen")->trigger();
  EXPECT_EQ(Memo()->document()->blockCount(), 20001);
  Memo()->undo();
  EXPECT_EQ(Memo()->toPlainText(), QStringLiteral("keep me\n"));
}

}  // namespace
}  // namespace qv
