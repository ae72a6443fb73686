#include "batch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/convert_text.h"
#include "convert/csv_import.h"
#include "database/database_file.h"
#include "options.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/memory.h"
#include "platform/platform.h"
#include "stream_document.h"
#include "text/number.h"
#include "text/sjis.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace qv::batch {

namespace {

// What a run says, in the order it says it: the report for standard output
// and the messages for standard error. Held until the run ends, so that a run
// that fails writes no report at all, and then written in that order, so
// that with both streams on one file each message follows the report lines
// made before it.
class Transcript {
 public:
  explicit Transcript(Console& console) : console_(console) {}
  // The report so far, to add to.
  FileBytes& report() { return report_; }
  void AddMessage(std::string utf8) { messages_.push_back({report_.size(), std::move(utf8)}); }
  // Forgets everything said so far.
  void Restart() {
    report_.Clear();
    messages_.clear();
  }

  // Writes the messages, and the report too when `with_report`. A report that
  // cannot be written is reported after the messages; false then.
  bool WriteOut(bool with_report) {
    std::optional<std::string> failure;
    std::size_t written = 0;
    const auto write_report = [&](std::size_t end) {
      if (!with_report || failure || end == written) return;
      try {
        console_.WriteOutput(report_.view().substr(written, end - written));
      } catch (const IoError& e) {
        failure = SjisToUtf8(ErrorReportText(e.message())) + "\n";
      }
      written = end;
    };
    for (const Said& said : messages_) {
      write_report(said.report_size);
      console_.WriteText(platform::Stream::kError, said.text);
    }
    write_report(report_.size());
    if (failure) console_.WriteText(platform::Stream::kError, *failure);
    return !failure;
  }

 private:
  struct Said {
    std::size_t report_size;  // how much of the report came before
    std::string text;
  };
  Console& console_;
  FileBytes report_;
  std::vector<Said> messages_;
};

// The program's messages, as it would show them, one per line in the transcript.
class TranscriptDialogs : public Dialogs {
 public:
  explicit TranscriptDialogs(Transcript& transcript) : transcript_(transcript) {}

  void Information(std::string_view message) override { Say(message); }
  ModalResult WarningConfirmation(std::string_view message) override {
    Say(message);
    return ModalResult::Yes;  // a batch run does not ask
  }
  void ErrorReport(std::string_view message) override {
    Say(ErrorReportText(message));
    failed = true;
  }
  std::optional<std::string> ChooseOpenFile(const FileDialogSetup&) override { return {}; }
  std::optional<std::string> ChooseSaveFile(const FileDialogSetup&) override { return {}; }

  // A message of the batch converter's own, in UTF-8; the run fails.
  void Refuse(const std::string& utf8) {
    transcript_.AddMessage("quorvantil-batch: " + utf8 + "\n");
    failed = true;
  }

  bool failed = false;  // the run could not do its job
  bool spoke = false;   // a message was shown

 private:
  void Say(std::string_view message) {
    std::string text;
    for (;;) {  // CR LF in a message starts a new line
      const auto end = message.find("\r\n");
      text += SjisToUtf8(message.substr(0, end));
      text += '\n';
      if (end == std::string_view::npos) break;
      message.remove_prefix(end + 2);
    }
    transcript_.AddMessage(std::move(text));
    spoke = true;
  }

  Transcript& transcript_;
};

// Appends a report line in the report's encoding: the bytes and CR LF, or
// UTF-8 through the lossless codec and LF.
void AppendReportLine(FileBytes& out, std::string_view line, Encoding to) {
  char* o = out.Room(3 * line.size() + 2);
  if (to == Encoding::kUtf8) {
    o = WriteSjisAsUtf8(line, o);
    *o++ = '\n';
  } else {
    std::memcpy(o, line.data(), line.size());
    o += line.size();
    *o++ = '\r';
    *o++ = '\n';
  }
  out.SetEnd(o);
}

// Where the report goes; Close() once the whole report is there.
class ReportSink : public LineSink {
 public:
  virtual void Close() = 0;
};

// Standard output, through the transcript.
class TranscriptSink : public ReportSink {
 public:
  TranscriptSink(Transcript& transcript, Encoding to) : transcript_(transcript), to_(to) {}
  void WriteLine(std::string_view line) override {
    AppendReportLine(transcript_.report(), line, to_);
  }
  void Close() override {}

