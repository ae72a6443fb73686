// UTF-8 result files through 開く(&O)...: the filter chosen in the open
// dialog says how the file is read, a byte-order mark makes it UTF-8 under
// any filter, and UTF-8 that cannot become Shift-JIS leaves the document as
// it was, with one message that says where.
#include "convert/utf8_import.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/csv_import.h"
#include "interaction/error_messages.h"
#include "support/fake_dialogs.h"
#include "support/systems.h"
#include "support/temp_dir.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv {
namespace {

using qv::testing::FakeDialogs;
using qv::testing::Info;
using qv::testing::Shown;
using qv::testing::TempDir;
using qv::testing::WriteBytes;
using Lines = std::vector<std::string>;
using Messages = std::vector<Shown>;

std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }

const std::string kNotIn(texts::kNotInDataBase);
const std::string kBom(kUtf8ByteOrderMark);
constexpr int kShiftJisFilter = 1;
constexpr int kAllFilesFilter = 2;

// The window's message for a refused file, as the user reads it.
std::string Refusal(std::string_view utf8) {
  return Sjis(utf8) + "\r\n" + std::string(texts::kReadFailed);
}

TEST(Utf8ResultText, DropsALeadingByteOrderMarkAndStopsAtTheEndOfFileByte) {
  EXPECT_EQ(Utf8ResultText(kBom + "TP,7.2\r\n\x1A" + "GLU,95"), "TP,7.2\r\n");
  EXPECT_EQ(Utf8ResultText("TP," + kBom), "TP," + kBom);  // only a leading one
  EXPECT_EQ(Utf8ResultText(kBom), "");
  EXPECT_EQ(Utf8ResultText(""), "");
}

TEST(PositionInUtf8, CountsLinesAndCharactersAsAnEditorDoes) {
  struct Case {
    std::string text;
    std::size_t offset, line, column;
  };
  const Case cases[] = {
      {"", 0, 1, 1},
      {"ab\ncd", 4, 2, 2},
      {"a\r\nb", 3, 2, 1},       // CR LF is one line end
      {"a\r\nb", 2, 2, 1},       // between its CR and LF
      {"a\r\rb\n\nc", 6, 5, 1},  // CR, CR, LF, LF: four line ends
      {"総蛋白X", 9, 1, 4},      // three characters of three bytes each
      {"ab", 99, 1, 3},          // past the end: the end
  };
  for (const Case& c : cases) {
    const TextPosition position = PositionInUtf8(c.text, c.offset);
    EXPECT_EQ(position.line, c.line) << c.text << " at " << c.offset;
    EXPECT_EQ(position.column, c.column) << c.text << " at " << c.offset;
  }
}

// Names holding an NEC or IBM pair take the code their character encodes to;
// a database without such names is used as it is.
TEST(WithNamesByCharacters, GivesTheCanonicalCodesOnlyWhereANameNeedsThem) {
  const ItemDatabase plain(
      std::vector<Item>{{"TP", "TP", "1", "", "", ""}, {"\x81\xCA", "not", "1", "", "", ""}});
  EXPECT_FALSE(WithNamesByCharacters(plain).has_value());

  const ItemDatabase paired(std::vector<Item>{{"TP", "TP", "1", "", "", ""},
                                              {"\xFA\x54X", "\xFA\x54", "1", "", "", ""},
                                              {"\x87\x9A", "because", "", "", "", ""}});
  const std::optional<ItemDatabase> copy = WithNamesByCharacters(paired);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->items(),
            (std::vector<Item>{{"TP", "TP", "1", "", "", ""},
                               {"\x81\xCAX", "\xFA\x54", "1", "", "", ""},  // the name only
                               {"\x81\xE6", "because", "", "", "", ""}}));
  EXPECT_TRUE(copy->ContainsName("\x81\xCAX"));
  EXPECT_EQ(paired[1].Name, "\xFA\x54X");  // the database itself stays as it was
}

