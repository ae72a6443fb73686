#include "batch.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/convert_text.h"
#include "convert/csv_import.h"
#include "database/database_file.h"
#include "platform/platform.h"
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
    platform::WriteText(platform::Stream::kError, text);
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
    // Emptied even when the write fails, so that no byte is written twice.
    struct Clear {
      std::string& buffer;
      ~Clear() { buffer.clear(); }
    } clear{buffer_};
    platform::WriteBytes(platform::Stream::kOutput, buffer_);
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
  platform::WriteText(platform::Stream::kError, "quorvantil-batch: " + message + "\n" + kUsage);
  return 2;
}

struct OptionSpec {
  char short_name;  // 0: long name only
  std::string_view long_name;
  bool takes_file;
};

constexpr OptionSpec kOptions[] = {{'d', "database", true},
                                   {'H', "high-low", false},
                                   {'o', "output", true},
                                   {'h', "help", false},
                                   {0, "version", false}};

// The option a long name stands for: the name itself, or the one option it
// is the beginning of ("--data" is "--database").
const OptionSpec* FindLongOption(std::string_view name) {
  const OptionSpec* found = nullptr;
  for (const OptionSpec& spec : kOptions) {
    if (spec.long_name == name) return &spec;
    if (!name.empty() && spec.long_name.substr(0, name.size()) == name) {
      if (found) return nullptr;  // ambiguous
      found = &spec;
    }
  }
  return found;
}

const OptionSpec* FindShortOption(char c) {
  for (const OptionSpec& spec : kOptions) {
    if (spec.short_name == c) return &spec;
  }
  return nullptr;
}

// Parses the command line as getopt_long would: options may come before,
// between and after the command and its file, "-dFILE" and "--database=FILE"
// give the file in the same argument, and "--" ends the options. A usage
// error or --help/--version gives the exit status.
std::optional<int> ParseArguments(const std::vector<std::string>& arguments, Options& options) {
  // Applies one option; `file` is its argument when it takes one.
  auto apply = [&](const OptionSpec& spec, std::string file) -> std::optional<int> {
    switch (spec.short_name) {
      case 'd':
        options.database = std::move(file);
        return std::nullopt;
      case 'H':
        options.high_low = true;
        return std::nullopt;
      case 'o':
        options.output = std::move(file);
        return std::nullopt;
      case 'h':
        platform::WriteText(platform::Stream::kOutput, std::string(kUsage) + kHelp);
        return 0;
      default:  // --version
        platform::WriteText(platform::Stream::kOutput,
                            "Quorvantil " + std::string(texts::kVersion) + "\n");
        return 0;
    }
  };
  std::vector<std::string> operands;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      operands.insert(operands.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      arguments.end());
      break;
    }
    std::optional<int> status;
    if (argument.size() > 2 && argument.starts_with("--")) {
      const std::size_t equals = argument.find('=');
      const OptionSpec* spec = FindLongOption(std::string_view(argument).substr(2, equals - 2));
      if (!spec || (!spec->takes_file && equals != std::string::npos)) {
        return UsageError("unknown option '" + argument + "'");
      }
      std::string file;
      if (equals != std::string::npos) {
        file = argument.substr(equals + 1);
      } else if (spec->takes_file) {
        if (i + 1 == arguments.size()) {
          return UsageError("option '" + argument + "' needs a file name");
        }
        file = arguments[++i];
      }
      status = apply(*spec, std::move(file));
    } else if (argument.size() > 1 && argument[0] == '-') {
      for (std::size_t j = 1; j < argument.size() && !status; ++j) {
        const OptionSpec* spec = FindShortOption(argument[j]);
        if (!spec) return UsageError("unknown option '-" + argument.substr(j, 1) + "'");
        if (!spec->takes_file) {
          status = apply(*spec, {});
          continue;
        }
        std::string file = argument.substr(j + 1);  // "-dFILE"
        if (file.empty()) {
          if (i + 1 == arguments.size()) {
            return UsageError("option '-" + argument.substr(j, 1) + "' needs a file name");
          }
          file = arguments[++i];
        }
        status = apply(*spec, std::move(file));
        break;
      }
    } else {
      operands.push_back(argument);
    }
    if (status) return status;
  }
  if (operands.size() != 2) return UsageError("give a command (csv or convert) and one file");
  options.command = operands[0];
  options.input = operands[1];
  if (options.command != "csv" && options.command != "convert") {
    return UsageError("unknown command '" + options.command + "' (csv or convert)");
  }
  return std::nullopt;
}

}  // namespace

int Run(const std::vector<std::string>& arguments) {
  Options options;
  if (const std::optional<int> status = ParseArguments(arguments, options)) return *status;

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
