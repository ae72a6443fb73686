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
  // Point 4's order: a sex and an age bound, a sex, an age bound, neither;
  // the first of each kind in the file.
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
      {"sex over an age bound", ranked, Aged(Sex::Male, 10), "1", {"5", "6"}, "Hb 1 g/dL ↓, "},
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

// Critical limits: " ↓↓" and " ↑↑" in place of the marks, with High-Low on;
// the result is critical whether the option is on or not; at the limit is
// not beyond it.
TEST(ChooseLimitsTest, CriticalLimitsMarkAndReport) {
  const Rows rows = {
      {"M", "", "", "13.7", "16.8", "6", "20"},
      {"", "", "", "", "", "5", ""},
  };
  struct Case {
    Patient patient;
    std::string value;
    std::string order;
    std::string line_on;  // UTF-8, High-Low on
    bool critical;
  };
  const Case cases[] = {
      {kMan, "5.9", "1", "Hb 5.9 g/dL ↓↓, ", true},
      {kMan, "6", "1", "Hb 6 g/dL ↓, ", false},  // at the limit: low, not critical
      {kMan, "20", "1", "Hb 20 g/dL ↑, ", false},
      {kMan, "20.1", "1", "Hb 20.1 g/dL ↑↑, ", true},
      {kMan, "15", "1", "Hb 15 g/dL, ", false},
      {kNobody, "5.9", "1", "Hb 5.9 g/dL ↓, ", false},  // the row for anyone: critical below 5
      {kNobody, "4.9", "1", "Hb 4.9 g/dL ↓↓, ", true},
      {kNobody, "25", "1", "Hb 25 g/dL ↑, ", false},  // no critical high for anyone
      {kMan, "55", "0.1", "Hb 5.5 g/dL ↑↑, ", true},  // the value as received is compared
      {kMan, "溶血", "1", "Hb 溶血 g/dL, ", false},
      {kMan, "3", "", "Hb 3 g/dL, ", true},  // no multiplier: no marks, still critical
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
      const std::string expected = Utf8ToSjis(c.line_on);
      if (high_low) {
        EXPECT_EQ(line, expected);
      } else {
        EXPECT_EQ(line, expected.substr(0, result.result_size) + ", ");
      }
      EXPECT_EQ(result.critical, c.critical);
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
    }
  }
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
  const Case cases[] = {
      {{"M", "18", "65", "3.8", "", "2.5", ""}, std::nullopt},
      {{"", "", "", "", "", "", ""}, std::nullopt},
      {{"F", " 1 ", "1e2", "1.", ".5", "-1", "+2"}, std::nullopt},
      {{"X", "a", "", "", "", "", ""}, texts::kRangeSexInvalid},  // the first refusal only
      {{"m", "", "", "", "", "", ""}, texts::kRangeSexInvalid},
      {{"", "abc", "", "", "", "", ""}, texts::kAgeFromNotANumber},
      {{"", "", "1,5", "", "", "", ""}, texts::kAgeToNotANumber},
      {{"", "", "", "x", "y", "", ""}, texts::kLowNotANumber},
      {{"", "", "", "", "\t1", "", ""}, texts::kHighNotANumber},
      {{"", "", "", "", "", "low", ""}, texts::kCriticalLowNotANumber},
      {{"", "", "", "", "", "", "1e5000"}, texts::kCriticalHighNotANumber},
      {{"", "65", "18", "", "", "", ""}, texts::kAgeToNotAboveAgeFrom},
      {{"", "18", "18", "", "", "", ""}, texts::kAgeToNotAboveAgeFrom},
      {{"", "18", "18.5", "", "", "", ""}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.row));
    FakeDialogs dialogs;
    EXPECT_EQ(CheckRangeRow(c.row, dialogs, '.'), !c.message.has_value());
    if (c.message) {
      EXPECT_EQ(dialogs.shown, std::vector{Info(*c.message)});
    } else {
      EXPECT_TRUE(dialogs.shown.empty());
    }
  }
  // The decimal comma, where the user's setting has it.
  FakeDialogs dialogs;
  EXPECT_TRUE(CheckRangeRow({"", "1,5", "", "3,8", "", "", ""}, dialogs, ','));
  EXPECT_FALSE(IsUsableRangeRow({"", "1.5", "", "", "", "", ""}, ','));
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
