/*
 * Checks how lists of six-field items are split, joined, loaded, merged and saved as
 * comma-separated files with Shift-JIS text. A typical load test takes a fixture or writes bytes
 * into a temporary folder, lets the loader fill an ItemDatabase, and compares both the list and
 * the messages that a FakeDialogs object collected. The command tests first queue the answers
 * FakeDialogs will give, then usually run the command through RunCommand, which shows a thrown I/O
 * error as an error box. Recorder puts list changes and messages into one log to check their
 * order, and LiteralLoad computes a slow reference result. SampleItems mirrors sample.edb, so it
 * serves both as expected result and as starting list.
 */
#include "database/database_file.h"

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "interaction/error_messages.h"
#include "support/fake_dialogs.h"
#include "support/systems.h"
#include "support/temp_dir.h"
#include "text/number.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace qv {

// Failures show the six fields, not the object's bytes.
void PrintTo(const Item& item, std::ostream* out) {
  *out << "{";
  // PrintToString quotes each field and escapes unprintable bytes, so an empty field, a NUL or a
  // stray byte stays visible in the failure text.
  for (int column = 0; column < Item::kFieldCount; ++column) {
    *out << (column ? ", " : "") << ::testing::PrintToString(item.Field(column));
  }
  *out << "}";
}

