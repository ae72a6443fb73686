// The ranges file beside a database file: its name, its lines, its reading
// and writing, and the database commands that load, merge and save it with
// the database.
#include "database/ranges_file.h"

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/database_file.h"
#include "support/fake_dialogs.h"
#include "support/systems.h"
#include "support/temp_dir.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv {
namespace {

using qv::testing::FakeDialogs;
using qv::testing::Info;
using qv::testing::ReadBytes;
using qv::testing::Shown;
using qv::testing::TempDir;
using qv::testing::Warning;
using qv::testing::WriteBytes;
using Messages = std::vector<Shown>;

const std::string kDataBaseHeader = std::string(texts::kDataBaseHeader) + "\r\n";
const std::string kHeader = std::string(texts::kRangesHeader) + "\r\n";
// Two items and their rows.
const std::string kItems = kDataBaseHeader + "Hb,Hb,1,g/dL,11.6,16.8\r\nK,K,1,mmol/L,3.6,4.8\r\n";
const std::string kRows =
    kHeader + "Hb,M,,,13.7,16.8,6,\r\nHb,F,,,11.6,14.8,6,\r\nK,,,,,,2.5,6\r\n";

// The loading message for lines that cannot be read, each "N行目（name、field「text」）",
// written out in UTF-8.
std::string Unreadable(const std::vector<std::string>& lines) {
  std::string message;
  for (const std::string& line : lines)
    message += "基準値ファイルの" + line + "は読み込めません。\r\n";
  return Utf8ToSjis(message + "読み込めない行は使わず、保存するときはそのまま書き戻します。");
}

// Every line of the table as the file would hold it.
std::vector<std::string> Lines(const RangeTable& table) {
  std::vector<std::string> lines;
  table.ForEachLine([&](const RangeTable::Line& line) {
    lines.push_back(line.readable ? JoinRangeLine(line.name, *line.row, '.')
                                  : std::string(line.text));
  });
  return lines;
}

TEST(RangesFileTest, TheFileBesideADatabaseFile) {
  struct Case {
    std::string database;
    std::string ranges;
  };
  std::vector<Case> cases = {
      {"default.edb", "default.edr"},
      {"dir/x.tar.edb", "dir/x.tar.edr"},
      {"dir/x", "dir/x.edr"},
      {"a.b/c", "a.b/c.edr"},
      {".edb", ".edb.edr"},
      {"dir/.edb", "dir/.edb.edr"},
      {"x.", "x.edr"},
      {"", ".edr"},
      {"/tmp/データ.EDB", "/tmp/データ.EDR"},  // the case of the database's extension
      {"DEFAULT.EDB", "DEFAULT.EDR"},
      {"x.Edb", "x.edr"},
      {"x.E1", "x.EDR"},
  };
  if (testing::kOnWindows) {
    cases.push_back({"C:\\data.d\\db", "C:\\data.d\\db.edr"});
    cases.push_back({"C:\\data\\db.edb", "C:\\data\\db.edr"});
  } else {
    // A backslash is a byte of a name: the second byte of ソ (83 5C) here.
    cases.push_back({"dir/\x83\x5C.edb", "dir/\x83\x5C.edr"});
    cases.push_back({"a.b\\c", "a.edr"});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(CompanionRangesPath(c.database), c.ranges) << c.database;
  }
}

TEST(RangesFileTest, SplitsALineIntoExactlyEightFields) {
  struct Case {
    std::string line;
    bool readable;
    std::string name;
    RangeRow row;
  };
  const Case cases[] = {
      {"Hb,F,,,11.6,14.8,5,", true, "Hb", {"F", "", "", "11.6", "14.8", "5", ""}},
      {"Hb,M,18,65.5,1,2,0.5,9", true, "Hb", {"M", "18", "65.5", "1", "2", "0.5", "9"}},
      {",,,,,,,", true, "", {}},
      {"Hb,F,,,11.6,14.8,5", false, {}, {}},                          // seven fields
      {"Hb,F,,,11.6,14.8,5,,", false, {}, {}},                        // nine
      {"", false, {}, {}},                                            // one
      {"Hb,X,,,,,,", false, {}, {}},                                  // a wrong sex
      {"Hb,f,,,,,,", false, {}, {}},                                  // case-sensitive
      {"Hb,,abc,,,,,", false, {}, {}},                                // an age that is no number
      {"Hb,,,,1.2.3,,,", false, {}, {}},                              // a limit that is no number
      {"Hb,,,,,, 6 ,", true, "Hb", {"", "", "", "", "", " 6 ", ""}},  // spaces around: a number
      {"Hb,,,,,,\t6,", false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string_view name;
    RangeRow row;
    EXPECT_EQ(SplitRangeLine(c.line, name, row, '.'), c.readable);
    if (c.readable) {
      EXPECT_EQ(name, c.name);
      EXPECT_EQ(row, c.row);
      EXPECT_EQ(JoinRangeLine(name, row, '.'), c.line);
    }
  }
}

TEST(RangesFileTest, ReadsRowsKeepsUnreadableLinesAndNamesEach) {
  TempDir dir;
  // Line 1 the header; lines 3, 5 and 6 cannot be read.
  const std::string bytes = kHeader + "Hb,M,,,13.7,16.8,6,\r\n" + "Hb,X,,,1,2,,\r\n" +
                            "K,,,,,,2.5,6\r\n" + "too,few\r\n" + "\r\n" + "Hb,F,,,11.6,14.8,6,\r\n";
  WriteBytes(dir / "r.edr", bytes);
  RangeTable table;
  FakeDialogs dialogs;
  EXPECT_EQ(LoadRangesFile(dir / "r.edr", table, dialogs, '.'), RangesFileRead::kRead);
  // Each line named with its name and the field at fault, in one message.
  EXPECT_EQ(dialogs.shown,
            Messages{Info(Unreadable({"3行目（Hb、性別「X」）", "5行目（too、項目数「2」）",
                                      "6行目（、項目数「1」）"}))});
  EXPECT_EQ(table.row_count(), 3u);
  ASSERT_EQ(table.Rows("Hb").size(), 2u);
  EXPECT_EQ(table.Rows("Hb")[1].Low, "11.6");

  // Written back byte for byte, the lines that could not be read included.
  SaveRangesFile(dir / "copy.edr", table, '.');
  EXPECT_EQ(ReadBytes(dir / "copy.edr"), bytes);
  // And read back the same.
  RangeTable again;
  LoadRangesFile(dir / "copy.edr", again, dialogs, '.');
  EXPECT_TRUE(again == table);
}

// Past ten lines the message counts the rest; a long name or field is cut
// at a character; a row that makes no sense is not read either.
TEST(RangesFileTest, NamesTenUnreadableLinesThenCountsTheRest) {
  TempDir dir;
  std::string bytes = kHeader + "ALP,,,,400,100,,\r\n" + "K,,,,3.5,,4,\r\n" +
                      Utf8ToSjis("ヘモグロビンエーワンシー糖化度合い,男,,,,,,\r\n");
  for (int i = 0; i < 10; ++i) bytes += "X" + std::to_string(i) + ",,200,,,,,\r\n";
  WriteBytes(dir / "r.edr", bytes);
  RangeTable table;
  FakeDialogs dialogs;
  LoadRangesFile(dir / "r.edr", table, dialogs, '.');
  EXPECT_EQ(table.row_count(), 0u);
  std::vector<std::string> named = {"2行目（ALP、Low「400」）", "3行目（K、危険Low「4」）",
                                    "4行目（ヘモグロビンエーワンシー糖化度合…、性別「男」）"};
  for (int i = 0; i < 7; ++i) {
    named.push_back(std::to_string(i + 5) + "行目（X" + std::to_string(i) + "、年齢から「200」）");
  }
  std::string expected = Unreadable(named);
  const std::string kept = Utf8ToSjis("読み込めない行は使わず");
  expected.insert(expected.find(kept), Utf8ToSjis("ほかに3行、読み込めない行があります。\r\n"));
  EXPECT_EQ(dialogs.shown, Messages{Info(expected)});
}

// The file's numbers are written with "." whatever the user's separator; the
// rows hold the user's, as the rows dialog shows them.
TEST(RangesFileTest, TheFileWritesItsNumbersWithAPoint) {
  TempDir dir;
  const std::string bytes = kHeader + "Hb,M,17.5,,13.7,16.8,6.0,\r\nK,,,,,,2.5,6\r\nK,,,,1,5,,\r\n";
  WriteBytes(dir / "r.edr", bytes);
  for (const char separator : {'.', ','}) {
    SCOPED_TRACE(separator);
    RangeTable table;
    FakeDialogs dialogs;
    LoadRangesFile(dir / "r.edr", table, dialogs, separator);
    EXPECT_TRUE(dialogs.shown.empty());
    const std::string low = separator == '.' ? "13.7" : "13,7";
    ASSERT_EQ(table.Rows("Hb").size(), 1u);
    EXPECT_EQ(table.Rows("Hb")[0].Low, low);
    EXPECT_EQ(table.Rows("Hb")[0].AgeFrom, separator == '.' ? "17.5" : "17,5");
    EXPECT_EQ(ChooseLimits({Sex::Male, 40}, "", "", table.Rows("Hb"), separator).Low, low);
    SaveRangesFile(dir / "copy.edr", table, separator);
    EXPECT_EQ(ReadBytes(dir / "copy.edr"), bytes);
  }
  // A file written with a decimal comma reads as unreadable lines everywhere.
  WriteBytes(dir / "comma.edr", kHeader + "Hb,M,,,\"13,7\",16.8,,\r\n");
  RangeTable table;
  FakeDialogs dialogs;
  LoadRangesFile(dir / "comma.edr", table, dialogs, ',');
  EXPECT_EQ(table.row_count(), 0u);
}

TEST(RangesFileTest, RefusesAWrongHeaderAndRemembersTheFile) {
  struct Case {
    const char* what;
    std::string bytes;
    RangesFileRead read;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"the header alone", kHeader, RangesFileRead::kRead, {}},
      {"the header without its line end",
       std::string(texts::kRangesHeader),
       RangesFileRead::kRead,
       {}},
      {"the text ends after the header",
       std::string(texts::kRangesHeader) + "\x1a,junk",
       RangesFileRead::kRead,
       {}},
      {"lone CRs end lines too",
       std::string(texts::kRangesHeader) + "\rK,,,,,,2.5,6\r",
       RangesFileRead::kRead,
       {"K,,,,,,2.5,6"}},
      {"an empty file", "", RangesFileRead::kRefused, {}},
      {"six commas", "Ranges for QRVN,,,,,,\r\nK,,,,,,2.5,6\r\n", RangesFileRead::kRefused, {}},
      {"lower case", "ranges for QRVN,,,,,,,\r\n", RangesFileRead::kRefused, {}},
      {"a database file", kItems, RangesFileRead::kRefused, {}},
      {"LF line ends", "Ranges for QRVN,,,,,,,\nK,,,,,,2.5,6\n", RangesFileRead::kRefused, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteBytes(dir / "r.edr", c.bytes);
    RangeTable table;
    FakeDialogs dialogs;
    EXPECT_EQ(LoadRangesFile(dir / "r.edr", table, dialogs, '.'), c.read);
    EXPECT_EQ(Lines(table), c.lines);
    const bool refused = c.read == RangesFileRead::kRefused;
    EXPECT_EQ(dialogs.shown, refused ? Messages{Info(texts::kNotARangesFile)} : Messages{});
    EXPECT_EQ(table.WasRefused(dir / "r.edr"), refused);
    EXPECT_EQ(HasRangesHeader(dir / "r.edr"), !refused);
  }
  RangeTable table;
  FakeDialogs dialogs;
  TempDir dir;
  EXPECT_EQ(LoadRangesFile(dir / "none.edr", table, dialogs, '.'), RangesFileRead::kMissing);
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_FALSE(HasRangesHeader(dir / "none.edr"));
}

// The working folder is the test's folder while it lives.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

TEST(RangesWithTheDataBase, StartUpLoadsDefaultEdrAfterDefaultEdb) {
  struct Case {
    const char* what;
    std::optional<std::string> edb;
    std::optional<std::string> edr;
    std::size_t rows;
    Messages messages;
  };
  const Messages not_found{Info(texts::kDataBaseNotFound), Info(texts::kReadFailed)};
  const Case cases[] = {
      {"both", kItems, kRows, 3, {}},
      {"no default.edr: no message", kItems, std::nullopt, 0, {}},
      {"a wrong header", kItems, "x\r\n", 0, {Info(texts::kNotARangesFile)}},
      {"no default.edb: default.edr is not read", std::nullopt, kRows, 0, not_found},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.edb) WriteBytes(dir / "default.edb", *c.edb);
    if (c.edr) WriteBytes(dir / "default.edr", *c.edr);
    InFolder in(dir.path());
    ItemDatabase db;
    db.ranges().AddRow("Old", RangeRow{});
    FakeDialogs dialogs;
    StartUpLoadDataBase(db, dialogs, '.');
    EXPECT_EQ(db.ranges().row_count(), c.rows);
    EXPECT_FALSE(db.ranges().HasRows("Old"));
    EXPECT_EQ(dialogs.shown, c.messages);
  }
}

TEST(RangesWithTheDataBase, LoadReplacesTheRowsAndMergeAddsNamesWithoutRows) {
  TempDir dir;
  WriteBytes(dir / "a.edb", kItems);
  WriteBytes(dir / "a.edr", kRows);
  WriteBytes(dir / "b.edb", kDataBaseHeader + "Na,Na,1,mmol/L,138,145\r\nHb,X,1,,,\r\n");
  WriteBytes(dir / "b.edr", kHeader + "Na,,,,,,125,155\r\nHb,,,,1,2,,\r\nbad\r\n");
  WriteBytes(dir / "c.edb", kItems);  // no c.edr
  WriteBytes(dir / "d.edb", kItems);
  WriteBytes(dir / "d.edr", "not a ranges file\r\n");

  ItemDatabase db;
  FakeDialogs dialogs;
  dialogs.open_files = {dir / "a.edb", dir / "b.edb"};
  LoadDataBaseCommand(db, dialogs, '.');
  EXPECT_EQ(Lines(db.ranges()), (std::vector<std::string>{"Hb,M,,,13.7,16.8,6,",
                                                          "Hb,F,,,11.6,14.8,6,", "K,,,,,,2.5,6"}));
  // Merge: Na's rows come, Hb keeps its own, as the items do; the line that
  // cannot be read is kept and named.
  MergeDataBaseCommand(db, dialogs, '.');
  EXPECT_EQ(Lines(db.ranges()),
            (std::vector<std::string>{"Hb,M,,,13.7,16.8,6,", "Hb,F,,,11.6,14.8,6,", "K,,,,,,2.5,6",
                                      "Na,,,,,,125,155", "bad"}));
  EXPECT_EQ(dialogs.messages().back(), Info(Unreadable({"4行目（bad、項目数「1」）"})));

  // Load of a database without a ranges file: no rows.
  dialogs.open_files = {dir / "c.edb"};
  LoadDataBaseCommand(db, dialogs, '.');
  EXPECT_EQ(db.size(), 2u);
  EXPECT_TRUE(db.ranges().empty());

  // A wrong header: its message, no rows.
  dialogs.open_files = {dir / "a.edb", dir / "d.edb"};
  dialogs.shown.clear();
  LoadDataBaseCommand(db, dialogs, '.');
  LoadDataBaseCommand(db, dialogs, '.');
  EXPECT_TRUE(db.ranges().empty());
  EXPECT_EQ(dialogs.messages(), Messages{Info(texts::kNotARangesFile)});
  EXPECT_TRUE(db.ranges().WasRefused(dir / "d.edr"));
}

const Shown kSaveDialog{Shown::kSaveDialog, std::string(texts::kDataBaseFilter), "edb", 1};

// Saving writes X.edr beside X.edb when there are rows or X.edr exists, under
// the one question, and never replaces a ranges file it cannot read unless
// the user says so.
TEST(RangesWithTheDataBase, SaveWritesTheRangesFileBesideTheDatabase) {
  const std::string kOld = "old bytes\r\n";
  const std::string kUnknown = "Ranges for QRVN v9,,,,,,,,\r\nHb,,,,,,,,,\r\n";
  const Shown kAsk = Warning(texts::kConfirmOverwrite);
  const Shown kAskRanges = Warning(texts::kConfirmOverwriteRanges);
  struct Case {
    const char* what;
    bool rows;                       // the database has the rows of kRows
    std::optional<std::string> edb;  // already there
    std::optional<std::string> edr;  // already there
    std::deque<ModalResult> answers;
    Messages asked;
    std::optional<std::string> edb_after;  // "new": the database saved
    std::optional<std::string> edr_after;  // nothing: no file
  };
  const std::string kNew = "new";
  const Case cases[] = {
      {"rows, nothing there", true, {}, {}, {}, {}, kNew, kRows},
      {"no rows, nothing there: no ranges file", false, {}, {}, {}, {}, kNew, {}},
      {"no rows, a ranges file there: emptied, one question",
       false,
       {},
       kRows,
       {ModalResult::Yes},
       {kAsk},
       kNew,
       kHeader},
      {"both there, one question",
       true,
       kOld,
       kHeader + "X,,,,,,,\r\n",
       {ModalResult::Yes},
       {kAsk},
       kNew,
       kRows},
      {"both there, No: neither written",
       true,
       kOld,
       kRows,
       {ModalResult::No},
       {kAsk},
       kOld,
       kRows},
      {"a ranges file of another kind: kept on No",
       true,
       kOld,
       kUnknown,
       {ModalResult::Yes, ModalResult::No},
       {kAsk, kAskRanges},
       kNew,
       kUnknown},
      {"a ranges file of another kind: replaced on Yes",
       true,
       kOld,
       kUnknown,
       {ModalResult::Yes, ModalResult::Yes},
       {kAsk, kAskRanges},
       kNew,
       kRows},
      {"the ranges file there, the database not: the same one question",
       true,
       {},
       kRows,
       {ModalResult::Cancel},
       {kAsk},
       {},
       kRows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteBytes(dir / "src.edb", kItems);
    WriteBytes(dir / "src.edr", kRows);
    if (c.edb) WriteBytes(dir / "db.edb", *c.edb);
    if (c.edr) WriteBytes(dir / "db.edr", *c.edr);
    ItemDatabase db;
    FakeDialogs dialogs;
    LoadDataBaseWithRanges(dir / "src.edb", db, dialogs, '.', RangesJoin::kReplace);
    if (!c.rows) db.ranges().Clear();
    dialogs.save_files = {dir / "db.edb"};
    dialogs.confirmations = c.answers;
    RunCommand(dialogs, [&] { SaveDataBaseCommand(db, dialogs, '.'); });
    Messages expected{kSaveDialog};
    expected.insert(expected.end(), c.asked.begin(), c.asked.end());
    EXPECT_EQ(dialogs.shown, expected);
    if (!c.edb_after) {
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "db.edb"));
    } else {
      EXPECT_EQ(ReadBytes(dir / "db.edb"), *c.edb_after == kNew ? kItems : *c.edb_after);
    }
    if (!c.edr_after) {
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "db.edr"));
    } else {
      EXPECT_EQ(ReadBytes(dir / "db.edr"), *c.edr_after);
    }
  }
}