 private:
  Transcript& transcript_;
  Encoding to_;
};

// A file, replaced only when everything is written.
class FileSink : public ReportSink {
 public:
  FileSink(const std::string& path, Encoding to) : writer_(path), to_(to) {}
  void WriteLine(std::string_view line) override {
    line_.Clear();
    AppendReportLine(line_, line, to_);
    writer_.Write(line_);
  }
  void Close() override { writer_.Commit(); }

 private:
  SafeFileWriter writer_;
  Encoding to_;
  FileBytes line_;
};

// The 1-based line and column (in characters) of `offset` in the UTF-8
// `text`, as a text editor counts them: lines end at CR LF, CR or LF.
std::string LineAndColumn(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < offset && text[i + 1] == '\n') ++i;
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++column;  // a character starts here (a stray continuation byte counts on its own)
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The lines of UTF-8 text pasted into the window: lines end at CR LF, CR,
// LF, U+2028 and U+2029; a final line end adds no empty line.
std::vector<std::string_view> SplitPastedUtf8(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end_length = 0;
    if (text[i] == '\r') {
      end_length = i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    } else if (text[i] == '\n') {
      end_length = 1;
    } else if (text.compare(i, 3, "\xE2\x80\xA8") == 0 || text.compare(i, 3, "\xE2\x80\xA9") == 0) {
      end_length = 3;
    }
    if (end_length == 0) {
      ++i;
      continue;
    }
    lines.push_back(text.substr(start, i - start));
    i += end_length;
    start = i;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The input, as the command reads it.
struct Input {
  FileBytes bytes;                      // the file's bytes
  std::string_view utf8;                // from UTF-8: the text after a byte-order mark
  std::string converted;                // convert from UTF-8: the Shift-JIS lines
  std::string_view text;                // csv: what is read, Shift-JIS or UTF-8
  std::vector<std::string_view> lines;  // convert: the document's lines
};

// Stops the run at UTF-8 that cannot become Shift-JIS: `offset` in `utf8`.
void RefuseUtf8(TranscriptDialogs& dialogs, const Options& options, std::string_view utf8,
                std::size_t offset, const Utf8Refusal& refusal) {
  std::string what;
  if (refusal.character == 0) {
    what = "bytes that are not UTF-8";
  } else {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(refusal.character));
    what = code + std::string(" has no Shift-JIS form");
  }
  dialogs.Refuse(options.input + ": " + LineAndColumn(utf8, offset) + ": " + what);
}

// Reads the input named on the command line; nothing when the run stops.
// UTF-8 text to convert is converted here, before anything is written; a
// UTF-8 result file is converted piece by piece as it is imported.
std::unique_ptr<Input> ReadInput(const Options& options, TranscriptDialogs& dialogs,
                                 Console& console) {
  // Made in place and never moved: the lines are views into its buffers.
  auto input = std::make_unique<Input>();
  if (options.input == "-") {
    input->bytes = console.ReadInput();
  } else {
    if (!FileExists(options.input)) {
      dialogs.Information(texts::kFileNotFound);
      dialogs.Information(texts::kReadFailed);
      dialogs.failed = true;
      return nullptr;
    }
    input->bytes = InputFile(options.input, platform::File::Wait::kForWriter).ReadAll();
  }
  const bool csv = options.command == "csv";
  if (options.from == Encoding::kShiftJis) {
    input->text = input->bytes;
    if (!csv) input->lines = SplitPastedLines(input->bytes);
    return input;
  }
  input->utf8 = input->bytes;
  if (input->utf8.starts_with("\xEF\xBB\xBF")) input->utf8.remove_prefix(3);
  if (csv) {
    input->text = TextPart(input->utf8);  // a result file ends at an end-of-file byte
    return input;
  }
  // Converted into one string, which never grows: Shift-JIS takes no more
  // bytes than UTF-8 for any character.
  input->converted.reserve(input->utf8.size() + 1);
  AdviseHugePages(input->converted.data(), input->converted.capacity());
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // each line's start and size
  for (const std::string_view line : SplitPastedUtf8(input->utf8)) {
    const std::size_t start = input->converted.size();
    Utf8Refusal refusal;
    if (!AppendUtf8ToSjisStrict(input->converted, line, refusal)) {
      RefuseUtf8(dialogs, options, input->utf8,
                 static_cast<std::size_t>(line.data() - input->utf8.data()) + refusal.offset,
                 refusal);
      return nullptr;
    }
    spans.emplace_back(start, input->converted.size() - start);
  }
  for (const auto& [start, size] : spans) {
    input->lines.push_back(std::string_view(input->converted).substr(start, size));
  }
  return input;
}

// Imports a UTF-8 result file a piece of about a megabyte at a time, each
// piece ending at a line end, so that its Shift-JIS form needs no memory of
// the file's size. UTF-8 that cannot become Shift-JIS refuses the whole run:
// what the pieces before it made and said is dropped. False then.
bool ImportUtf8CsvLines(const Input& input, const ItemDatabase& database, Document& document,
                        TranscriptDialogs& dialogs, Transcript& transcript, const Options& options,
                        const ConvertOptions& convert) {
  constexpr std::size_t kPiece = 1 << 20;
  const std::string_view text = input.text;
  CsvImporter importer(database, document, dialogs, convert);
  std::string piece;
  piece.reserve(kPiece + 1);
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.size();
    if (text.size() - start > kPiece) {
      const std::size_t cr = text.find('\r', start + kPiece - 1);
      if (cr != std::string_view::npos)
        end = cr + (cr + 1 < text.size() && text[cr + 1] == '\n' ? 2 : 1);
    }
    piece.clear();
    Utf8Refusal refusal;
    if (!AppendUtf8ToSjisStrict(piece, text.substr(start, end - start), refusal)) {
      transcript.Restart();
      RefuseUtf8(dialogs, options, input.utf8,
                 static_cast<std::size_t>(text.data() - input.utf8.data()) + start + refusal.offset,
                 refusal);
      return false;
    }
    importer.Import(piece);
    start = end;
  }
  return true;
}

