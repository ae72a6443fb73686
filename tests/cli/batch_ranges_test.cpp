// The batch converter with the ranges file beside its database and a
// patient given by --sex and --age: the same limits, marks and notice as the
// program's routes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/batch_fixture.h"
#include "support/qualified_cases.h"
#include "support/temp_dir.h"
#include "text/texts.h"

namespace qv {
namespace {

using testing::BatchTest;
using testing::kHeader;
using testing::Report;
using testing::Result;
using testing::RunBatch;
using testing::RunBatchJoined;
using testing::Sjis;
using testing::WriteBytes;

// The first line of a readable ranges file; a file that begins otherwise is refused whole, as
// SaysWhatItCannotReadInTheRangesFile checks.
const std::string kRangesHeader = std::string(texts::kRangesHeader) + "\r\n";

// Gives each test a database, its ranges file and the same three results both as a result file and
// as text. No argument ever names lab.edr: it is found through the name of lab.edb.
class BatchRangesTest : public BatchTest {
 protected:
  void SetUp() override {
    BatchTest::SetUp();
    WriteBytes(dir / "lab.edb", kHeader + "Hb,Hb,1,g/dL,11.6,16.8\r\nK,K,1,mmol/L,3.6,4.8\r\n");
    // The general Hb row follows the rows for M and F, while the general K row precedes the one
    // for ages 0 to 1. Neither "first row wins" nor "last row wins" would therefore pass the cases
    // below; the row closer to the patient has to be chosen.
    WriteBytes(dir / "lab.edr", kRangesHeader + "Hb,M,,,13.7,16.8,6,\r\nHb,F,,,11.6,14.8,6,\r\n" +
                                    "Hb,,,,,,6,\r\nK,,,,,,2.5,6\r\nK,,0,1,,,,\r\n");
    // 13.0 is under the 13.7 for men but inside the range for women, and 15 is over the 14.8 for
    // women but inside the range for men, so each sex marks a different line. K's 6.8 is over the
    // critical 6.
    WriteBytes(dir / "hb.csv", "Hb,13.0\r\nK,6.8\r\nHb,15\r\n");
    WriteBytes(dir / "hb.txt", " Hb 13.0 \r\n K 6.8 \r\n Hb 15 \r\n");
  }
};

// The critical notice on standard error: the result with its limit, then
// whom it was judged for.
std::string Notice(std::string_view judgement) {
  return "危険値があります。\nK 6.8 mmol/L（危険上限 6）\n判定: " + std::string(judgement) + "\n";
}
const char* const kNobody = "指定なし（性別・年齢別の基準値は使っていません）";

TEST_F(BatchRangesTest, ChoosesTheLimitsForThePatient) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> report;  // UTF-8
    const char* notice;               // whom the notice names; none without one
  };
  const Case cases[] = {
      {{"-d", "lab.edb", "-H", "csv", "hb.csv"},
       {"Hb 13 g/dL, ", "K 6.8 mmol/L ↑↑, ", "Hb 15 g/dL, "},
       kNobody},
      {{"-d", "lab.edb", "-H", "--sex", "M", "csv", "hb.csv"},
       {"Hb 13 g/dL ↓, ", "K 6.8 mmol/L ↑↑, ", "Hb 15 g/dL, "},
       "男性"},
      {{"-d", "lab.edb", "-H", "--sex=F", "--age", "45", "csv", "hb.csv"},
       {"Hb 13 g/dL, ", "K 6.8 mmol/L ↑↑, ", "Hb 15 g/dL ↑, "},
       "女性 45歳"},
      // Without -H only the critical mark, and the notice all the same.
      {{"-d", "lab.edb", "--sex", "F", "csv", "hb.csv"},
       {"Hb 13 g/dL, ", "K 6.8 mmol/L ↑↑, ", "Hb 15 g/dL, "},
       "女性"},
      // K's row for under 1 gives no limit: K keeps the critical limits of
      // the row for everybody.
      {{"-d", "lab.edb", "-H", "--age=0.5", "--sex", "M", "convert", "hb.txt"},
       {"Hb 13 g/dL ↓, ", "K 6.8 mmol/L ↑↑, ", "Hb 15 g/dL, "},
       "男性 0.5歳"},
      {{"csv", "in.csv"},
       {"TP 7.2 g/dl, ", "Alb 3.1 g/dl, ", "GLUはデータベースにありません。"},
       nullptr},  // no default.edr: as always
  };
  for (const Case& c : cases) {
    const std::string shown = ::testing::PrintToString(c.args);
    const Result r = RunBatch(dir, c.args);
    EXPECT_EQ(r.status, 0) << shown << r.err;
    std::vector<std::string> report;
    for (const std::string& line : c.report) report.push_back(Sjis(line));
    EXPECT_EQ(r.out, Report(report)) << shown;
    EXPECT_EQ(r.err, c.notice ? Notice(c.notice) : "") << shown;
  }
}

