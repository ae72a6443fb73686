// What a script author relies on: a report that is right or absent, a file
// that a failed or interrupted run leaves as it was, the descriptors and
// pipes a shell hands over used as they are, and the same items found
// whichever encoding the results arrive in.
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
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
using testing::RunBatchJoined;
using testing::RunShell;
using testing::Sjis;
using testing::WriteBytes;

// Short texts, whatever their length, convert from UTF-8 as their Shift-JIS
// form does: once a line of fewer than 16 bytes came out as random bytes.
TEST_F(BatchTest, ShortUtf8TextsGiveTheReportOfTheirShiftJisForm) {
  WriteBytes(dir / "default.edb", kHeader + "AST,AST,1,U/L,13,30\r\nTP,TP,1,g/dl,6.5,8.3\r\n" +
                                      Sjis("総蛋白,TP,1,g/dl,6.5,8.3\r\n"));
  const std::string texts[] = {" AST 25 \n", " AST 25 ",           "",
                               "\n",         " TP 7.2 ",           "x",
                               " 総蛋白 7 ", " AST 25 \n TP 9 \n", std::string(20, ' ') + "TP 1 "};
  for (const std::string& text : texts) {
    for (const std::string& bom : {std::string(), std::string("\xEF\xBB\xBF")}) {
      WriteBytes(dir / "sjis.txt", Sjis(text));
      WriteBytes(dir / "utf8.txt", bom + text);
      const Result expected = RunBatch(dir, {"-H", "--to", "utf-8", "convert", "sjis.txt"});
      ASSERT_EQ(expected.status, 0) << expected.err;
      for (int run = 0; run < 3; ++run) {  // garbage differs from run to run
        const Result r = RunBatchJoined(
            dir, {"-H", "--from", "utf-8", "--to", "utf-8", "convert", "-"}, "utf8.txt");
        EXPECT_EQ(r.status, 0) << ::testing::PrintToString(bom + text);
        EXPECT_EQ(r.out, expected.out) << ::testing::PrintToString(bom + text);
      }
    }
  }
}

// A name that stands for one of the program's descriptors writes to it as it
// is, appending where the shell opened it for appending, instead of
// replacing the file behind it; /dev/stdout keeps the order of report lines
// and messages that standard output has.
TEST_F(BatchTest, WritesToADescriptorNamedAsAFileAsItIs) {
  if (testing::kOnWindows) GTEST_SKIP() << "needs /dev/stdout and /dev/fd";
  const std::string report = RunBatch(dir, {"csv", "in.csv"}).out;
  const Result r = RunShell(dir,
                            "printf 'EARLIER\\n' > log.txt"
                            " && \"$Q\" -o /dev/stdout csv in.csv >> log.txt"
                            " && \"$Q\" -o /dev/fd/1 csv in.csv >> log.txt"
                            " && \"$Q\" -o /proc/self/fd/1 csv in.csv >> log.txt"
                            " && \"$Q\" -o /dev/fd/3 csv in.csv 3>> log.txt"
                            " && \"$Q\" -o \"/proc/self/fd/4\" csv in.csv 4>> log.txt");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadBytes(dir / "log.txt"), "EARLIER\n" + report + report + report + report + report);

  WriteBytes(dir / "dup.edb", kHeader + "TP,TP,1,g/dl,,\r\nTP,X,1,,,\r\nGLU,GLU,1,,,\r\n");
  const Result dash = RunBatchJoined(dir, {"-d", "dup.edb", "-o", "-", "csv", "in.csv"});
  const Result named = RunBatchJoined(dir, {"-d", "dup.edb", "-o", "/dev/stdout", "csv", "in.csv"});
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(named.out, dash.out);

  // A failed run writes nothing there either.
  WriteBytes(dir / "big.csv", "TP,1\r\nBIG,1e4000\r\n");
  const Result failed = RunShell(dir, "\"$Q\" -o /dev/fd/3 csv big.csv 3>> log.txt; echo $?");
  EXPECT_EQ(failed.out, "浮動小数点数のオーバーフロー.\n1\n");
  EXPECT_EQ(ReadBytes(dir / "log.txt"), "EARLIER\n" + report + report + report + report + report);
}

