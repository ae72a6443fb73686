#include "batch.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "convert/convert_text.h"
#include "convert/csv_import.h"
#include "database/database_file.h"
#include "input.h"
#include "options.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "report_sinks.h"
#include "stream_document.h"
#include "text/number.h"
#include "text/sjis.h"
#include "text/textfile.h"
#include "transcript.h"

namespace qv::batch {

namespace {

// Stops the run at UTF-8 that cannot become Shift-JIS: `offset` in `utf8`.
void RefuseUtf8(TranscriptDialogs& dialogs, const Options& options, std::string_view utf8,
                std::size_t offset, char32_t character) {
  std::string what;
  if (character == 0) {
    what = "bytes that are not UTF-8";
  } else {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
    what = code + std::string(" has no Shift-JIS form");
  }
  dialogs.Refuse(options.input + ": " + LineAndColumn(utf8, offset) + ": " + what);
}

// Names read from UTF-8 cannot say which of the two codes of an NEC or IBM
// duplicate character they had: the items' names take the canonical code,
// as the input does, so that a name matches whichever code the database holds.
// Their rows of the ranges go with them.
void CompareNamesByCharacters(ItemDatabase& database) {
  for (std::size_t i = 0; i < database.size(); ++i) {
    if (!HasNonCanonicalPairs(database[i].Name)) continue;
    Item item = database[i];
    const std::string name = item.Name;
    item.Name = CanonicalSjis(item.Name);
    const std::string canonical = item.Name;
    database.Replace(i, std::move(item));
    database.ranges().FollowRename(name, canonical, database.ContainsName(name));
  }
}

// Imports a UTF-8 result file a piece of about a megabyte at a time, each
// piece ending at a line end, so that its Shift-JIS form needs no memory of
// the file's size. UTF-8 that cannot become Shift-JIS refuses the whole run:
// what the pieces before it made and said is dropped, back to `mark`. False
// then.
bool ImportUtf8CsvLines(const Input& input, const ItemDatabase& database, Document& document,
                        TranscriptDialogs& dialogs, Transcript& transcript,
                        const Transcript::Mark& mark, const Options& options,
                        const ConvertOptions& convert) {
  constexpr std::size_t kPiece = 1 << 20;
  const std::string_view text = input.result_file();
  CsvImporter importer(database, document, dialogs, convert);
  std::string piece;
  piece.reserve(kPiece + 1);
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.size();
    if (text.size() - start > kPiece) {
      const std::size_t cr = text.find('\r', start + kPiece - 1);
      if (cr != std::string_view::npos) {
        // The piece ends after the whole line end: CR LF, or a CR followed by
        // U+240A, which becomes LF and so makes CR LF in Shift-JIS too.
        end = cr + 1;
        if (text.compare(end, 1, "\n") == 0) {
          end += 1;
        } else if (text.compare(end, 3, "\xE2\x90\x8A") == 0) {
          end += 3;
        }
      }
    }
    piece.clear();
    Utf8Refusal refusal;
    if (!AppendUtf8ToSjisStrict(piece, text.substr(start, end - start), refusal)) {
      transcript.RestartAt(mark);
      RefuseUtf8(dialogs, options, input.text(), start + refusal.offset, refusal.character);
      return false;
    }
    if (HasNonCanonicalPairs(piece)) piece = CanonicalSjis(piece);
    // U+F71A becomes the end-of-file byte 0x1A, which ends the whole file
    // here, as it ends the file's Shift-JIS form.
    const std::size_t eof = piece.find('\x1A');
    if (eof != std::string::npos) piece.resize(eof);
    importer.Import(piece);
    if (eof != std::string::npos) break;
    start = end;
  }
  importer.Finish();
  return true;
}

// csv: the document is cleared and gets one line per line of the result file.
void ImportResults(const Input& input, const ItemDatabase& database, ReportSink& sink,
                   TranscriptDialogs& dialogs, Transcript& transcript, const Transcript::Mark& mark,
                   const Options& options, const ConvertOptions& convert) {
  NoLines none;
  StreamDocument document(none, sink);
  if (options.from == Encoding::kUtf8) {
    if (!ImportUtf8CsvLines(input, database, document, dialogs, transcript, mark, options,
                            convert)) {
      return;
    }
  } else {
    ImportCsvLines(input.text(), database, document, dialogs, convert);
  }
  if (dialogs.failed) return;  // the error was reported; the report is not made
  document.Finish();
  sink.Close();
}

// convert: every line of the text is replaced by its report line. UTF-8 is
// checked whole before anything is converted.
void ConvertText(const Input& input, const ItemDatabase& database, ReportSink& sink,
                 TranscriptDialogs& dialogs, const Options& options,
                 const ConvertOptions& convert) {
  std::unique_ptr<LineSource> lines;
  if (options.from == Encoding::kUtf8) {
    auto utf8 = std::make_unique<PastedUtf8Lines>(input.text());
    std::size_t offset = 0;
    char32_t character = 0;
    if (!utf8->Check(offset, character)) {
      RefuseUtf8(dialogs, options, input.text(), offset, character);
      return;
    }
    lines = std::move(utf8);
  } else {
    lines = std::make_unique<PastedLines>(input.text());
  }
  StreamDocument document(*lines, sink);
  ConvertDocument(database, document, dialogs, convert);
  if (dialogs.failed) return;
  document.Finish();
  sink.Close();
}

// The run itself. False when it could not do its job; the messages say why.
bool Convert(const Options& options, TranscriptDialogs& dialogs, Transcript& transcript,
             Console& console) {
  const ConvertOptions convert{options.high_low, SystemDecimalSeparator(), options.patient};
  ItemDatabase database;
  RunCommand(dialogs, [&] {
    LoadDataBaseWithRanges(options.database, database, dialogs, convert.separator,
                           RangesJoin::kReplace);
  });
  if (dialogs.failed) return false;
  if (database.empty()) {  // missing, not a database file, or no items
    if (!dialogs.spoke) dialogs.Refuse("the database '" + options.database + "' holds no items");
    return false;
  }
  if (options.from == Encoding::kUtf8) CompareNamesByCharacters(database);
  // What the database said stays said, whatever happens to the input.
  const Transcript::Mark mark = transcript.Here();

  std::unique_ptr<Input> input;
  RunCommand(dialogs, [&] { input = Input::Read(options, dialogs, console); });
  if (!input || dialogs.failed) return false;

  RunCommand(dialogs, [&] {
    // Room for a report twice the input's size, so that it seldom moves as it grows.
    transcript.report().Reserve(2 * input->size());
    const std::unique_ptr<ReportSink> sink = OpenReportSink(options, transcript);
    if (options.command == "csv") {
      ImportResults(*input, database, *sink, dialogs, transcript, mark, options, convert);
    } else {
      ConvertText(*input, database, *sink, dialogs, options, convert);
    }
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
