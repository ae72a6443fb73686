// The sample database and its ranges file against the sources the README
// names: the common reference intervals by sex for adults, and the critical
// limits reported at once, for every patient; a child is judged by the
// items' own limits, with the note that says so.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/csv_import.h"
#include "database/database_file.h"
#include "support/fake_dialogs.h"
#include "text/sjis.h"

namespace qv {
namespace {

using qv::testing::FakeDialogs;

const std::string kExamples = std::string(QV_SOURCE_DIR) + "/examples/";

std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }

class SampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeDialogs dialogs;
    ASSERT_TRUE(LoadDataBaseWithRanges(kExamples + "default.edb", database_, dialogs, '.',
                                       RangesJoin::kReplace));
    ASSERT_TRUE(dialogs.shown.empty());  // every line of both files is read
  }
  const Item& ItemNamed(std::string_view utf8) const {
    const std::string name = Sjis(utf8);
    for (const Item& item : database_.items()) {
      if (item.Name == name) return item;
    }
    throw std::logic_error("no item " + std::string(utf8));
  }
  LimitChoice Choose(const Item& item, const Patient& patient) const {
    return ChooseLimitsFor(patient, item.Low, item.High, database_.ranges().Rows(item.Name), '.');
  }
  ItemDatabase database_;
};

// 日本臨床検査標準協議会 基準範囲共用化委員会「日本における主要な臨床検査項目の
// 共用基準範囲」: the items whose intervals differ by sex, for adults from 20.
TEST_F(SampleTest, AdultsGetTheCommonReferenceIntervalsOfTheirSex) {
  struct Source {
    const char* name;
    const char* male_low;
    const char* male_high;
    const char* female_low;
    const char* female_high;
  };
  const Source sources[] = {
      {"ALT", "10", "42", "7", "23"},
      {"γ-GT", "13", "64", "9", "32"},
      {"CK", "59", "248", "41", "153"},
      {"クレアチニン", "0.65", "1.07", "0.46", "0.79"},
      {"尿酸", "3.7", "7.8", "2.6", "5.5"},
      {"中性脂肪", "40", "234", "30", "117"},
      {"HDLコレステロール", "38", "90", "48", "103"},
      {"RBC", "435", "555", "386", "492"},
      {"Hb", "13.7", "16.8", "11.6", "14.8"},
      {"Ht", "40.7", "50.1", "35.1", "44.4"},
  };
  for (const Source& s : sources) {
    SCOPED_TRACE(s.name);
    const Item& item = ItemNamed(s.name);
    for (const long double age : {20.0L, 45.0L, 90.0L}) {
      const Limits male = Choose(item, {Sex::Male, age}).limits;
      EXPECT_EQ(male.Low, s.male_low);
      EXPECT_EQ(male.High, s.male_high);
      const Limits female = Choose(item, {Sex::Female, age}).limits;
      EXPECT_EQ(female.Low, s.female_low);
      EXPECT_EQ(female.High, s.female_high);
    }
    // A child of either sex: the item's own limits, and the note.
    for (const Sex sex : {Sex::Male, Sex::Female}) {
      const LimitChoice child = Choose(item, {sex, 10});
      EXPECT_EQ(child.limits.Low, item.Low);
      EXPECT_EQ(child.limits.High, item.High);
      EXPECT_TRUE(child.no_band_for_age);
    }
    // The sample's own range covers both sexes.
    EXPECT_EQ(Choose(item, {}).limits.Low, item.Low);
  }
}

// 新潟大学医歯学総合病院 検査部「パニック値」: the critical limits, whoever the
// patient is.
TEST_F(SampleTest, EveryPatientGetsTheCriticalLimitsOfTheSource) {
  struct Source {
    const char* name;
    const char* low;   // "": none
    const char* high;  // "": none
  };
  const Source sources[] = {
      {"K", "2.5", "6.0"}, {"Na", "125", "155"},   {"血糖", "50", "500"},
      {"Hb", "6.0", ""},   {"PLT", "5", ""},       {"WBC", "2000", ""},
      {"Ht", "20", ""},    {"尿素窒素", "", "80"}, {"クレアチニン", "", "8"},
      {"Ca", "6", "14"},   {"AST", "", "500"},     {"ALT", "", "500"},
  };
  const Patient patients[] = {
      {}, {Sex::Male, 45}, {Sex::Female, 30}, {Sex::Male, 5}, {Sex::Unspecified, 80}};
  for (const Source& s : sources) {
    SCOPED_TRACE(s.name);
    for (const Patient& patient : patients) {
      const Limits limits = Choose(ItemNamed(s.name), patient).limits;
      EXPECT_EQ(limits.CriticalLow, s.low);
      EXPECT_EQ(limits.CriticalHigh, s.high);
    }
  }
  // No other item has critical limits.
  std::size_t with_critical = 0;
  for (const Item& item : database_.items()) {
    const Limits limits = Choose(item, {Sex::Male, 45}).limits;
    if (!limits.CriticalLow.empty() || !limits.CriticalHigh.empty()) ++with_critical;
  }
  EXPECT_EQ(with_critical, std::size(sources));
}

// The README's worked example, in the core: the same results for a man of
// 50, a woman of 45, a patient not given, and a boy of 10.
TEST_F(SampleTest, TheReadmesWorkedExample) {
  const std::string csv = "Hb,13.0\r\nALT,30\r\nK,6.8\r\n";
  struct Case {
    Patient patient;
    std::vector<std::string> lines;  // UTF-8
    std::size_t messages;
  };
  const Case cases[] = {
      {{}, {"Hb 13 g/dL, ", "ALT 30 U/L, ", "K 6.8 mmol/L ↑↑, "}, 1},
      {{Sex::Male, 50}, {"Hb 13 g/dL ↓, ", "ALT 30 U/L, ", "K 6.8 mmol/L ↑↑, "}, 1},
      {{Sex::Female, 45}, {"Hb 13 g/dL, ", "ALT 30 U/L ↑, ", "K 6.8 mmol/L ↑↑, "}, 1},
      {{Sex::Male, 10}, {"Hb 13 g/dL, ", "ALT 30 U/L, ", "K 6.8 mmol/L ↑↑, "}, 2},
  };
  for (const Case& c : cases) {
    LineDocument document;
    FakeDialogs dialogs;
    ImportCsvLines(csv, database_, document, dialogs, ConvertOptions{true, '.', c.patient});
    std::vector<std::string> expected;
    for (const std::string& line : c.lines) expected.push_back(Sjis(line));
    EXPECT_EQ(document.lines(), expected);
    EXPECT_EQ(dialogs.shown.size(), c.messages);  // the notice, and for the boy the note
  }
}

}  // namespace
}  // namespace qv
