#include "batch.h"

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/convert_text.h"
#include "convert/csv_import.h"
#include "database/database_file.h"
#include "stream_document.h"
#include "text/dialogs.h"
#include "text/errors.h"
#include "text/number.h"
#include "text/sjis.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace qv::batch {

namespace {

constexpr char kUsage[] =
    "Usage: quorvantil-batch [-d FILE] [-H] [-o FILE] csv RESULTS\n"
    "       quorvantil-batch [-d FILE] [-H] [-o FILE] convert TEXT\n"
    "       quorvantil-batch -h | --help\n"
    "       quorvantil-batch --version\n";

constexpr char kHelp[] =
    "Turns laboratory results into report lines, as the program's Open and Convert commands do.\n"
    "検査結果をレポート行に変換します（「開く」「変換！」と同じ結果）。\n"
    "\n"
    "  csv RESULTS           import a CSV result file (name,value on each line)\n"
    "  convert TEXT          convert the lines of a text file in place\n"
    "  -d, --database FILE   the item database (default: default.edb)\n"
    "  -H, --high-low        add the low and high marks\n"
    "  -o, --output FILE     write the report to FILE (replaced if it exists)\n"
    "                        instead of standard output\n"
    "  -h, --help            show this help\n"
    "      --version         show the version\n"
    "\n"
    "Files are Shift-JIS; the report is written with CR LF line ends. Messages go to\n"
    "standard error as UTF-8. Exit status: 0 done, 1 stopped early, 2 usage error.\n";

// Messages as the program would show them, one per line on standard error.
class StderrDialogs : public Dialogs {
 public:
  void Information(std::string_view message) override { Print(message); }
  ModalResult WarningConfirmation(std::string_view message) override {
    Print(message);
    return ModalResult::Yes;  // a batch run does not ask
  }
  void ErrorReport(std::string_view message) override {
    Print(ErrorReportText(message));
    failed = true;
  }
  std::optional<std::string> ChooseOpenFile(const FileDialogSetup&) override { return {}; }
  std::optional<std::string> ChooseSaveFile(const FileDialogSetup&) override { return {}; }

  bool failed = false;

