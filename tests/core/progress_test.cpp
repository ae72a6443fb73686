// Stopping a long command part-way: at every step where it can be stopped,
// the command passes the stop on (Cancelled, never an error report) and
// leaves the item list, its rows and the files as they were; the bar only
// moves forward. Each command is run once for each step it takes, stopped
// there, and once more to its end.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/convert_text.h"
#include "convert/csv_import.h"
#include "convert/document.h"
#include "database/database_file.h"
#include "database/ranges_file.h"
#include "interaction/progress.h"
#include "support/fake_dialogs.h"
#include "support/temp_dir.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv {
namespace {

using testing::FakeDialogs;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Stops the command at its `stop_at`-th chance to stop (from 1; 0 never):
// each step, and the point where it makes its changes for good. With
// `late`, as the progress window does with a click that comes between two
// chances, the stop is asked for at that step and taken at the next chance.
// Checks that the steps only go forward and stay within their total, and
// that the command offers no chance after its changes are made for good.
class StoppingProgress : public Progress {
 public:
  explicit StoppingProgress(int stop_at, bool late = false) : stop_at_(stop_at), late_(late) {}

  void Step(std::uint64_t done, std::uint64_t total) override {
    EXPECT_FALSE(committed) << "a step after the changes were made for good";
    ++steps;
    EXPECT_LE(done, total) << "step " << steps;
    EXPECT_GE(done, last_done_) << "step " << steps;
    last_done_ = done;
    Chance();
  }
  void Committing() override {
    EXPECT_FALSE(committed) << "committing twice";
    ++steps;
    Chance();
    committed = true;
  }

  int steps = 0;
  bool asked = false;
  bool committed = false;

 private:
  void Chance() {
    if (asked) throw Cancelled();
    if (steps != stop_at_) return;
    asked = true;
    if (!late_) throw Cancelled();
  }

  int stop_at_;
  bool late_;
  std::uint64_t last_done_ = 0;
};

// Every file in `dir` and its bytes: a stopped save leaves no temporary file
// behind.
std::map<std::string, std::string> Files(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    files[testing::Utf8Of(entry.path().filename())] = ReadBytes(testing::Utf8Of(entry.path()));
  }
  return files;
}

std::string DataBaseText(std::size_t count, std::string_view prefix) {
  std::string text = std::string(texts::kDataBaseHeader) + "\r\n";
  for (std::size_t i = 0; i < count; ++i) {
    text += std::string(prefix) + std::to_string(i) + ",N" + std::to_string(i) + ",1,g/dl,1,9\r\n";
    // An early duplicate: its message is shown before any stop can come.
    if (i == 1) text += std::string(prefix) + "0,dup,1,g/dl,1,9\r\n";
  }
  return text;
}

std::string RangesText(std::string_view name) {
  return std::string(texts::kRangesHeader) + "\r\n" + std::string(name) + ",M,,,1,2,,\r\n";
}

std::vector<Item> StartingItems() {
  return {{"TP", "TP", "1", "g/dl", "6.5", "8.3"}, {"ALB", "Alb", "1", "g/dl", "3.8", "5.2"}};
}

struct State {
  std::vector<Item> items;
  RangeTable ranges;
  std::map<std::string, std::string> files;
};

// A command over a database, a document and the dialogs, run with a progress.
using Command = std::function<void(ItemDatabase&, LineDocument&, FakeDialogs&, Progress&)>;

class StoppedCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(dir / "big.edb", DataBaseText(20000, "B"));
    WriteBytes(dir / "big.edr", RangesText("B7"));
    std::string csv;
    for (int i = 0; i < 20000; ++i) csv += (i % 2 ? "TP," : "ALB,") + std::to_string(i) + "\r\n";
    WriteBytes(dir / "big.csv", csv);
    // UTF-8 pieces are about a megabyte: this one makes two.
    std::string utf8;
    while (utf8.size() < 1500000)
      utf8 += "TP,7.2\r\n" + SjisToUtf8(Utf8ToSjis("総蛋白")) + ",1\r\n";
    WriteBytes(dir / "big-utf8.csv", utf8);
    WriteBytes(dir / "old.txt", "old report\r\n");
    WriteBytes(dir / "old.edb", DataBaseText(2, "OLD"));
    WriteBytes(dir / "old.edr", RangesText("OLD1"));
  }

  // The database before each run: two items and a row, and `more_items`.
  void Prepare(ItemDatabase& database) {
    database.Clear();
    database.Append(StartingItems());
    for (std::size_t i = 0; i < more_items; ++i) {
      database.Append(Item{"S" + std::to_string(i), "S", "", "", "", ""});
    }
    database.ranges().AddRow("TP", RangeRow{});
  }

  State Snapshot(const ItemDatabase& database) {
    return {database.items(), database.ranges(), Files(dir)};
  }

  // Runs `command` stopped at every step it takes, then to its end; each
  // stop must leave the state as it was. Gives the number of steps.
  int StopAtEveryStep(const Command& command, const std::function<void(FakeDialogs&)>& answer) {
    int steps = 0;
    for (int stop_at = 1;; ++stop_at) {
      SCOPED_TRACE("stopped at step " + std::to_string(stop_at));
      ItemDatabase database;
      Prepare(database);
      LineDocument document({"a line"});
      FakeDialogs dialogs;
      answer(dialogs);
      const State before = Snapshot(database);
      StoppingProgress progress(stop_at);
      bool stopped = false;
      try {
        command(database, document, dialogs, progress);
      } catch (const Cancelled&) {
        stopped = true;
      }
      for (const testing::Shown& shown : dialogs.shown) {
        EXPECT_NE(shown.kind, testing::Shown::kError) << shown;
      }
      if (!stopped) {
        steps = progress.steps;
        break;
      }
      const State after = Snapshot(database);
      EXPECT_EQ(after.items, before.items);
      EXPECT_TRUE(after.ranges == before.ranges);
      EXPECT_EQ(after.files, before.files);
      // The list's names are those of its items again.
      EXPECT_TRUE(database.ContainsName("TP"));
      EXPECT_FALSE(database.ContainsName("B0"));
      if (stop_at > 100) {
        ADD_FAILURE() << "the command never ends";
        break;
      }
    }
    return steps;
  }

  // Runs `command` to its end, then again with a stop asked for at its last
  // step, which it must still take before it makes its changes for good:
  // the state as it was.
  void StopAskedForAtTheLastStep(const Command& command,
                                 const std::function<void(FakeDialogs&)>& answer) {
    int last_step = 0;
    for (const bool late : {false, true}) {
      ItemDatabase database;
      Prepare(database);
      LineDocument document({"a line"});
      FakeDialogs dialogs;
      answer(dialogs);
      const State before = Snapshot(database);
      StoppingProgress progress(late ? last_step : 0, late);
      if (!late) {
        command(database, document, dialogs, progress);
        ASSERT_TRUE(progress.committed) << "no point where the changes are made for good";
        last_step = progress.steps - 1;  // the last step before that point
        continue;
      }
      EXPECT_THROW(command(database, document, dialogs, progress), Cancelled);
      const State after = Snapshot(database);
      EXPECT_EQ(after.items, before.items);
      EXPECT_TRUE(after.ranges == before.ranges);
      EXPECT_EQ(after.files, before.files);
    }
  }

  TempDir dir;
  std::size_t more_items = 0;
};

TEST_F(StoppedCommandTest, LoadingTheDataBasePutsTheListAndRowsBack) {
  const int steps = StopAtEveryStep(
      [&](ItemDatabase& database, LineDocument&, FakeDialogs& dialogs, Progress& progress) {
        LoadDataBaseCommand(database, dialogs, '.', progress);
        EXPECT_EQ(database.size(), 20000u);
        EXPECT_TRUE(database.ranges().HasRows("B7"));
      },
      [&](FakeDialogs& dialogs) { dialogs.open_files = {dir / "big.edb"}; });
  EXPECT_GE(steps, 3);
}

TEST_F(StoppedCommandTest, MergingTheDataBaseDropsWhatItAdded) {
  const int steps = StopAtEveryStep(
      [&](ItemDatabase& database, LineDocument&, FakeDialogs& dialogs, Progress& progress) {
        MergeDataBaseCommand(database, dialogs, '.', progress);
        EXPECT_EQ(database.size(), 20002u);
      },
      [&](FakeDialogs& dialogs) { dialogs.open_files = {dir / "big.edb"}; });
  EXPECT_GE(steps, 3);
}

TEST_F(StoppedCommandTest, SavingTheDataBaseKeepsBothOldFiles) {
  more_items = 20000;
  const Command save = [&](ItemDatabase& database, LineDocument&, FakeDialogs& dialogs,
                           Progress& progress) {
    SaveDataBaseCommand(database, dialogs, '.', progress);
    EXPECT_NE(ReadBytes(dir / "old.edb"), DataBaseText(2, "OLD"));
    EXPECT_NE(ReadBytes(dir / "old.edr"), RangesText("OLD1"));
  };
  const int steps = StopAtEveryStep(save, [&](FakeDialogs& dialogs) {
    dialogs.save_files = {dir / "old.edb"};
    dialogs.confirmations = {ModalResult::Yes};
  });
  EXPECT_GE(steps, 3);
}

TEST_F(StoppedCommandTest, SavingTheDocumentKeepsTheOldFile) {
  for (const int filter : {1, kTextUtf8Filter}) {
    SCOPED_TRACE("filter " + std::to_string(filter));
    const int steps = StopAtEveryStep(
        [&](ItemDatabase&, LineDocument& document, FakeDialogs& dialogs, Progress& progress) {
          document.lines().assign(20000, "TP 7.2 g/dl, ");
          SaveDocumentCommand(document, dialogs, progress);
          EXPECT_NE(ReadBytes(dir / "old.txt"), "old report\r\n");
          WriteBytes(dir / "old.txt", "old report\r\n");
        },
        [&](FakeDialogs& dialogs) {
          dialogs.save_files = {dir / "old.txt"};
          dialogs.save_filters = {filter};
          dialogs.confirmations = {ModalResult::Yes};
        });
    EXPECT_GE(steps, 3);
  }
}

