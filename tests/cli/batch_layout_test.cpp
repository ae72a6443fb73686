// The batch converter's --layout: a result file of many patients read by an
// import layout, one patient and date chosen by --patient and --date (or
// refused, the choices listed), every one written by --each, the patient's
// sex and age from the file, --sex and --age only for a column the layout
// lacks.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/batch_fixture.h"
#include "support/temp_dir.h"
#include "text/texts.h"

namespace qv {
namespace {

using testing::ReadBytes;
using testing::Report;
using testing::Result;
using testing::RunBatch;
using testing::Sjis;
using testing::TempDir;
using testing::WriteBytes;
using Args = std::vector<std::string>;

const std::string kExamples = std::string(QV_SOURCE_DIR) + "/examples/";

std::vector<std::string> SjisLines(std::initializer_list<std::string_view> utf8) {
  std::vector<std::string> lines;
  for (const std::string_view line : utf8) lines.push_back(Sjis(line));
  return lines;
}

class BatchLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name :
         {"default.edb", "default.edr", "lab25.edl", "lab25.csv", "lab36.edl", "lab36.csv"}) {
      WriteBytes(dir / name, ReadBytes(kExamples + name));
    }
  }
  Result Run(Args args) {
    args.insert(args.begin(), {"--layout", "lab25.edl"});
    args.insert(args.end(), {"csv", "lab25.csv"});
    return RunBatch(dir, args);
  }
  TempDir dir;
};

const std::string kChoices =
    "  --patient 000123 --date 20240501  (ﾔﾏﾀﾞ ﾊﾅｺ, 女性, 10 results)\n"
    "  --patient 000456 --date 20240501  (ｽｽﾞｷ ｲﾁﾛｳ, 男性, 8 results)\n"
    "  --patient 000123 --date 20240601  (ﾔﾏﾀﾞ ﾊﾅｺ, 女性, 3 results)\n";

TEST_F(BatchLayoutTest, AFileOfSeveralPatientsIsRefusedWithThePatientsListed) {
  const Result all = Run({"-H"});
  EXPECT_EQ(all.status, 2);
  EXPECT_EQ(all.out, "");
  EXPECT_EQ(all.err,
            "quorvantil-batch: lab25.csv holds 3 patients and sample dates; choose one "
            "with --patient and --date, or write a report for each with --each DIR:\n" +
                kChoices);
  // One patient on two days: the date still to choose.
  const Result one = Run({"--patient", "000123"});
  EXPECT_EQ(one.status, 2);
  EXPECT_NE(one.err.find("holds 2 patients and sample dates"), std::string::npos) << one.err;
  EXPECT_EQ(one.err.find("000456"), std::string::npos) << one.err;
  // Nobody of that ID, or of that day: the run cannot do its job.
  for (const Args& args :
       {Args{"--patient", "999"}, Args{"--patient", "000456", "--date", "2024-06-01"}}) {
    const Result none = Run(args);
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err,
              "quorvantil-batch: lab25.csv holds no results of the patient and date "
              "asked for; it holds:\n" +
                  kChoices);
  }
}

TEST_F(BatchLayoutTest, ThePatientAndDateChosenGiveTheirReport) {
  const Result woman = Run({"-H", "--patient", "000123", "--date", "20240501"});
  EXPECT_EQ(woman.status, 0);
  EXPECT_EQ(woman.out, Report(SjisLines({"TP 7.2 g/dL, ", "Alb 3.1 g/dL ↓, ", "AST 45 U/L ↑, ",
                                         "ALT 22 U/L, ", "γ-GTP 35 U/L, ", "Cr 0.82 mg/dL, ",
                                         "Glu 95 mg/dL, ", "HbA1c 6.4 % ↑, ", "CRP <0.1 mg/dL, ",
                                         "フェリチンはデータベースにありません。"})));
  EXPECT_EQ(woman.err, "取り消された結果は報告に入れていません: UA\n");
  // The man's K is critical: the notice names him on two identifiers.
  const Result man = Run({"--patient=000456", "--date=20240501", "--to", "utf-8"});
  EXPECT_EQ(man.status, 0);
  EXPECT_EQ(man.out,
            "AST 28 U/L, \nALT 30 U/L, \nNa 141 mmol/L, \nK 6.8 mmol/L ↑↑, \n"
            "WBC 5.4 ×10^3/μL, \nHb 13 g/dL, \nPLT 12.1 ×10^4/μL, \nHbA1c 5.6 %, \n");
  EXPECT_EQ(man.err,
            "危険値があります。\nK 6.8 mmol/L（危険上限 6）\n"
            "判定: 000456 ｽｽﾞｷ ｲﾁﾛｳ 男性 年齢指定なし（2024-05-01 採取）\n"
            "仮報告（未確定）の結果が含まれています: HbA1c\n");
  // A file of one patient needs no choice.
  const Result child =
      RunBatch(dir, {"--layout", "lab36.edl", "--patient", "0000789", "-H", "csv", "lab36.csv"});
  EXPECT_EQ(child.status, 0);
  EXPECT_NE(child.out.find(Sjis("WBC 9.8 ×10^3/μL ↑, ")), std::string::npos);
}