 private:
  static void Print(std::string_view message) {
    std::string text;
    for (;;) {  // CR LF in a message starts a new line
      const auto end = message.find("\r\n");
      text += SjisToUtf8(message.substr(0, end));
      text += '\n';
      if (end == std::string_view::npos) break;
      message.remove_prefix(end + 2);
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
};

// Where the report goes. Once a write has failed nothing more is tried, so the
// failure is reported once.
class ReportSink : public LineSink {
 public:
  void WriteLine(std::string_view line) final {
    Guard([&] { Write(line); });
  }
  void Close() {
    Guard([&] { DoClose(); });
  }
  bool failed() const { return failed_; }

 protected:
  virtual void Write(std::string_view line) = 0;
  virtual void DoClose() = 0;

 private:
  template <class F>
  void Guard(F&& f) {
    try {
      f();
    } catch (...) {
      failed_ = true;
      throw;
    }
  }
  bool failed_ = false;
};

// Standard output, buffered.
class StdoutSink : public ReportSink {
 protected:
  void Write(std::string_view line) override {
    buffer_.append(line);
    buffer_ += "\r\n";
    if (buffer_.size() >= (1u << 20)) DoClose();
  }
  void DoClose() override {
    const char* data = buffer_.data();
    std::size_t size = buffer_.size();
    while (size > 0) {
      const ssize_t n = ::write(STDOUT_FILENO, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        buffer_.clear();
        throw IoError(errno);
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    buffer_.clear();
  }

 private:
  std::string buffer_;
};

// A file, replaced only when everything is written.
class FileSink : public ReportSink {
 public:
  explicit FileSink(const std::string& path) : writer_(path) {}

 protected:
  void Write(std::string_view line) override { writer_.WriteLine(line); }
  void DoClose() override { writer_.Commit(); }

 private:
  SafeFileWriter writer_;
};

struct Options {
  std::string database = "default.edb";
  bool high_low = false;
  std::optional<std::string> output;
  std::string command;
  std::string input;
};

int UsageError(const std::string& message) {
  std::fprintf(stderr, "quorvantil-batch: %s\n%s", message.c_str(), kUsage);
  return 2;
}

// Parses the command line; a usage error or --help/--version gives the exit status.
std::optional<int> ParseArguments(int argc, char** argv, Options& options) {
  static const option kLong[] = {
      {"database", required_argument, nullptr, 'd'}, {"high-low", no_argument, nullptr, 'H'},
      {"output", required_argument, nullptr, 'o'},   {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},        {nullptr, 0, nullptr, 0}};
  opterr = 0;
  optind = 1;
  for (;;) {
    const int c = getopt_long(argc, argv, ":d:Ho:h", kLong, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'd':
        options.database = optarg;
        break;
      case 'H':
        options.high_low = true;
        break;
      case 'o':
        options.output = optarg;
        break;
      case 'h':
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return 0;
      case 'V':
        std::printf("Quorvantil %s\n", std::string(texts::kVersion).c_str());
        return 0;
      case ':':
        return UsageError(std::string("option '") + argv[optind - 1] + "' needs a file name");
      default:
        return UsageError(std::string("unknown option '") + argv[optind - 1] + "'");
    }
  }
  if (argc - optind != 2) return UsageError("give a command (csv or convert) and one file");
  options.command = argv[optind];
  options.input = argv[optind + 1];
  if (options.command != "csv" && options.command != "convert") {
    return UsageError("unknown command '" + options.command + "' (csv or convert)");
  }
  return std::nullopt;
}

}  // namespace

int Run(int argc, char** argv) {
  Options options;
  if (const std::optional<int> status = ParseArguments(argc, argv, options)) return *status;

  // The benchmarks compare the fast number paths with the exact ones.
  if (const char* numbers = std::getenv("QV_NUMBER_PATHS"))
    UseExactNumberPaths(std::string(numbers) == "exact");

  StderrDialogs dialogs;
  const ConvertOptions convert{options.high_low, SystemDecimalSeparator()};
  ItemDatabase database;
  // As at the program's start: a missing database leaves it empty and the run goes on.
  RunCommand(dialogs,
             [&] { LoadDataBaseFile(options.database, database, dialogs, convert.separator); });
  if (dialogs.failed) return 1;

  bool completed = false;
  RunCommand(dialogs, [&] {
    // A missing input stops the run before the output is touched.
    if (!FileExists(options.input)) {
      dialogs.Information(texts::kFileNotFound);
      dialogs.Information(texts::kReadFailed);
      return;
    }
    FileBytes text;
    std::vector<std::string_view> lines;
    if (options.command == "convert") {
      text = InputFile(options.input).ReadAll();
      lines = SplitLines(text);
    }

    std::unique_ptr<ReportSink> sink;
    if (options.output) {
      sink = std::make_unique<FileSink>(*options.output);
    } else {
      sink = std::make_unique<StdoutSink>();
    }
    StreamDocument document(std::move(lines), *sink);
    try {
      if (options.command == "csv") {
        completed = ImportCsvFile(options.input, database, document, dialogs, convert);
      } else {
        ConvertDocument(database, document, dialogs, convert);
        completed = true;
      }
    } catch (const Error& e) {
      dialogs.ErrorReport(e.message());
    }
    // The report is the document as the command left it, even when it stopped
    // early; the import leaves it alone when it could not open its file.
    const bool input_read = options.command == "convert" || document.touched();
    if (!input_read || sink->failed()) return;
    document.Finish();
    sink->Close();
  });
  return completed && !dialogs.failed ? 0 : 1;
}

}  // namespace qv::batch
