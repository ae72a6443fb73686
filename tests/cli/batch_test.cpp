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
#include "support/fake_dialogs.h"
#include "support/process.h"
#include "support/systems.h"
#include "support/temp_dir.h"
#include "text/sjis.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace qv {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

struct Result {
  int status;
  std::string out;  // bytes
  std::string err;  // UTF-8 text
};

// Runs the program in `dir` with `args`, standard output to `out` (a file name).
Result RunBatch(const TempDir& dir, const std::vector<std::string>& args,
                const std::string& out = {}) {
  const std::string out_path = out.empty() ? dir / ".stdout" : out;
  const std::string err_path = dir / ".stderr";
  const int status = testing::RunProgram(QV_BATCH_PROGRAM, args, testing::Utf8Of(dir.path()),
                                         {.input = {}, .output = out_path, .error = err_path});
  Result result{status, {}, ReadBytes(err_path)};
  if (out.empty()) result.out = ReadBytes(out_path);
  return result;
}

std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }

// The report as saving the document would write it.
std::string Report(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

const std::string kHeader = std::string(texts::kDataBaseHeader) + "\r\n";

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(dir / "default.edb", kHeader + "TP,TP,1,g/dl,6.5,8.3\r\n" +
                                        Sjis("アルブミン,Alb,1,g/dl,3.8,5.3\r\n") +
                                        "BIG,BIG,1e4000,u,,\r\n");
    WriteBytes(dir / "in.csv", "TP,7.2\r\n" + Sjis("アルブミン,3.1\r\n") + "GLU,95\r\n");
    WriteBytes(dir / "in.txt", " TP 8.4 g/dl \r\n GLU 95 \r\n");
  }
  TempDir dir;
};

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

  const Result missing_database = RunBatch(dir, {"-d", "none.edb", "csv", "in.csv"});
  EXPECT_EQ(missing_database.status, 0);  // as at the program's start: the run goes on, empty
  EXPECT_EQ(missing_database.err,
            "指定されたデータベースが見つかりません。\nデータの読み込みに失敗しました。\n");
  EXPECT_EQ(missing_database.out.find("TP 7.2"), std::string::npos);

  for (const char* command : {"csv", "convert"}) {
    const Result missing_input = RunBatch(dir, {command, "none.txt"});
    EXPECT_EQ(missing_input.status, 1) << command;
    EXPECT_EQ(missing_input.out, "") << command;
    EXPECT_EQ(missing_input.err,
              "指定されたファイルが見つかりません。\nデータの読み込みに失敗しました。\n")
        << command;
  }
}

TEST_F(BatchTest, AnErrorStopsTheRunButKeepsWhatTheDocumentHolds) {
  WriteBytes(dir / "big.csv", "TP,1\r\nBIG,1e4000\r\nTP,2\r\n");
  const Result csv = RunBatch(dir, {"csv", "big.csv"});
  EXPECT_EQ(csv.status, 1);
  EXPECT_EQ(csv.out, Report({"TP 1 g/dl, "}));
  EXPECT_EQ(csv.err, "浮動小数点数のオーバーフロー.\n");

  // In place, the lines after the failure stay as they were.
  WriteBytes(dir / "big.txt", " TP 1 \r\n BIG 1e4000 \r\n TP 2 \r\n");
  const Result convert = RunBatch(dir, {"-o", "out.txt", "convert", "big.txt"});
  EXPECT_EQ(convert.status, 1);
  EXPECT_EQ(ReadBytes(dir / "out.txt"), Report({"TP 1 g/dl, ", " BIG 1e4000 ", " TP 2 "}));
  EXPECT_EQ(convert.err, "浮動小数点数のオーバーフロー.\n");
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
// way (a long in-place report is written as it goes): one error report.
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
  WriteBytes(dir / "検査/結果.csv", Sjis("総蛋白,9\r\nTP,7.2\r\n"));
  WriteBytes(dir / "検査/貼付.txt", "a\nb TP 6.0 \r\n\x83\x41\n\r\n");
  const std::vector<std::string> csv_report = {Sjis("総蛋白 9 g/dl ↑, "), "TP 7.2 g/dl, "};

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
  EXPECT_EQ(convert.out,
            Report({Sjis("TP 6 g/dl ↓, "), "\x83\x41\n" + std::string(texts::kNotInDataBase)}));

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

// The report is the document whenever the input was read: an empty text and a
// failure on the first line still give the report the program would save.
TEST_F(BatchTest, WritesTheReportWheneverTheInputWasRead) {
  struct Case {
    std::string text;
    int status;
  };
  const Case cases[] = {{"", 0}, {" BIG 1e4000 \r\n TP 7.2 \r\n", 1}};
  for (const Case& c : cases) {
    WriteBytes(dir / "t.txt", c.text);
    WriteBytes(dir / "out.txt", "old");
    EXPECT_EQ(RunBatch(dir, {"-o", "out.txt", "convert", "t.txt"}).status, c.status) << c.text;
    EXPECT_EQ(ReadBytes(dir / "out.txt"), c.text) << c.text;
    EXPECT_EQ(RunBatch(dir, {"convert", "t.txt"}).out, c.text) << c.text;
  }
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

}  // namespace
}  // namespace qv