// Files copied from a system that ignores case: X.EDB finds X.EDR, and the
// other case too, for reading and for writing.
TEST(RangesWithTheDataBase, TheRangesFileTakesTheCaseOfTheDatabase) {
  struct Case {
    const char* database;
    const char* ranges;  // the ranges file there
  };
  const Case cases[] = {
      {"DEFAULT.EDB", "DEFAULT.EDR"},
      {"DEFAULT.EDB", "DEFAULT.edr"},
      {"default.edb", "default.EDR"},
      {"default.edb", "default.edr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.database) + " " + c.ranges);
    TempDir dir;
    WriteBytes(dir / c.database, kItems);
    WriteBytes(dir / c.ranges, kRows);
    ItemDatabase db;
    FakeDialogs dialogs;
    LoadDataBaseWithRanges(dir / c.database, db, dialogs, '.', RangesJoin::kReplace);
    EXPECT_EQ(db.ranges().row_count(), 3u);
    // Saved again: the same file is replaced, no second one made.
    db.ranges().AddRow("Na", {"", "", "", "", "", "125", "155"});
    dialogs.save_files = {dir / c.database};
    dialogs.confirmations = {ModalResult::Yes};
    SaveDataBaseCommand(db, dialogs, '.');
    EXPECT_EQ(ReadBytes(dir / c.ranges), kRows + "Na,,,,,,125,155\r\n");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      ++files;
    }
    EXPECT_EQ(files, 2u);
  }
  // Neither there: the database's case.
  TempDir dir;
  WriteBytes(dir / "NEW.EDB", kItems);
  EXPECT_EQ(FindCompanionRangesPath(dir / "NEW.EDB"), std::string(dir / "NEW.EDR"));
}

// A ranges file refused for its header in this run is asked about before a
// save replaces it, even when it reads well by then.
TEST(RangesWithTheDataBase, ARefusedRangesFileIsNeverReplacedUnasked) {
  TempDir dir;
  WriteBytes(dir / "db.edb", kItems);
  WriteBytes(dir / "db.edr", "not yet\r\n");
  ItemDatabase db;
  FakeDialogs dialogs;
  dialogs.open_files = {dir / "db.edb"};
  LoadDataBaseCommand(db, dialogs, '.');
  WriteBytes(dir / "db.edr", kRows);  // mended meanwhile, outside the program
  db.ranges().AddRow("K", {"", "", "", "", "", "2", ""});
  dialogs.shown.clear();
  dialogs.save_files = {dir / "db.edb"};
  dialogs.confirmations = {ModalResult::Yes, ModalResult::Cancel};
  SaveDataBaseCommand(db, dialogs, '.');
  EXPECT_EQ(dialogs.shown, (Messages{kSaveDialog, Warning(texts::kConfirmOverwrite),
                                     Warning(texts::kConfirmOverwriteRanges)}));
  EXPECT_EQ(ReadBytes(dir / "db.edr"), kRows);
}

}  // namespace
}  // namespace qv