TEST_F(StoppedCommandTest, SavingANewFileStoppedLeavesNoFile) {
  ItemDatabase database;
  LineDocument document(std::vector<std::string>(20000, "TP 7.2 g/dl, "));
  FakeDialogs dialogs;
  dialogs.save_files = {dir / "new.txt"};
  const auto before = Files(dir);
  StoppingProgress progress(2);
  EXPECT_THROW(SaveDocumentCommand(document, dialogs, progress), Cancelled);
  EXPECT_EQ(Files(dir), before);
}

// The document commands pass the stop on; the main window puts the document
// back (its own tests show that), the list and files are untouched.
TEST_F(StoppedCommandTest, OpeningAResultFileStopsAtEachStep) {
  for (const auto& [file, filter] : {std::pair<std::string, int>{"big.csv", 1},
                                     std::pair<std::string, int>{"big-utf8.csv", kCsvUtf8Filter}}) {
    SCOPED_TRACE(file);
    const int steps = StopAtEveryStep(
        [&](ItemDatabase& database, LineDocument& document, FakeDialogs& dialogs,
            Progress& progress) {
          OpenCsvCommand(database, document, dialogs, ConvertOptions{false, '.'}, progress);
          EXPECT_GT(document.LineCount(), 10000u);
        },
        [&](FakeDialogs& dialogs) {
          dialogs.open_files = {dir / file};
          dialogs.open_filters = {filter};
        });
    EXPECT_GE(steps, 3);
  }
}

TEST_F(StoppedCommandTest, ConvertingTheDocumentStopsAtEachStep) {
  const int steps = StopAtEveryStep(
      [&](ItemDatabase& database, LineDocument& document, FakeDialogs& dialogs,
          Progress& progress) {
        document.lines().assign(5000, " TP 7.2 ");
        ConvertDocument(database, document, dialogs, ConvertOptions{false, '.'}, progress);
        EXPECT_EQ(document.lines().back(), "TP 7.2 g/dl, ");
      },
      [](FakeDialogs&) {});
  EXPECT_GE(steps, 3);
}

// A stop that comes after the last step, while the files are written to
// their end and the lists change for the last time, is taken before the
// changes are made for good; after that point nothing can stop them.
TEST_F(StoppedCommandTest, AStopAfterTheLastStepIsTakenBeforeTheChangesAreMadeForGood) {
  more_items = 20000;
  StopAskedForAtTheLastStep(
      [&](ItemDatabase& database, LineDocument&, FakeDialogs& dialogs, Progress& progress) {
        SaveDataBaseCommand(database, dialogs, '.', progress);
      },
      [&](FakeDialogs& dialogs) {
        dialogs.save_files = {dir / "old.edb"};
        dialogs.confirmations = {ModalResult::Yes};
      });
  StopAskedForAtTheLastStep(
      [&](ItemDatabase&, LineDocument& document, FakeDialogs& dialogs, Progress& progress) {
        document.lines().assign(20000, "TP 7.2 g/dl, ");
        SaveDocumentCommand(document, dialogs, progress);
      },
      [&](FakeDialogs& dialogs) {
        dialogs.save_files = {dir / "old.txt"};
        dialogs.confirmations = {ModalResult::Yes};
      });
  more_items = 0;
  for (const bool merge : {false, true}) {
    StopAskedForAtTheLastStep(
        [&](ItemDatabase& database, LineDocument&, FakeDialogs& dialogs, Progress& progress) {
          if (merge) {
            MergeDataBaseCommand(database, dialogs, '.', progress);
          } else {
            LoadDataBaseCommand(database, dialogs, '.', progress);
          }
        },
        [&](FakeDialogs& dialogs) { dialogs.open_files = {dir / "big.edb"}; });
  }
}

// A command that ends before its first step stops nowhere: a quick command
// shows nothing, whatever the progress.
TEST(QuickCommandTest, ASmallFileTakesNoStep) {
  TempDir dir;
  WriteBytes(dir / "small.csv", "TP,7.2\r\n");
  ItemDatabase database(StartingItems());
  LineDocument document;
  FakeDialogs dialogs;
  dialogs.open_files = {dir / "small.csv"};
  StoppingProgress progress(1);
  OpenCsvCommand(database, document, dialogs, ConvertOptions{false, '.'}, progress);
  EXPECT_EQ(progress.steps, 0);
  EXPECT_EQ(document.lines(), std::vector<std::string>{"TP 7.2 g/dl, "});
}

}  // namespace
}  // namespace qv
