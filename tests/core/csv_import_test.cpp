/*
 * Checks the import of name and value lines from CSV bytes into a document. One table of files is
 * run through the shipped ImportCsvFile, through the reference route and through ImportCsvLines
 * with a document that hands out a buffer to write into. A sweep then moves the comma and the line
 * end through lines of 0 to 80 bytes and compares with the reference. The last group drives the
 * command that asks for a file, and its failures. What they pin down there is an order: the file
 * is opened first, then the document is cleared, then lines are added as they are converted.
 */
#include "convert/csv_import.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "interaction/error_messages.h"
#include "support/case_name.h"
#include "support/fake_dialogs.h"
#include "support/reference_routes.h"
#include "support/systems.h"
#include "support/temp_dir.h"
#include "text/number.h"
#include "text/texts.h"

namespace qv {
namespace {

using qv::testing::FakeDialogs;
using qv::testing::Info;
using qv::testing::ReadBytes;
using qv::testing::Shown;
using qv::testing::TempDir;
using qv::testing::WriteBytes;
using Items = std::vector<Item>;
using Lines = std::vector<std::string>;
using Messages = std::vector<Shown>;

const std::string kNotIn(texts::kNotInDataBase);
const std::string kDuplicate(texts::kDuplicateInDataBase);
const std::string kDown(texts::kLowMark);
const std::string kOverflow = ErrorMessage(OverflowError());

// The second byte of the middle character is an ASCII backquote. The table also uses the first two
// bytes alone as a name, which must not match this longer one.
constexpr char kSoutanpaku[] = "\x91\x8D\x92`\x94\x92";  // 総蛋白

// The two items of the examples.
const Items kExample = {
    {"TP", "TP", "1", "g/dl", "6.5", "8.3"},
    {"ALB", "Alb", "1", "g/dl", "3.8", "5.3"},
};

// Works on a copy, so kExample keeps its two items. Added items follow them, which matters where
// names repeat, as the last match gives the line.
Items With(Items items, const std::vector<Item>& more) {
  items.insert(items.end(), more.begin(), more.end());
  return items;
}

// `lines` is the whole document after the import, because the old line must be gone. In an error
// case it holds what was appended before the failure.
struct Case {
  const char* what;
  Items items;
  bool high_low;
  std::string bytes;  // the file
  Lines lines;        // the document afterwards
  Messages messages;  // in order
  std::string error;  // the error's message, or empty
};

const std::vector<Case>& Cases() {
  // A line without a comma is all value: "7.2" goes to the item with the empty name and, with its
  // order 2, gives 14.4. In the duplicates case TP fits three items, so each TP line shows two
  // messages, four in all, and the last item gives 2 times 100. A first match that overflows shows
  // no message, since the message belongs to the second match. The case with NUL bytes passes its
  // length, as the string would otherwise end at its first byte.
  static const std::vector<Case> cases = {
      {"worked example",
       kExample,
       true,
       ReadBytes(QV_TEST_DATA_DIR "/convert/worked_example.csv"),
       {"TP 7.2 g/dl, ", "Alb 3.1 g/dl" + kDown + ", ", "GLU" + kNotIn, "tp" + kNotIn},
       {},
       ""},
      {"empty file clears the document", kExample, false, "", {}, {}, ""},
      {"option off",
       kExample,
       false,
       "TP,7.2\r\nALB,3.1\r\n",
       Lines{"TP 7.2 g/dl, ", "Alb 3.1 g/dl, "},
       {},
       ""},
      {"the value is all after the first comma",
       kExample,
       true,
       "TP,7.2,H\r\n",
       Lines{"TP 7.2,H g/dl, "},
       {},
       ""},
      {"last line without a line end",
       kExample,
       false,
       "GLU,1\r\nTP,7.2",
       Lines{"GLU" + kNotIn, "TP 7.2 g/dl, "},
       {},
       ""},
      {"no trimming of the name",
       kExample,
       false,
       " TP,7.2\r\nTP ,7.2\r\n",
       Lines{" TP" + kNotIn, "TP " + kNotIn},
       {},
       ""},
      {"spaces around the value",
       kExample,
       false,
       "TP, 7.2 \r\nTP,\t7.2\r\n",
       Lines{"TP 7.2 g/dl, ", "TP \t7.2 g/dl, "},
       {},
       ""},
      {"blank lines and no comma: an empty name",
       kExample,
       false,
       "\r\n\r\n7.2\r\n",
       Lines{kNotIn, kNotIn, kNotIn},
       {},
       ""},
      {"an item with an empty name",
       With(kExample, {{"", "blank", "2", "u", "", ""}}),
       false,
       "\r\n7.2\r\n,3\r\n",
       Lines{"blank  u, ", "blank 14.4 u, ", "blank 6 u, "},
       {},
       ""},
      {"comma at the end: empty value", kExample, false, "TP,\r\n", Lines{"TP  g/dl, "}, {}, ""},
      {"LF-only line ends: one line",
       kExample,
       false,
       "TP,7.2\nALB,3.1\n",
       Lines{"TP 7.2\nALB,3.1\n g/dl, "},
       {},
       ""},
      {"CR-only line ends",
       kExample,
       false,
       "TP,7.2\rALB,3.1\r",
       Lines{"TP 7.2 g/dl, ", "Alb 3.1 g/dl, "},
       {},
       ""},
      {"0x1A ends the file",
       kExample,
       false,
       "TP,7.2\r\n\x1A\r\nALB,3.1\r\n",
       Lines{"TP 7.2 g/dl, "},
       {},
       ""},
      {"Shift-JIS name",
       With(kExample, {{kSoutanpaku, "TP", "1", "g/dl", "", ""}}),
       false,
       std::string(kSoutanpaku) + ",7.2\r\n\x91\x8D,7.2\r\n",
       Lines{"TP 7.2 g/dl, ", "\x91\x8D" + kNotIn},
       {},
       ""},
      {"any bytes",
       kExample,
       false,
       std::string("\0\xFF,\x80\r\n\x82,\0", 10),
       Lines{std::string("\0\xFF", 2) + kNotIn, "\x82" + kNotIn},
       {},
       ""},
      {"duplicates: a message per extra match, the last gives the line",
       {{"TP", "TP1", "1", "g/dl", "", ""},
        {"ALB", "Alb", "1", "g/dl", "", ""},
        {"TP", "TP2", "10", "g/dl", "", ""},
        {"TP", "TP3", "100", "mg/l", "", ""}},
       false,
       "TP,2\r\nALB,3\r\nTP,x\r\n",
       Lines{"TP3 200 mg/l, ", "Alb 3 g/dl, ", "TP3 x mg/l, "},
       {Info("TP" + kDuplicate), Info("TP" + kDuplicate), Info("TP" + kDuplicate),
        Info("TP" + kDuplicate)},
       ""},
      // Errors: the lines appended so far stay.
      {"overflow mid-way",
       With(kExample, {{"BIG", "BIG", "1e4000", "u", "", ""}}),
       false,
       "TP,7.2\r\nGLU,1\r\nBIG,1e4000\r\nTP,7.3\r\n",
       Lines{"TP 7.2 g/dl, ", "GLU" + kNotIn},
       {},
       kOverflow},
      {"duplicate: the first match fails before the message",
       {{"BIG", "BIG", "1e4000", "u", "", ""}, {"BIG", "BIG2", "1", "u", "", ""}},
       false,
       "BIG,1e4000\r\n",
       {},
       {},
       kOverflow},
      {"duplicate: the message, then the later match fails",
       {{"BIG", "BIG2", "1", "u", "", ""}, {"BIG", "BIG", "1e4000", "u", "", ""}},
       false,
       "BIG,2\r\nBIG,1e4000\r\n",
       Lines{"BIG 2E4000 u, "},
       {Info("BIG" + kDuplicate), Info("BIG" + kDuplicate)},
       kOverflow},
      {"a limit that is not a number, option on",
       With(kExample, {{"BAD", "BAD", "1", "u", "abc", ""}}),
       true,
       "TP,7.2\r\nBAD,x\r\nBAD,1\r\n",
       Lines{"TP 7.2 g/dl, ", "BAD x u, "},
       {},
       ErrorMessage(NotANumberError("abc"))},
  };
  return cases;
}

// A document that keeps room for new lines, as the batch converter's does
// (Document::AppendRoom): lines written there count once they are added,
// each ended by CR LF, and a message tells how many lines came before it.
class RoomDocument : public LineDocument {
 public:
  using LineDocument::LineDocument;

