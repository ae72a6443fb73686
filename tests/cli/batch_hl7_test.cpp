// The batch converter's hl7 and ss-mix2 commands: a file of HL7 result
// messages and a date of SS-MIX2 storage give the report a CSV of the same
// results gives, judged for the patient in the messages; a file of several
// patients is chosen from or written per patient as a layout's is; refused
// messages, storage that cannot give results and options that make no sense
// there stop the run with nothing written.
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
using testing::Result;
using testing::RunBatch;
using testing::RunBatchJoined;
using testing::Sjis;
using testing::TempDir;
using testing::WriteBytes;
using Args = std::vector<std::string>;

const std::string kData = std::string(QV_TEST_DATA_DIR) + "/";
const std::string kStorage = kData + "ss-mix2";

// Items found by the messages' codes (TP, WBC, AST), alternate codes (PLT)
// and texts, each with limits of its own; no ranges file, so that the
// patient changes no limit.
const std::string kDatabase =
    testing::kHeader + Sjis(
                           "3A015000002327101,TP,1,g/dL,6.6,8.1\r\n"
                           "アルブミン,Alb,1,g/dL,4.5,5.1\r\n"
                           "ＣＲＰ,CRP,1,mg/dL,0,0.14\r\n"
                           "尿蛋白,尿蛋白,1,,0,0\r\n"
                           "2A990000001930101,WBC,0.001,×10^3/μL,3300,8600\r\n"
                           "0102,PLT,1,×10^4/μL,15.8,45\r\n"
                           "尿潜血,尿潜血,1,,0,0\r\n"
                           "3B035000002327201,AST,1,U/L,13,30\r\n"
                           "ＡＬＴ,ALT,1,U/L,7,23\r\n");

class BatchHl7Test : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(dir / "default.edb", kDatabase);
    for (const char* name :
         {"oul_r22_iso_ir87.hl7", "oul_r22_utf8.hl7", "oru_r01_two_patients.hl7"}) {
      WriteBytes(dir / name, ReadBytes(kData + "hl7/" + name));
    }
  }
  TempDir dir;
};

// The same results as CSV rows, as the messages write them.
const struct {
  const char* message;
  const char* csv;
  Args choice;
} kSameResults[] = {
    {"oul_r22_iso_ir87.hl7", "3A015000002327101,7.2\r\nＣＲＰ,<0.1\r\n尿蛋白,±\r\n", {}},
    {"oul_r22_utf8.hl7", "3A015000002327101,7.2\r\nＣＲＰ,<0.1\r\n尿蛋白,±\r\n", {}},
    {"oru_r01_two_patients.hl7",
     "2A990000001930101,8500\r\n0102,35.2\r\n尿潜血,（－）\r\n",
     {"--patient", "0000000011"}},
    {"oru_r01_two_patients.hl7",
     "3B035000002327201,45\r\nＡＬＴ,1:2\r\n",
     {"--patient", "0000000022", "--date", "20240116"}},
};

TEST_F(BatchHl7Test, AMessageGivesTheReportOfACsvOfTheSameResults) {
  for (const auto& c : kSameResults) {
    WriteBytes(dir / "same.csv", Sjis(c.csv));
    for (const Args& flags : {Args{}, Args{"-H"}, Args{"-HJ"}, Args{"-H", "--to", "utf-8"}}) {
      SCOPED_TRACE(std::string(c.message) + " " + (flags.empty() ? "" : flags.front()));
      Args args = flags;
      args.insert(args.end(), c.choice.begin(), c.choice.end());
      args.insert(args.end(), {"hl7", c.message});
      const Result hl7 = RunBatch(dir, args);
      Args csv_args = flags;
      csv_args.insert(csv_args.end(), {"csv", "same.csv"});
      const Result csv = RunBatch(dir, csv_args);
      EXPECT_EQ(hl7.status, 0) << hl7.err;
      EXPECT_EQ(csv.status, 0) << csv.err;
      EXPECT_FALSE(hl7.out.empty());
      EXPECT_EQ(hl7.out, csv.out);
    }
  }
  // What the laboratory says beyond the lines: ± is abnormal (A) where our
  // limits give no mark; an unverified row is named.
  const Result woman = RunBatch(dir, {"-H", "hl7", "oul_r22_iso_ir87.hl7"});
  EXPECT_EQ(woman.out, testing::Report({"TP 7.2 g/dL, ", "CRP <0.1 mg/dL, ", Sjis("尿蛋白 ± , ")}));
  EXPECT_EQ(woman.err, "検査センターの判定と異なる項目があります: 尿蛋白 (A)\n");
  const Result child =
      RunBatch(dir, {"--patient", "0000000011", "hl7", "oru_r01_two_patients.hl7"});
  EXPECT_EQ(child.err, "仮報告（未確定）の結果が含まれています: 尿潜血\n");
}