// A named pipe as the input is waited for and read to its end, as cat reads it.
TEST_F(BatchTest, ReadsANamedPipeToItsEnd) {
  if (testing::kOnWindows) GTEST_SKIP() << "needs a POSIX named pipe (mkfifo)";
  const std::string report = RunBatch(dir, {"csv", "in.csv"}).out;
  const Result r = RunShell(dir,
                            "mkfifo f.csv && (sleep 0.3; cat in.csv > f.csv) &"
                            " sleep 0.1; \"$Q\" csv f.csv; wait");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, report);
}

// Through UTF-8, names that use one of the two codes of an NEC or IBM
// duplicate character find their item whichever code the database holds.
TEST_F(BatchTest, FindsItemsThroughUtf8WhicheverDuplicateCodeTheyUse) {
  // IBM ￢ (FA 54), NEC-selected IBM 髙 (EE E0), NEC ∵ (87 9A), and the
  // canonical ∴ (81 88) for contrast.
  WriteBytes(dir / "default.edb", kHeader +
                                      "\xFA\x54,Neg,1,,,\r\n\xEE\xE0"
                                      "A,Taka,1,,,\r\n" +
                                      "\x87\x9A"
                                      "B,Since,1,,,\r\n\x81\x88"
                                      "C,Thus,1,,,\r\n");
  WriteBytes(dir / "in.csv",
             "\xFA\x54,1\r\n\xEE\xE0"
             "A,2\r\n\x87\x9A"
             "B,3\r\n\x81\x88"
             "C,4\r\n");
  const std::string expected = Report({"Neg 1 , ", "Taka 2 , ", "Since 3 , ", "Thus 4 , "});
  EXPECT_EQ(RunBatch(dir, {"csv", "in.csv"}).out, expected);
  // What iconv -f CP932 -t UTF-8 gives: one character for both codes.
  WriteBytes(dir / "u.csv", "￢,1\r\n髙A,2\r\n∵B,3\r\n∴C,4\r\n");
  WriteBytes(dir / "u.txt", " ￢ 1 \n 髙A 2 \n ∵B 3 \n ∴C 4 \n");
  const Result csv = RunBatch(dir, {"--from", "utf-8", "csv", "u.csv"});
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out, expected);
  const Result text = RunBatch(dir, {"--from", "utf-8", "convert", "u.txt"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, expected);
  // And the lossless codec's UTF-8 (the character and a variation selector
  // for the other code) comes back to the same items.
  std::string back;
  for (const std::string_view line : {"\xFA\x54,1",
                                      "\xEE\xE0"
                                      "A,2",
                                      "\x87\x9A"
                                      "B,3"})
    back += SjisToUtf8(line) + "\r\n";
  ASSERT_NE(back.find("\xEF\xB8\x80"), std::string::npos);  // U+FE00
  WriteBytes(dir / "back.csv", back);
  const Result round = RunBatch(dir, {"--from", "utf-8", "csv", "back.csv"});
  EXPECT_EQ(round.status, 0) << round.err;
  EXPECT_EQ(round.out, Report({"Neg 1 , ", "Taka 2 , ", "Since 3 , "}));
}

