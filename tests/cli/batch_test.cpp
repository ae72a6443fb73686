// quorvantil-batch as a script sees it: arguments in; report, messages and
// exit status out. Messages read as the program shows them: the error report
// adds a full stop after a last character above ".".
#include <cstdlib>
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "convert/convert_text.h"
#include "convert/csv_import.h"
#include "convert/document.h"
#include "database/database_file.h"
#include "support/batch_fixture.h"
#include "support/fake_dialogs.h"
#include "support/process.h"
#include "support/systems.h"
#include "support/temp_dir.h"
#include "text/sjis.h"
#include "text/textfile.h"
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
using testing::Sjis;
using testing::TempDir;
using testing::WriteBytes;

TEST_F(BatchTest, AnswersVersionHelpAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_starts, err_contains;
  };
  const Case cases[] = {
      {{"--version"}, 0, "Quorvantil 2.1.1.0\n", ""},
      {{"--help"}, 0, "Usage: quorvantil-batch", ""},
      {{"-h"}, 0, "Usage: quorvantil-batch", ""},
      {{}, 2, "", "Usage: quorvantil-batch"},
      {{"csv"}, 2, "", "give a command"},
      {{"csv", "a", "b"}, 2, "", "give a command"},
      {{"print", "in.csv"}, 2, "", "unknown command 'print'"},
      {{"-x", "csv", "in.csv"}, 2, "", "unknown option '-x'"},
      {{"--fast", "csv", "in.csv"}, 2, "", "unknown option '--fast'"},
      {{"--h", "csv", "in.csv"}, 2, "", "ambiguous option '--h': '--high-low' or '--help'"},
      {{"--h=x", "csv", "in.csv"}, 2, "", "ambiguous option '--h': '--high-low' or '--help'"},
      {{"--hi", "csv", "in.csv"}, 0, "TP 7.2", ""},  // one beginning is enough
      {{"csv", "in.csv", "-o"}, 2, "", "option '-o' needs a file name"},
      {{"--database"}, 2, "", "needs a file name"},
  };
  for (const Case& c : cases) {
    const Result r = RunBatch(dir, c.args);
    const std::string shown = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, c.status) << shown;
    EXPECT_EQ(r.out.substr(0, c.out_starts.size()), c.out_starts) << shown;
    EXPECT_NE(r.err.find(c.err_contains), std::string::npos) << shown << r.err;
    if (c.status == 2) {
      EXPECT_NE(r.err.find("Usage:"), std::string::npos) << shown;
    }
  }
  EXPECT_EQ(RunBatch(dir, {"--version"}).out, "Quorvantil 2.1.1.0\n");
}

TEST_F(BatchTest, ConvertsWithTheOptionsItIsGiven) {
  WriteBytes(dir / "other.edb", kHeader + "GLU,Glu,1,mg/dl,70,90\r\n");
  const std::string not_found = std::string(texts::kNotInDataBase);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> report;
  };
  const Case cases[] = {
      {{"csv", "in.csv"}, {"TP 7.2 g/dl, ", "Alb 3.1 g/dl, ", "GLU" + not_found}},
      {{"-H", "csv", "in.csv"}, {"TP 7.2 g/dl, ", Sjis("Alb 3.1 g/dl ↓, "), "GLU" + not_found}},
      {{"csv", "--high-low", "in.csv"},  // options may follow the command
       {"TP 7.2 g/dl, ", Sjis("Alb 3.1 g/dl ↓, "), "GLU" + not_found}},
      {{"-d", "other.edb", "-H", "csv", "in.csv"},
       {"TP" + not_found, Sjis("アルブミン") + not_found, Sjis("Glu 95 mg/dl ↑, ")}},
      {{"--database=other.edb", "csv", "in.csv"},
       {"TP" + not_found, Sjis("アルブミン") + not_found, "Glu 95 mg/dl, "}},
      {{"convert", "in.txt"}, {"TP 8.4 g/dl, ", " GLU 95 " + not_found}},
      {{"-H", "convert", "in.txt"}, {Sjis("TP 8.4 g/dl ↑, "), " GLU 95 " + not_found}},
  };
  for (const Case& c : cases) {
    const Result r = RunBatch(dir, c.args);
    const std::string shown = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 0) << shown << r.err;
    EXPECT_EQ(r.out, Report(c.report)) << shown;
    EXPECT_EQ(r.err, "") << shown;
  }
}

