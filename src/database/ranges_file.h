// The ranges file: the rows of a RangeTable beside a database file X.edb, in
// X.edr. A header line, then one row per line, eight fields joined by single
// commas; bytes are written and read untranslated, by the text-file rules.
//   Ranges for QRVN,,,,,,,
//   Hb,M,,,13.7,16.8,5,
//   Hb,F,,,11.6,14.8,5,
//   K,,,,,,2.5,6
#pragma once

#include <string>
#include <string_view>

#include "database/ranges.h"
#include "interaction/dialogs.h"
#include "text/textfile.h"

namespace qv {

// The ranges file beside the database file `database_path`: the name's
// extension (from the last dot of the last path element, unless that dot
// starts the element) replaced by ".edr", or ".edr" appended where it has
// none. The extension takes the case of the database's: ".EDR" where the
// database's has upper-case letters and no lower-case one, else ".edr".
// Path elements end at "/", and on Windows at "\" too.
//   "default.edb" -> "default.edr"      "dir/x.tar.edb" -> "dir/x.tar.edr"
//   "DEFAULT.EDB" -> "DEFAULT.EDR"      "x.Edb"         -> "x.edr"
//   "dir/x"       -> "dir/x.edr"        "a.b/c"         -> "a.b/c.edr"
//   ".edb"        -> ".edb.edr"         "x."            -> "x.edr"
std::string CompanionRangesPath(const std::string& database_path);
// The ranges file the database file `database_path` reads and writes: the
// first of CompanionRangesPath and the same name with its extension in the
// other case (".EDR" for ".edr" and back) that exists, so that files copied
// from a system that ignores case keep theirs; CompanionRangesPath when
// neither exists.
//   "DEFAULT.EDB" with DEFAULT.EDR        -> "DEFAULT.EDR"
//   "DEFAULT.EDB" with only DEFAULT.edr   -> "DEFAULT.edr"
//   "x.edb" with neither                  -> "x.edr"
std::string FindCompanionRangesPath(const std::string& database_path);

// The ranges file writes its numbers with "." whatever the user's decimal
// separator, so that a file means the same on every PC; the rows hold them
// with the user's, as the rows dialog shows and takes them.

// Why a line of the ranges file cannot be read: the line's Name (its first
// field) and the field at fault, a column of RangeRow (RangeFault), or -1
// when the line does not have eight fields (`field` then holds their number).
struct RangeLineFault {
  std::string_view name;
  int column = -1;
  std::string field;
};

// Splits a line of the ranges file into its Name and row: exactly eight
// fields that make a usable row (IsUsableRangeRow, numbers with "."). The
// row's numbers take `separator` in place of ".". False for any other line
// (too few or too many fields, a wrong Sex, a field that is not a number, a
// row that makes no sense), `name` and `row` then unspecified and `fault`,
// when given, what is wrong.
//   "Hb,F,,,11.6,14.8,5,"  -> true, Hb | F | "" | "" | 11.6 | 14.8 | 5 | ""
//                             (with ',' as separator: 11,6 | 14,8)
//   "Hb,F,,,11.6,14.8,5"   -> false (seven fields): fault Hb, -1, "7"
//   "Hb,X,,,,,,"           -> false: fault Hb, 0 (Sex), "X"
//   ",,,,,,,"              -> true: the empty Name, a row with no field set
bool SplitRangeLine(std::string_view line, std::string_view& name, RangeRow& row, char separator,
                    RangeLineFault* fault = nullptr);
// The line for a row: Name and the seven fields joined by commas, the
// numbers with "." in place of `separator`.
std::string JoinRangeLine(std::string_view name, const RangeRow& row, char separator);

enum class RangesFileRead {
  kRead,     // the rows are in the table (lines that could not be read among them, kept)
  kMissing,  // no such file: nothing shown, nothing added
  kRefused,  // a wrong header: its message shown, nothing added, the file remembered
};

// Adds the rows of the ranges file `path` to `table`, each line in file order:
// a row, or a line that could not be read, kept as it is (never applied,
// written back by SaveRangesFile). When there are such lines, one message
// names each (up to ten, then how many more) with its line number in the file
// (the header is line 1), its Name and the field at fault, then says what
// becomes of them:
//   "基準値ファイルの3行目（Hb、性別「男」）は読み込めません。\r\n"
//   "基準値ファイルの5行目（K、項目数「7」）は読み込めません。\r\n"
//   "ほかに2行、読み込めない行があります。\r\n"   (only past ten)
//   "読み込めない行は使わず、保存するときはそのまま書き戻します。"
// A file whose first line is not exactly "Ranges for QRVN,,,,,,," shows
// "このファイルは適正な基準値ファイルではありません。", adds nothing and is
// remembered in the table (RangeTable::WasRefused). I/O failures throw
// IoError; rows read before the failure stay.
RangesFileRead LoadRangesFile(const std::string& path, RangeTable& table, Dialogs& dialogs,
                              char separator);

// Writes the header and every line of `table` in file order through the safe
// writer, the rows' numbers with "." in place of `separator`: a file of CR
// LF lines, loaded and saved unchanged, gives the same bytes, the lines that
// could not be read included. Throws IoError.
void SaveRangesFile(const std::string& path, const RangeTable& table, char separator);
// SaveRangesFile's bytes through `writer`, which is not committed.
void WriteRanges(SafeFileWriter& writer, const RangeTable& table, char separator);

// Whether the existing file `path` begins with the ranges header line. False
// when it cannot be read.
bool HasRangesHeader(const std::string& path);

}  // namespace qv