// A UTF-8 result file of more than a megabyte, imported a piece at a time,
// gives the report of its Shift-JIS form where a piece's end meets a line
// end or what becomes the end of the file: U+F71A (the byte 0x1A) ends the
// whole file, an LF ends a line as CR LF does, and a CR followed by U+240A
// ends its line, the LF that U+240A stands for starting the next.
TEST_F(BatchTest, Utf8ResultFilesInPiecesEndWhereTheirShiftJisFormEnds) {
  WriteBytes(dir / "ast.edb", kHeader + "AST,AST,1,U/L,13,30\r\n");
  std::string lines;
  while (lines.size() < (std::size_t{1} << 20) + 100) lines += "AST,25\r\n";
  const std::string before_cr = "AST,2," + std::string((1 << 20) - 7, 'x');  // a CR at 2^20 - 1
  struct Case {
    std::string name, utf8, sjis;
  };
  const Case cases[] = {
      {"eof", "AST,1\r\n\uF71A\r\n" + lines, "AST,1\r\n\x1A\r\n" + lines},
      {"eof_late", lines + "AST,1\r\n\uF71A\r\n" + lines, lines + "AST,1\r\n\x1A\r\n" + lines},
      {"cr_lf",
       before_cr + "\r\u240A"
                   "AST,3\r\n",
       before_cr + "\r\n\nAST,3\r\n"},
      {"lf", before_cr + "\nAST,3\nAST,4", before_cr + "\r\nAST,3\r\nAST,4"},
  };
  for (const Case& c : cases) {
    WriteBytes(dir / (c.name + ".csv"), c.utf8);
    WriteBytes(dir / (c.name + "_sjis.csv"), c.sjis);
    const Result utf8 = RunBatch(dir, {"-d", "ast.edb", "--from", "utf-8", "csv", c.name + ".csv"});
    const Result sjis = RunBatch(dir, {"-d", "ast.edb", "csv", c.name + "_sjis.csv"});
    EXPECT_EQ(utf8.status, 0) << c.name << utf8.err;
    EXPECT_EQ(sjis.status, 0) << c.name;
    EXPECT_TRUE(utf8.out == sjis.out)
        << c.name << ": " << utf8.out.size() << " bytes against " << sjis.out.size();
  }
}

// A UTF-8 result file that is refused drops what its own lines made and
// said, but the database's messages, said before, stay.
TEST_F(BatchTest, ARefusedUtf8ResultFileKeepsTheDatabasesMessages) {
  WriteBytes(dir / "dup.edb", kHeader + "TP,TP,1,g/dl,,\r\nTP,X,1,,,\r\n");
  WriteBytes(dir / "bad.csv", "TP,7.2\r\nTP,\xF0\x9F\x98\x80\r\n");
  const std::string database_said =
      "TPはデータベースに重複データがあります。\n先に登録されているデータを採用します。\n";
  for (const std::string command : {"csv", "convert"}) {
    const Result r = RunBatch(dir, {"-d", "dup.edb", "--from", "utf-8", command, "bad.csv"});
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_EQ(r.out, "") << command;
    EXPECT_EQ(r.err, database_said +
                         "quorvantil-batch: bad.csv: line 2, column 4: U+1F600 has "
                         "no Shift-JIS form\n")
        << command;
  }
}