TEST_F(BatchTest, ShowsTheProgramsMessagesOnStandardErrorInOrder) {
  WriteBytes(dir / "dup.edb", kHeader + "TP,TP,1,g/dl,,\r\nTP,X,1,,,\r\n");
  const Result load = RunBatch(dir, {"-d", "dup.edb", "csv", "in.csv"});
  EXPECT_EQ(load.status, 0);
  EXPECT_EQ(load.err,
            "TPはデータベースに重複データがあります。\n先に登録されているデータを採用します。\n");
}

// A run that cannot do its job exits with 1, says why on standard error and
// writes no report: nothing on standard output, an existing -o file as it was.
TEST_F(BatchTest, FailsWithStatusOneAndNoReport) {
  WriteBytes(dir / "header.edb", kHeader);
  WriteBytes(dir / "empty.edb", "");
  WriteBytes(dir / "big.csv", "TP,1\r\nBIG,1e4000\r\nTP,2\r\n");
  WriteBytes(dir / "big.txt", " TP 1 \r\n BIG 1e4000 \r\n TP 2 \r\n");
  const std::string missing_file =
      "指定されたファイルが見つかりません。\nデータの読み込みに失敗しました。\n";
  const std::string not_a_database = SjisToUtf8(texts::kNotADataBaseFile) + "\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"csv", "none.csv"}, missing_file},
      {{"convert", "none.txt"}, missing_file},
      {{"-d", "none.edb", "csv", "in.csv"},
       "指定されたデータベースが見つかりません。\nデータの読み込みに失敗しました。\n"},
      {{"-d", "header.edb", "csv", "in.csv"},
       "quorvantil-batch: the database 'header.edb' holds no items\n"},
      {{"-d", "empty.edb", "convert", "in.txt"}, not_a_database},
      {{"-d", "in.csv", "csv", "in.csv"}, not_a_database},  // not a database file
      {{"csv", "big.csv"}, "浮動小数点数のオーバーフロー.\n"},
      {{"convert", "big.txt"}, "浮動小数点数のオーバーフロー.\n"},
  };
  for (const Case& c : cases) {
    const std::string shown = ::testing::PrintToString(c.args);
    const Result to_stdout = RunBatch(dir, c.args);
    EXPECT_EQ(to_stdout.status, 1) << shown;
    EXPECT_EQ(to_stdout.out, "") << shown;
    EXPECT_EQ(to_stdout.err, c.err) << shown;

    WriteBytes(dir / "out.txt", "old");
    std::vector<std::string> args = {"-o", "out.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result to_file = RunBatch(dir, args);
    EXPECT_EQ(to_file.status, 1) << shown;
    EXPECT_EQ(to_file.out, "") << shown;
    EXPECT_EQ(to_file.err, c.err) << shown;
    EXPECT_EQ(ReadBytes(dir / "out.txt"), "old") << shown;
  }
}