// --sex and --age stand in only for a column the layout lacks.
TEST_F(BatchLayoutTest, TheFilesSexAndAgeComeFirst) {
  // lab25 has a sex column and no age: --sex is not used, --age is.
  const Result man =
      Run({"-H", "--sex", "F", "--age", "45", "--patient", "000456", "--date", "20240501"});
  EXPECT_EQ(man.status, 0);
  EXPECT_NE(
      man.err.find("quorvantil-batch: --sex is not used: the layout takes it from the file\n"),
      std::string::npos)
      << man.err;
  EXPECT_NE(man.err.find("判定: 000456 ｽｽﾞｷ ｲﾁﾛｳ 男性 45歳（2024-05-01 採取）"), std::string::npos)
      << man.err;
  EXPECT_EQ(man.err.find("--age is not used"), std::string::npos) << man.err;
  // Without the sex column, --sex judges.
  std::string layout = ReadBytes(dir / "lab25.edl");
  for (const std::string_view line : {"Sex,5\r\n", "SexCode,M,M\r\n", "SexCode,F,F\r\n"}) {
    layout.erase(layout.find(line), line.size());
  }
  WriteBytes(dir / "nosex.edl", layout);
  const Result as_woman = RunBatch(dir, {"-H", "--sex", "F", "--layout", "nosex.edl", "--patient",
                                         "000456", "--date", "20240501", "csv", "lab25.csv"});
  EXPECT_EQ(as_woman.status, 0);
  EXPECT_NE(as_woman.err.find("判定: 000456 ｽｽﾞｷ ｲﾁﾛｳ 女性 年齢指定なし"), std::string::npos)
      << as_woman.err;
}

TEST_F(BatchLayoutTest, EachPatientAndDateGetsAReportOfItsOwn) {
  std::filesystem::create_directory(testing::PathOf(dir / "out"));
  WriteBytes(dir / "out/000123_20240501.txt", "an older report\r\n");
  const Result each = Run({"-H", "--each", "out"});
  EXPECT_EQ(each.status, 0);
  EXPECT_EQ(each.out, "");
  const struct {
    const char* file;
    Args choice;
  } reports[] = {{"000123_20240501.txt", {"--patient", "000123", "--date", "20240501"}},
                 {"000456_20240501.txt", {"--patient", "000456", "--date", "20240501"}},
                 {"000123_20240601.txt", {"--patient", "000123", "--date", "20240601"}}};
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(testing::PathOf(dir / "out"))) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 3u);
  for (const auto& report : reports) {
    SCOPED_TRACE(report.file);
    Args args = report.choice;
    args.insert(args.begin(), "-H");
    const Result one = Run(args);
    EXPECT_EQ(ReadBytes(dir / (std::string("out/") + report.file)), one.out);
  }
  // Each message follows the name of the report it is about.
  EXPECT_EQ(each.err,
            "000123_20240501.txt:\n取り消された結果は報告に入れていません: UA\n"
            "000456_20240501.txt:\n危険値があります。\nK 6.8 mmol/L（危険上限 6）\n"
            "判定: 000456 ｽｽﾞｷ ｲﾁﾛｳ 男性 年齢指定なし（2024-05-01 採取）\n"
            "仮報告（未確定）の結果が含まれています: HbA1c\n");
}

