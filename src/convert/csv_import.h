// CSV result import: each line of a result file "name,value" becomes one line
// of the document, a report line for a known test or a note for an unknown one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/document.h"
#include "convert/report_line.h"
#include "database/item_database.h"
#include "interaction/dialogs.h"
#include "interaction/progress.h"
#include "text/textfile.h"

namespace qv {

// The filters of the open dialog of "開く(&O)..." (texts::kCsvFilter), from 1:
// CSV files, all files (both Shift-JIS), CSV files in UTF-8; UTF-8 comes
// after the others, as in the save dialog (kTextUtf8Filter).
inline constexpr int kCsvUtf8Filter = 3;

// Every import chooses each item's limits for options.patient among the rows
// that belong to it (ReportFormatters), and once its lines are all in the
// document shows the critical notice with one line per result beyond a
// critical limit, in document order, when there is one (CriticalResults),
// then the notes on the items' rows (CommandNotes).

// A result file as "開く(&O)..." read it, kept so that the same conversion
// can be made again for another patient from the bytes it read, whatever has
// become of the file since (ImportResultBytes).
struct ResultFileBytes {
  std::string path;
  TextEncoding encoding = TextEncoding::kShiftJis;  // kUtf8 also where a byte-order mark said so
  std::string bytes;
};

// The file command "開く(&O)...": asks for the file with the shared open
// dialog, then imports it (ImportResultFile), as UTF-8 when the UTF-8 filter
// was chosen. Does nothing when the user cancels. Tells `progress` how
// much of the file is read; when the user stops it there (Cancelled), the
// document holds part of the report, which the caller puts back. True when
// the file was imported; `read`, when given, then holds what was read.
bool OpenCsvCommand(const ItemDatabase& database, Document& document, Dialogs& dialogs,
                    const ConvertOptions& options, Progress& progress = Progress::None(),
                    ResultFileBytes* read = nullptr);

// Imports the result file `path` as "開く(&O)..." does: as Shift-JIS
// (ImportCsvFile) or as UTF-8 (ImportUtf8ResultFile: UTF-8 that cannot
// become Shift-JIS is refused before the document is cleared). A file that
// begins with the UTF-8 byte-order mark is UTF-8 whichever was chosen:
// spreadsheets write one, and those bytes are no Shift-JIS character. A
// missing file shows its two messages. False when the document was left as
// it was. Steps `progress` by the bytes of the file done. `read`, when given,
// receives the file's path, encoding and bytes once they are imported.
bool ImportResultFile(const std::string& path, TextEncoding encoding, const ItemDatabase& database,
                      Document& document, Dialogs& dialogs, const ConvertOptions& options,
                      Progress& progress = Progress::None(), ResultFileBytes* read = nullptr);

// Imports a result file read before (ImportResultFile's `read`) as
// ImportResultFile imported it: the document cleared and the same lines and
// messages for the same options, without reading the file again. False
// (the document as it was) only for UTF-8 that cannot become Shift-JIS.
//   read {"a.csv", kShiftJis, "K,6.8\r\n"} -> "K 6.8 mmol/L ↑↑, " for a patient, then for another
bool ImportResultBytes(const ResultFileBytes& file, const ItemDatabase& database,
                       Document& document, Dialogs& dialogs, const ConvertOptions& options,
                       Progress& progress = Progress::None());

// Imports the result file `path`: a missing file shows its two messages and
// leaves the document unchanged (false); otherwise the file is opened, the
// document cleared and one line appended per line read (true). The text before
// a line's first comma is the name, the rest the value; the last item whose
// Name equals the name gives the line, and each further match shows the
// duplicate message. Errors throw; the lines appended so far stay.
//   "TP,7.2"     -> "TP 7.2 g/dl, "
//   "TP,7.2,H"   -> "TP 7.2,H g/dl, "
//   "GLU,95"     -> "GLUはデータベースにありません。"
//   "no comma"   -> "はデータベースにありません。" (an empty name)
bool ImportCsvFile(const std::string& path, const ItemDatabase& database, Document& document,
                   Dialogs& dialogs, const ConvertOptions& options);

// Appends one line to the document per line of a result file's `bytes`, read
// by the text-file rules, as ImportCsvFile does once the document is cleared.
void ImportCsvLines(std::string_view bytes, const ItemDatabase& database, Document& document,
                    Dialogs& dialogs, const ConvertOptions& options);

// ImportCsvLines for a result file that arrives in pieces, each ending at a
// line end: the name index and the report formatters are made once, for
// every piece, and Finish() shows the critical notice after the last. The
// database must not change while the importer lives.
//   Import("TP,7.2\r\n"); Import("GLU,95\r\n"); Finish()
//     -> "TP 7.2 g/dl, ", "GLUはデータベースにありません。"
class CsvImporter {
 public:
  CsvImporter(const ItemDatabase& database, Document& document, Dialogs& dialogs,
              const ConvertOptions& options);
  ~CsvImporter();
  CsvImporter(const CsvImporter&) = delete;
  CsvImporter& operator=(const CsvImporter&) = delete;

  void Import(std::string_view bytes);
  // Imports `lines`, each a whole line: a CR or LF inside one stays in it.
  void ImportLines(const std::vector<std::string_view>& lines);
  // Import, stepping `steps` every few thousand lines by the bytes of
  // `bytes` done, plus `offset`.
  void Import(std::string_view bytes, ProgressSteps& steps, std::uint64_t offset = 0);
  // The critical notice for every piece imported, when there is a result
  // beyond a critical limit.
  void Finish();

 private:
  class Lines;
  std::unique_ptr<Lines> lines_;
};

}  // namespace qv