// The notice follows the report lines made before it: with 2>&1, at the end.
TEST_F(BatchRangesTest, WritesTheNoticeAfterTheReportAndExitsWithZero) {
  for (const char* command : {"csv", "convert"}) {
    const Result r = RunBatchJoined(
        dir, {"-d", "lab.edb", "-H", command, command == std::string("csv") ? "hb.csv" : "hb.txt"});
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_EQ(r.out,
              Report({"Hb 13 g/dL, ", Sjis("K 6.8 mmol/L ↑↑, "), "Hb 15 g/dL, "}) + Notice(kNobody))
        << command;
  }
  // UTF-8 in and out: the same notice, once, after every piece.
  WriteBytes(dir / "utf8.csv", "Hb,13.0\r\nK,1\r\n");
  const Result utf8 =
      RunBatchJoined(dir, {"-d", "lab.edb", "--from", "utf-8", "--to", "utf-8", "csv", "utf8.csv"});
  EXPECT_EQ(utf8.status, 0);
  EXPECT_EQ(
      utf8.out,
      "Hb 13 g/dL, \nK 1 mmol/L ↓↓, \n危険値があります。\nK 1 mmol/L（危険下限 2.5）\n判定: " +
          std::string(kNobody) + "\n");
}

// From UTF-8 a name compares by its characters: an item named with the IBM
// code of ￢ (FA 54) is found by the character, and its rows go with it.
TEST_F(BatchRangesTest, KeepsTheRowsOfANameComparedByItsCharacters) {
  WriteBytes(dir / "ibm.edb", kHeader + "\xFA\x54K,K,1,mmol/L,3.6,4.8\r\n");
  WriteBytes(dir / "ibm.edr", kRangesHeader + "\xFA\x54K,M,,,3.5,5.5,,6\r\n");
  WriteBytes(dir / "ibm.csv", "￢K,5.0\r\n￢K,6.8\r\n");
  const Result r = RunBatch(dir, {"-d", "ibm.edb", "-H", "--sex", "M", "--from", "utf-8", "--to",
                                  "utf-8", "csv", "ibm.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "K 5 mmol/L, \nK 6.8 mmol/L ↑↑, \n");
  EXPECT_EQ(r.err, "危険値があります。\nK 6.8 mmol/L（危険上限 6）\n判定: 男性\n");
}

// Rows belong to the item whose Name is the same characters: with rows under
// both codes of ￢, the Shift-JIS file and its UTF-8 twin find the same row
// (the first in the file of the most specific kind).
TEST_F(BatchRangesTest, BothCodesOfACharacterGiveTheSameRows) {
  WriteBytes(dir / "pair.edb", kHeader +
                                   "\xFA\x54"
                                   "A,A,1,U,,\r\n");
  WriteBytes(dir / "pair.edr", kRangesHeader +
                                   "\xFA\x54"
                                   "A,,,,,30,,\r\n\x81\xCA"
                                   "A,,,,,40,,\r\n");
  WriteBytes(dir / "sjis.csv",
             "\xFA\x54"
             "A,35\r\n");
  WriteBytes(dir / "utf8.csv", "￢A,35\r\n");
  const Result sjis = RunBatch(dir, {"-d", "pair.edb", "-H", "csv", "sjis.csv"});
  const Result utf8 = RunBatch(dir, {"-d", "pair.edb", "-H", "--from", "utf-8", "csv", "utf8.csv"});
  EXPECT_EQ(sjis.out, Report({Sjis("A 35 U ↑, ")}));
  EXPECT_EQ(utf8.out, sjis.out);
  // The other order in the file: the other row, by both routes.
  WriteBytes(dir / "pair.edr", kRangesHeader +
                                   "\x81\xCA"
                                   "A,,,,,40,,\r\n\xFA\x54"
                                   "A,,,,,30,,\r\n");
  EXPECT_EQ(RunBatch(dir, {"-d", "pair.edb", "-H", "csv", "sjis.csv"}).out, Report({"A 35 U, "}));
  EXPECT_EQ(RunBatch(dir, {"-d", "pair.edb", "-H", "--from", "utf-8", "csv", "utf8.csv"}).out,
            Report({"A 35 U, "}));
}

TEST_F(BatchRangesTest, SaysWhatItCannotReadInTheRangesFile) {
  WriteBytes(dir / "bad.edb", kHeader + "K,K,1,mmol/L,3.6,4.8\r\n");
  WriteBytes(dir / "bad.edr", kRangesHeader + "K,,,,,,2.5,6\r\nK,X,,,,,,\r\nK,,,\r\n");
  const Result r = RunBatch(dir, {"-d", "bad.edb", "csv", "hb.csv"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "基準値ファイルの3行目（K、性別「X」）は読み込めません。\n"
            "基準値ファイルの4行目（K、項目数「4」）は読み込めません。\n"
            "読み込めない行は使わず、保存するときはそのまま書き戻します。\n" +
                Notice(kNobody));
  WriteBytes(dir / "bad.edr", "Ranges,,,\r\nK,,,,,,2.5,6\r\n");
  const Result refused = RunBatch(dir, {"-d", "bad.edb", "csv", "hb.csv"});
  EXPECT_EQ(refused.status, 0);
  EXPECT_EQ(refused.err, "このファイルは適正な基準値ファイルではありません。\n");
  const std::string not_in = Sjis("Hbはデータベースにありません。");
  EXPECT_EQ(refused.out, Report({not_in, "K 6.8 mmol/L, ", not_in}));
}

// -J judges the table of qualified values as the program's routes do, in
// csv and in convert, from Shift-JIS and from UTF-8; without it they are raw.
TEST_F(BatchRangesTest, JudgesQualifiedValuesWithTheOption) {
  namespace q = testing::qualified;
  WriteBytes(dir / "q.edb", q::DataBaseFile());
  WriteBytes(dir / "q.edr", q::RangesFile());
  WriteBytes(dir / "q.csv", q::ResultFile());
  WriteBytes(dir / "q8.csv", q::Utf8ResultFile());
  std::string text;
  for (const q::Case& c : q::Cases()) {
    if (!c.spaced) text += Sjis(std::string(" ") + c.name + " " + c.value + " \r\n");
  }
  WriteBytes(dir / "q.txt", text);
  for (const bool judge : {false, true}) {
    for (const bool high_low : {false, true}) {
      std::vector<std::string> options = {"-d", "q.edb"};
      if (judge) options.push_back("--judge-qualified");
      if (high_low) options.push_back("-H");
      const std::string shown = ::testing::PrintToString(options);
      const std::vector<std::string> expected = q::ReportLines(judge, high_low);
      for (const char* file : {"q.csv", "q8.csv"}) {
        std::vector<std::string> args = options;
        if (std::string_view(file) == "q8.csv") args.insert(args.end(), {"--from", "utf-8"});
        args.insert(args.end(), {"csv", file});
        const Result r = RunBatch(dir, args);
        EXPECT_EQ(r.status, 0) << shown << r.err;
        EXPECT_EQ(r.out, Report(expected)) << shown << file;
      }
      std::vector<std::string> converted;
      for (std::size_t i = 0; i < q::Cases().size(); ++i) {
        if (!q::Cases()[i].spaced) converted.push_back(expected[i]);
      }
      std::vector<std::string> args = options;
      args.insert(args.end(), {"convert", "q.txt"});
      EXPECT_EQ(RunBatch(dir, args).out, Report(converted)) << shown;
    }
  }
  // -J joins other short options, and its notice counts what it reads.
  WriteBytes(dir / "k.csv", Sjis("K,6.8\r\nGlu,>500\r\nGlu,<5\r\n"));
  const Result r = RunBatch(dir, {"-HJd", "q.edb", "csv", "k.csv"});
  EXPECT_EQ(r.out, Report({Sjis("K 6.8 mmol/L ↑↑, "), Sjis("Glu >500 mg/dL ↑↑, "),
                           Sjis("Glu <5 mg/dL ↓↓, ")}));
  EXPECT_EQ(r.err,
            "危険値があります。\nK 6.8 mmol/L（危険上限 6）\nGlu >500 mg/dL（危険上限 500）\n"
            "Glu <5 mg/dL（危険下限 50）\n判定: " +
                std::string(kNobody) + "\n");
  EXPECT_NE(RunBatch(dir, {"--help"}).out.find("-J, --judge-qualified"), std::string::npos);
}

// A child judged by rows that start at 18: the report as the rows that apply
// give it, then the notice and the one message naming such items.
TEST_F(BatchRangesTest, NamesTheItemsWithoutABandForTheAge) {
  WriteBytes(dir / "age.edb", kHeader + "ALP,ALP,1,U/L,38,113\r\nK,K,1,mmol/L,3.6,4.8\r\n");
  WriteBytes(dir / "age.edr", kRangesHeader + "ALP,,18,,38,113,,\r\nK,,,,,,2.5,6\r\n");
  WriteBytes(dir / "age.csv", "ALP,300\r\nK,7\r\nALP,200\r\n");
  const Result child = RunBatch(dir, {"-d", "age.edb", "-H", "--age", "10", "csv", "age.csv"});
  EXPECT_EQ(child.status, 0);
  EXPECT_EQ(child.out,
            Report({Sjis("ALP 300 U/L ↑, "), Sjis("K 7 mmol/L ↑↑, "), Sjis("ALP 200 U/L ↑, ")}));
  EXPECT_EQ(
      child.err,
      "危険値があります。\nK 7 mmol/L（危険上限 6）\n判定: 10歳\n"
      "次の項目には患者の年齢に合う基準値がないため、年齢を問わない基準値で判定しました: ALP\n");
  const Result adult = RunBatch(dir, {"-d", "age.edb", "--age", "40", "csv", "age.csv"});
  EXPECT_EQ(adult.err, "危険値があります。\nK 7 mmol/L（危険上限 6）\n判定: 40歳\n");
}

TEST_F(BatchRangesTest, RefusesAWrongSexOrAge) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The sex is case-sensitive and may not be empty. A shortened option is quoted as typed
  // ('--ag'), but without the "=" and its value.
  const Case cases[] = {
      {{"--sex", "m", "csv", "in.csv"}, "unknown sex 'm' for '--sex' (M or F)"},
      {{"--sex=", "csv", "in.csv"}, "unknown sex '' for '--sex' (M or F)"},
      {{"--age", "151", "csv", "in.csv"}, "invalid age '151' for '--age'"},
      {{"--age=-1", "csv", "in.csv"}, "invalid age '-1' for '--age'"},
      {{"--ag", "abc", "csv", "in.csv"}, "invalid age 'abc' for '--ag'"},
      {{"csv", "in.csv", "--age"}, "option '--age' needs a number of years"},
      {{"csv", "in.csv", "--sex"}, "option '--sex' needs M or F"},
  };
  for (const Case& c : cases) {
    const std::string shown = ::testing::PrintToString(c.args);
    const Result r = RunBatch(dir, c.args);
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    // Searched for rather than compared whole, since a usage error prints the usage text as well.
    EXPECT_NE(r.err.find(c.err), std::string::npos) << shown << r.err;
  }
  // The help names both.
  const Result help = RunBatch(dir, {"--help"});
  EXPECT_NE(help.out.find("--sex M|F"), std::string::npos);
  EXPECT_NE(help.out.find("--age YEARS"), std::string::npos);
}

}  // namespace
}  // namespace qv
