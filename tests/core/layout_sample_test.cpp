// The start of a sample result file as the layout window shows it: records
// cut by the settings chosen so far, the reader's reasons for a record it
// would leave out, and the codes a column writes.
#include "convert/layout_sample.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "text/sjis.h"

namespace qv {
namespace {

using Fields = std::vector<std::string>;

std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }

// One record reduced to what a test compares. Fields keep the bytes the sample holds, while the
// problem is turned into UTF-8, so the expected texts can be written as plain literals in the
// table.
struct Shown {
  std::uint64_t line;
  Fields fields;
  std::string problem;  // UTF-8
  friend bool operator==(const Shown&, const Shown&) = default;
  // GoogleTest picks this up for failure messages. The fields are converted here because they are
  // otherwise held in Shift-JIS.
  friend std::ostream& operator<<(std::ostream& out, const Shown& s) {
    out << s.line << ":";
    for (const std::string& f : s.fields) out << " [" << SjisToUtf8(f) << "]";
    return out << " " << s.problem;
  }
};

std::vector<Shown> Records(const Sample& sample) {
  std::vector<Shown> shown;
  for (const SampleRecord& r : sample.records) {
    shown.push_back({r.line, r.fields, SjisToUtf8(r.problem)});
  }
  return shown;
}

TEST(LayoutSampleTest, RecordsAreCutAsTheSettingsSay) {
  const auto settings = [](Delimiter delimiter, bool quotes, std::vector<std::uint32_t> widths,
                           std::uint32_t header_lines) {
    Layout layout;
    layout.delimiter = delimiter;
    layout.quotes = quotes;
    layout.widths = std::move(widths);
    layout.header_lines = header_lines;
    return layout;
  };
  struct Case {
    const char* what;
    Layout settings;
    std::string bytes;
    std::vector<Shown> records;
    std::size_t columns;
  };
  const Case cases[] = {
      {"commas and quotes, a line break in a quoted field",
       settings(Delimiter::kComma, true, {}, 0),
       "a,\"b,c\", d\r\n\"two\r\nlines\",x\r\n\r\ny",
       {{1, {"a", "b,c", "d"}, ""}, {2, {"two\r\nlines", "x"}, ""}, {5, {"y"}, ""}},
       3},
      {"no quoting: a quote is a byte",
       settings(Delimiter::kComma, false, {}, 0),
       "\"a,b\"\r\n",
       {{1, {"\"a", "b\""}, ""}},
       2},
      {"a header line skipped, tabs",
       settings(Delimiter::kTab, true, {}, 1),
       "ID\tName\r\n1\t2\r\n",
       {{2, {"1", "2"}, ""}},
       2},
      {"the reader's reason for a record it leaves out",
       settings(Delimiter::kComma, true, {}, 0),
       "\"ab\"c,d\r\nx\r\n",
       {{1, {}, "1行目: 引用符（\"）で囲んだ値の後に区切り文字がありません。この行は使いません。"},
        {2, {"x"}, ""}},
       1},
      {"fixed widths",
       settings(Delimiter::kFixed, true, {2, 3}, 0),
       "AB123\r\nC\r\n",
       {{1, {"AB", "123"}, ""}, {2, {"C", ""}, ""}},
       2},
      {"a width that cuts a character",
       settings(Delimiter::kFixed, true, {2, 2}, 0),
       Sjis("A総B\r\n"),
       {{1,
         {},
         "1行目: 固定長の列の境目が2バイト文字の途中にあります（1列目）。この行は使いません。"}},
       0},
      {"fixed, no widths yet: nothing to cut",
       settings(Delimiter::kFixed, true, {}, 0),
       "AB\r\n",
       {},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Sample sample = CutSample(c.settings, c.bytes);
    EXPECT_EQ(Records(sample), c.records);
    EXPECT_EQ(sample.columns, c.columns);
    // A rejected record carries its reason itself; the sample's own problem stays empty and the
    // other records are still shown.
    EXPECT_EQ(sample.problem, "");
  }
}

TEST(LayoutSampleTest, UtfEightThatCannotComeThroughIsSaid) {
  Layout utf8;
  utf8.encoding = TextEncoding::kUtf8;
  const Sample sample = CutSample(utf8, "a\r\nb,\xF0\x9F\x98\x80\r\n");
  EXPECT_TRUE(sample.records.empty());
  EXPECT_EQ(
      sample.problem,
      Sjis("2行目 3文字目: U+1F600 はShift-JISで表せません。\r\nデータの読み込みに失敗しました。"));
  // The right settings read it.
  EXPECT_EQ(Records(CutSample(utf8, "\xE6\xA4\x9C,x\r\n")),
            (std::vector<Shown>{{1, {Sjis("検"), "x"}, ""}}));
}

TEST(LayoutSampleTest, AColumnsCodesComeOnceInTheirOrder) {
  // Columns count from 1. Column 2 holds M, F, an empty field, M again and, in the last record, no
  // field at all; a column past the widest record gives an empty list.
  const Sample sample = CutSample(Layout{}, "1,M\r\n2,F\r\n3,\r\n4,M\r\n5\r\n");
  EXPECT_EQ(CodesInColumn(sample, 2), (Fields{"M", "F"}));
  EXPECT_EQ(CodesInColumn(sample, 3), Fields{});
}

TEST(LayoutSampleTest, OnlyTheStartOfALongFileIsReadAndNoRecordIsCutShort) {
  testing::TempDir dir;
  std::string file;
  for (int i = 0; i < 1000; ++i) file += "000123,AST," + std::to_string(i) + "\r\n";
  testing::WriteBytes(dir / "long.csv", file);
  // The first lines are 14 bytes each, so a limit of 100 falls two bytes into the eighth; seven
  // whole lines make 98.
  const std::string start = ReadSampleStart(dir / "long.csv", 100);
  EXPECT_LE(start.size(), 100u);
  EXPECT_TRUE(start.ends_with("\r\n"));
  EXPECT_TRUE(file.starts_with(start));
  EXPECT_EQ(ReadSampleStart(dir / "long.csv", file.size() + 1), file);
}

}  // namespace
}  // namespace qv
