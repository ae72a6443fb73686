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
// none. Path elements end at "/", and on Windows at "\" too.
//   "default.edb" -> "default.edr"      "dir/x.tar.edb" -> "dir/x.tar.edr"
//   "dir/x"       -> "dir/x.edr"        "a.b/c"         -> "a.b/c.edr"
//   ".edb"        -> ".edb.edr"         "x."            -> "x.edr"
std::string CompanionRangesPath(const std::string& database_path);

// Splits a line of the ranges file into its Name and row: exactly eight
// fields, a Sex of "", "M" or "F", and every other field empty or a number.
// False for any other line (too few or too many fields, a wrong Sex, a field
// that is not a number), `name` and `row` then unspecified.
//   "Hb,F,,,11.6,14.8,5,"  -> true, Hb | F | "" | "" | 11.6 | 14.8 | 5 | ""
//   "Hb,F,,,11.6,14.8,5"   -> false (seven fields)
//   "Hb,X,,,,,,"           -> false
//   ",,,,,,,"              -> true: the empty Name, a row with no field set
bool SplitRangeLine(std::string_view line, std::string_view& name, RangeRow& row, char separator);
// The line for a row: Name and the seven fields joined by commas.
std::string JoinRangeLine(std::string_view name, const RangeRow& row);

enum class RangesFileRead {
  kRead,     // the rows are in the table (lines that could not be read among them, kept)
  kMissing,  // no such file: nothing shown, nothing added
  kRefused,  // a wrong header: its message shown, nothing added, the file remembered
};

// Adds the rows of the ranges file `path` to `table`, each line in file order:
// a row, or a line that could not be read, kept as it is (never applied,
// written back by SaveRangesFile). The first such line shows one message:
// "基準値ファイルの" + its line number in the file (the header is line 1) +
// "行目は読み込めません。読み込めない行は使わず、保存するときはそのまま書き戻します。".
// A file whose first line is not exactly "Ranges for QRVN,,,,,,," shows
// "このファイルは適正な基準値ファイルではありません。", adds nothing and is
// remembered in the table (RangeTable::WasRefused). I/O failures throw
// IoError; rows read before the failure stay.
RangesFileRead LoadRangesFile(const std::string& path, RangeTable& table, Dialogs& dialogs,
                              char separator);

// Writes the header and every line of `table` in file order through the safe
// writer: a file of CR LF lines, loaded and saved unchanged, gives the same
// bytes, the lines that could not be read included. Throws IoError.
void SaveRangesFile(const std::string& path, const RangeTable& table);
// SaveRangesFile's bytes through `writer`, which is not committed.
void WriteRanges(SafeFileWriter& writer, const RangeTable& table);

// Whether the existing file `path` begins with the ranges header line. False
// when it cannot be read.
bool HasRangesHeader(const std::string& path);

}  // namespace qv