TEST_F(BatchTest, FailsOnADatabaseThatCannotBeRead) {
  if (testing::kOnWindows || !std::filesystem::exists("/proc/self/mem")) {
    GTEST_SKIP() << "needs Linux's /proc/self/mem, a file that opens but cannot be read";
  }
  const Result r = RunBatch(dir, {"-d", "/proc/self/mem", "csv", "in.csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "I/O エラー (5)\n");
}

TEST_F(BatchTest, WritesTheOutputFileSafely) {
  WriteBytes(dir / "out.txt", "old");
  const Result replaced = RunBatch(dir, {"-o", "out.txt", "csv", "in.csv"});
  EXPECT_EQ(replaced.status, 0);
  EXPECT_EQ(ReadBytes(dir / "out.txt"), RunBatch(dir, {"csv", "in.csv"}).out);

  WriteBytes(dir / "out.txt", "old");
  EXPECT_EQ(RunBatch(dir, {"-o", "out.txt", "csv", "none.csv"}).status, 1);
  EXPECT_EQ(ReadBytes(dir / "out.txt"), "old");  // nothing to write: the file stays

  std::filesystem::create_directory(dir.path() / "folder");
  struct Case {
    std::string output;
    std::string message;
  };
  const Case cases[] = {
      {"folder", "ファイルへのアクセスが拒否されました.\n"},
      {"missing/out.txt", SjisToUtf8(testing::kMissingFolderError) + ".\n"},
      {"out.txt/child", "不正なファイル名です.\n"},
  };
  for (const Case& c : cases) {
    const Result r = RunBatch(dir, {"-o", c.output, "csv", "in.csv"});
    EXPECT_EQ(r.status, 1) << c.output;
    EXPECT_EQ(r.err, c.message) << c.output;
  }
  EXPECT_EQ(ReadBytes(dir / "out.txt"), "old");

  // A missing input is reported before the output is made.
  const Result no_input = RunBatch(dir, {"-o", "missing/out.txt", "convert", "none.txt"});
  EXPECT_EQ(no_input.status, 1);
  EXPECT_EQ(no_input.err,
            "指定されたファイルが見つかりません。\nデータの読み込みに失敗しました。\n");
}

// Output that cannot take the report, whether it fails at the end or on the
// way (an -o report is written as it goes): one error report.
TEST_F(BatchTest, ReportsOutputThatCannotTakeTheReportOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "needs /dev/full, a device that is always full";
#endif
  WriteBytes(dir / "out.txt", "old");
  const Result to_device = RunBatch(dir, {"-o", "/dev/full", "csv", "in.csv"});
  EXPECT_EQ(to_device.status, 1);
  EXPECT_EQ(to_device.err, "I/O エラー (28)\n");
  std::string long_text;
  for (int i = 0; i < 300000; ++i) long_text += " TP 7.2 g/dl \r\n";
  WriteBytes(dir / "long.txt", long_text);
  const std::vector<std::string> full_runs[] = {
      {"csv", "in.csv"}, {"convert", "long.txt"}, {"-o", "/dev/full", "convert", "long.txt"}};
  for (const std::vector<std::string>& args : full_runs) {
    const Result full = RunBatch(dir, args, "/dev/full");
    EXPECT_EQ(full.status, 1) << args.back();
    EXPECT_EQ(full.err, "I/O エラー (28)\n") << args.back();
  }
}

// Names with Japanese characters reach the files they name, and the report
// reaches standard output byte for byte: a lone LF inside a line, CR LF at
// the ends, Shift-JIS bytes, nothing translated.
TEST_F(BatchTest, TakesJapaneseFileNamesAndWritesBytesAsTheyAre) {
  std::filesystem::create_directory(testing::PathOf(dir / "検査"));
  WriteBytes(dir / "検査/データ.edb",
             kHeader + "TP,TP,1,g/dl,6.5,8.3\r\n" + Sjis("総蛋白,総蛋白,1,g/dl,6.5,8.3\r\n"));
  WriteBytes(dir / "検査/結果.csv", Sjis("総蛋白,9\r\nTP,7.2\r\n") + "\x83\x41\n,1\r\n");
  WriteBytes(dir / "検査/貼付.txt", "a\nb TP 6.0 \r\n");
  const std::string not_found(texts::kNotInDataBase);
  const std::vector<std::string> csv_report = {Sjis("総蛋白 9 g/dl ↑, "), "TP 7.2 g/dl, ",
                                               "\x83\x41\n" + not_found};

  const Result csv = RunBatch(dir, {"-H", "-d", "検査/データ.edb", "csv", "検査/結果.csv"});
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out, Report(csv_report));

  const Result to_file =
      RunBatch(dir, {"-H", "-d", "検査/データ.edb", "-o", "検査/報告.txt", "csv", "検査/結果.csv"});
  EXPECT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(ReadBytes(dir / "検査/報告.txt"), Report(csv_report));

  const Result convert = RunBatch(dir, {"-H", "-d", "検査/データ.edb", "convert", "検査/貼付.txt"});
  EXPECT_EQ(convert.status, 0) << convert.err;
  EXPECT_EQ(convert.out, Report({"a" + not_found, Sjis("TP 6 g/dl ↓, ")}));

  const Result missing = RunBatch(dir, {"-d", "検査/データ.edb", "csv", "検査/なし.csv"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "指定されたファイルが見つかりません。\nデータの読み込みに失敗しました。\n");
}

// Pipes on either side: standard input as the input file, standard output
// (a pipe) named as the output file.
TEST_F(BatchTest, ReadsAndWritesPipes) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a POSIX shell with cat, /dev/stdin and /dev/stdout";
#endif
  const std::string expected = RunBatch(dir, {"csv", "in.csv"}).out;
  const std::string program = QV_BATCH_PROGRAM;
  const std::string command = "cd '" + dir.path().string() + "' && cat in.csv | '" + program +
                              "' -o /dev/stdout csv /dev/stdin | cat > piped.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadBytes(dir / "piped.txt"), expected);
}

// An empty input gives an empty report, which replaces the -o file.
TEST_F(BatchTest, WritesTheEmptyReportOfAnEmptyInput) {
  WriteBytes(dir / "t.txt", "");
  WriteBytes(dir / "out.txt", "old");
  EXPECT_EQ(RunBatch(dir, {"-o", "out.txt", "convert", "t.txt"}).status, 0);
  EXPECT_EQ(ReadBytes(dir / "out.txt"), "");
  const Result to_stdout = RunBatch(dir, {"convert", "t.txt"});
  EXPECT_EQ(to_stdout.status, 0);
  EXPECT_EQ(to_stdout.out, "");
  WriteBytes(dir / "empty.csv", "");
  WriteBytes(dir / "out.txt", "old");
  EXPECT_EQ(RunBatch(dir, {"-o", "out.txt", "csv", "empty.csv"}).status, 0);
  EXPECT_EQ(ReadBytes(dir / "out.txt"), "");
}

// The report equals the document the program's routes leave, saved as text.
TEST_F(BatchTest, GivesTheSameBytesAsTheProgramsRoutes) {
  std::mt19937 random(5);
  const auto pick = [&](std::vector<std::string> from) { return from[random() % from.size()]; };
  const std::vector<std::string> names = {"TP", Sjis("アルブミン"), "GLU", "", "\x83\x41", "T"};
  const std::vector<std::string> values = {"7.2", "0.84", "<0.1", Sjis("陰性"), "", "1e3", "8,4"};
  std::string csv, text;
  for (int i = 0; i < 2000; ++i) {
    csv += pick(names) + "," + pick(values) + (i % 7 ? "\r\n" : "\r");
    text += " " + pick(names) + " " + pick(values) + " " + pick({"g/dl ", "", "x "}) + "\r\n";
  }
  csv += "\x1a trailing bytes after the end of file";
  WriteBytes(dir / "r.csv", csv);
  WriteBytes(dir / "r.txt", text);

  ItemDatabase database;
  testing::FakeDialogs dialogs;
  LoadDataBaseFile(dir / "default.edb", database, dialogs, '.');
  for (bool high_low : {false, true}) {
    const ConvertOptions options{high_low, '.'};
    std::vector<std::string> flag;
    if (high_low) flag.push_back("-H");

    LineDocument imported;
    ASSERT_TRUE(ImportCsvFile(dir / "r.csv", database, imported, dialogs, options));
    std::vector<std::string> args = flag;
    args.insert(args.end(), {"csv", "r.csv"});
    EXPECT_EQ(RunBatch(dir, args).out, Report(imported.lines())) << high_low;

    LineDocument converted(ReadTextFile(dir / "r.txt"));
    ConvertDocument(database, converted, dialogs, options);
    args = flag;
    args.insert(args.end(), {"convert", "r.txt"});
    EXPECT_EQ(RunBatch(dir, args).out, Report(converted.lines())) << high_low;
  }
}

// convert reads its text as the window takes pasted text: lines end at CR LF,
// a lone CR or a lone LF, and 0x1A is a character like any other.
TEST_F(BatchTest, ConvertReadsItsTextAsPastedText) {
  const std::string not_found(texts::kNotInDataBase);
  const std::vector<std::string> two = {"TP 7.2 g/dl, ", " GLU 95 " + not_found};
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> report;
  };
  const Case cases[] = {
      {"LF", " TP 7.2 \n GLU 95 \n", two},
      {"CR", " TP 7.2 \r GLU 95 \r", two},
      {"CR LF", " TP 7.2 \r\n GLU 95 \r\n", two},
      {"mixed, the last line without an end",
       " TP 7.2 \r\n GLU 95 \n TP 8.4 \r TP 6.0 ",
       {"TP 7.2 g/dl, ", " GLU 95 " + not_found, "TP 8.4 g/dl, ", "TP 6 g/dl, "}},
      {"empty lines", "\n\r\n TP 7.2 \r\r", {not_found, not_found, "TP 7.2 g/dl, ", not_found}},
      {"0x1A inside", " TP 7.2 \x1a\n TP 8.4 \n", {"TP 7.2 g/dl, ", "TP 8.4 g/dl, "}},
  };
  for (const Case& c : cases) {
    WriteBytes(dir / "t.txt", c.text);
    const Result r = RunBatch(dir, {"convert", "t.txt"});
    EXPECT_EQ(r.status, 0) << c.what << r.err;
    EXPECT_EQ(r.out, Report(c.report)) << c.what;
  }
}