TEST_F(BatchHl7Test, StandardInputAndUtfEightOut) {
  const Result joined =
      RunBatchJoined(dir, {"-H", "--to", "utf-8", "hl7", "-"}, "oul_r22_utf8.hl7");
  EXPECT_EQ(joined.status, 0);
  EXPECT_EQ(joined.out,
            "TP 7.2 g/dL, \nCRP <0.1 mg/dL, \n尿蛋白 ± , \n"
            "検査センターの判定と異なる項目があります: 尿蛋白 (A)\n");
}

const std::string kChoices =
    "  --patient 0000000011 --date 20240115  (見本　一郎, 男性, 0.83歳, 3 results)\n"
    "  --patient 0000000022 --date 20240116  (見本　ソノ子, 女性, 74.04歳, 2 results)\n";

TEST_F(BatchHl7Test, AFileOfTwoPatientsIsChosenFromOrWrittenPerPatient) {
  const Result none = RunBatch(dir, {"hl7", "oru_r01_two_patients.hl7"});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err,
            "quorvantil-batch: oru_r01_two_patients.hl7 holds 2 patients and sample dates; "
            "choose one with --patient and --date, or write a report for each with --each "
            "DIR:\n" +
                kChoices);
  for (const Args& choice :
       {Args{"--patient", "0000000033"}, Args{"--patient", "0000000011", "--date", "20240116"}}) {
    Args args = choice;
    args.insert(args.end(), {"hl7", "oru_r01_two_patients.hl7"});
    const Result wrong = RunBatch(dir, args);
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err,
              "quorvantil-batch: oru_r01_two_patients.hl7 holds no results of the patient and "
              "date asked for; it holds:\n" +
                  kChoices);
  }
  // A date alone chooses too.
  const Result by_date = RunBatch(dir, {"--date", "20240116", "hl7", "oru_r01_two_patients.hl7"});
  EXPECT_EQ(by_date.status, 0);
  EXPECT_EQ(by_date.out, testing::Report({"AST 45 U/L, ", "ALT 1:2 U/L, "}));

  std::filesystem::create_directory(testing::PathOf(dir / "out"));
  const Result each = RunBatch(dir, {"-H", "--each", "out", "hl7", "oru_r01_two_patients.hl7"});
  EXPECT_EQ(each.status, 0);
  EXPECT_EQ(each.out, "");
  EXPECT_EQ(each.err,
            "0000000011_20240115.txt:\n仮報告（未確定）の結果が含まれています: 尿潜血\n"
            "0000000022_20240116.txt:\n取り消された結果は報告に入れていません: "
            "3C015000002327101\n");
  for (const char* id : {"0000000011", "0000000022"}) {
    const Result one = RunBatch(dir, {"-H", "--patient", id, "hl7", "oru_r01_two_patients.hl7"});
    EXPECT_EQ(ReadBytes(dir / ("out/" + std::string(id) +
                               (id[9] == '1' ? "_20240115.txt" : "_20240116.txt"))),
              one.out);
  }
}

