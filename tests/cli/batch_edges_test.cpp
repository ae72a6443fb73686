// The batch converter at its edges: lines of any length, standard streams
// the shell closed, the -o file's owner and what names standard output, and
// the order and wording of messages, however many.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/batch_fixture.h"
#include "support/systems.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv {
namespace {

using testing::BatchTest;
using testing::kHeader;
using testing::ReadBytes;
using testing::Report;
using testing::Result;
using testing::RunBatch;
using testing::RunShell;
using testing::Sjis;
using testing::WriteBytes;

const std::string kExamples = std::string(QV_SOURCE_DIR) + "/examples/";
const std::string kNotIn(texts::kNotInDataBase);
// The critical notice's last line, for a run with no patient given.
const std::string kJudgedForNobody = "判定: 指定なし（性別・年齢別の基準値は使っていません）\n";

// The sample database and its ranges file (K: critical above 6.0) in `dir`.
void UseTheSampleDatabase(const testing::TempDir& dir) {
  for (const char* name : {"default.edb", "default.edr"}) {
    std::filesystem::copy_file(kExamples + name, dir / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// Lines of any length are converted whole: a name, a value or a double-byte
// character past byte 4096 is read as any other, and a line of 4096 bytes
// gives what it always gave.
TEST_F(BatchTest, ConvertsLinesLongerThan4096BytesWhole) {
  UseTheSampleDatabase(dir);
  const std::string long_unknown = " X" + std::string(4100, 'x') + Sjis("あいう");
  WriteBytes(dir / "long.txt", std::string(4093, ' ') + " K 9 \r\n" + long_unknown + "\r\n" +
                                   std::string(4091, ' ') + " K 7 \r\n");
  const Result r = RunBatch(dir, {"-H", "convert", "long.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out ==
              Report({Sjis("K 9 mmol/L ↑↑, "), long_unknown + kNotIn, Sjis("K 7 mmol/L ↑↑, ")}))
      << r.out.substr(0, 200);
  EXPECT_EQ(r.err, "危険値があります。\nK 9 mmol/L（危険上限 6）\nK 7 mmol/L（危険上限 6）\n" +
                       kJudgedForNobody);
}

// A database whose one item makes a report line of about a kilobyte: a
// small result file makes a report of many megabytes, more than is held in
// memory, and the rest goes to the scratch file.
void UseALongLineDatabase(const testing::TempDir& dir, std::size_t lines) {
  WriteBytes(dir / "long.edb", kHeader + "A," + std::string(1000, 'n') + ",1,u,,\r\n");
  std::string results;
  for (std::size_t i = 0; i < lines; ++i) results += "A,1\r\n";
  WriteBytes(dir / "many.csv", results);
}

// A standard stream the shell closed is never taken by a file the program
// opens: a report for a closed standard output fails the run, however long
// (once the report filled the scratch file that took descriptor 1 and came
// out nowhere), and so does a message for a closed standard error, which
// then replaces no -o file. Without messages a closed standard error is no
// failure; a closed standard input reads as an error.
TEST_F(BatchTest, AStreamTheShellClosedFailsTheRunThatNeedsIt) {
  if (testing::kOnWindows) GTEST_SKIP() << "needs a POSIX shell to close descriptors (>&-)";
  UseALongLineDatabase(dir, 70000);  // a report of 70 MB
  WriteBytes(dir / "dup.edb", kHeader + "TP,TP,1,g/dl,,\r\nTP,X,1,,,\r\n");
  WriteBytes(dir / "old.txt", "OLD");
  struct Case {
    const char* script;
    std::string out;  // what the shell printed: standard error, and the status
  };
  const Case cases[] = {
      {"\"$Q\" -d long.edb csv many.csv >&- 2>err.txt; echo $?; cat err.txt",
       "1\nquorvantil-batch: standard output is closed: the report has nowhere to go\n"},
      {"\"$Q\" csv in.csv >&- 2>err.txt; echo $?; cat err.txt",
       "1\nquorvantil-batch: standard output is closed: the report has nowhere to go\n"},
      {"\"$Q\" -o /dev/stdout csv in.csv >&- 2>err.txt; echo $?; cat err.txt",
       "1\nquorvantil-batch: standard output is closed: the report has nowhere to go\n"},
      {"\"$Q\" -o /dev/null csv in.csv >&- 2>err.txt; echo $?; cat err.txt", "0\n"},
      {"\"$Q\" -d dup.edb -o old.txt csv in.csv 2>&-; echo $?; cat old.txt", "1\nOLD"},
      {"\"$Q\" -d dup.edb csv in.csv 2>&- >out.txt; echo $?; wc -c <out.txt", "1\n0\n"},
      {"\"$Q\" -o old.txt csv in.csv 2>&-; echo $?; cat old.txt",
       "0\n" + Report({"TP 7.2 g/dl, ", "Alb 3.1 g/dl, ", "GLU" + kNotIn})},
      {"\"$Q\" csv - <&- 2>err.txt >out.txt; echo $?; cat err.txt; wc -c <out.txt",
       "1\nI/O エラー (9)\n0\n"},
  };
  for (const Case& c : cases) {
    const Result r = RunShell(dir, c.script);
    EXPECT_EQ(r.status, 0) << c.script;
    EXPECT_EQ(r.out, c.out) << c.script;
  }
}

// -o replacing a file keeps its owner and group where the program may set
// them: run as root for another user's file, that user can still read the
// report. The mode stays as it was.
TEST_F(BatchTest, ReplacingAFileKeepsItsOwnerGroupAndMode) {
  if (testing::kOnWindows) GTEST_SKIP() << "needs POSIX owners";
  if (RunShell(dir, "test `id -u` = 0").status) GTEST_SKIP() << "needs root, to own another's file";
  const Result r = RunShell(dir,
                            "printf OLD > r.txt && chown 65534:65534 r.txt && chmod 640 r.txt && "
                            "\"$Q\" -o r.txt csv in.csv && stat -c '%u:%g %a' r.txt");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "65534:65534 640\n");
  EXPECT_TRUE(ReadBytes(dir / "r.txt") == RunBatch(dir, {"csv", "in.csv"}).out);
}

// Standard output is known by what the name opens, however it is spelled: a
// second slash or a link to /dev/stdout writes to it as it is (appending
// where the shell appends) and replaces no file. A loop of links is refused
// as opening it would be, and stays as it was.
TEST_F(BatchTest, KnowsStandardOutputByWhatTheNameOpensAndRefusesALoopOfLinks) {
  if (testing::kOnWindows) GTEST_SKIP() << "needs /dev/stdout and symbolic links";
  const std::string report = RunBatch(dir, {"csv", "in.csv"}).out;
  const Result r = RunShell(dir,
                            "printf 'EARLIER\\n' > log.txt && ln -s /dev/stdout to-stdout &&"
                            " \"$Q\" -o /dev//stdout csv in.csv >> log.txt &&"
                            " \"$Q\" -o to-stdout csv in.csv >> log.txt &&"
                            " \"$Q\" -o log.txt csv in.csv >> log.txt &&"
                            " ln -s loop loop && \"$Q\" -o loop csv in.csv; echo $?");
  EXPECT_EQ(r.out, "不正なファイル名です.\n1\n");
  EXPECT_TRUE(ReadBytes(dir / "log.txt") == "EARLIER\n" + report + report + report);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "loop"));
}

// -o naming the file standard output writes is standard output: the report
// goes there as it is, and the file is not replaced under it (which Windows
// refuses while the file is open, and POSIX does behind standard output's
// back).
TEST_F(BatchTest, ANameOfTheFileStandardOutputWritesIsStandardOutput) {
  const Result r = RunBatch(dir, {"-o", "same.txt", "csv", "in.csv"}, dir / "same.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadBytes(dir / "same.txt") == RunBatch(dir, {"csv", "in.csv"}).out);
}

// With the report on standard error (-o /dev/stderr, /dev/fd/2) and both
// streams on one file, what the run says comes in the order it said it: the
// ranges file's message before the report lines.
TEST_F(BatchTest, AReportOnStandardErrorKeepsItsOrderWithTheMessages) {
  if (testing::kOnWindows) GTEST_SKIP() << "needs /dev/stderr";
  WriteBytes(dir / "default.edr", std::string(texts::kRangesHeader) + "\r\nTP,X,,,,,,\r\n");
  const Result alone = RunBatch(dir, {"csv", "in.csv"});
  const std::string& report = alone.out;
  const std::string& message = alone.err;  // the ranges file's unreadable line
  ASSERT_NE(message, "");
  for (const std::string name : {"/dev/stderr", "/dev/fd/2", "/dev/stdout"}) {
    const Result r = RunShell(dir, "\"$Q\" -o " + name + " csv in.csv 2>&1");
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_TRUE(r.out == message + report) << name << ": " << r.out;
  }
}

// A failure of the scratch space names the folder and says what is wrong
// with it; an unreadable ranges file is named; a run that fails writes no
// critical notice for the report it did not write.
TEST_F(BatchTest, MessagesNameWhatFailedAndAFailedRunHasNoCriticalNotice) {
  if (testing::kOnWindows) GTEST_SKIP() << "needs TMPDIR, /proc and /dev/full";
  UseALongLineDatabase(dir, 70000);
  UseTheSampleDatabase(dir);
  WriteBytes(dir / "k.csv", "K,9\r\n");
  WriteBytes(dir / "mem.edb", kHeader + "TP,TP,1,g/dl,,\r\n");
  struct Case {
    std::string script;
    std::string out;
  };
  const Case cases[] = {
      {"TMPDIR=\"$PWD/missing\" \"$Q\" -d long.edb csv many.csv >/dev/null; echo $?",
       "一時ファイルを作れません: " + (dir / "missing") + "（フォルダがありません）.\n1\n"},
      {"TMPDIR=\"$PWD/k.csv\" \"$Q\" -d long.edb csv many.csv >/dev/null; echo $?",
       "一時ファイルを作れません: " + (dir / "k.csv") + "（フォルダがありません）.\n1\n"},
      {"ln -s /proc/self/mem mem.edr && \"$Q\" -d mem.edb csv in.csv; echo $?",
       "mem.edr: I/O エラー (5)\n1\n"},
      {"\"$Q\" csv k.csv; echo $?", Sjis("K 9 mmol/L ↑↑, ") +
                                        "\r\n危険値があります。\nK 9 mmol/L（危険上限 6）\n" +
                                        kJudgedForNobody + "0\n"},
      {"\"$Q\" -o /dev/full csv k.csv; echo $?", "I/O エラー (28)\n1\n"},
  };
  for (const Case& c : cases) {
    const Result r = RunShell(dir, c.script);
    EXPECT_EQ(r.out, c.out) << c.script;
  }
}

// Messages and the critical notice of many results, more than the memory
// held for them, come out whole and in order; a line longer than a megabyte
// goes into the report a piece at a time, in Shift-JIS and in UTF-8, with
// double-byte characters where the pieces meet.
TEST_F(BatchTest, ManyMessagesALongNoticeAndLongLinesComeOutWhole) {
  UseTheSampleDatabase(dir);
  WriteBytes(dir / "two.edb", kHeader + "Na,Na,1,mmol/L,,\r\nK,K,1,mmol/L,3.6,4.8\r\n");
  std::filesystem::copy_file(dir / "default.edr", dir / "two.edr");
  std::string text;
  std::string expected;
  const std::string duplicate = "Kはデータベースに重複データがあります。\n";
  std::string notice = "危険値があります。\n";
  for (int i = 0; i < 400000; ++i) {
    text += " Na 140 K 9 \r\n";
    expected += duplicate + Sjis("K 9 mmol/L ↑↑, ") + "\r\n";
    notice += "K 9 mmol/L（危険上限 6）\n";
  }
  notice += kJudgedForNobody;
  WriteBytes(dir / "many.txt", text);
  const Result many = testing::RunBatchJoined(dir, {"-d", "two.edb", "convert", "many.txt"});
  EXPECT_EQ(many.status, 0);
  EXPECT_TRUE(many.out == expected + notice) << many.out.size() << " bytes";

  // One line, as a result file with LF line ends is read.
  std::string value;
  while (value.size() < (std::size_t{3} << 20)) {
    value += "7.2\n";
    value += std::string(65533 - value.size() % 65536, 'x') + Sjis("検査");
  }
  WriteBytes(dir / "lf.csv",
             Sjis("総蛋白,") + value + "\r\n" + std::string(1 << 21, 'y') + ",1\r\n");
  const std::string lines[] = {Sjis("TP ") + value + " g/dL, ", std::string(1 << 21, 'y') + kNotIn};
  const Result sjis = RunBatch(dir, {"csv", "lf.csv"});
  EXPECT_EQ(sjis.status, 0) << sjis.err;
  EXPECT_TRUE(sjis.out == Report({lines[0], lines[1]})) << sjis.out.size() << " bytes";
  const Result utf8 = RunBatch(dir, {"--to", "utf-8", "csv", "lf.csv"});
  EXPECT_EQ(utf8.status, 0) << utf8.err;
  EXPECT_TRUE(utf8.out == SjisToUtf8(lines[0]) + "\n" + SjisToUtf8(lines[1]) + "\n")
      << utf8.out.size() << " bytes";

  // A text to convert of one long line that no item's name is in, ending
  // in a lead byte that pairs with the note's first byte as the line joined
  // is read.
  std::string unknown = value + "\x82";
  std::replace(unknown.begin(), unknown.end(), '\n', 'z');  // which would end a line
  WriteBytes(dir / "long.txt", unknown);
  for (const std::string to : {"shift_jis", "utf-8"}) {
    const Result r = RunBatch(dir, {"--to", to, "convert", "long.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out ==
                (to == "utf-8" ? SjisToUtf8(unknown + kNotIn) + "\n" : Report({unknown + kNotIn})))
        << to << ": " << r.out.size() << " bytes";
  }
}

}  // namespace
}  // namespace qv