// csv reads a result file as the program opens one: a lone LF stays inside the line.
TEST_F(BatchTest, CsvKeepsTheResultFileRules) {
  WriteBytes(dir / "lf.csv", "TP,7.2\nGLU,95\n");
  const Result r = RunBatch(dir, {"csv", "lf.csv"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, Report({"TP 7.2\nGLU,95\n g/dl, "}));
}

TEST_F(BatchTest, ReadsStandardInputAndWritesStandardOutputForADash) {
  const std::string csv_report = RunBatch(dir, {"csv", "in.csv"}).out;
  const std::string convert_report = RunBatch(dir, {"convert", "in.txt"}).out;
  ASSERT_NE(csv_report, "");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {{"csv", "-"}, "in.csv", csv_report},
      {{"-o", "-", "csv", "-"}, "in.csv", csv_report},
      {{"convert", "-"}, "in.txt", convert_report},
      {{"--output=-", "convert", "in.txt"}, "", convert_report},
  };
  for (const Case& c : cases) {
    const Result r = RunBatchJoined(dir, c.args, c.input);
    EXPECT_EQ(r.status, 0) << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.out, c.expected) << ::testing::PrintToString(c.args);
  }
  EXPECT_FALSE(std::filesystem::exists(testing::PathOf(dir / "-")));
}

