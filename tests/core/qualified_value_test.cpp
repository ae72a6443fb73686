// Results written with a comparator, in full-width characters or as grades:
// what the reader takes and what it leaves raw, which marks are certain, and
// the one table of cases through the formatter and every route of the core,
// with the option on and off.
#include "convert/qualified_value.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/convert_text.h"
#include "convert/csv_import.h"
#include "convert/manual_input.h"
#include "convert/utf8_import.h"
#include "database/database_file.h"
#include "support/fake_dialogs.h"
#include "support/qualified_cases.h"
#include "support/temp_dir.h"
#include "text/sjis.h"

namespace qv {

void PrintTo(const QualifiedValue& v, std::ostream* out) {
  *out << (v.kind == QualifiedValue::Kind::kGrade ? "grade " : "number ")
       << static_cast<int>(v.comparator) << " " << static_cast<double>(v.number) << " before "
       << ::testing::PrintToString(std::string(v.before)) << " after "
       << ::testing::PrintToString(std::string(v.after));
}

namespace {

using Kind = QualifiedValue::Kind;
using qv::testing::FakeDialogs;
using qv::testing::qualified::Cases;

std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }

TEST(ReadQualifiedValueTest, ReadsComparatorsNumbersAndGradesAndNothingElse) {
  struct Case {
    const char* value;  // UTF-8
    std::optional<QualifiedValue> read;
    const char* before = "";  // UTF-8, compared after the conversion
    const char* after = "";
  };
  const auto number = [](Comparator c, long double n) {
    return QualifiedValue{Kind::kNumber, c, n};
  };
  const auto grade = [](long double n) {
    return QualifiedValue{Kind::kGrade, Comparator::kEqual, n};
  };
  using C = Comparator;
  const Case cases[] = {
      {"<0.1", number(C::kLess, 0.1L), "<"},
      {"< 0.1", number(C::kLess, 0.1L), "<"},
      {"＜0.1", number(C::kLess, 0.1L), "＜"},
      {"<=5", number(C::kLessOrEqual, 5), "<="},
      {"＜＝5", number(C::kLessOrEqual, 5), "＜＝"},
      {"<＝5", number(C::kLessOrEqual, 5), "<＝"},
      {"≦5", number(C::kLessOrEqual, 5), "≦"},
      {">500", number(C::kGreater, 500), ">"},
      {"＞500", number(C::kGreater, 500), "＞"},
      {">=500", number(C::kGreaterOrEqual, 500), ">="},
      {"≧500", number(C::kGreaterOrEqual, 500), "≧"},
      {" >　 500　", number(C::kGreater, 500), ">"},
      {"0.1未満", number(C::kLess, 0.1L), "", "未満"},
      {"0.1以下", number(C::kLessOrEqual, 0.1L), "", "以下"},
      {"500以上", number(C::kGreaterOrEqual, 500), "", "以上"},
      {"500超", number(C::kGreater, 500), "", "超"},
      {"500超過", number(C::kGreater, 500), "", "超過"},
      {"500 超", number(C::kGreater, 500), "", "超"},
      {"６．８", number(C::kEqual, 6.8L)},
      {"－１．５", number(C::kEqual, -1.5L)},
      {"＋２", number(C::kEqual, 2)},
      {"　6.8　", number(C::kEqual, 6.8L)},
      {"7.2", number(C::kEqual, 7.2L)},
      {"<1e-3", number(C::kLess, 0.001L), "<"},
      {"＞５００", number(C::kGreater, 500), "＞"},
      {"(-)", grade(0)},
      {"(－)", grade(0)},
      {"（－）", grade(0)},
      {"陰性", grade(0)},
      {" 陰性　", grade(0)},
      {"±", grade(0.5L)},
      {"(±)", grade(0.5L)},
      {"+-", grade(0.5L)},
      {"(+-)", grade(0.5L)},
      {"＋－", grade(0.5L)},
      {"(+)", grade(1)},
      {"1+", grade(1)},
      {"(1+)", grade(1)},
      {"陽性", grade(1)},
      {"2+", grade(2)},
      {"++", grade(2)},
      {"(2+)", grade(2)},
      {"３＋", grade(3)},
      {"+++", grade(3)},
      {"4+", grade(4)},
      {"++++", grade(4)},
      {"(++++)", grade(4)},
      // Raw text, never guessed.
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"100<", std::nullopt},
      {"L300", std::nullopt},
      {"1-4", std::nullopt},
      {"<", std::nullopt},
      {"<5以下", std::nullopt},
      {"< =5", std::nullopt},
      {"<abc", std::nullopt},
      {"5 5", std::nullopt},
      {"\t5", std::nullopt},
      {"<\t5", std::nullopt},
      {"5+", std::nullopt},
      {"0+", std::nullopt},
      {"+++++", std::nullopt},
      {"(+", std::nullopt},
      {"陰性陰性", std::nullopt},
      {"(陰性)", std::nullopt},
      {"", std::nullopt},
      {"　", std::nullopt},
      {"溶血", std::nullopt},
      {"１，５", std::nullopt},
      {"0.1未", std::nullopt},
      {"以上500", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string value = Sjis(c.value);
    std::optional<QualifiedValue> read = ReadQualifiedValue(value, '.');
    if (read) {
      EXPECT_EQ(std::string(read->before), Sjis(c.before));
      EXPECT_EQ(std::string(read->after), Sjis(c.after));
      read->before = {};
      read->after = {};
    }
    EXPECT_EQ(read, c.read);
  }
  // The number parser's separator: with "," a decimal comma, and "．" is no
  // separator.
  EXPECT_EQ(ReadQualifiedValue("<0,1", ','),
            (QualifiedValue{Kind::kNumber, Comparator::kLess, 0.1L, "<", ""}));
  EXPECT_EQ(ReadQualifiedValue("<0.1", ','), std::nullopt);
  EXPECT_EQ(ReadQualifiedValue(Sjis("６．８"), ','), std::nullopt);
  // Characters are read from the start of the value, never from a second
  // byte: the last four bytes here are those of "以下", but they begin inside
  // the pair 0x95 0x88.
  EXPECT_EQ(ReadQualifiedValue("5\x95\x88\xC8\x89\xBA", '.'), std::nullopt);
}

TEST(ReadQualifiedValueTest, MarksOnlyWhatIsCertain) {
  const auto value = [](const char* text) { return *ReadQualifiedValue(Sjis(text), '.'); };
  struct Case {
    const char* value;
    long double limit;
    bool below;
    bool above;
  };
  const Case cases[] = {
      {"4.9", 5, true, false},   {"5", 5, false, false},      {"5.1", 5, false, true},
      {"<5", 5, true, false},    {"<5", 4.9L, false, false},  {"<=5", 5, false, false},
      {"<=4.9", 5, true, false}, {"50未満", 50, true, false}, {"50以下", 50, false, false},
      {">5", 5, false, true},    {">5", 5.1L, false, false},  {">=5", 5, false, false},
      {">=5.1", 5, false, true}, {"5超", 5, false, true},     {"5以上", 5, false, false},
      {"≧6", 5, false, true},    {"≦4", 5, true, false},      {"<9", 5, false, false},
      {">1", 5, false, false},   {"(+)", 0, false, true},     {"±", 0.5L, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " against " + std::to_string(static_cast<double>(c.limit)));
    EXPECT_EQ(CertainlyBelow(value(c.value), c.limit), c.below);
    EXPECT_EQ(CertainlyAbove(value(c.value), c.limit), c.above);
  }
  EXPECT_TRUE(OnGradeScale(0));
  EXPECT_TRUE(OnGradeScale(4));
  EXPECT_FALSE(OnGradeScale(4.8L));
  EXPECT_FALSE(OnGradeScale(-0.5L));
}

// The table's items, loaded with their ranges file as the program loads them.
class QualifiedRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteBytes(dir_ / "q.edb", testing::qualified::DataBaseFile());
    testing::WriteBytes(dir_ / "q.edr", testing::qualified::RangesFile());
    FakeDialogs dialogs;
    ASSERT_TRUE(
        LoadDataBaseWithRanges(dir_ / "q.edb", database_, dialogs, '.', RangesJoin::kReplace));
    ASSERT_TRUE(dialogs.shown.empty());
  }
  const Item& ItemNamed(std::string_view name) const {
    for (const Item& item : database_.items()) {
      if (item.Name == name) return item;
    }
    throw std::logic_error("no such item");
  }
  testing::TempDir dir_;
  ItemDatabase database_;
};