namespace {

using qv::testing::ErrorBox;
using qv::testing::FakeDialogs;
using qv::testing::Info;
using qv::testing::ReadBytes;
using qv::testing::Shown;
using qv::testing::TempDir;
using qv::testing::Warning;
using qv::testing::WriteBytes;
using Items = std::vector<Item>;
using Messages = std::vector<Shown>;

// Shift-JIS texts of the fixtures.
constexpr char kSoutanpaku[] = "\x91\x8D\x92`\x94\x92";  // 総蛋白
// The literal is split after \x83 because a hex escape takes in as many hex digits as follow:
// "\x83A" would be read as one escape, not as the byte 0x83 and the letter A. The literals below
// that begin with \x94 and A are split for the same reason.
constexpr char kAlbumin[] =
    "\x83"
    "A\x83\x8B\x83u\x83~\x83\x93";                                     // アルブミン
constexpr char kGammaGtp[] = "\x83\xC1-GTP";                           // γ-GTP
constexpr char kHakkekkyuusuu[] = "\x94\x92\x8C\x8C\x8B\x85\x90\x94";  // 白血球数
constexpr char kPerMicrolitre[] = "\x81~10^3/\x83\xCAL";               // ×10^3/μL
constexpr char kNyoutanpaku[] =
    "\x94"
    "A\x92`\x94\x92";  // 尿蛋白
// The last character but one has 0x5C, the backslash, as its second byte, so this text also checks
// that such a byte passes through as plain data.
constexpr char kNyoutanpakuHyouji[] =
    "\x94"
    "A\x92`\x94\x92 \x95\\\x8E\xA6";  // 尿蛋白 表示

// Holds the header without its line end. Each test adds the ending it wants to try.
const std::string kHeader(texts::kDataBaseHeader);

// The folder comes from a macro set at build time, so fixtures are found whatever the working
// directory is, as long as that path is absolute.
std::string Fixture(std::string_view name) {
  return std::string(QV_TEST_DATA_DIR) + "/database/" + std::string(name);
}

// These records must stay equal to sample.edb in content and order: tests compare them with the
// loaded file, and compare the saved list with the file's bytes. The numbers stay text, so "0.00"
// keeps its zeros.
const Items& SampleItems() {
  static const Items items = {
      {"TP", kSoutanpaku, "1", "g/dL", "6.6", "8.1"},
      {"Alb", kAlbumin, "1", "g/dL", "4.1", "5.1"},
      {kGammaGtp, kGammaGtp, "1", "U/L", "13", "64"},
      {"WBC", kHakkekkyuusuu, "0.001", kPerMicrolitre, "3.3", "8.6"},
      {kNyoutanpaku, kNyoutanpakuHyouji, "", "", "", ""},
      {"CRP", "CRP", "1", "mg/dL", "0.00", "0.14"},
  };
  return items;
}

// The message for a skipped line whose Name is already in the list.
Shown Duplicate(std::string_view name) {
  // Recorder finds the name in this message by cutting at kDuplicateInDataBase, so that text has
  // to follow the name directly.
  std::string message(name);
  message += texts::kDuplicateInDataBase;
  message += "\r\n";
  message += texts::kEarlierDataKept;
  return Info(message);
}

// The messages appear in this order, first that the file was not found, then that reading failed.
// A refused file gives a single message instead.
const Messages kNotFound = {Info(texts::kDataBaseNotFound), Info(texts::kReadFailed)};
const Messages kRefused = {Info(texts::kNotADataBaseFile)};

// The left list is taken by value, so the append works on a copy and shared lists such as
// SampleItems() stay unchanged.
Items operator+(Items a, const Items& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(SplitRecord, TakesTheTextBeforeTheFirstCommaFiveTimes) {
  struct Case {
    std::string line;
    Item expected;
  };
  // Each of the first five fields takes the text up to the next comma. When no comma is left, the
  // field stays empty and the rest is kept for High. For "A,B,C", Name takes "A", the next field
  // takes "B", three fields find no comma, and High gets "C". Splitting by bytes cannot cut a
  // Shift-JIS character, because second bytes start at 0x40 and the comma is 0x2C. The case with a
  // NUL gives its length, 8, because a plain C string would end at the NUL.
  const Case cases[] = {
      {"TP,TP,1,g/dl,6.5,8.3", {"TP", "TP", "1", "g/dl", "6.5", "8.3"}},
      {"A,B,C", {"A", "B", "", "", "", "C"}},  // too few commas: the tail goes to High
      {"a,b,c,d,e", {"a", "b", "c", "d", "", "e"}},
      {"a,b,c,d,e,f,g", {"a", "b", "c", "d", "e", "f,g"}},  // extra commas stay in High
      {"a,b,c,d,e,", {"a", "b", "c", "d", "e", ""}},
      {"", {"", "", "", "", "", ""}},
      {"A", {"", "", "", "", "", "A"}},
      {"A,", {"A", "", "", "", "", ""}},
      {",,,,,", {"", "", "", "", "", ""}},
      {",,,,,,", {"", "", "", "", "", ","}},
      {" A , B ", {" A ", "", "", "", "", " B "}},  // no trimming
      {std::string(kNyoutanpakuHyouji) + ",\x83\\," + kSoutanpaku,
       {kNyoutanpakuHyouji, "\x83\\", "", "", "", kSoutanpaku}},
      {std::string("a\0b,\r\n,c", 8), {std::string("a\0b", 3), "\r\n", "", "", "", "c"}},
  };
  for (const Case& c : cases) {
    // The printed line is escaped, since some cases hold NUL and line-end bytes.
    EXPECT_EQ(SplitRecord(c.line), c.expected) << ::testing::PrintToString(c.line);
  }
}

TEST(JoinRecord, JoinsTheSixFieldsWithCommas) {
  EXPECT_EQ(JoinRecord({"TP", kSoutanpaku, "1", "g/dl", "6.5", "8.3"}),
            std::string("TP,") + kSoutanpaku + ",1,g/dl,6.5,8.3");
  // An empty item still gives five commas, which is what lets SplitRecord find the six fields
  // again.
  EXPECT_EQ(JoinRecord({}), ",,,,,");
  EXPECT_EQ(JoinRecord({"A", "", "", "", "", "H"}), "A,,,,,H");
  // The round trip holds because no sample field contains a comma.
  // AFieldWithACommaDoesNotSurviveSaveAndLoad shows the other case.
  for (const Item& item : SampleItems()) EXPECT_EQ(SplitRecord(JoinRecord(item)), item);
}

// Each file is loaded into a list that already holds one item: loading
// appends, and a refused file leaves the list as it was.
TEST(LoadDataBaseFile, LoadsTheFixtureFiles) {
  // Its name occurs in none of the fixtures, so it never causes a duplicate message, and its place
  // at the front shows that loading appends.
  const Item pre{"Pre", "existing", "1", "", "", ""};
  struct Case {
    std::string file;
    Items loaded;
    Messages messages;
  };
  // Several rules meet here. A lone CR ends a line, but a lone LF does not. Names differ by case,
  // so "tp" is added next to "TP". Text that is not a number is emptied in Order, Low and High,
  // while the rest of the item is kept. A blank line is a record with an empty Name: the first one
  // is added as an empty item, and the second is reported as a duplicate of "".
  const Case cases[] = {
      {"sample.edb", SampleItems(), {}},
      {"header_only.edb", {}, {}},
      {"header_only_no_line_end.edb", {}, {}},
      {"empty.edb", {}, kRefused},
      {"header_lower_case.edb", {}, kRefused},
      {"header_without_commas.edb", {}, kRefused},
      {"lf_only.edb", {}, kRefused},  // the first line runs past the header
      {"cr_only.edb", {SampleItems()[0], SampleItems()[1]}, {}},
      {"duplicates.edb",
       {SampleItems()[0],
        SampleItems()[1],
        {"ALT", "ALT", "1", "U/L", "10", "42"},
        {"tp", "lower-case tp", "1", "", "", ""}},
       {Duplicate("TP"), Duplicate("Alb")}},
      {"non_numeric.edb",
       {{"A", "a", "", "u", "1", "7.2"},
        {"B", "b", "7.2", "u", "", ""},
        {"C", "c", "", "u", "", ""},
        {"D", "d", "", "u", "", "1"},
        {"E", "e", "1", "abc", "", ""}},  // Unit is free text
       {}},
      {"blank_lines.edb", {{}, SampleItems()[0]}, {Duplicate("")}},
      {"odd_bytes.edb",
       {{std::string("N\0UL", 4), std::string("nul\0", 4), "1", std::string(1, '\0'), "", ""},
        {"\x81", "\xFF\x80", "1", "\xFD", "1", "2"},
        {"LF\ninside", "x", "1", "u", "1", "2"},
        {"\x95\\", "\x83\\", "1", "\x94\\", "", ""},
        {"Last", "before EOF", "1", "u", "1", "2"}},  // the line after 0x1A is ignored
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ItemDatabase db = ItemDatabase({pre});
    FakeDialogs dialogs;
    LoadDataBaseFile(Fixture(c.file), db, dialogs, '.');
    // The expected list starts with the item from before the load, so a refused file must give
    // exactly that one item.
    EXPECT_EQ(db.items(), Items{pre} + c.loaded);
    EXPECT_EQ(dialogs.shown, c.messages);
  }
}

TEST(LoadDataBaseFile, ChecksTheHeaderByteForByte) {
  const std::string item = "TP,TP,1,,,";
  struct Case {
    std::string bytes;
    std::size_t loaded;  // items, or refused when npos
  };
  // npos can stand for a refusal because no case loads that many items. A count of 0 would not do,
  // since a file with just a header is accepted and loads nothing.
  constexpr std::size_t kRefusedFile = std::string::npos;
  // The header must be followed at once by a CR, a CR LF pair or 0x1A. One byte more or less,
  // another letter case, or a byte in front of it refuses the file. The case with a NUL in place
  // of the space gives its length, 24, so that the bytes after the NUL are written too.
  const Case cases[] = {
      {kHeader + "\r\n" + item + "\r\n", 1},
      {kHeader + "\r" + item, 1},
      {kHeader + "\r\r\n" + item, 2},    // the lone CR ends the header, then an empty line
      {kHeader + "\x1a\r\n" + item, 0},  // 0x1A ends the file right after the header
      {kHeader + "\r\n" + item + "\x1a" + "\r\nX,X,1,,,", 1},
      {kHeader + "\n\r\n" + item, kRefusedFile},
      {kHeader + "\n" + item, kRefusedFile},
      {kHeader.substr(0, kHeader.size() - 1) + "\r\n" + item, kRefusedFile},  // four commas
      {kHeader + ",\r\n" + item, kRefusedFile},                               // six commas
      {kHeader + " \r\n" + item, kRefusedFile},
      {" " + kHeader + "\r\n" + item, kRefusedFile},
      {"DATABASE FOR QRVN,,,,,\r\n" + item, kRefusedFile},
      {"\xEF\xBB\xBF" + kHeader + "\r\n" + item, kRefusedFile},  // no byte-order-mark handling
      {"\x1a" + kHeader + "\r\n" + item, kRefusedFile},
      {kHeader.substr(0, 10) + "\x1a" + kHeader.substr(10), kRefusedFile},
      {std::string("DataBase\0for QRVN,,,,,\r\n", 24) + item, kRefusedFile},
      {"\r\n" + kHeader + "\r\n" + item, kRefusedFile},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    WriteBytes(dir / "db.edb", c.bytes);
    ItemDatabase db;
    FakeDialogs dialogs;
    LoadDataBaseFile(dir / "db.edb", db, dialogs, '.');
    // A refusal shows one message and adds nothing, while an accepted file shows no message here
    // because no name repeats.
    if (c.loaded == kRefusedFile) {
      EXPECT_EQ(dialogs.shown, kRefused);
      EXPECT_TRUE(db.empty());
    } else {
      EXPECT_EQ(dialogs.shown, Messages{});
      EXPECT_EQ(db.size(), c.loaded);
    }
  }
}

// A large file picked by mistake is refused by its first line, without being read.
TEST(LoadDataBaseFile, RefusesAWrongFileBeforeReadingItWhole) {
  TempDir dir;
  const std::string path = dir / "disk.img";
  // The three starts differ from a valid file at different points: at the first byte, by an LF
  // right after the header, and by a sixth comma. No line end follows in any of them, so a loader
  // that looked for the end of the first line would run through the whole terabyte.
  for (const std::string& start : {std::string("MZ"), kHeader + "\n", kHeader + ","}) {
    SCOPED_TRACE(start);
    WriteBytes(path, start);
    std::error_code error;
    // Growing the file adds zeros without storing them where sparse files are supported. The cast
    // matters, because shifting a 32-bit int by 40 is undefined.
    std::filesystem::resize_file(testing::PathOf(path), std::uintmax_t{1} << 40, error);
    // A file system that refuses this size says nothing about the loader, so the test is skipped,
    // and GTEST_SKIP also leaves the loop.
    if (error) GTEST_SKIP() << "no sparse file of 1 TB";
    ItemDatabase db = ItemDatabase(SampleItems());
    FakeDialogs dialogs;
    LoadDataBaseFile(path, db, dialogs, '.');
    EXPECT_EQ(dialogs.shown, kRefused);
    EXPECT_EQ(db.items(), SampleItems());
  }
}

TEST(LoadDataBaseFile, ShowsTwoMessagesForAFileThatIsNotThere) {
  TempDir dir;
  // This regular file stands where "file/x.edb" needs a folder, so that path fails in another way
  // than a missing folder does.
  WriteBytes(dir / "file", kHeader + "\r\n");
  std::filesystem::create_directory(dir.path() / "folder.edb");
  // A folder is not a file: it is reported as missing, like the others.
  for (const std::string& path : {dir / "missing.edb", dir / "missing/x.edb", dir / "file/x.edb",
                                  dir / "folder.edb", std::string()}) {
    SCOPED_TRACE(path);
    ItemDatabase db = ItemDatabase(SampleItems());
    FakeDialogs dialogs;
    LoadDataBaseFile(path, db, dialogs, '.');
    EXPECT_EQ(dialogs.shown, kNotFound);
    EXPECT_EQ(db.items(), SampleItems());  // the caller decides whether to clear
  }
}

TEST(LoadDataBaseFile, ThrowsTheErrorOfAFileThatCannotBeRead) {
  // A regular file whose read fails: the process's memory at address 0.
  if (testing::kOnWindows || !std::filesystem::exists("/proc/self/mem")) {
    GTEST_SKIP() << "needs Linux's /proc/self/mem, a file that opens but cannot be read";
  }
  ItemDatabase db = ItemDatabase(SampleItems());
  FakeDialogs dialogs;
  // The load has to throw. If it returns, ADD_FAILURE marks the test as failed, and the checks
  // below the try block still run.
  try {
    LoadDataBaseFile("/proc/self/mem", db, dialogs, '.');
    ADD_FAILURE() << "read";
  } catch (const IoError& e) {
    EXPECT_EQ(ErrorMessage(e), IoErrorMessage(EIO));
  }
  // The loader shows nothing for a read error and leaves it to the caller.
  // ReportsAReadFailureWithTheListAsItWas checks the box that RunCommand then shows.
  EXPECT_EQ(dialogs.shown, Messages{});
  EXPECT_EQ(db.items(), SampleItems());
}

TEST(LoadDataBaseFile, EmptiesNumberFieldsThatTheSeparatorRefuses) {
  TempDir dir;
  // 7.2 stands in Order, Unit and High. With '.' it is a number and stays. With ',' it is refused
  // and emptied in Order and High but stays in Unit, which is free text. "1" has no separator and
  // passes both times, and "abc" fails both times.
  WriteBytes(dir / "db.edb", kHeader + "\r\nA,a,7.2,u,1,abc\r\nB,b,1,7.2,,7.2\r\n");
  const struct {
    char separator;
    Items expected;
  } cases[] = {
      {'.', {{"A", "a", "7.2", "u", "1", ""}, {"B", "b", "1", "7.2", "", "7.2"}}},
      {',', {{"A", "a", "", "u", "1", ""}, {"B", "b", "1", "7.2", "", ""}}},
  };
  for (const auto& c : cases) {
    ItemDatabase db;
    FakeDialogs dialogs;
    LoadDataBaseFile(dir / "db.edb", db, dialogs, c.separator);
    EXPECT_EQ(db.items(), c.expected) << c.separator;
    EXPECT_EQ(dialogs.shown, Messages{});
  }
}

// Dialogs and observer in one log, with the list as it stands at each message.
class Recorder : public FakeDialogs, public ItemDatabase::Observer {
 public:
  // The database keeps a pointer to this object, so a Recorder must be declared after its
  // database. It is then destroyed first and can remove itself in the destructor.
  explicit Recorder(ItemDatabase& db) : db_(db) { db_.SetObserver(this); }
  ~Recorder() override { db_.SetObserver(nullptr); }

  std::vector<std::string> log;
  std::vector<Items> lists_at_messages;

  void Information(std::string_view message) override {
    // Only the name in front of the duplicate text goes into the log. If a message lacks that
    // text, find returns npos and substr keeps the whole message.
    log.push_back("message " +
                  std::string(message.substr(0, message.find(texts::kDuplicateInDataBase))));
    // Stores a copy, since the list goes on growing after the message.
    lists_at_messages.push_back(db_.items());
    // Passes the message on so that messages() still returns it with its full text.
    FakeDialogs::Information(message);
  }
  void AboutToReset() override { log.push_back("about to reset"); }
  void Reset() override { log.push_back("reset"); }
  void AboutToInsert(std::size_t first, std::size_t count) override {
    log.push_back("about to insert " + std::to_string(first) + "+" + std::to_string(count));
  }
  // The size is read after the insertion, so the log shows whether the new items are already in
  // the list when observers are told.
  void Inserted() override { log.push_back("inserted, size " + std::to_string(db_.size())); }
  // A load should just append. These entries exist so that a removal, change or reset during a
  // load would show up in the compared log.
  void AboutToRemove(std::size_t) override { log.push_back("about to remove"); }
  void Removed() override { log.push_back("removed"); }
  void Changed(std::size_t) override { log.push_back("changed"); }

 private:
  ItemDatabase& db_;
};

// Appends come in batches, but every message sees the list exactly as an
// item-by-item load would have it at that line.
TEST(LoadDataBaseFile, AppendsInBatchesThatEndBeforeEachMessage) {
  TempDir dir;
  // Each line has one comma, so "A,1" gives Name "A" and High "1". A and B wait as a batch until
  // the second A forces them into the list before its message. C and D do the same before the
  // second C. The third A finds nothing waiting, and E is appended at the end of the file,
  // although its line has no line end.
  WriteBytes(dir / "db.edb", kHeader + "\r\nA,1\r\nB,2\r\nA,3\r\nC,4\r\nD,5\r\nC,6\r\nA,7\r\nE,8");
  ItemDatabase db;
  Recorder recorder(db);
  LoadDataBaseFile(dir / "db.edb", db, recorder, '.');
  EXPECT_EQ(recorder.log, (std::vector<std::string>{
                              "about to insert 0+2",
                              "inserted, size 2",
                              "message A",
                              "about to insert 2+2",
                              "inserted, size 4",
                              "message C",
                              "message A",  // nothing new between the two messages
                              "about to insert 4+1",
                              "inserted, size 5",
                          }));
  const Item a{"A", "", "", "", "", "1"}, b{"B", "", "", "", "", "2"}, c{"C", "", "", "", "", "4"},
      d{"D", "", "", "", "", "5"}, e{"E", "", "", "", "", "8"};
  EXPECT_EQ(recorder.lists_at_messages, (std::vector<Items>{{a, b}, {a, b, c, d}, {a, b, c, d}}));
  EXPECT_EQ(db.items(), (Items{a, b, c, d, e}));
  EXPECT_EQ(recorder.messages(), (Messages{Duplicate("A"), Duplicate("C"), Duplicate("A")}));
}

TEST(LoadDataBaseFile, ShowsTheListAsItStandsAtEachDuplicateOfTheFixture) {
  ItemDatabase db;
  Recorder recorder(db);
  LoadDataBaseFile(Fixture("duplicates.edb"), db, recorder, '.');
  const Item alt{"ALT", "ALT", "1", "U/L", "10", "42"};
  // "tp" is missing from both snapshots because it comes after the second duplicate in the file
  // and causes no message itself.
  EXPECT_EQ(recorder.lists_at_messages,
            (std::vector<Items>{{SampleItems()[0], SampleItems()[1]},
                                {SampleItems()[0], SampleItems()[1], alt}}));
}

// The load as the rules state it, one item at a time, with a search of the
// whole list for each Name: what the batched, indexed load must match.
void LiteralLoad(std::string_view bytes, std::vector<Item>& list, Messages& messages) {
  // The first line is skipped without a check, so the bytes passed in must start with a valid
  // header. exchange returns the old value and sets the flag to false, so later lines go on to the
  // code below.
  bool header = true;
  ForEachLine(bytes, [&](std::string_view line) {
    if (std::exchange(header, false)) return;
    Item item = SplitRecord(line);
    // The columns are Order, Low and High. ParseNumber runs here with its default separator, which
    // must agree with the '.' given to LoadDataBaseFile in the comparison.
    for (const int column : {2, 4, 5}) {
      if (!ParseNumber(item.Field(column))) item.Field(column).clear();
    }
    for (const Item& earlier : list) {
      if (earlier.Name == item.Name) {
        messages.push_back(Duplicate(item.Name));
        // Leaves the lambda for this line and goes on with the next one, so the first record with
        // a given name wins.
        return;
      }
    }
    list.push_back(item);
  });
}

TEST(LoadDataBaseFile, MatchesTheItemByItemLoadOnLongFilesWithManyRepeats) {
  TempDir dir;
  // The fixed seed repeats the same engine output on each run. The distribution may map it
  // differently in another standard library, so the checks below do not rely on exact counts.
  std::mt19937 random(2024);
  const char* const numbers[] = {"1", "7.2", "", "abc"};
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    // Long runs of new names (batches that outgrow their table) and stretches
    // where Names repeat, some within the batch, some already appended.
    const std::size_t pool = round % 2 ? 400 : 3000;
    std::string bytes = kHeader + "\r\n";
    // The first 1500 lines have distinct names N0 to N1499, and the other 2500 draw at random.
    // With a pool of 400 each drawn name has been seen already, so those rounds end in duplicates
    // alone. With a pool of 3000, names from N1500 up can still be new, which mixes appends and
    // messages.
    for (int i = 0; i < 4000; ++i) {
      const std::size_t id =
          i < 1500 ? i : std::uniform_int_distribution<std::size_t>(0, pool - 1)(random);
      // The second field holds the line's index, so a comparison shows which of several lines with
      // the same name was kept. The three number fields step at different speeds and go through
      // all 64 combinations. For i = 27 they are "abc", "" and "7.2", from 27 % 4 = 3, 6 % 4 = 2
      // and 1 % 4 = 1.
      const std::string fields[] = {std::string("N").append(std::to_string(id)),
                                    std::to_string(i),
                                    numbers[i % 4],
                                    "u",
                                    numbers[(i / 4) % 4],
                                    numbers[(i / 16) % 4]};
      // Adds a comma after each of the six fields. The last one is then overwritten with CR and
      // followed by LF, which leaves five commas and a proper line end.
      for (const std::string& field : fields) (bytes += field) += ',';
      bytes.back() = '\r';
      bytes += '\n';
    }
    WriteBytes(dir / "db.edb", bytes);
    // The last two rounds start with items already in the list. N7 repeats on the eighth record,
    // so the loader must also look at items from before the load. N2999 can be drawn just in the
    // round with the pool of 3000.
    const Items before =
        round < 2 ? Items{} : Items{{"N7", "", "", "", "", ""}, {"N2999", "x", "", "", "", ""}};
    Items expected = before;
    Messages expected_messages;
    LiteralLoad(bytes, expected, expected_messages);

    ItemDatabase db = ItemDatabase(before);
    FakeDialogs dialogs;
    LoadDataBaseFile(dir / "db.edb", db, dialogs, '.');
    // Stops at the first round whose lists differ, since the rounds after it would add little but
    // long output.
    ASSERT_EQ(db.items(), expected);
    EXPECT_EQ(dialogs.shown, expected_messages);
    // Guards the test data itself: without many repeats the comparison would say little about
    // duplicates.
    EXPECT_GT(expected_messages.size(), 100u);
  }
}

// Files no editor would write load by the same rules, without a crash.
TEST(LoadDataBaseFile, LoadsLongLinesAndStrayBytesByTheSameRules) {
  TempDir dir;
  const std::string long_name(100'000, '\x88');  // lead bytes with no trail
  const std::string long_unit(100'000, 'u');
  // The length 12 counts Z and its NUL, then five pairs of comma and NUL. Each of the six fields
  // therefore ends with a NUL byte.
  std::string nul_line("Z\0,\0,\0,\0,\0,\0", 12);
  // The long High field is not a number and is emptied. The second line with long_name is a
  // duplicate although the name has 100,000 bytes. The lone LFs do not end lines, so the A, B and
  // C parts form one record with three commas. The text after 0x1A is ignored.
  const std::string bytes = kHeader + "\r\n" + long_name + ",n,1," + long_unit + ",1," +
                            std::string(100'000, 'x') + "\r\n" + nul_line + "\r\n" + long_name +
                            ",again\r\n" + "A,a\nB,b\nC,c\r\n" + "\x1a" + long_name;
  WriteBytes(dir / "odd.edb", bytes);
  ItemDatabase db;
  FakeDialogs dialogs;
  LoadDataBaseFile(dir / "odd.edb", db, dialogs, '.');
  EXPECT_EQ(db.items(), (Items{
                            {long_name, "n", "1", long_unit, "1", ""},
                            {std::string("Z\0", 2), std::string(1, '\0'), "", std::string(1, '\0'),
                             "", ""},                       // NUL is not a number
                            {"A", "a\nB", "", "", "", ""},  // "b\nC" and "c" are not numbers
                        }));
  EXPECT_EQ(dialogs.shown, Messages{Duplicate(long_name)});
}

TEST(SaveDataBaseFile, WritesTheHeaderThenOneLinePerItemWithCrLf) {
  TempDir dir;
  SaveDataBaseFile(dir / "empty.edb", ItemDatabase());
  EXPECT_EQ(ReadBytes(dir / "empty.edb"), kHeader + "\r\n");

  // Saving writes the fields as they are: "H" is no number but still goes into High, and an empty
  // item becomes a line of five commas.
  SaveDataBaseFile(dir / "db.edb", ItemDatabase({{"TP", kSoutanpaku, "1", "g/dl", "6.5", "8.3"},
                                                 {},
                                                 {"A", "", "", "", "", "H"}}));
  EXPECT_EQ(ReadBytes(dir / "db.edb"),
            kHeader + "\r\nTP," + kSoutanpaku + ",1,g/dl,6.5,8.3\r\n,,,,,\r\nA,,,,,H\r\n");
}

TEST(SaveDataBaseFile, ASavedListLoadsBackTheSame) {
  TempDir dir;
  ItemDatabase loaded;
  FakeDialogs dialogs;
  LoadDataBaseFile(Fixture("sample.edb"), loaded, dialogs, '.');
  // Stops here if the load went wrong, because a comparison of the saved bytes would then blame
  // the wrong step.
  ASSERT_EQ(loaded.items(), SampleItems());
  SaveDataBaseFile(dir / "saved.edb", loaded);
  EXPECT_EQ(ReadBytes(dir / "saved.edb"), ReadBytes(Fixture("sample.edb")));

  ItemDatabase reloaded;
  LoadDataBaseFile(dir / "saved.edb", reloaded, dialogs, '.');
  EXPECT_EQ(reloaded.items(), loaded.items());
  // Both loads used the same dialogs object, so this covers the first load as well as the second.
  EXPECT_EQ(dialogs.shown, Messages{});
}

// The file has no quoting: a comma in a field splits the record on reload.
TEST(SaveDataBaseFile, AFieldWithACommaDoesNotSurviveSaveAndLoad) {
  TempDir dir;
  SaveDataBaseFile(dir / "db.edb", ItemDatabase({{"A", "B,C", "1", "u", "", ""}}));
  // The comma inside the field makes six instead of five. On reload the first five end the fields
  // "A", "B", "C", "1" and "u", and the sixth is left over as the text of High.
  EXPECT_EQ(ReadBytes(dir / "db.edb"), kHeader + "\r\nA,B,C,1,u,,\r\n");
  ItemDatabase db;
  FakeDialogs dialogs;
  LoadDataBaseFile(dir / "db.edb", db, dialogs, '.');
  // Order "C", Low "u" and High "," are not numbers.
  EXPECT_EQ(db.items(), (Items{{"A", "B", "", "1", "", ""}}));
}

// The working directory is the test's folder while it lives.
class InFolder {
 public:
  // The old folder is saved in the initializer, before the body changes it. The working directory
  // belongs to the whole process, so tests that use this class must not run in parallel threads.
  explicit InFolder(const std::filesystem::path& folder)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

TEST(StartUpLoadDataBase, ClearsTheListAndLoadsDefaultEdbFromTheWorkingFolder) {
  struct Case {
    const char* what;
    std::string fixture;  // copied to default.edb; empty: no such file
    bool as_folder = false;
    Items expected;
    Messages messages;
  };
  const Case cases[] = {
      {"the sample", "sample.edb", false, SampleItems(), {}},
      {"no default.edb", "", false, {}, kNotFound},
      {"a folder named default.edb", "", true, {}, kNotFound},
      {"a wrong header", "header_lower_case.edb", false, {}, kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The fixture is copied before InFolder changes the working directory, so a relative fixture
    // path would still point to the right place.
    if (!c.fixture.empty()) {
      std::filesystem::copy_file(Fixture(c.fixture), dir.path() / "default.edb");
    }
    if (c.as_folder) std::filesystem::create_directory(dir.path() / "default.edb");
    // Declared after the TempDir, so the working directory moves back before the temporary
    // folder's object is destroyed.
    InFolder in(dir.path());
    // This item must be gone in each case, even when default.edb is missing or refused.
    // LoadDataBaseCommand differs: it keeps the old list then.
    ItemDatabase db = ItemDatabase({{"Pre", "", "", "", "", ""}});
    FakeDialogs dialogs;
    StartUpLoadDataBase(db, dialogs, '.');
    EXPECT_EQ(db.items(), c.expected);
    EXPECT_EQ(dialogs.shown, c.messages);
  }
}

const Shown kOpenDialog{Shown::kOpenDialog, std::string(texts::kDataBaseFilter), "edb", 1};
const Shown kSaveDialog{Shown::kSaveDialog, std::string(texts::kDataBaseFilter), "edb", 1};

TEST(DataBaseCommands, SetUpTheirFileDialogsForDatabaseFiles) {
  // The expected dialogs below spell out "edb", so this check ties that literal to the program's
  // own constant.
  ASSERT_EQ(texts::kDataBaseExtension, "edb");
  ItemDatabase db;
  FakeDialogs dialogs;
  // An empty optional means the user cancels. Load and merge take one open answer each, and the
  // save dialog has a queue of its own.
  dialogs.open_files = {std::nullopt, std::nullopt};
  dialogs.save_files = {std::nullopt};
  LoadDataBaseCommand(db, dialogs, '.');
  MergeDataBaseCommand(db, dialogs, '.');
  SaveDataBaseCommand(db, dialogs, '.');
  EXPECT_EQ(dialogs.shown, (Messages{kOpenDialog, kOpenDialog, kSaveDialog}));
}

// Load reads and checks the file before it clears the list: a file that is
// missing, empty, not a database file or unreadable leaves the list and its
// rows as they were; a database file replaces both.
TEST(LoadDataBaseCommand, ReplacesTheListAndRowsOnlyWithADatabaseFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "folder.edb");
  WriteBytes(dir / "empty.edb", "");
  // The content of merge.edb in file order. Its TP record differs from the sample's, which shows
  // whether the new or the old one ended up in the list.
  const std::vector<Item> merged = {
      {"ALT", "ALT", "1", "U/L", "10", "42"},
      {"TP", "new TP", "1", "g/dL", "6.6", "8.1"},
      {"AST", "AST", "1", "U/L", "13", "30"},
      {kNyoutanpaku, std::string("new ") + kNyoutanpaku, "", "", "", ""}};
  struct Case {
    std::optional<std::string> chosen;
    Items expected;
    Messages messages;
  };
  const Case cases[] = {
      {std::nullopt, SampleItems(), {}},  // cancelled: nothing changes
      {Fixture("merge.edb"), merged, {}},
      {Fixture("missing.edb"), SampleItems(), kNotFound},
      {dir / "folder.edb", SampleItems(), kNotFound},
      {dir / "empty.edb", SampleItems(), kRefused},
      {Fixture("header_without_commas.edb"), SampleItems(), kRefused},
      {Fixture("duplicates.edb"),
       {SampleItems()[0],
        SampleItems()[1],
        {"ALT", "ALT", "1", "U/L", "10", "42"},
        {"tp", "lower-case tp", "1", "", "", ""}},
       {Duplicate("TP"), Duplicate("Alb")}},
  };
  const RangeRow male{.Sex = "M", .Low = "6"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen.value_or("cancelled"));
    ItemDatabase db = ItemDatabase(SampleItems());
    // Gives the old list a row for TP, to see whether rows go together with the items.
    db.ranges().AddRow("TP", male);
    FakeDialogs dialogs;
    dialogs.open_files = {c.chosen};
    RunCommand(dialogs, [&] { LoadDataBaseCommand(db, dialogs, '.'); });
    EXPECT_EQ(db.items(), c.expected);
    // messages() leaves out the file dialogs, which shown would include, so a cancelled dialog
    // compares equal to an empty list.
    EXPECT_EQ(dialogs.messages(), c.messages);
    // Works out from the expected items whether the list was kept. This holds while no case loads
    // a file equal to the sample, because such a case would look like a kept list. The rows go
    // even when the new list also has a TP, as in merge.edb.
    const bool kept = c.expected == SampleItems();
    EXPECT_EQ(db.ranges().Rows("TP").size(), kept ? 1u : 0u);
  }
}

TEST(LoadDataBaseCommand, ReportsAReadFailureWithTheListAsItWas) {
  if (testing::kOnWindows || !std::filesystem::exists("/proc/self/mem")) {
    GTEST_SKIP() << "needs Linux's /proc/self/mem, a file that opens but cannot be read";
  }
  ItemDatabase db = ItemDatabase(SampleItems());
  FakeDialogs dialogs;
  dialogs.open_files = {"/proc/self/mem"};
  RunCommand(dialogs, [&] { LoadDataBaseCommand(db, dialogs, '.'); });
  EXPECT_EQ(db.items(), SampleItems());
  EXPECT_EQ(dialogs.messages(), Messages{ErrorBox(IoErrorMessage(EIO))});
}

// Merge keeps the list: new names go to the end, names already there keep
// their records, with one message per skipped line in file order.
TEST(MergeDataBaseCommand, AppendsNewNamesAndKeepsTheExistingRecords) {
  struct Case {
    std::optional<std::string> chosen;
    Items added;
    Messages messages;
  };
  // merge.edb has ALT, TP, AST and one more known name, so two items are added and two lines are
  // reported. Merging the sample into itself adds nothing and gives six messages, one per record.
  // A missing or refused file shows the same messages as a plain load.
  const Case cases[] = {
      {Fixture("merge.edb"),
       {{"ALT", "ALT", "1", "U/L", "10", "42"}, {"AST", "AST", "1", "U/L", "13", "30"}},
       {Duplicate("TP"), Duplicate(kNyoutanpaku)}},
      {Fixture("sample.edb"),
       {},
       {Duplicate("TP"), Duplicate("Alb"), Duplicate(kGammaGtp), Duplicate("WBC"),
        Duplicate(kNyoutanpaku), Duplicate("CRP")}},
      {std::nullopt, {}, {}},
      {Fixture("missing.edb"), {}, kNotFound},
      {Fixture("lf_only.edb"), {}, kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen.value_or("cancelled"));
    ItemDatabase db = ItemDatabase(SampleItems());
    FakeDialogs dialogs;
    dialogs.open_files = {c.chosen};
    RunCommand(dialogs, [&] { MergeDataBaseCommand(db, dialogs, '.'); });
    EXPECT_EQ(db.items(), SampleItems() + c.added);
    EXPECT_EQ(dialogs.messages(), c.messages);
  }
}

TEST(SaveDataBaseCommand, AsksBeforeReplacingAFileAndGoesOnOnlyOnYes) {
  // These bytes differ from a saved file, and the 0x1A at the end shows whether the old content is
  // compared to its last byte.
  const std::string old_bytes = "old\r\nbytes\x1a";
  struct Case {
    ModalResult answer;
    bool saved;
  };
  for (const Case c : {Case{ModalResult::Yes, true}, Case{ModalResult::No, false},
                       Case{ModalResult::Cancel, false}}) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    TempDir dir;
    WriteBytes(dir / "db.edb", old_bytes);
    FakeDialogs dialogs;
    dialogs.save_files = {dir / "db.edb"};
    dialogs.confirmations = {c.answer};
    RunCommand(dialogs, [&] { SaveDataBaseCommand(ItemDatabase(SampleItems()), dialogs, '.'); });
    // The overwrite question comes after the save dialog and appears for each answer. Cancel
    // counts like No: the file stays as it was and no further message follows.
    EXPECT_EQ(dialogs.shown, (Messages{kSaveDialog, Warning(texts::kConfirmOverwrite)}));
    EXPECT_EQ(ReadBytes(dir / "db.edb"), c.saved ? ReadBytes(Fixture("sample.edb")) : old_bytes);
  }
}

TEST(SaveDataBaseCommand, WritesANewFileWithoutAsking) {
  TempDir dir;
  FakeDialogs dialogs;
  dialogs.save_files = {dir / "new.edb"};
  RunCommand(dialogs, [&] { SaveDataBaseCommand(ItemDatabase(SampleItems()), dialogs, '.'); });
  // Compares the full record of dialogs, so an overwrite question would make this fail.
  EXPECT_EQ(dialogs.shown, Messages{kSaveDialog});
  EXPECT_EQ(ReadBytes(dir / "new.edb"), ReadBytes(Fixture("sample.edb")));
}

TEST(SaveDataBaseCommand, ReportsATargetItCannotWrite) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "folder.edb");
  WriteBytes(dir / "file", "x");
  struct Case {
    std::string path;
    std::string_view message;
  };
  // The three paths fail for different reasons: the target is a folder, its parent folder does not
  // exist, or its parent is a regular file. Each reason has its own message.
  const Case cases[] = {
      {dir / "folder.edb", texts::kAccessDeniedError},
      {dir / "missing/db.edb", testing::kMissingFolderError},
      {dir / "file/db.edb", texts::kInvalidFileNameError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FakeDialogs dialogs;
    dialogs.save_files = {c.path};
    RunCommand(dialogs, [&] { SaveDataBaseCommand(ItemDatabase(SampleItems()), dialogs, '.'); });
    // None of them is an existing file, so nobody is asked.
    EXPECT_EQ(dialogs.shown, (Messages{kSaveDialog, ErrorBox(c.message)}));
  }
  // The failed saves must not have replaced the folder or changed the file that stood in the way.
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "folder.edb"));
  EXPECT_EQ(ReadBytes(dir / "file"), "x");
}

}  // namespace
}  // namespace qv
