// Reference intervals by sex and age and critical limits: which row a result
// is checked against, the marks it gets, the rows dialog's check and the
// table of rows kept per Name.
#include "database/ranges.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/report_line.h"
#include "platform/errors.h"
#include "support/fake_dialogs.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv {

void PrintTo(const RangeRow& row, std::ostream* out) {
  *out << "{";
  for (int column = 0; column < RangeRow::kFieldCount; ++column) {
    *out << (column ? ", " : "") << ::testing::PrintToString(row.Field(column));
  }
  *out << "}";
}

namespace {

using qv::testing::FakeDialogs;
using qv::testing::Info;
using Rows = std::vector<RangeRow>;

const Patient kNobody;
const Patient kMan{Sex::Male, std::nullopt};
const Patient kWoman{Sex::Female, std::nullopt};
Patient Aged(Sex sex, long double age) { return Patient{sex, age}; }

// The lines of all the tables below: an item Hb / Hb / 1 / g/dL with its own
// limits 11.6 and 16.8.
std::string Line(const Rows& rows, const Patient& patient, std::string_view value, bool high_low,
                 FormatResult* result = nullptr) {
  const ConvertOptions options{high_low, '.', patient};
  const Limits limits = ChooseLimits(patient, "11.6", "16.8", rows, '.');
  return MakeReportLine("Hb", value, "1", "g/dL", limits, options, result);
}

std::string Marked(std::string_view utf8) { return Utf8ToSjis(utf8); }

// Rows × patients × values: the row that wins, and so the marks.
TEST(ChooseLimitsTest, TheRowThatAppliesGivesTheMarks) {
  const Rows by_sex = {
      {"M", "", "", "13.7", "16.8", "", ""},
      {"F", "", "", "11.6", "14.8", "", ""},
  };
  // How narrowly they fit: a sex and an age band, an age band, a sex,
  // neither; the first of each kind in the file.
  const Rows ranked = {
      {"", "", "", "1", "2", "", ""},     // neither
      {"", "0", "18", "3", "4", "", ""},  // an age bound
      {"M", "", "", "5", "6", "", ""},    // a sex
      {"M", "65", "", "7", "8", "", ""},  // a sex and an age bound
      {"M", "", "", "9", "10", "", ""},   // a second with a sex: never first
      {"", "", "", "11", "12", "", ""},   // a second with neither
  };
  const Rows open_bounds = {
      {"", "", "18", "20", "", "", ""},  // under 18: Low 20, the item's High
      {"", "18", "", "", "10", "", ""},  // from 18: the item's Low, High 10
  };
  struct Case {
    const char* what;
    Rows rows;
    Patient patient;
    std::string value;
    Limits limits;
    std::string line;  // High-Low on, UTF-8
  };
  const Case cases[] = {
      // The issue's own: a man's Hb of 13.0 is low, a woman's is not.
      {"man, Hb 13.0", by_sex, kMan, "13.0", {"13.7", "16.8"}, "Hb 13 g/dL ↓, "},
      {"woman, Hb 13.0", by_sex, kWoman, "13.0", {"11.6", "14.8"}, "Hb 13 g/dL, "},
      {"woman, Hb 15", by_sex, kWoman, "15", {"11.6", "14.8"}, "Hb 15 g/dL ↑, "},
      {"sex not given: the item's", by_sex, kNobody, "13.0", {"11.6", "16.8"}, "Hb 13 g/dL, "},
      {"age alone does not give a sex",
       by_sex,
       Aged(Sex::Unspecified, 40),
       "17",
       {"11.6", "16.8"},
       "Hb 17 g/dL ↑, "},
      {"no rows: the item's", {}, kMan, "11", {"11.6", "16.8"}, "Hb 11 g/dL ↓, "},
      // Preference.
      {"sex and age win", ranked, Aged(Sex::Male, 70), "1", {"7", "8"}, "Hb 1 g/dL ↓, "},
      {"sex, age outside", ranked, Aged(Sex::Male, 40), "1", {"5", "6"}, "Hb 1 g/dL ↓, "},
      {"an age band over a sex", ranked, Aged(Sex::Male, 10), "1", {"3", "4"}, "Hb 1 g/dL ↓, "},
      {"sex, no age", ranked, kMan, "1", {"5", "6"}, "Hb 1 g/dL ↓, "},
      {"an age bound over neither",
       ranked,
       Aged(Sex::Female, 10),
       "1",
       {"3", "4"},
       "Hb 1 g/dL ↓, "},
      {"the first of neither", ranked, Aged(Sex::Female, 40), "1", {"1", "2"}, "Hb 1 g/dL, "},
      {"nobody: the first of neither", ranked, kNobody, "1", {"1", "2"}, "Hb 1 g/dL, "},
      // Bounds: AgeFrom <= age < AgeTo; an empty bound is open; an empty
      // Low or High in a row is the item's own.
      {"17.9 is under 18",
       open_bounds,
       Aged(Sex::Unspecified, 17.9L),
       "17",
       {"20", "16.8"},
       "Hb 17 g/dL ↓ ↑, "},
      {"18 is from 18",
       open_bounds,
       Aged(Sex::Unspecified, 18),
       "11",
       {"11.6", "10"},
       "Hb 11 g/dL ↓ ↑, "},
      {"0 is under 18",
       open_bounds,
       Aged(Sex::Unspecified, 0),
       "19",
       {"20", "16.8"},
       "Hb 19 g/dL ↓ ↑, "},
      {"150 is from 18",
       open_bounds,
       Aged(Sex::Unspecified, 150),
       "10",
       {"11.6", "10"},
       "Hb 10 g/dL ↓, "},
      {"no age: no row with a bound", open_bounds, kWoman, "12", {"11.6", "16.8"}, "Hb 12 g/dL, "},
      // Rows that cannot be read never apply.
      {"a wrong sex",
       {{"m", "", "", "1", "2", "", ""}},
       kMan,
       "12",
       {"11.6", "16.8"},
       "Hb 12 g/dL, "},
      {"a bound that is no number",
       {{"", "x", "", "1", "2", "", ""}},
       Aged(Sex::Male, 40),
       "12",
       {"11.6", "16.8"},
       "Hb 12 g/dL, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Limits limits = ChooseLimits(c.patient, "11.6", "16.8", c.rows, '.');
    EXPECT_EQ(limits.Low, c.limits.Low);
    EXPECT_EQ(limits.High, c.limits.High);
    const std::string on = Marked(c.line);
    EXPECT_EQ(Line(c.rows, c.patient, c.value, true), on);
    // High-Low off: no marks whatever the limits.
    EXPECT_EQ(Line(c.rows, c.patient, c.value, false), on.substr(0, on.find(" g/dL") + 5) + ", ");
  }
}

// Each limit from the most specific row that applies and gives it: Low and
// High together, each critical limit on its own; an age band outranks a sex.
TEST(ChooseLimitsTest, EachLimitComesFromTheMostSpecificRowThatGivesIt) {
  // ALP: adult men, children of either sex. K: critical limits for
  // everybody, a child row and a woman's row without critical limits.
  const Rows alp = {
      {"M", "", "", "38", "113", "", ""},
      {"", "0", "15", "100", "400", "", ""},
  };
  const Rows k = {
      {"", "", "", "", "", "2.5", "6.0"},
      {"", "0", "15", "3.6", "5.2", "", ""},
      {"F", "", "", "3.5", "4.9", "", ""},
      {"M", "70", "", "", "5", "", "6.5"},
  };
  struct Case {
    const char* what;
    const Rows* rows;  // ALP's own limits are 38-113, K's 3.6-4.8
    Patient patient;
    Limits limits;
    bool no_band;
  };
  const Case cases[] = {
      {"a boy of 10: the children's row", &alp, Aged(Sex::Male, 10), {"100", "400"}, false},
      {"a child of 10 of no known sex", &alp, Aged(Sex::Unspecified, 10), {"100", "400"}, false},
      {"a man of 40: the men's", &alp, Aged(Sex::Male, 40), {"38", "113"}, false},
      {"a man, no age", &alp, kMan, {"38", "113"}, false},
      {"nobody: the item's", &alp, kNobody, {"38", "113"}, false},
      {"a woman of 40, above the only band", &alp, Aged(Sex::Female, 40), {"38", "113"}, false},
      {"a girl of 10: the child row, critical from the general one",
       &k,
       Aged(Sex::Female, 10),
       {"3.6", "5.2", "2.5", "6.0"},
       false},
      {"a woman of 45: her row, critical from the general one",
       &k,
       Aged(Sex::Female, 45),
       {"3.5", "4.9", "2.5", "6.0"},
       false},
      {"nobody: the general row's critical limits",
       &k,
       kNobody,
       {"3.6", "4.8", "2.5", "6.0"},
       false},
      {"a man of 75: High from his row with the item's Low, his own critical high",
       &k,
       Aged(Sex::Male, 75),
       {"3.6", "5", "2.5", "6.5"},
       false},
      {"a man of 40: in the gap between 15 and 70",
       &k,
       Aged(Sex::Male, 40),
       {"3.6", "4.8", "2.5", "6.0"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool is_alp = c.rows == &alp;
    const LimitChoice choice =
        ChooseLimitsFor(c.patient, is_alp ? "38" : "3.6", is_alp ? "113" : "4.8", *c.rows, '.');
    EXPECT_EQ(choice.limits, c.limits);
    EXPECT_EQ(choice.no_band_for_age, c.no_band);
  }
  // The issue that started it: a boy of 10 with ALP 300 is not high, with
  // his sex given or not.
  for (const Patient& boy : {Aged(Sex::Male, 10), Aged(Sex::Unspecified, 10)}) {
    const Limits limits = ChooseLimits(boy, "38", "113", alp, '.');
    EXPECT_EQ(MakeReportLine("ALP", "300", "1", "U/L", limits, ConvertOptions{true, '.', boy}),
              "ALP 300 U/L, ");
  }
  // A child row without critical limits keeps the general row's: K 6.8 stays critical.
  const Limits child = ChooseLimits(Aged(Sex::Female, 10), "3.6", "4.8", k, '.');
  FormatResult result;
  MakeReportLine("K", "6.8", "1", "mmol/L", child, ConvertOptions{true, '.', {}}, &result);
  EXPECT_TRUE(result.critical);
}

// Critical limits: " ↓↓" and " ↑↑" in place of the marks, whether High-Low
// is on or not (off, no other mark); at the limit is not beyond it. The
// notice names the limit crossed, scaled as the value is.
TEST(ChooseLimitsTest, CriticalLimitsMarkAndReport) {
  const Rows rows = {
      {"M", "", "", "13.7", "16.8", "6", "20"},
      {"", "", "", "", "", "5", ""},
  };
  struct Case {
    Patient patient;
    std::string value;
    std::string order;
    std::string line_on;   // UTF-8, High-Low on
    std::string line_off;  // UTF-8, High-Low off
    std::string limit;     // the notice's limit text, UTF-8; empty: not critical
  };
  const Case cases[] = {
      {kMan, "5.9", "1", "Hb 5.9 g/dL ↓↓, ", "Hb 5.9 g/dL ↓↓, ", "（危険下限 6）"},
      {kMan, "6", "1", "Hb 6 g/dL ↓, ", "Hb 6 g/dL, ", ""},  // at the limit: low, not critical
      {kMan, "20", "1", "Hb 20 g/dL ↑, ", "Hb 20 g/dL, ", ""},
      {kMan, "20.1", "1", "Hb 20.1 g/dL ↑↑, ", "Hb 20.1 g/dL ↑↑, ", "（危険上限 20）"},
      {kMan, "15", "1", "Hb 15 g/dL, ", "Hb 15 g/dL, ", ""},
      // The row for anyone: critical below 5, and no critical high.
      {kNobody, "5.9", "1", "Hb 5.9 g/dL ↓, ", "Hb 5.9 g/dL, ", ""},
      {kNobody, "4.9", "1", "Hb 4.9 g/dL ↓↓, ", "Hb 4.9 g/dL ↓↓, ", "（危険下限 5）"},
      {kNobody, "25", "1", "Hb 25 g/dL ↑, ", "Hb 25 g/dL, ", ""},
      // The value as received is compared; the limit is shown as printed.
      {kMan, "55", "0.1", "Hb 5.5 g/dL ↑↑, ", "Hb 5.5 g/dL ↑↑, ", "（危険上限 2）"},
      {kMan, "溶血", "1", "Hb 溶血 g/dL, ", "Hb 溶血 g/dL, ", ""},
      // No multiplier: printed as received, no mark of Low or High, but the
      // critical mark stays.
      {kMan, "3", "", "Hb 3 g/dL ↓↓, ", "Hb 3 g/dL ↓↓, ", "（危険下限 6）"},
      {kMan, "12", "", "Hb 12 g/dL, ", "Hb 12 g/dL, ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value + " x " + c.order);
    const Limits limits = ChooseLimits(c.patient, "11.6", "16.8", rows, '.');
    const std::string value = Utf8ToSjis(c.value);
    for (const bool high_low : {true, false}) {
      const ConvertOptions options{high_low, '.', c.patient};
      FormatResult result;
      const std::string line =
          MakeReportLine("Hb", value, c.order, "g/dL", limits, options, &result);
      EXPECT_EQ(line, Utf8ToSjis(high_low ? c.line_on : c.line_off));
      EXPECT_EQ(result.critical, !c.limit.empty());
      EXPECT_EQ(CriticalLimitText(result, c.order, limits, '.'), Utf8ToSjis(c.limit));
      // The result is the line before its marks.
      const std::size_t unit_end = line.find(" g/dL") + 5;
      EXPECT_EQ(result.result_size, unit_end);

      // The formatter of the routes says the same.
      const Item item{"Hb", "Hb", c.order, "g/dL", "11.6", "16.8"};
      const ReportFormatter formatter(item, limits, options);
      std::string formatted;
      const FormatResult fast = formatter.Format(value, formatted);
      EXPECT_EQ(formatted, line);
      EXPECT_EQ(fast.critical, result.critical);
      EXPECT_EQ(fast.result_size, result.result_size);
      EXPECT_EQ(formatter.CriticalLimitText(fast), Utf8ToSjis(c.limit));
    }
  }
  // Beyond both (a critical low above the critical high): both limits named.
  const Limits crossed{"", "", "5", "3"};
  FormatResult result;
  EXPECT_EQ(MakeReportLine("X", "4", "10", "u", crossed, ConvertOptions{}, &result),
            Utf8ToSjis("X 40 u ↓↓ ↑↑, "));
  EXPECT_EQ(CriticalLimitText(result, "10", crossed, '.'),
            Utf8ToSjis("（危険下限 50、危険上限 30）"));
}

TEST(ChooseLimitsTest, CriticalMarksAreTheirBytes) {
  EXPECT_EQ(texts::kCriticalLowMark, std::string_view("\x20\x81\xAB\x81\xAB"));
  EXPECT_EQ(texts::kCriticalHighMark, std::string_view("\x20\x81\xAA\x81\xAA"));
}

// Without critical limits the formatter is the one of every route so far;
// the item's own limits that are not numbers fail only where compared.
TEST(ChooseLimitsTest, ItemLimitsThatAreNoNumbersFailWhereCompared) {
  const Item item{"X", "X", "1", "", "abc", ""};
  const ConvertOptions on{true, '.', {}};
  const ReportFormatter formatter(item, ChooseLimits(kNobody, item.Low, item.High, {}, '.'), on);
  std::string line;
  EXPECT_THROW(formatter.Format("1", line), Error);
  EXPECT_NO_THROW(formatter.Format("x", line));  // not a number: nothing compared
  const ReportFormatter off(item, ConvertOptions{false, '.', {}});
  EXPECT_NO_THROW(off.Format("1", line));

  // So does a row's critical limit (a table holds none as read), with the
  // marks or without.
  const Rows bad = {{"", "", "", "", "", "abc", ""}};
  const Limits limits = ChooseLimits(kNobody, "1", "2", bad, '.');
  EXPECT_EQ(limits.CriticalLow, "abc");
  const ReportFormatter critical(item, limits, ConvertOptions{false, '.', {}});
  EXPECT_THROW(critical.Format("1", line), Error);
  EXPECT_NO_THROW(critical.Format("x", line));
  FormatResult result;
  EXPECT_THROW(MakeReportLine("X", "1", "1", "", limits, ConvertOptions{}, &result), Error);
}

TEST(CheckRangeRowTest, RefusesEachFieldWithItsMessage) {
  struct Case {
    RangeRow row;
    std::optional<std::string_view> message;  // nothing: accepted
  };
  // The item's own limits are 3.6 and 4.8, which a row's empty Low or High
  // stands for.
  const Case cases[] = {
      {{"M", "18", "65", "3.8", "", "2.5", ""}, std::nullopt},
      {{"", "", "", "", "", "", ""}, std::nullopt},
      {{"F", " 1 ", "1e2", ".5", "1.", "-1", "+2"}, std::nullopt},
      {{"X", "a", "", "", "", "", ""}, texts::kRangeSexInvalid},  // the first refusal only
      {{"m", "", "", "", "", "", ""}, texts::kRangeSexInvalid},
      {{"", "abc", "", "", "", "", ""}, texts::kAgeFromNotANumber},
      {{"", "", "1,5", "", "", "", ""}, texts::kAgeToNotANumber},
      {{"", "", "", "x", "y", "", ""}, texts::kLowNotANumber},
      {{"", "", "", "", "\t1", "", ""}, texts::kHighNotANumber},
      {{"", "", "", "", "", "low", ""}, texts::kCriticalLowNotANumber},
      {{"", "", "", "", "", "", "1e5000"}, texts::kCriticalHighNotANumber},
      // Ages from 0 to 150, as the age dialog takes them.
      {{"", "-5", "", "", "", "", ""}, texts::kAgeFromOutOfRange},
      {{"", "", "200", "", "", "", ""}, texts::kAgeToOutOfRange},
      {{"", "0", "150", "", "", "", ""}, std::nullopt},
      {{"", "65", "18", "", "", "", ""}, texts::kAgeToNotAboveAgeFrom},
      {{"", "18", "18", "", "", "", ""}, texts::kAgeToNotAboveAgeFrom},
      {{"", "18", "18.5", "", "", "", ""}, std::nullopt},
      // Low above High, the item's own standing in for an empty one.
      {{"", "", "", "400", "100", "", ""}, texts::kLowAboveHigh},
      {{"", "", "", "5", "", "", ""}, texts::kLowAboveHigh},  // above the item's 4.8
      {{"", "", "", "", "3", "", ""}, texts::kLowAboveHigh},  // below the item's 3.6
      {{"", "", "", "4", "4", "", ""}, std::nullopt},
      // A critical low below the low limit, a critical high above the high.
      {{"", "", "", "", "", "3.6", ""}, texts::kCriticalLowNotBelowLow},
      {{"", "", "", "3", "", "3.2", ""}, texts::kCriticalLowNotBelowLow},
      {{"", "", "", "", "", "3.5", "4.9"}, std::nullopt},
      {{"", "", "", "", "", "", "4.8"}, texts::kCriticalHighNotAboveHigh},
      {{"", "", "", "", "6", "", "5.9"}, texts::kCriticalHighNotAboveHigh},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.row));
    FakeDialogs dialogs;
    EXPECT_EQ(CheckRangeRow(c.row, "3.6", "4.8", {}, dialogs, '.'), !c.message.has_value());
    if (c.message) {
      EXPECT_EQ(dialogs.shown, std::vector{Info(*c.message)});
    } else {
      EXPECT_TRUE(dialogs.shown.empty());
    }
  }
  // The decimal comma, where the user's setting has it.
  FakeDialogs dialogs;
  EXPECT_TRUE(CheckRangeRow({"", "1,5", "", "3,8", "", "", ""}, "3,6", "4,8", {}, dialogs, ','));
  EXPECT_FALSE(IsUsableRangeRow({"", "1.5", "", "", "", "", ""}, ','));
  // Without the item's limits (not numbers, or none) only the row's own count.
  EXPECT_TRUE(CheckRangeRow({"", "", "", "", "", "9", ""}, "abc", "", {}, dialogs, '.'));
  EXPECT_TRUE(dialogs.shown.empty());
}

// A row that makes no sense on its own is never used, from a file either;
// RangeFault names the field.
TEST(CheckRangeRowTest, UsableRowsMakeSenseOnTheirOwn) {
  const std::pair<RangeRow, int> cases[] = {
      {{"F", "", "", "11.6", "14.8", "", ""}, -1},
      {{"X", "x", "", "", "", "", ""}, 0},
      {{"", "200", "", "", "", "", ""}, 1},
      {{"", "18", "18", "", "", "", ""}, 2},
      {{"", "", "", "400", "100", "", ""}, 3},
      {{"", "", "", "3.5", "", "4", ""}, 5},  // the row's own Low
      {{"", "", "", "", "", "4", ""}, -1},    // no Low in the row: the item decides later
      {{"", "", "", "", "5", "", "5"}, 6},
  };
  for (const auto& [row, column] : cases) {
    SCOPED_TRACE(::testing::PrintToString(row));
    EXPECT_EQ(RangeFault(row, '.'), column);
    EXPECT_EQ(IsUsableRangeRow(row, '.'), column < 0);
  }
}

// Bands that overlap another row's of the same sex are kept only on Yes.
TEST(CheckRangeRowTest, AsksBeforeKeepingABandThatOverlapsAnother) {
  const Rows others = {
      {"M", "0", "15", "", "", "", ""},
      {"F", "15", "", "", "", "", ""},
      {"", "", "", "1", "2", "", ""},  // no band
  };
  struct Case {
    RangeRow row;
    bool asked;
  };
  const Case cases[] = {
      {{"M", "10", "20", "", "", "", ""}, true},
      {{"M", "", "5", "", "", "", ""}, true},    // open below
      {{"M", "15", "", "", "", "", ""}, false},  // 15 is where 0-15 ends
      {{"F", "0", "15", "", "", "", ""}, false},
      {{"F", "20", "30", "", "", "", ""}, true},
      {{"", "0", "150", "", "", "", ""}, false},  // another sex: another kind of row
      {{"M", "", "", "", "", "", ""}, false},     // no band
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.row));
    for (const ModalResult answer : {ModalResult::Yes, ModalResult::No, ModalResult::Cancel}) {
      FakeDialogs dialogs;
      if (c.asked) dialogs.confirmations = {answer};
      EXPECT_EQ(CheckRangeRow(c.row, "", "", others, dialogs, '.'),
                !c.asked || answer == ModalResult::Yes);
      EXPECT_EQ(dialogs.shown, c.asked ? std::vector{testing::Warning(texts::kOverlappingAgeBands)}
                                       : std::vector<testing::Shown>{});
    }
  }
}

// The table of rows: every line in file order.
std::vector<std::string> Dump(const RangeTable& table) {
  std::vector<std::string> lines;
  table.ForEachLine([&](const RangeTable::Line& line) {
    if (!line.readable) {
      lines.push_back("?" + std::string(line.text));
    } else {
      lines.push_back(std::string(line.name) + ":" + line.row->Low);
    }
  });
  return lines;
}

RangeRow LowOf(std::string low) { return {"", "", "", std::move(low), "", "", ""}; }

TEST(RangeTableTest, KeepsRowsPerNameInFileOrder) {
  RangeTable table;
  EXPECT_TRUE(table.empty());
  table.AddRow("TP", LowOf("a"));
  table.AddRow("ALB", LowOf("b"));
  table.AddUnreadable("x,y");
  table.AddRow("TP", LowOf("c"));
  EXPECT_EQ(table.row_count(), 3u);
  EXPECT_EQ(Dump(table), (std::vector<std::string>{"TP:a", "ALB:b", "?x,y", "TP:c"}));
  EXPECT_EQ(table.Rows("TP").size(), 2u);
  EXPECT_EQ(table.Rows("TP")[1].Low, "c");
  EXPECT_TRUE(table.Rows("tp").empty());

  // A name's new rows stand where its first row stood.
  table.SetRows("TP", {LowOf("d")});
  EXPECT_EQ(Dump(table), (std::vector<std::string>{"TP:d", "ALB:b", "?x,y"}));
  table.SetRows("ALB", {LowOf("e"), LowOf("f")});
  EXPECT_EQ(Dump(table), (std::vector<std::string>{"TP:d", "ALB:e", "ALB:f", "?x,y"}));
  table.SetRows("K", {LowOf("g")});  // a name that had none: at the end
  table.RemoveRows("TP");
  EXPECT_EQ(Dump(table), (std::vector<std::string>{"ALB:e", "ALB:f", "?x,y", "K:g"}));
  EXPECT_EQ(table.row_count(), 3u);
  table.RemoveRows("none");
  EXPECT_EQ(table.row_count(), 3u);

  table.RememberRefusedFile("a.edr");
  table.Clear();
  EXPECT_TRUE(table.empty());
  EXPECT_TRUE(table.Rows("ALB").empty());
  EXPECT_TRUE(table.WasRefused("a.edr"));  // for the rest of the run
  EXPECT_FALSE(table.WasRefused("b.edr"));
}

TEST(RangeTableTest, RowsFollowARename) {
  struct Case {
    const char* what;
    bool still_used;
    const char* to;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"the last TP renamed: its rows go with it, in place",
       false,
       "TP2",
       {"TP2:a", "ALB:b", "TP2:c"}},
      {"TP still carried: a copy, at the end",
       true,
       "TP2",
       {"TP:a", "ALB:b", "TP:c", "TP2:a", "TP2:c"}},
      {"onto a name with rows: those stay, TP's go", false, "ALB", {"ALB:b"}},
      {"onto a name with rows, TP still carried", true, "ALB", {"TP:a", "ALB:b", "TP:c"}},
      {"the same name", false, "TP", {"TP:a", "ALB:b", "TP:c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RangeTable table;
    table.AddRow("TP", LowOf("a"));
    table.AddRow("ALB", LowOf("b"));
    table.AddRow("TP", LowOf("c"));
    table.FollowRename("TP", c.to, c.still_used);
    EXPECT_EQ(Dump(table), c.after);
  }
  RangeTable none;
  none.FollowRename("A", "B", false);
  EXPECT_TRUE(none.empty());
}

TEST(RangeTableTest, MergeAddsRowsForNamesThatHaveNone) {
  RangeTable here;
  here.AddRow("TP", LowOf("a"));
  here.AddUnreadable("bad");
  RangeTable other;
  other.AddRow("TP", LowOf("b"));
  other.AddRow("ALB", LowOf("c"));
  other.AddUnreadable("bad");
  other.AddUnreadable("worse");
  other.AddRow("ALB", LowOf("d"));  // all of ALB's rows, although ALB has some by now
  here.Merge(other);
  EXPECT_EQ(Dump(here), (std::vector<std::string>{"TP:a", "?bad", "ALB:c", "?worse", "ALB:d"}));
  RangeTable again = RangeTable();
  again.Merge(here);
  EXPECT_TRUE(again == here);
  here.Merge(other);  // nothing new
  EXPECT_TRUE(again == here);
}

}  // namespace
}  // namespace qv