// The rows of the ranges stay under their names: the item that takes its
// canonical code finds them by its characters, with the rows of the other
// code, in file order.
TEST(WithNamesByCharacters, TheItemFindsTheRowsOfBothCodes) {
  ItemDatabase paired(
      std::vector<Item>{{"TP", "TP", "1", "", "", ""}, {"\xFA\x54X", "\xFA\x54", "1", "", "", ""}});
  const RangeRow tp{"", "", "", "6", "8", "", ""};
  const RangeRow male{"M", "", "", "1", "2", "", "3"};
  const RangeRow female{"F", "", "", "1.5", "2", "", ""};
  paired.ranges().AddRow("TP", tp);
  paired.ranges().AddRow("\xFA\x54X", male);
  paired.ranges().AddRow("\x81\xCAX", female);
  const std::optional<ItemDatabase> copy = WithNamesByCharacters(paired);
  ASSERT_TRUE(copy.has_value());
  EXPECT_TRUE(copy->ranges() == paired.ranges());
  std::vector<RangeRow> scratch;
  const auto rows = copy->ranges().ItemRows(copy->items()[1].Name, scratch);
  EXPECT_EQ(std::vector<RangeRow>(rows.begin(), rows.end()), (std::vector<RangeRow>{male, female}));
  const auto own = paired.ranges().ItemRows("\xFA\x54X", scratch);
  EXPECT_EQ(std::vector<RangeRow>(own.begin(), own.end()), (std::vector<RangeRow>{male, female}));
  const auto tp_rows = copy->ranges().ItemRows("TP", scratch);
  EXPECT_EQ(std::vector<RangeRow>(tp_rows.begin(), tp_rows.end()), std::vector<RangeRow>{tp});
}

class Utf8OpenTest : public ::testing::Test {
 protected:
  // The command with the file `bytes` chosen under `filter`.
  void Open(std::string_view bytes, int filter, FakeDialogs& dialogs) {
    WriteBytes(dir_ / "in.csv", bytes);
    dialogs.open_files = {dir_ / "in.csv"};
    dialogs.open_filters = {filter};
    OpenCsvCommand(database_, document_, dialogs, {});
  }

  const ItemDatabase database_{std::vector<Item>{
      {"TP", "TP", "1", "g/dl", "6.5", "8.3"},
      {Sjis("アルブミン"), "Alb", "1", "g/dl", "3.8", "5.3"},
      {"\xFA\x54X", "NOTX", "1", "u", "", ""},  // ￢X with ￢ in its IBM code
      {"DUP", "D1", "1", "u", "", ""},
      {"DUP", "D2", "10", "u", "", ""},
  }};
  const Lines old_ = {"old 1", "old 2"};
  LineDocument document_{old_};
  TempDir dir_;
};

TEST_F(Utf8OpenTest, TheFilterOrAByteOrderMarkChoosesUtf8) {
  const std::string utf8 = "TP,7.2\r\nアルブミン,3.1\r\nGLU,95\r\n";
  const Lines report = {"TP 7.2 g/dl, ", "Alb 3.1 g/dl, ", "GLU" + kNotIn};
  const std::string duplicate = "DUP" + std::string(texts::kDuplicateInDataBase);
  struct Case {
    const char* what;
    int filter;
    std::string bytes;
    Lines lines;
    Messages messages = {};
  };
  const Case cases[] = {
      {"CR LF", kCsvUtf8Filter, utf8, report},
      {"a byte-order mark", kCsvUtf8Filter, kBom + utf8, report},
      {"a byte-order mark, the Shift-JIS filter", kShiftJisFilter, kBom + utf8, report},
      {"a byte-order mark, all files", kAllFilesFilter, kBom + utf8, report},
      {"the Shift-JIS file under the Shift-JIS filter", kShiftJisFilter, Sjis(utf8), report},
      {"UTF-8 under the Shift-JIS filter is read as Shift-JIS bytes",
       kShiftJisFilter,
       utf8,
       {"TP 7.2 g/dl, ", "アルブミン" + kNotIn, "GLU" + kNotIn}},
      {"a lone CR ends a line, a last line without one counts",
       kCsvUtf8Filter,
       "TP,7.2\rGLU,95",
       {"TP 7.2 g/dl, ", "GLU" + kNotIn}},
      {"a lone LF ends a line, as Linux tools write it",
       kCsvUtf8Filter,
       "TP,7.2\nGLU,95\n",
       {"TP 7.2 g/dl, ", "GLU" + kNotIn}},
      {"a byte-order mark and LF line ends",
       kShiftJisFilter,
       kBom + "TP,7.2\n\nGLU,95",
       {"TP 7.2 g/dl, ", kNotIn, "GLU" + kNotIn}},
      {"CR LF, CR and LF in one file; a final line end adds no line",
       kCsvUtf8Filter,
       "TP,1\r\nTP,2\rTP,3\nTP,4\n\r",
       {"TP 1 g/dl, ", "TP 2 g/dl, ", "TP 3 g/dl, ", "TP 4 g/dl, ", kNotIn}},
      {"U+240A and U+240D, a line's LF and CR in a UTF-8 report, stay in their line",
       kCsvUtf8Filter,
       "TP,7\u240A1\r\nTP,8\u240D\n",
       {"TP 7\n1 g/dl, ", "TP 8\r g/dl, "}},
      {"the Shift-JIS twin with LF line ends is one line",
       kShiftJisFilter,
       Sjis("TP,7.2\nGLU,95\n"),
       {"TP 7.2\nGLU,95\n g/dl, "}},
      {"the end-of-file byte ends it",
       kCsvUtf8Filter,
       "TP,7.2\r\n\x1A"
       "GLU,95\r\n",
       {"TP 7.2 g/dl, "}},
      {"half-width katakana and the pair of ￢",
       kCsvUtf8Filter,
       "ｱ,1\r\n￢X,5\r\n",
       {Sjis("ｱ") + kNotIn, "NOTX 5 u, "}},
      {"a name twice in the database",
       kCsvUtf8Filter,
       kBom + "DUP,2\r\n",
       {"D2 20 u, "},
       {Info(duplicate)}},
      {"an empty file", kCsvUtf8Filter, "", {}},
      {"a byte-order mark alone", kShiftJisFilter, kBom, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    document_ = LineDocument(old_);
    FakeDialogs dialogs;
    Open(c.bytes, c.filter, dialogs);
    EXPECT_EQ(document_.lines(), c.lines);
    EXPECT_EQ(dialogs.messages(), c.messages);
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown[0],
              (Shown{Shown::kOpenDialog, std::string(texts::kCsvFilter), "csv", 1}));
  }
}