// UTF-8 in: converted as pasted text is, a byte-order mark dropped; UTF-8
// out: each report line through the lossless codec, with LF line ends.
TEST_F(BatchTest, ReadsAndWritesUtf8) {
  const std::string report = RunBatch(dir, {"-H", "csv", "in.csv"}).out;
  ASSERT_EQ(report, Report({"TP 7.2 g/dl, ", Sjis("Alb 3.1 g/dl ↓, "),
                            "GLU" + std::string(texts::kNotInDataBase)}));
  const std::string utf8_csv = "TP,7.2\r\nアルブミン,3.1\r\nGLU,95\r\n";
  WriteBytes(dir / "u.csv", utf8_csv);
  WriteBytes(dir / "bom.csv", "\xEF\xBB\xBF" + utf8_csv);
  const std::string utf8_report =
      "TP 7.2 g/dl, \nAlb 3.1 g/dl ↓, \nGLUはデータベースにありません。\n";
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const Case cases[] = {
      {{"-H", "--from", "utf-8", "csv", "u.csv"}, report},
      {{"-H", "--from=utf-8", "csv", "bom.csv"}, report},
      {{"-H", "--from", "shift_jis", "csv", "in.csv"}, report},
      {{"-H", "--to", "utf-8", "csv", "in.csv"}, utf8_report},
      {{"-H", "--from", "utf-8", "--to", "utf-8", "csv", "bom.csv"}, utf8_report},
  };
  for (const Case& c : cases) {
    const Result r = RunBatch(dir, c.args);
    EXPECT_EQ(r.status, 0) << ::testing::PrintToString(c.args) << r.err;
    EXPECT_EQ(r.out, c.expected) << ::testing::PrintToString(c.args);
  }

  // Back through the codec, the UTF-8 report is the Shift-JIS one, byte for
  // byte, bytes that are not Shift-JIS included.
  WriteBytes(dir / "odd.txt", " TP 7.2 \x80\xFD \r\n\x81\x7F\xA0\x1a\r\n");
  const std::string sjis = RunBatch(dir, {"convert", "odd.txt"}).out;
  const Result utf8 = RunBatch(dir, {"--to", "utf-8", "convert", "odd.txt"});
  EXPECT_EQ(utf8.status, 0);
  std::string back;
  for (std::string_view rest = utf8.out; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    ASSERT_NE(end, std::string_view::npos) << "the last line has its LF";
    back += Utf8ToSjis(rest.substr(0, end)) + "\r\n";
    rest.remove_prefix(end + 1);
  }
  EXPECT_EQ(back, sjis);
}