// A patient's collection without a time beside one with: --date chooses
// the dated one, and --patient alone leaves both, listed (a fuzz finding of
// the target's own reckoning).
TEST_F(BatchHl7Test, AnUndatedCollectionIsListedBesideADatedOne) {
  std::string file = ReadBytes(dir / "oru_r01_two_patients.hl7");
  const std::string second = "PID|||0000000022";
  file.replace(file.find(second), second.size(), "PID|||0000000011");
  file.replace(file.find("|||20240116070000"), 17, "|||");
  WriteBytes(dir / "undated.hl7", file);
  const Result both = RunBatch(dir, {"--patient", "0000000011", "hl7", "undated.hl7"});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("  --patient 0000000011 --date 20240115  (見本　一郎, 男性, 0.83歳, "
                          "3 results)\n  --patient 0000000011  ("),
            std::string::npos)
      << both.err;
  const Result dated =
      RunBatch(dir, {"--patient", "0000000011", "--date", "20240115", "hl7", "undated.hl7"});
  EXPECT_EQ(dated.status, 0);
  EXPECT_NE(dated.out.find("WBC"), std::string::npos);
}

// PID-8 always judges, PID-7 where the message has it: --sex and --age stand
// in only where it lacks them.
TEST_F(BatchHl7Test, TheMessagesPatientJudges) {
  const std::string ranges = std::string(texts::kRangesHeader) +
                             "\r\n3B035000002327201,F,,20,8,60,,\r\n"
                             "3B035000002327201,F,20,,8,25,,\r\n3B035000002327201,,,,,,,44\r\n";
  WriteBytes(dir / "default.edr", ranges);
  const Result woman = RunBatch(dir, {"-H", "--sex", "M", "--age", "10", "--date", "20240116",
                                      "hl7", "oru_r01_two_patients.hl7"});
  EXPECT_EQ(woman.status, 0);
  EXPECT_EQ(woman.out, testing::Report({Sjis("AST 45 U/L ↑↑, "), "ALT 1:2 U/L, "}));
  EXPECT_EQ(woman.err,
            "quorvantil-batch: --sex is not used: the message gives it (PID-8)\n"
            "quorvantil-batch: --age is not used where the message gives the birth date "
            "(PID-7)\n"
            "危険値があります。\nAST 45 U/L（危険上限 44）\n"
            "判定: 0000000022 見本　ソノ子 女性 74.04歳（2024-01-16 採取）\n"
            "取り消された結果は報告に入れていません: 3C015000002327101\n");
  // Without PID-7, --age is the patient's age: the girls' row applies.
  std::string no_birth = ReadBytes(dir / "oru_r01_two_patients.hl7");
  no_birth.replace(no_birth.find("||19500101|F"), 12, "|||F");
  WriteBytes(dir / "no_birth.hl7", no_birth);
  const Result girl =
      RunBatch(dir, {"-H", "--age", "10", "--date", "20240116", "hl7", "no_birth.hl7"});
  EXPECT_EQ(girl.status, 0);
  EXPECT_EQ(girl.err.find("--age is not used"), std::string::npos) << girl.err;
  EXPECT_NE(girl.err.find("判定: 0000000022 見本　ソノ子 女性 10歳（2024-01-16 採取）"),
            std::string::npos)
      << girl.err;
}