// One message that names the file, the line and the column, and the document
// stays as it was; nothing else is shown, not even what lines before the
// refused one would have said.
TEST_F(Utf8OpenTest, UnconvertibleUtf8LeavesTheDocumentWithOneMessage) {
  struct Case {
    int filter;
    std::string bytes;
    std::string message;  // UTF-8
  };
  const Case cases[] = {
      {kCsvUtf8Filter, "TP,7.2\r\nDUP,1\r\nGLU,😀\r\n",
       "in.csv: 3行目 5文字目: U+1F600 はShift-JISで表せません。"},
      {kShiftJisFilter, kBom + "TP,7\xFF\r\n",
       "in.csv: 1行目 5文字目: UTF-8として読めないデータがあります。"},
      {kCsvUtf8Filter, Sjis("アルブミン,3.1\r\n"),  // a Shift-JIS file under the UTF-8 filter
       "in.csv: 1行目 1文字目: UTF-8として読めないデータがあります。"},
      {kCsvUtf8Filter, "TP,1\nGLU,가\r\n",  // a lone LF ends a line for the count
       "in.csv: 2行目 5文字目: U+AC00 はShift-JISで表せません。"},
      {kCsvUtf8Filter, "DUP,\xED\xA0\x80\r\n",  // a surrogate's bytes
       "in.csv: 1行目 5文字目: UTF-8として読めないデータがあります。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FakeDialogs dialogs;
    Open(c.bytes, c.filter, dialogs);
    EXPECT_EQ(document_.lines(), old_);
    EXPECT_EQ(dialogs.messages(), Messages{Info(Refusal(c.message))});
  }

  // The name without its folders.
  EXPECT_EQ(Utf8RefusalMessage("C:\\データ\\結果.csv", "😀", {0, U'\U0001F600'}),
            Refusal("結果.csv: 1行目 1文字目: U+1F600 はShift-JISで表せません。"));
  EXPECT_EQ(Utf8RefusalMessage("/home/user/結果.csv", "a\xFF", {1, 0}),
            Refusal("結果.csv: 1行目 2文字目: UTF-8として読めないデータがあります。"));
}

TEST_F(Utf8OpenTest, MissingOrUnreadableFilesAsForShiftJis) {
  FakeDialogs dialogs;
  dialogs.open_files = {dir_ / "missing.csv"};
  dialogs.open_filters = {kCsvUtf8Filter};
  OpenCsvCommand(database_, document_, dialogs, {});
  EXPECT_EQ(dialogs.messages(), (Messages{Info(texts::kFileNotFound), Info(texts::kReadFailed)}));
  EXPECT_EQ(document_.lines(), old_);

  // A file that opens but cannot be read: the UTF-8 file is read before the
  // document is cleared, so it stays as it was.
  const std::string path = "/proc/self/mem";
  if (testing::kOnWindows || !std::filesystem::exists(path)) {
    GTEST_SKIP() << "needs Linux's /proc/self/mem, a file that opens but cannot be read";
  }
  FakeDialogs unreadable;
  unreadable.open_files = {path};
  unreadable.open_filters = {kCsvUtf8Filter};
  try {
    OpenCsvCommand(database_, document_, unreadable, {});
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(ErrorMessage(e), IoErrorMessage(EIO));
  }
  EXPECT_EQ(document_.lines(), old_);
}

// A file of several megabytes is converted a piece at a time: the same lines
// and messages as its Shift-JIS twin; a refusal in its last piece still
// leaves the document as it was, with no message from the pieces before.
TEST_F(Utf8OpenTest, ALargeFileGivesTheLinesOfItsShiftJisTwin) {
  std::string utf8;
  constexpr int kLines = 200'000;
  for (int i = 0; i < kLines; ++i) {
    switch (i % 4) {
      case 0:
        utf8 += "TP," + std::to_string(i % 97);
        break;
      case 1:
        utf8 += "アルブミン,3." + std::to_string(i % 10);
        break;
      case 2:
        utf8 += "検査" + std::to_string(i) + ",1";
        break;
      default:
        utf8 += i % 1000 == 3 ? "DUP,1" : "￢X,2";
        break;
    }
    utf8 += i % 3 == 0 ? "\r" : "\r\n";
  }
  ASSERT_GT(utf8.size(), 2u << 20) << "three pieces of a megabyte at least";

  const std::string twin = dir_ / "twin.csv";
  WriteBytes(twin, Sjis(utf8));
  LineDocument expected;
  FakeDialogs expected_dialogs;
  const ItemDatabase by_characters(WithNamesByCharacters(database_)->items());
  ASSERT_TRUE(ImportCsvFile(twin, by_characters, expected, expected_dialogs, {}));
  ASSERT_EQ(expected.LineCount(), std::size_t{kLines});

  FakeDialogs dialogs;
  Open(utf8, kCsvUtf8Filter, dialogs);
  EXPECT_TRUE(document_.lines() == expected.lines());
  EXPECT_EQ(dialogs.messages(), expected_dialogs.messages());
  EXPECT_EQ(dialogs.messages().size(), std::size_t{kLines / 1000});

  document_ = LineDocument(old_);
  FakeDialogs refused;
  Open(utf8 + "GLU,😀\r\n", kCsvUtf8Filter, refused);
  EXPECT_EQ(document_.lines(), old_);
  EXPECT_EQ(refused.messages(),
            Messages{Info(Refusal("in.csv: " + std::to_string(kLines + 1) +
                                  "行目 5文字目: U+1F600 はShift-JISで表せません。"))});
}

// Where a piece's end meets a line end or what becomes the end of the file,
// the lines are still those of the whole file: U+F71A (the byte 0x1A) ends
// the whole file, a CR LF split by the piece's end is one line end, a CR
// followed by U+240A ends its line and the LF that U+240A stands for starts
// the next. What follows the end of the file is still checked.
TEST_F(Utf8OpenTest, PiecesEndWhereTheShiftJisFormEnds) {
  std::string lines;
  while (lines.size() < (std::size_t{1} << 20) + 100) lines += "TP,6\r\n";
  const std::string before_cr = "TP,2," + std::string((1 << 20) - 6, 'x');  // a CR at 2^20 - 1
  struct Case {
    const char* what;
    std::string utf8, sjis;
  };
  const Case cases[] = {
      {"the end of the file in the first piece", "TP,1\r\n\uF71A\r\n" + lines,
       "TP,1\r\n\x1A\r\n" + lines},
      {"the end of the file in a later piece", lines + "TP,1\r\n\uF71A\r\n" + lines,
       lines + "TP,1\r\n\x1A\r\n" + lines},
      {"CR, then U+240A in the next piece", before_cr + "\r\u240ATP,3\r\n",
       before_cr + "\r\n\nTP,3\r\n"},
      {"CR LF across the piece's end", before_cr + "\r\nTP,3\n", before_cr + "\r\nTP,3\r\n"},
      {"LF at the piece's end", before_cr + "\nTP,3\nTP,4", before_cr + "\r\nTP,3\r\nTP,4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string twin = dir_ / "twin.csv";
    WriteBytes(twin, c.sjis);
    LineDocument expected;
    FakeDialogs none;
    ASSERT_TRUE(ImportCsvFile(twin, database_, expected, none, {}));
    document_ = LineDocument(old_);
    FakeDialogs dialogs;
    Open(c.utf8, kCsvUtf8Filter, dialogs);
    EXPECT_TRUE(document_.lines() == expected.lines())
        << document_.LineCount() << " lines against " << expected.LineCount();
    EXPECT_EQ(dialogs.messages(), Messages{});
  }

  document_ = LineDocument(old_);
  FakeDialogs refused;
  Open(lines + "TP,1\r\n\uF71A\r\n" + lines + "GLU,😀\r\n", kCsvUtf8Filter, refused);
  EXPECT_EQ(document_.lines(), old_);
  ASSERT_EQ(refused.messages().size(), 1u);
  EXPECT_NE(SjisToUtf8(refused.messages()[0].text).find("U+1F600"), std::string::npos);
}

}  // namespace
}  // namespace qv