// Where the folder does not let the user replace the file (another user's
// file in a shared sticky folder), the file is written in place, and only
// once the whole report is there: a run that fails leaves it as it was.
TEST_F(BatchTest, AFailedRunLeavesAFileWrittenInPlaceAsItWas) {
  if (testing::kOnWindows) GTEST_SKIP() << "needs POSIX sticky folders and another user (setpriv)";
  if (!std::filesystem::exists("/usr/bin/setpriv") || RunShell(dir, "test `id -u` = 0").status)
    GTEST_SKIP() << "needs root and setpriv to run as another user";
  std::filesystem::create_directory(dir.path() / "shared");
  WriteBytes(dir / "shared/report.txt", "OLD");
  WriteBytes(dir / "bad.csv", "TP,7.2\r\nTP,\xF0\x9F\x98\x80\r\n");  // an emoji: refused
  WriteBytes(dir / "big.csv", "TP,7.2\r\nBIG,1e4000\r\n");           // an overflow
  WriteBytes(dir / "big.txt", " TP 7.2 \r\n BIG 1e4000 \r\n");
  const Result r = RunShell(dir,
                            "chmod 755 . && chmod 1777 shared && chmod 666 shared/report.txt && "
                            "as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "
                            "-- \"$Q\" \"$@\"; echo \"status $?\"; }; "
                            "as_nobody --from utf-8 -o shared/report.txt csv bad.csv; "
                            "as_nobody -o shared/report.txt csv big.csv; "
                            "as_nobody -o shared/report.txt convert big.txt; "
                            "cat shared/report.txt; echo; "
                            "as_nobody -o shared/report.txt csv in.csv; ls -a shared");
  EXPECT_NE(r.out.find("status 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("status 1\nOLD\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("status 0\n.\n..\nreport.txt\n"), std::string::npos) << r.out;
  EXPECT_TRUE(ReadBytes(dir / "shared/report.txt") == RunBatch(dir, {"csv", "in.csv"}).out);
}

// A name as long as the system allows can be written: the temporary file
// beside it has a short name of its own.
TEST_F(BatchTest, WritesAFileWithTheLongestNameTheSystemTakes) {
  const std::string name(testing::kOnWindows ? 250 : 255, 'r');
  const Result r = RunBatch(dir, {"-o", name, "csv", "in.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadBytes(dir / name) == RunBatch(dir, {"csv", "in.csv"}).out);
}

// Every signal that ends the program, while the report is written to -o,
// takes the temporary file away with the program, the core-dumping ones
// included; the target stays as it was, and the program ends as the signal
// ends it. One the program was started with ignored (nohup) stays ignored.
TEST_F(BatchTest, AnInterruptedRunLeavesNoTemporaryFile) {
#ifdef _WIN32
  GTEST_SKIP() << "needs POSIX signals";
#else
  std::string many;
  for (int i = 0; i < 1000000; ++i) many += " TP 7.2 \r\n GLU 95 \r\n";
  WriteBytes(dir / "many.txt", many);
  const auto temporary_files = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().extension() == ".tmp") names.push_back(entry.path().filename().string());
    }
    return names;
  };
  // Runs the converter and sends it `signal` as soon as its temporary file
  // shows; the wait status.
  const auto run = [&](int signal, bool ignored) {
    WriteBytes(dir / "out.txt", "OLD");
    const pid_t pid = ::fork();
    if (pid == 0) {
      const struct rlimit no_core = {0, 0};  // those that dump core dump none here
      ::setrlimit(RLIMIT_CORE, &no_core);
      if (ignored) ::signal(signal, SIG_IGN);
      if (::chdir(dir.path().c_str()) != 0) ::_exit(125);
      ::execl(QV_BATCH_PROGRAM, QV_BATCH_PROGRAM, "-o", "out.txt", "convert", "many.txt",
              static_cast<char*>(nullptr));
      ::_exit(126);
    }
    bool seen = false;
    while (!seen && ::waitpid(pid, nullptr, WNOHANG) == 0) seen = !temporary_files().empty();
    EXPECT_TRUE(seen) << "the run ended before its temporary file was seen";
    ::kill(pid, signal);
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    return status;
  };
  const int signals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGALRM, SIGUSR1,  SIGUSR2, SIGXCPU,
                         SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPIPE, SIGRTMIN, SIGRTMAX};
  for (const int signal : signals) {
    const int status = run(signal, false);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << " " << status;
    EXPECT_EQ(temporary_files(), std::vector<std::string>{}) << signal;
    EXPECT_EQ(ReadBytes(dir / "out.txt"), "OLD") << signal;
  }
  const int status = run(SIGUSR1, true);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(temporary_files(), std::vector<std::string>{});
  EXPECT_TRUE(ReadBytes(dir / "out.txt") == RunBatch(dir, {"convert", "many.txt"}).out);
#endif
}

}  // namespace
}  // namespace qv
