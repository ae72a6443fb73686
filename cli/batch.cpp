#include "batch.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "convert/convert_text.h"
#include "convert/csv_import.h"
#include "convert/utf8_import.h"
#include "database/database_file.h"
#include "hl7_run.h"
#include "input.h"
#include "interaction/dialogs.h"
#include "layout_run.h"
#include "options.h"
#include "platform/errors.h"
#include "report_sinks.h"
#include "stream_document.h"
#include "text/number.h"
#include "text/sjis.h"
#include "text/textfile.h"
#include "transcript.h"

namespace qv::batch {

namespace {

// Imports a UTF-8 result file. UTF-8 that cannot become Shift-JIS refuses
// the whole run: what the pieces before it made and said is dropped, back to
// `mark`. False then.
bool ImportUtf8Results(const Input& input, const ItemDatabase& database, Document& document,
                       TranscriptDialogs& dialogs, Transcript& transcript,
                       const Transcript::Mark& mark, const Options& options,
                       const ConvertOptions& convert) {
  Utf8Refusal refusal;
  if (ImportUtf8CsvLines(input.result_file(), database, document, dialogs, convert, refusal)) {
    return true;
  }
  transcript.RestartAt(mark);
  RefuseUtf8(dialogs, options.input, input.text(), refusal.offset, refusal.character);
  return false;
}

// Ends a route that made its report: the lines still waiting go out, and
// the sink closes (an -o file takes its place), unless the run said
// something that nobody would read, its standard error closed: the run then
// fails, with no report.
void FinishReport(StreamDocument& document, ReportSink& sink, TranscriptDialogs& dialogs,
                  const Transcript& transcript, const Console& console) {
  if (dialogs.failed) return;  // the error was reported; the report is not made
  if (transcript.said() && console.Closed(platform::Stream::kError)) {
    dialogs.failed = true;
    return;
  }
  document.Finish();
  sink.Close();
}

// csv: the document is cleared and gets one line per line of the result file.
void ImportResults(const Input& input, const ItemDatabase& database, ReportSink& sink,
                   TranscriptDialogs& dialogs, Transcript& transcript, const Transcript::Mark& mark,
                   const Options& options, const ConvertOptions& convert, const Console& console) {
  NoLines none;
  StreamDocument document(none, sink);
  if (options.from == Encoding::kUtf8) {
    if (!ImportUtf8Results(input, database, document, dialogs, transcript, mark, options,
                           convert)) {
      return;
    }
  } else {
    ImportCsvLines(input.text(), database, document, dialogs, convert);
  }
  FinishReport(document, sink, dialogs, transcript, console);
}

// convert: every line of the text is replaced by its report line. UTF-8 is
// checked whole before anything is converted.
void ConvertText(const Input& input, const ItemDatabase& database, ReportSink& sink,
                 TranscriptDialogs& dialogs, const Transcript& transcript, const Options& options,
                 const ConvertOptions& convert, const Console& console) {
  std::unique_ptr<LineSource> lines;
  if (options.from == Encoding::kUtf8) {
    auto utf8 = std::make_unique<PastedUtf8Lines>(input.text());
    std::size_t offset = 0;
    char32_t character = 0;
    if (!utf8->Check(offset, character)) {
      RefuseUtf8(dialogs, options.input, input.text(), offset, character);
      return;
    }
    lines = std::move(utf8);
  } else {
    lines = std::make_unique<PastedLines>(input.text());
  }
  StreamDocument document(*lines, sink);
  ConvertDocument(database, document, dialogs, convert);
  FinishReport(document, sink, dialogs, transcript, console);
}

// The run itself: done, or failed (the messages say why), or (a layout or
// hl7 run) a file of several patients and none chosen.
LayoutRunEnd Convert(const Options& options, TranscriptDialogs& dialogs, Transcript& transcript,
                     Console& console) {
  // A report for a stream the shell closed would reach nobody.
  if (const std::optional<platform::Stream> stream = ReportStream(options);
      stream && console.Closed(*stream)) {
    dialogs.Refuse(
        std::string(*stream == platform::Stream::kOutput ? "standard output" : "standard error") +
        " is closed: the report has nowhere to go");
    return LayoutRunEnd::kFailed;
  }
  const ConvertOptions convert{options.high_low, SystemDecimalSeparator(), options.patient,
                               options.judge_qualified};
  ItemDatabase database;
  RunCommand(dialogs, [&] {
    LoadDataBaseWithRanges(options.database, database, dialogs, convert.separator,
                           RangesJoin::kReplace);
  });
  if (dialogs.failed) return LayoutRunEnd::kFailed;
  if (database.empty()) {  // missing, not a database file, or no items
    if (!dialogs.spoke) dialogs.Refuse("the database '" + options.database + "' holds no items");
    return LayoutRunEnd::kFailed;
  }
  // Names read from UTF-8 compare by the characters they stand for.
  if (options.from == Encoding::kUtf8) {
    if (std::optional<ItemDatabase> by_characters = WithNamesByCharacters(database)) {
      database = std::move(*by_characters);
    }
  }
  // What the database said stays said, whatever happens to the input.
  const Transcript::Mark mark = transcript.Here();

  // Storage is folders of messages, read by the route itself.
  if (options.command == "ss-mix2") {
    LayoutRunEnd end = LayoutRunEnd::kFailed;
    RunCommand(dialogs, [&] { end = RunStorage(options, database, dialogs, transcript); });
    return dialogs.failed ? LayoutRunEnd::kFailed : end;
  }
  std::unique_ptr<Input> input;
  RunCommand(dialogs, [&] { input = Input::Read(options, dialogs, console); });
  if (!input || dialogs.failed) return LayoutRunEnd::kFailed;

  if (options.layout) {
    LayoutRunEnd end = LayoutRunEnd::kFailed;
    RunCommand(dialogs, [&] { end = RunLayout(options, *input, database, dialogs, transcript); });
    return dialogs.failed && end == LayoutRunEnd::kDone ? LayoutRunEnd::kFailed : end;
  }
  if (options.command == "hl7") {
    LayoutRunEnd end = LayoutRunEnd::kFailed;
    RunCommand(dialogs, [&] { end = RunMessages(options, *input, database, dialogs, transcript); });
    return dialogs.failed && end == LayoutRunEnd::kDone ? LayoutRunEnd::kFailed : end;
  }
  RunCommand(dialogs, [&] {
    // Room for a report twice the input's size, so that it seldom moves as it grows.
    transcript.report().Reserve(2 * input->size());
    const std::unique_ptr<ReportSink> sink = OpenReportSink(options, transcript);
    if (options.command == "csv") {
      ImportResults(*input, database, *sink, dialogs, transcript, mark, options, convert, console);
    } else {
      ConvertText(*input, database, *sink, dialogs, transcript, options, convert, console);
    }
  });
  return dialogs.failed ? LayoutRunEnd::kFailed : LayoutRunEnd::kDone;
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
  const LayoutRunEnd end = Convert(options, dialogs, transcript, console);
  const bool done = end == LayoutRunEnd::kDone;
  const bool written = transcript.WriteOut(done);
  if (end == LayoutRunEnd::kChoose) return 2;
  return done && written ? 0 : 1;
}

}  // namespace qv::batch