  // The pointer leads into room_ and holds until room_ changes, so a writer must finish with one
  // room, through AppendWritten, before it asks for the next.
  char* AppendRoom(std::size_t size) override {
    room_.assign(size, '\xEE');  // bytes not written stay marked
    return room_.data();
  }
  // `end` must point into the room given out last, just past the bytes written, and `count` is the
  // number of lines the writer claims to have put there.
  void AppendWritten(char* end, std::size_t count) override {
    std::string_view bytes(room_.data(), static_cast<std::size_t>(end - room_.data()));
    // Counts down once for each line found. With three lines and a count of 2 the unsigned count
    // wraps around, so the check below catches too many lines as well as too few.
    for (; !bytes.empty(); --count) {
      const std::size_t line_end = bytes.find("\r\n");
      // A failed ASSERT returns from this function only, which is allowed because it returns void;
      // the import goes on and the test is marked as failed.
      ASSERT_NE(line_end, std::string_view::npos) << "no CR LF after " << bytes;
      lines().emplace_back(bytes.substr(0, line_end));
      // Skips the line and its two end bytes, so an empty line still moves the loop forward.
      bytes.remove_prefix(line_end + 2);
    }
    EXPECT_EQ(count, 0u) << "lines added that were not written";
    room_.clear();
  }