// Pasted UTF-8 text breaks its lines at U+2028 and U+2029 too, as the window does.
TEST_F(BatchTest, ConvertsUtf8TextAsPasted) {
  WriteBytes(dir / "u.txt", " TP 7.2 \u2028 アルブミン 3.1 \u2029\n TP 8.4 ");
  const Result r = RunBatch(dir, {"--from", "utf-8", "convert", "u.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Report({"TP 7.2 g/dl, ", "Alb 3.1 g/dl, ", std::string(texts::kNotInDataBase),
                           "TP 8.4 g/dl, "}));
}

// Characters that Shift-JIS has no code for become what Windows gives a
// code-page-932 program for them, as the window takes them when pasted or
// typed: the micro sign the Greek mu, the superscript two "2", an accented
// letter its plain one; names compare by what they become.
TEST_F(BatchTest, ConvertsUtf8CharactersWithoutAShiftJisCodeAsTheWindowDoes) {
  WriteBytes(dir / "units.edb", kHeader + Sjis("μALB,U-Alb,1,mg/gCr,,\r\n") +
                                    Sjis("WBC,WBC,0.001,×10^3/μL,3.3,8.6\r\n"));
  const std::string not_found(texts::kNotInDataBase);
  struct Case {
    const char* what;
    std::string command;
    std::string utf8;
    std::vector<std::string> report;
  };
  const Case cases[] = {
      {"micro sign after the value", "convert", " WBC 5400 /µL ", {Sjis("WBC 5.4 ×10^3/μL, ")}},
      {"micro sign in a name", "convert", " µALB 12 ", {"U-Alb 12 mg/gCr, "}},
      {"micro sign in a result file's name",
       "csv",
       "µALB,12\r\nWBC,5400\r\n",
       {"U-Alb 12 mg/gCr, ", Sjis("WBC 5.4 ×10^3/μL, ")}},
      {"superscript two",
       "convert",
       " eGFR 60 mL/min/1.73m² ",
       {" eGFR 60 mL/min/1.73m2 " + not_found}},
      {"accented letter", "convert", " Café 1 ", {" Cafe 1 " + not_found}},
      {"multiplication sign", "convert", " 2×3 ", {Sjis(" 2×3 ") + not_found}},
      {"Windows' characters of bytes", "convert", " \uF8F0 ", {" \xA0 " + not_found}},
  };
  for (const Case& c : cases) {
    WriteBytes(dir / "u.txt", c.utf8);
    const Result r = RunBatch(dir, {"-d", "units.edb", "--from", "utf-8", c.command, "u.txt"});
    EXPECT_EQ(r.status, 0) << c.what << r.err;
    EXPECT_EQ(r.out, Report(c.report)) << c.what;
  }
}

// UTF-8 input that cannot become Shift-JIS stops the run before any output,
// naming the line and column (in characters, as an editor counts them).
TEST_F(BatchTest, RefusesUtf8ThatHasNoShiftJisForm) {
  struct Case {
    std::string command;
    std::string text;
    std::string err;
  };
  const Case cases[] = {
      {"csv", "TP,7.2\r\nGLU,€\r\n",
       "quorvantil-batch: bad: line 2, column 5: U+20AC has no Shift-JIS form\n"},
      {"csv", "\xEF\xBB\xBFTP,7\xFF\r\n",
       "quorvantil-batch: bad: line 1, column 5: bytes that are not UTF-8\n"},
      {"convert", " TP 7.2 \n アルブミン 😀 \n",
       "quorvantil-batch: bad: line 2, column 8: U+1F600 has no Shift-JIS form\n"},
      {"convert", " TP \xED\xA0\x80 \n",  // a surrogate's bytes
       "quorvantil-batch: bad: line 1, column 5: bytes that are not UTF-8\n"},
  };
  for (const Case& c : cases) {
    WriteBytes(dir / "bad", c.text);
    WriteBytes(dir / "out.txt", "old");
    for (const bool to_file : {false, true}) {
      std::vector<std::string> args = {"--from", "utf-8", c.command, "bad"};
      if (to_file) args.insert(args.begin(), {"-o", "out.txt"});
      const Result r = RunBatch(dir, args);
      EXPECT_EQ(r.status, 1) << c.text;
      EXPECT_EQ(r.out, "") << c.text;
      EXPECT_EQ(r.err, c.err) << c.text;
    }
    EXPECT_EQ(ReadBytes(dir / "out.txt"), "old");
  }
}