// The formatter of the routes and the step-by-step one give every line of the
// table, with the option on and off and High-Low on and off.
TEST_F(QualifiedRoutesTest, TheFormattersGiveTheTable) {
  for (const bool judge : {true, false}) {
    for (const bool high_low : {true, false}) {
      const ConvertOptions options{high_low, '.', {}, judge};
      for (const testing::qualified::Case& c : Cases()) {
        SCOPED_TRACE(std::string(c.name) + "," + c.value + (judge ? " -J" : "") +
                     (high_low ? " -H" : ""));
        const Item& item = ItemNamed(c.name);
        const Limits limits =
            ChooseLimits({}, item.Low, item.High, database_.ranges().Rows(item.Name), '.');
        const std::string value = Sjis(c.value);
        const std::string expected = judge ? c.judged : c.raw;
        const std::string line =
            MakeReportLine(item.NewName, value, item.Order, item.Unit, limits, options);
        EXPECT_EQ(line, Sjis(high_low ? expected : testing::qualified::WithoutHighLow(expected)));
        std::string fast;
        ReportFormatter(item, limits, options).Format(value, fast);
        EXPECT_EQ(fast, line);
      }
    }
  }
}

// Every route of the core gives the same table: a result file in Shift-JIS
// and in UTF-8, the text converted in place, and manual entry.
TEST_F(QualifiedRoutesTest, EveryRouteGivesTheTable) {
  using testing::qualified::ReportLines;
  for (const bool judge : {true, false}) {
    SCOPED_TRACE(judge ? "judged" : "raw");
    const ConvertOptions options{true, '.', {}, judge};
    const std::vector<std::string> expected = ReportLines(judge, true);
    FakeDialogs dialogs;

    LineDocument csv;
    ImportCsvLines(testing::qualified::ResultFile(), database_, csv, dialogs, options);
    EXPECT_EQ(csv.lines(), expected);

    LineDocument utf8;
    EXPECT_TRUE(ImportUtf8ResultFile("q.csv", testing::qualified::Utf8ResultFile(), database_, utf8,
                                     dialogs, options));
    EXPECT_EQ(utf8.lines(), expected);

    // In place the value ends at the first space: the spaced cases stay out.
    LineDocument text;
    std::vector<std::string> converted;
    for (std::size_t i = 0; i < Cases().size(); ++i) {
      if (Cases()[i].spaced) continue;
      text.Append(Sjis(std::string(" ") + Cases()[i].name + " " + Cases()[i].value + " "));
      converted.push_back(expected[i]);
    }
    ConvertDocument(database_, text, dialogs, options);
    EXPECT_EQ(text.lines(), converted);

    // Manual entry: one value per item, each case on its own.
    for (std::size_t i = 0; i < Cases().size(); ++i) {
      std::vector<ManualInputRow> rows = MakeManualInputRows(database_);
      for (ManualInputRow& row : rows) {
        if (row.Name == Cases()[i].name) row.Value = Sjis(Cases()[i].value);
      }
      LineDocument typed;
      ConfirmManualInput(rows, typed, options);
      EXPECT_EQ(typed.lines(), std::vector<std::string>{expected[i]}) << Cases()[i].value;
    }
  }
}

// The critical notice counts what the option reads: K 6.8, Glu >500 and
// Glu ６．８ together, not K alone.
TEST_F(QualifiedRoutesTest, TheCriticalNoticeNamesWhatTheOptionReads) {
  const std::string csv = Sjis("K,6.8\r\nGlu,>500\r\nGlu,６．８\r\nK,(+)\r\n");
  for (const bool judge : {true, false}) {
    LineDocument document;
    FakeDialogs dialogs;
    ImportCsvLines(csv, database_, document, dialogs, ConvertOptions{false, '.', {}, judge});
    std::string notice = "危険値があります。\r\nK 6.8 mmol/L（危険上限 6）";
    if (judge) notice += "\r\nGlu >500 mg/dL（危険上限 500）\r\nGlu 6.8 mg/dL（危険下限 50）";
    notice += "\r\n判定: 指定なし（性別・年齢別の基準値は使っていません）";
    EXPECT_EQ(dialogs.shown, std::vector{testing::Critical(Sjis(notice))});
  }
}

}  // namespace
}  // namespace qv