// An ID that cannot name a file in the folder, or two IDs that name one
// file where case does not count, refuse the run before anything is written.
TEST_F(BatchLayoutTest, EachRefusesIdsThatCannotNameAFile) {
  const std::string row = ",20240501,x,F,,,0,F,01,g,,00201,9X,AST,,13-30,45,U/L,023,s,,,,\r\n";
  struct Case {
    const char* what;
    std::vector<std::string> ids;
    std::string message;  // a part of the message
  };
  // A file name of 256 characters: "ID_20240501.txt".
  const std::string long_id(243, 'a');
  const Case cases[] = {
      {"a path", {"000123", "../000999"}, "'../000999'"},
      {"a space", {"12 3"}, "'12 3'"},
      {"no ID", {""}, "''"},
      {"Japanese", {"患者１"}, "'患者１'"},
      {"one name ignoring case", {"ab1", "AB1"}, "'ab1_20240501.txt' and 'AB1_20240501.txt'"},
      {"a name too long", {std::string(242, 'b'), long_id}, "'" + long_id + "'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file;
    for (const std::string& id : c.ids) file += "QV01," + Sjis(id) + row;
    WriteBytes(dir / "ids.csv", file);
    const std::string out = dir / "out";
    std::filesystem::remove_all(testing::PathOf(out));
    std::filesystem::create_directory(testing::PathOf(out));
    const Result result =
        RunBatch(dir, {"--layout", "lab25.edl", "--each", "out", "csv", "ids.csv"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("nothing was written"), std::string::npos) << result.err;
    EXPECT_TRUE(std::filesystem::is_empty(testing::PathOf(out)));
  }
  const Result no_folder = Run({"--each", "no-such-folder"});
  EXPECT_EQ(no_folder.status, 1);
  EXPECT_EQ(no_folder.err, "quorvantil-batch: the folder 'no-such-folder' does not exist\n");
}

TEST_F(BatchLayoutTest, OptionsThatDoNotGoTogetherAreUsageErrors) {
  WriteBytes(dir / "in.txt", " TP 7 \r\n");
  const struct {
    Args args;
    const char* message;
  } cases[] = {
      {{"--layout", "lab25.edl", "convert", "in.txt"}, "'--layout' goes with csv"},
      {{"--patient", "000123", "csv", "lab25.csv"}, "'--patient' goes with '--layout'"},
      {{"--each", "out", "csv", "lab25.csv"}, "'--each' goes with '--layout'"},
      {{"--layout", "lab25.edl", "--each", "out", "-o", "r.txt", "csv", "lab25.csv"},
       "'--each' does not go with '-o'"},
      {{"--layout", "lab25.edl", "--each", "out", "--patient", "1", "csv", "lab25.csv"},
       "it does not go with '--patient' or '--date'"},
      {{"--layout", "lab25.edl", "--from", "utf-8", "csv", "lab25.csv"},
       "'--from' does not go with '--layout'"},
      {{"--layout", "lab25.edl", "--date", "2024-13-01", "csv", "lab25.csv"},
       "invalid date '2024-13-01' for '--date' (YYYYMMDD)"},
      {{"--layout", "lab25.edl", "--patient", "csv", "lab25.csv"}, "give a command"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Result result = RunBatch(dir, c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  // A layout without the column to choose by.
  std::string layout = ReadBytes(dir / "lab25.edl");
  layout.erase(layout.find("SampleDate,3\r\n"), 14);
  WriteBytes(dir / "nodate.edl", layout);
  const Result no_date =
      RunBatch(dir, {"--layout", "nodate.edl", "--date", "20240501", "csv", "lab25.csv"});
  EXPECT_EQ(no_date.status, 2);
  EXPECT_EQ(no_date.err,
            "quorvantil-batch: '--date' cannot choose: the layout has no 採取日 column\n");
}

TEST_F(BatchLayoutTest, ALayoutThatCannotBeReadStopsTheRun) {
  WriteBytes(dir / "wrong.edl", Sjis("DataBase for QRVN,,,,,\r\n"));
  WriteBytes(dir / "unusable.edl", "Layout for QRVN\r\nName,X\r\nItemName,1\r\n");
  WriteBytes(dir / "r.txt", "kept\r\n");
  const struct {
    const char* layout;
    const char* err;
  } cases[] = {
      {"missing.edl", "quorvantil-batch: the layout file 'missing.edl' does not exist\n"},
      {"wrong.edl", "wrong.edl: このファイルは適正な取込形式ファイルではありません。\n"},
      {"unusable.edl",
       "quorvantil-batch: the layout 'unusable.edl' cannot read a file: "
       "結果の列を指定してください。\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    const Result result = RunBatch(dir, {"--layout", c.layout, "-o", "r.txt", "csv", "lab25.csv"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(ReadBytes(dir / "r.txt"), "kept\r\n");
  }
}

// A file that begins with the byte-order mark is UTF-8 whatever the layout
// says, and bytes that are not UTF-8 stop the run at their place.
TEST_F(BatchLayoutTest, UtfEightThatCannotComeThroughStopsTheRun) {
  WriteBytes(dir / "bom.csv", "\xEF\xBB\xBFQV01,000123,20240501,x,F,\xCF\xC9\r\n");
  const Result result =
      RunBatch(dir, {"--layout", "lab25.edl", "--patient", "000123", "csv", "bom.csv"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "quorvantil-batch: bom.csv: line 1, column 26: bytes that are not UTF-8\n");
}

}  // namespace
}  // namespace qv