// A UTF-8 result file of several megabytes is imported a piece at a time:
// the report and the messages, in order, are those of the same file in
// Shift-JIS; UTF-8 that cannot become Shift-JIS in a later piece drops what
// the earlier pieces made and said (but not what the database said).
TEST_F(BatchTest, ImportsALargeUtf8ResultFileAsItsShiftJisForm) {
  WriteBytes(dir / "dup.edb", kHeader + "TP,TP,1,g/dl,6.5,8.3\r\n" +
                                  Sjis("アルブミン,Alb,1,g/dl,3.8,5.3\r\n") +
                                  "DUP,D1,1,u,,\r\nDUP,D2,10,u,,\r\n");
  std::string utf8;
  constexpr int kLines = 250'000;
  for (int i = 0; i < kLines; ++i) {
    switch (i % 5) {
      case 0:
        utf8 += "TP," + std::to_string(i % 97) + "." + std::to_string(i % 10);
        break;
      case 1:
        utf8 += "アルブミン,3." + std::to_string(i % 10);
        break;
      case 2:
        utf8 += "GLU,95";
        break;
      case 3:
        utf8 += "検査" + std::to_string(i) + ",1";
        break;
      default:
        utf8 += i % 1000 == 4 ? "DUP,1" : "TP,8";
        break;
    }
    utf8 += "\r\n";
  }
  ASSERT_GT(utf8.size(), 2u << 20) << "three pieces of a megabyte at least";
  WriteBytes(dir / "big.csv", Sjis(utf8));
  WriteBytes(dir / "big8.csv", "\xEF\xBB\xBF" + utf8);
  const Result sjis = RunBatchJoined(dir, {"-d", "dup.edb", "-H", "csv", "big.csv"});
  ASSERT_EQ(sjis.status, 0);
  ASSERT_NE(sjis.out.find("DUPはデータベースに重複データがあります。\n"), std::string::npos);
  const Result from_utf8 =
      RunBatchJoined(dir, {"-d", "dup.edb", "-H", "--from", "utf-8", "csv", "big8.csv"});
  EXPECT_EQ(from_utf8.status, 0);
  EXPECT_TRUE(from_utf8.out == sjis.out) << "the reports differ";

  WriteBytes(dir / "bad.csv", utf8 + "GLU,€\r\n");
  const Result bad =
      RunBatchJoined(dir, {"-d", "dup.edb", "-H", "--from", "utf-8", "csv", "bad.csv"});
  EXPECT_EQ(bad.status, 1);
  // What the database said, before the file was read, stays said.
  EXPECT_EQ(bad.out,
            "DUPはデータベースに重複データがあります。\n先に登録されているデータを採用します。\n"
            "quorvantil-batch: bad.csv: line " +
                std::to_string(kLines + 1) + ", column 5: U+20AC has no Shift-JIS form\n");
}

// With standard output and standard error on one file, each message follows
// the report lines made before it.
TEST_F(BatchTest, WritesEachMessageAfterTheReportLinesMadeBeforeIt) {
  WriteBytes(dir / "two.txt", " TP 7.2 \r\n TP 1 " + Sjis("アルブミン") + " 3.1 \r\n TP 8.0 \r\n");
  const Result r = RunBatchJoined(dir, {"convert", "two.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, Report({"TP 7.2 g/dl, "}) +
                       "アルブミンはデータベースに重複データがあります。\n" +
                       Report({"Alb 3.1 g/dl, ", "TP 8 g/dl, "}));

  const Result utf8 = RunBatchJoined(dir, {"--to", "utf-8", "convert", "two.txt"});
  EXPECT_EQ(utf8.out,
            "TP 7.2 g/dl, \nアルブミンはデータベースに重複データがあります。\nAlb 3.1 g/dl, \n"
            "TP 8 g/dl, \n");
}

}  // namespace
}  // namespace qv