// The run itself. False when it could not do its job; the messages say why.
bool Convert(const Options& options, TranscriptDialogs& dialogs, Transcript& transcript,
             Console& console) {
  const ConvertOptions convert{options.high_low, SystemDecimalSeparator()};
  ItemDatabase database;
  RunCommand(dialogs,
             [&] { LoadDataBaseFile(options.database, database, dialogs, convert.separator); });
  if (dialogs.failed) return false;
  if (database.empty()) {  // missing, not a database file, or no items
    if (!dialogs.spoke) dialogs.Refuse("the database '" + options.database + "' holds no items");
    return false;
  }

  std::unique_ptr<Input> input;
  RunCommand(dialogs, [&] { input = ReadInput(options, dialogs, console); });
  if (!input || dialogs.failed) return false;

  RunCommand(dialogs, [&] {
    std::unique_ptr<ReportSink> sink;
    if (options.output && *options.output != "-") {
      sink = std::make_unique<FileSink>(*options.output, options.to);
    } else {
      // Room for a report twice the input's size, so that it seldom moves as
      // it grows; memory not written to costs nothing.
      transcript.report().Room(2 * input->bytes.size());
      sink = std::make_unique<TranscriptSink>(transcript, options.to);
    }
    StreamDocument document(std::move(input->lines), *sink);
    if (options.command == "csv" && options.from == Encoding::kUtf8) {
      if (!ImportUtf8CsvLines(*input, database, document, dialogs, transcript, options, convert)) {
        return;
      }
    } else if (options.command == "csv") {
      ImportCsvLines(input->text, database, document, dialogs, convert);
    } else {
      ConvertDocument(database, document, dialogs, convert);
    }
    if (dialogs.failed) return;  // the error was reported; the report is not made
    document.Finish();
    sink->Close();
  });
  return !dialogs.failed;
}

}  // namespace

int Run(const std::vector<std::string>& arguments, Console& console) {
  Options options;
  if (const std::optional<int> status = ParseArguments(arguments, options, console)) {
    return *status;
  }

  // The benchmarks compare the fast number paths with the exact ones.
  if (const char* numbers = std::getenv("QV_NUMBER_PATHS"))
    UseExactNumberPaths(std::string(numbers) == "exact");

  Transcript transcript(console);
  TranscriptDialogs dialogs(transcript);
  const bool done = Convert(options, dialogs, transcript, console);
  const bool written = transcript.WriteOut(done);
  return done && written ? 0 : 1;
}

}  // namespace qv::batch