 private:
  std::string room_;
};

// Messages that say how many lines the document held when they came.
class CountingDialogs : public FakeDialogs {
 public:
  // Holds a reference, so the document must outlive the dialogs.
  explicit CountingDialogs(const Document& document) : document_(document) {}
  void Information(std::string_view message) override {
    // A message shown after two added lines starts with "2: ". Lines written into a room but not
    // yet added are missing from that number, which reveals a message that comes too early.
    FakeDialogs::Information(std::to_string(document_.LineCount()) + ": " + std::string(message));
  }

 private:
  const Document& document_;
};

class CsvImportTest : public ::testing::TestWithParam<Case> {};

// Runs `route` on the case's file over a document that holds an old line.
template <class Route>
void Check(const Case& c, Route route) {
  // A new folder for each run, so the cases can share one file name. It must stay in scope until
  // the route has read the file.
  TempDir dir;
  const std::string path = dir / "results.csv";
  WriteBytes(path, c.bytes);
  const ItemDatabase database(c.items);
  // The old line proves the clearing: it must be gone even where the first line of the file fails
  // and `lines` is empty.
  LineDocument document({"old line"});
  FakeDialogs dialogs;
  std::string error;
  try {
    // The import must return true when it ends normally. If it throws, this check is skipped and
    // the error text is compared instead.
    EXPECT_TRUE(route(path, database, document, dialogs, ConvertOptions{c.high_low, '.'}));
  } catch (const Error& e) {
    error = ErrorMessage(e);
  }
  EXPECT_EQ(document.lines(), c.lines);
  EXPECT_EQ(dialogs.shown, c.messages);
  EXPECT_EQ(error, c.error);
}

TEST_P(CsvImportTest, Shipped) { Check(GetParam(), ImportCsvFile); }

TEST_P(CsvImportTest, Reference) { Check(GetParam(), testing::reference::ImportCsvFile); }

// Written in place, the same lines, each message after the lines before it,
// and the lines before a failure kept.
TEST_P(CsvImportTest, InPlace) {
  const Case& c = GetParam();
  const ItemDatabase database(c.items);
  // Takes the base class, so the same steps serve the document with a room and the plain one.
  // ImportCsvLines gets the bytes themselves, and both documents start empty.
  const auto run = [&](LineDocument& document) {
    CountingDialogs dialogs(document);
    std::string error;
    try {
      ImportCsvLines(c.bytes, database, document, dialogs, ConvertOptions{c.high_low, '.'});
    } catch (const Error& e) {
      error = ErrorMessage(e);
    }
    // The tuple holds copies, so the result stays valid after the dialogs are gone.
    return std::tuple(document.lines(), dialogs.shown, error);
  };
  LineDocument appended;
  RoomDocument in_place;
  const auto [lines, shown, error] = run(in_place);
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(error, c.error);
  // The messages carry line counts here and cannot equal c.messages, so they are compared with
  // those of the run on a plain document.
  EXPECT_EQ(std::tuple(lines, shown, error), run(appended));
}

// A line's comma and end wherever they fall in the words the import reads
// at once, in lines of any length up to past the words (a long line),
// ended by CR LF, CR, the file's end or 0x1A, with a lone LF inside: the
// same lines as the step-by-step route, appended or written in place.
TEST(CsvLinesTest, CommasAndLineEndsAnywhere) {
  // The empty name lets a line that starts with its comma, or has none, match an item and so show
  // its value in the result.
  const ItemDatabase database(Items{
      {"", "(empty)", "1", "u", "", ""},
      {"AB", "Ab", "10", "u", "", ""},
      {"ABCDEFGHIJKLMNOPQRSTU", "long", "1", "u", "", ""},
  });
  std::string bytes;
  // The comma runs up to and including `length`, where the line has none. That makes 1 + 2 + ... +
  // 81 = 3321 lines.
  for (std::size_t length = 0; length <= 80; ++length) {
    for (std::size_t comma = 0; comma <= length; ++comma) {
      std::string line(length, '7');
      const std::string name = comma % 3 == 0   ? "AB"
                               : comma % 3 == 1 ? ""
                                                : "ABCDEFGHIJKLMNOPQRSTU";
      // The name is cut to the bytes before the comma. With length 4 and comma 2 the long name
      // leaves "AB", the line is "AB,7", and the order 10 makes the value 70.
      line.replace(0, std::min(name.size(), comma), name.substr(0, std::min(name.size(), comma)));
      if (comma < length) line[comma] = ',';  // none where comma == length
      if (length % 5 == 1 && comma + 2 < length) line[comma + 2] = ',';  // a second comma
      // Written last, so it can replace a comma. The shortest line concerned has 3 bytes and gets
      // the LF at index 1; an LF is therefore not the first byte of a line and cannot join a CR
      // that ends the line before.
      if (length % 7 == 3 && length > 0) line[length / 2] = '\n';        // a lone LF
      bytes += line;
      bytes += (length + comma) % 4 == 0 ? "\r" : "\r\n";
    }
  }
  // The four endings are a last line without an end, a 0x1A after which "AB,2" must be ignored, a
  // final CR, and a lone comma with an empty name and value.
  for (const std::string& end : {std::string("AB,1"), std::string("AB,1\x1a\r\nAB,2"),
                                 std::string("AB,1\r"), std::string(",")}) {
    TempDir dir;
    const std::string path = dir / "results.csv";
    WriteBytes(path, bytes + end);
    LineDocument reference;
    FakeDialogs reference_dialogs;
    // The reference route takes a path, which is why the bytes go to a file; the shipped function
    // reads the same bytes from memory.
    testing::reference::ImportCsvFile(path, database, reference, reference_dialogs, {});
    for (const bool in_place : {false, true}) {
      RoomDocument rooms;
      LineDocument lines;
      // Binds to one of the two objects without a copy, so the overrides of RoomDocument stay in
      // effect.
      LineDocument& document = in_place ? rooms : lines;
      FakeDialogs dialogs;
      ImportCsvLines(bytes + end, database, document, dialogs, {});
      ASSERT_EQ(document.lines(), reference.lines()) << (in_place ? "in place" : "appended");
      EXPECT_EQ(dialogs.shown, reference_dialogs.shown);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CsvImportTest, ::testing::ValuesIn(Cases()),
                         testing::CaseName<Case>);

// The file command and its failures, around a document that holds old lines.
class CsvCommandTest : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so changes to the document and the dialogs do
  // not carry over. old_ must stay declared before document_, which is initialised from it.
  const ItemDatabase database_{kExample};
  const Lines old_ = {"old 1", "old 2"};
  LineDocument document_{old_};
  FakeDialogs dialogs_;
  TempDir dir_;
  const Shown open_dialog_ = {Shown::kOpenDialog, std::string(texts::kCsvFilter), "csv", 1};
};

TEST_F(CsvCommandTest, AsksForTheFileThenImportsIt) {
  const std::string path = dir_ / "results.csv";
  WriteBytes(path, "TP,7.2\r\nALB,3.1\r\n");
  // Queues the answer of the file dialog; it has to be there before the command asks.
  dialogs_.open_files.push_back(path);
  OpenCsvCommand(database_, document_, dialogs_, {});
  EXPECT_EQ(dialogs_.shown, Messages{open_dialog_});
  EXPECT_EQ(document_.lines(), (Lines{"TP 7.2 g/dl, ", "Alb 3.1 g/dl, "}));
}

TEST_F(CsvCommandTest, CancelledDialogChangesNothing) {
  // An empty optional stands for a cancelled dialog.
  dialogs_.open_files.push_back(std::nullopt);
  OpenCsvCommand(database_, document_, dialogs_, {});
  EXPECT_EQ(dialogs_.shown, Messages{open_dialog_});
  EXPECT_EQ(document_.lines(), old_);
}

TEST_F(CsvCommandTest, MissingFileOrFolderShowsTwoMessagesAndKeepsTheDocument) {
  const Messages expected = {Info(texts::kFileNotFound), Info(texts::kReadFailed)};
  // A missing file, a folder and an empty path must all end the same way: two messages in this
  // order, a false result and no exception.
  for (const std::string& path : {dir_ / "missing.csv", dir_.path().string(), std::string()}) {
    SCOPED_TRACE(path);
    // New dialogs for each path, because `shown` keeps growing and would still hold the messages
    // of the path before.
    FakeDialogs dialogs;
    EXPECT_FALSE(ImportCsvFile(path, database_, document_, dialogs, {}));
    EXPECT_EQ(dialogs.shown, expected);
    EXPECT_EQ(document_.lines(), old_);
  }
  // The same failure through the command: the file dialog comes first, then both messages, and no
  // error leaves the command.
  dialogs_.open_files.push_back(dir_ / "missing.csv");
  OpenCsvCommand(database_, document_, dialogs_, {});
  EXPECT_EQ(dialogs_.shown, (Messages{open_dialog_, expected[0], expected[1]}));
  EXPECT_EQ(document_.lines(), old_);
}

// An entry that exists but cannot be opened as a file: a socket.
TEST_F(CsvCommandTest, FileThatCannotBeOpenedKeepsTheDocument) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a Unix socket, an entry that cannot be opened as a file";
#else
  const std::string path = dir_ / "socket.csv";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The strict comparison leaves room for the ending NUL, which the copy below includes through
  // the + 1. Being an ASSERT, it stops a path that is too long before the copy.
  ASSERT_LT(path.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Binding creates the entry in the folder, so the path exists and the failure comes from opening
  // it.
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);

  try {
    ImportCsvFile(path, database_, document_, dialogs_, {});
    // Reached only if the import returns; the error has to come as an IoError and not as a false
    // result.
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(ErrorMessage(e), IoErrorMessage(ENXIO));
  }
  ::close(fd);
  // The old lines remain, because opening failed before the document was cleared.
  EXPECT_EQ(document_.lines(), old_);
  EXPECT_TRUE(dialogs_.shown.empty());
#endif
}

// A file that opens but fails to read: the document was already cleared.
TEST_F(CsvCommandTest, ReadFailureAfterOpeningLeavesTheDocumentCleared) {
  const std::string path = "/proc/self/mem";  // reading at offset 0 fails with EIO
  // The platform is tested first, so the path is not looked up at all on Windows.
  if (testing::kOnWindows || !std::filesystem::exists(path)) {
    GTEST_SKIP() << "needs Linux's /proc/self/mem, a file that opens but cannot be read";
  }
  try {
    ImportCsvFile(path, database_, document_, dialogs_, {});
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(ErrorMessage(e), IoErrorMessage(EIO));
  }
  // Unlike a failed opening, this loses the old lines: the clearing comes between opening and
  // reading.
  EXPECT_TRUE(document_.lines().empty());
  EXPECT_TRUE(dialogs_.shown.empty());
}

// The command through the error report: what was appended stays.
TEST_F(CsvCommandTest, OverflowEndsTheCommandWithTheErrorReport) {
  // Local, because the fixture's database has no item that can overflow.
  const ItemDatabase database(With(kExample, {{"BIG", "BIG", "1e4000", "u", "", ""}}));
  const std::string path = dir_ / "results.csv";
  WriteBytes(path, "TP,7.2\r\nBIG,1e4000\r\nALB,3.1\r\n");
  dialogs_.open_files.push_back(path);
  // RunCommand turns the error into an error box, so no catch is needed here and the box appears
  // after the file dialog in `shown`.
  RunCommand(dialogs_, [&] { OpenCsvCommand(database, document_, dialogs_, {}); });
  EXPECT_EQ(dialogs_.shown, (Messages{open_dialog_, qv::testing::ErrorBox(kOverflow)}));
  // ALB follows the failing line and must be missing, as the import stops at the first error.
  EXPECT_EQ(document_.lines(), Lines{"TP 7.2 g/dl, "});
}

}  // namespace
}  // namespace qv