// Messages the reader refuses: the place named, nothing written, an -o file
// kept as it was.
TEST_F(BatchHl7Test, RefusedMessagesStopTheRun) {
  const std::string msh = "MSH|^~\\&|L|L|H|H|20240115||OUL^R22|M1|P|2.5";
  const struct {
    const char* what;
    std::string bytes;
    const char* err;
  } cases[] = {
      {"not MSH first", "PID|||1\r" + msh + "\r", "1行目 PID: メッセージがMSHで始まっていません。"},
      {"an unknown character set", msh + "||||||ISO IR99\rPID|||1\r",
       "1行目 MSH-18: ISO IR99 は対応していない文字セットです。"},
      {"bytes ISO IR87 does not have",
       msh + "||||||~ISO IR87\rPID|||1||\x1b$B\x7f\x21\x1b(B\rOBX|1|NM|TP||1||||||F\r",
       "2行目 PID-5: ISO IR87(JISコード)として読めないデータがあります。"},
      {"bytes that are not UTF-8",
       msh + "||||||UNICODE UTF-8\rPID|||1||\xff\rOBX|1|NM|TP||1||||||F\r",
       "2行目 PID-5: UTF-8として読めないデータがあります。"},
      {"a truncated segment", msh + "\rPID|||1\rOBX|1|NM|TP||7.2|g\r",
       "3行目 OBX-11: セグメントが途中で切れています。"},
  };
  WriteBytes(dir / "r.txt", "kept\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir / "bad.hl7", c.bytes);
    const Result result = RunBatch(dir, {"-o", "r.txt", "hl7", "bad.hl7"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "bad.hl7: " + std::string(c.err) + "\nデータの読み込みに失敗しました。\n");
    EXPECT_EQ(ReadBytes(dir / "r.txt"), "kept\r\n");
  }
  WriteBytes(dir / "none.hl7", msh + "\rPID|||1\r");
  const Result none = RunBatch(dir, {"hl7", "none.hl7"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "検査結果(OBX)がありません。\n");
  const Result missing = RunBatch(dir, {"hl7", "missing.hl7"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "指定されたファイルが見つかりません。\nデータの読み込みに失敗しました。\n");
}

TEST_F(BatchHl7Test, OptionsThatMakeNoSenseWithMessagesAreUsageErrors) {
  const struct {
    Args args;
    const char* message;
  } cases[] = {
      {{"--from", "utf-8", "hl7", "oul_r22_utf8.hl7"},
       "'--from' does not go with hl7 (the messages give their character set, MSH-18)"},
      {{"--layout", "x.edl", "hl7", "oul_r22_utf8.hl7"}, "'--layout' goes with csv, not with hl7"},
      {{"--each", "out", "-o", "r.txt", "hl7", "oul_r22_utf8.hl7"},
       "'--each' does not go with '-o'"},
      {{"--each", "out", "--patient", "1", "hl7", "oul_r22_utf8.hl7"},
       "it does not go with '--patient' or '--date'"},
      {{"--date", "-", "hl7", "oul_r22_utf8.hl7"}, "'--date -' (the date not known) goes with"},
      {{"ss-mix2", kStorage}, "ss-mix2 needs '--patient ID'"},
      {{"--patient", "0001234567", "--each", "out", "ss-mix2", kStorage},
       "'--each' does not go with ss-mix2"},
      {{"--patient", "0001234567", "--from", "utf-8", "ss-mix2", kStorage},
       "'--from' does not go with ss-mix2"},
      {{"--date", "20240115", "csv", "in.csv"}, "'--date' goes with '--layout', hl7 or ss-mix2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Result result = RunBatch(dir, c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

// ---------------------------------------------------------------------------
// SS-MIX2 storage

TEST_F(BatchHl7Test, AStorageDateIsOneReportOfItsCurrentMessages) {
  const struct {
    Args date;
    const char* csv;  // the same results as CSV rows
  } cases[] = {
      // The newest date: the replaced TP 6.2 left out, the messages in the
      // order of their times (ALB sent at 11:00, TP's replacement at 12:00).
      {{}, "アルブミン,4.4\r\n3A015000002327101,7.2\r\n"},
      {{"--date", "20240115"}, "アルブミン,4.4\r\n3A015000002327101,7.2\r\n"},
      {{"--date", "20231002"}, "3A015000002327101,7.0\r\n"},
      {{"--date", "-"}, "3A015000002327101,6.8\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv);
    WriteBytes(dir / "same.csv", Sjis(c.csv));
    for (const Args& flags : {Args{"-H"}, Args{"--to", "utf-8"}}) {
      Args args = flags;
      args.insert(args.end(), {"--patient", "0001234567"});
      args.insert(args.end(), c.date.begin(), c.date.end());
      args.insert(args.end(), {"ss-mix2", kStorage});
      const Result stored = RunBatch(dir, args);
      Args csv_args = flags;
      csv_args.insert(csv_args.end(), {"csv", "same.csv"});
      EXPECT_EQ(stored.status, 0) << stored.err;
      EXPECT_EQ(stored.err, "");
      EXPECT_EQ(stored.out, RunBatch(dir, csv_args).out);
    }
  }
  const Result newest = RunBatch(dir, {"-H", "--patient", "0001234567", "ss-mix2", kStorage});
  EXPECT_EQ(newest.out, testing::Report({Sjis("Alb 4.4 g/dL ↓, "), "TP 7.2 g/dL, "}));
}

TEST_F(BatchHl7Test, StorageThatCannotGiveResultsStopsTheRun) {
  // A copy with a damaged current message, and one of another patient.
  const std::string copy = dir / "copy";
  std::filesystem::copy(testing::PathOf(kStorage), testing::PathOf(copy),
                        std::filesystem::copy_options::recursive);
  const std::string day = copy + "/000/123/0001234567/20231002/OML-11/";
  const std::string name = "0001234567_20231002_OML-11_O100_20231002090000000_LAB_1";
  WriteBytes(day + name, "PID|||0001234567\r");
  const std::string other_day = copy + "/000/123/0001234567/-/OML-11/";
  const std::string other = "0001234567_-_OML-11_O050_20200101000000000_LAB_1";
  std::string bytes = ReadBytes(other_day + other);
  bytes.replace(bytes.find("PID|||0001234567"), 16, "PID|||0009999999");
  WriteBytes(other_day + other, bytes);

  const struct {
    Args args;
    std::string err;
  } cases[] = {
      {{"--patient", "0001234567", "ss-mix2", dir / "nowhere"},
       "nowhere: SS-MIX2標準化ストレージのフォルダーが見つかりません。\n"},
      {{"--patient", "0007654321", "ss-mix2", kStorage},
       "患者ID 0007654321 の検査結果(OML-11)はありません。\n"},
      {{"--patient", "0001234567", "--date", "20230501", "ss-mix2", kStorage},
       "患者ID 0001234567 の 20230501 の検査結果(OML-11)はありません。\n"},
      {{"--patient", "0001234567", "--date", "20231002", "ss-mix2", copy},
       name +
           ": 1行目 PID: メッセージがMSHで始まっていません。\nデータの読み込みに失敗しました。\n"},
      {{"--patient", "0001234567", "--date", "-", "ss-mix2", copy},
       other + ": 2行目 PID-3: 別の患者(0009999999)のメッセージです。\n"
               "データの読み込みに失敗しました。\n"},
  };
  WriteBytes(dir / "r.txt", "kept\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    Args args = {"-o", "r.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result result = RunBatch(dir, args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    EXPECT_EQ(ReadBytes(dir / "r.txt"), "kept\r\n");
  }
}

// No ID but one of the storage's own characters becomes part of a path: the
// others are refused before the root is looked at.
TEST_F(BatchHl7Test, AnIdThatIsNoStorageIdIsRefusedBeforeAnyPath) {
  std::filesystem::create_directories(testing::PathOf(dir / "000/123/0001234567"));
  for (const char* id : {"../0001234567", "000/123/0001234567", "123", "", "0001 234", "１２３４",
                         "ab.cd", "..\\..\\x"}) {
    SCOPED_TRACE(id);
    const Result result = RunBatch(dir, {"--patient", id, "ss-mix2", dir / "no-such-root"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "患者IDには4文字以上の半角英数字、-、_を指定してください。\n");
  }
}

// Messages of one date that disagree on whom they are for are not merged
// into one report.
TEST_F(BatchHl7Test, MessagesOfADateForDifferentPatientsAreRefused) {
  const std::string copy = dir / "copy";
  std::filesystem::copy(testing::PathOf(kStorage), testing::PathOf(copy),
                        std::filesystem::copy_options::recursive);
  const std::string file = copy +
                           "/000/123/0001234567/20240115/OML-11/"
                           "0001234567_20240115_OML-11_O124_20240115110000000_LAB_1";
  std::string bytes = ReadBytes(file);
  bytes.replace(bytes.find("||19790601|F"), 12, "||19790601|M");
  WriteBytes(file, bytes);
  const Result result = RunBatch(dir, {"--patient", "0001234567", "ss-mix2", copy});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("quorvantil-batch: the messages of 0001234567 on 20240115 do not "
                            "agree on the patient's sex or birth date"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("男性, 44.62歳, 1 result)"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("女性, 44.62歳, 1 result)"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace qv
