// UTF-8 result files, as spreadsheets and Linux tools write them: their
// lines end at CR LF, CR or LF, and each is read as Shift-JIS by the strict
// conversion, so that a file gives the report of its Shift-JIS twin with
// CR LF line ends, or is refused with the place of what cannot come through.
// The window's 開く(&O)... and the batch converter's "--from utf-8 csv" both
// read them here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "convert/document.h"
#include "convert/report_line.h"
#include "database/item_database.h"
#include "interaction/dialogs.h"
#include "interaction/progress.h"
#include "text/sjis.h"

namespace qv {

// The UTF-8 byte-order mark, which spreadsheets write first.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// What a UTF-8 result file holds: its bytes after a leading byte-order mark,
// up to an end-of-file byte (0x1A).
//   "\xEF\xBB\xBFTP,7.2\r\n\x1Arest" -> "TP,7.2\r\n"
std::string_view Utf8ResultText(std::string_view bytes);

// A place in UTF-8 text as a text editor counts it, from 1: the line (lines
// end at CR LF, CR or LF) and the character in it.
//   "ab\ncd", offset 4 -> line 2, column 2
struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 1;
};
TextPosition PositionInUtf8(std::string_view text, std::size_t offset);

// Names read from UTF-8 cannot say which of the two codes of an NEC or IBM
// duplicate character they had, so they take the canonical code
// (CanonicalSjis); the database's names must do the same to match whichever
// code they hold. Nothing when no name holds such a pair (the database
// serves as it is), else a copy whose names take the canonical codes; the
// rows of the ranges stay as they are, for an item finds the rows of every
// name with its characters (RangeTable::ItemRows).
std::optional<ItemDatabase> WithNamesByCharacters(const ItemDatabase& database);

// True when the UTF-8 `text` converts (Utf8ToSjisStrict) whole; otherwise
// false, with the first refusal (its offset in `text`). Steps `progress`
// after each piece of about a megabyte, by the bytes of `text` done, of
// `total` (text.size() when 0).
bool CheckUtf8ResultText(std::string_view text, Utf8Refusal& refusal,
                         Progress& progress = Progress::None(), std::uint64_t total = 0);

// Imports the UTF-8 result file `text` (Utf8ResultText): its lines end at
// CR LF, a lone CR or a lone LF (a final line end adds no empty line), and
// each line, in its Shift-JIS form with every NEC or IBM pair in its
// canonical code, is imported as ImportCsvLines imports a line; a CR or LF
// that a character of the line stands for (U+240D, U+240A, as the batch
// converter's UTF-8 report writes them) stays in the line. `database`
// compares names by their characters (WithNamesByCharacters).
//   "TP,7.2\nGLU,95\r\n" -> "TP 7.2 g/dl, ", "GLUはデータベースにありません。"
//   "TP,7.2\u240AH"         -> "TP 7.2\nH g/dl, " (one line)
// The text is converted a piece of about a megabyte at a time, each ending
// at a line end, so that its Shift-JIS form needs no memory of the file's
// size. U+F71A, which becomes the end-of-file byte, ends the import as that
// byte ends a Shift-JIS file; what follows is still checked. At the first
// refusal it stops and gives false (its offset in `text`): what the pieces
// before it appended and showed stays, so a caller that must change nothing
// checks the text first (CheckUtf8ResultText). After the whole text, the critical notice, as
// ImportCsvLines shows it. Steps `progress` after each piece, by the bytes
// of `text` done plus `offset`, of `total` (text.size() when 0).
bool ImportUtf8CsvLines(std::string_view text, const ItemDatabase& database, Document& document,
                        Dialogs& dialogs, const ConvertOptions& options, Utf8Refusal& refusal,
                        Progress& progress = Progress::None(), std::uint64_t offset = 0,
                        std::uint64_t total = 0);

// The window's message for a refused UTF-8 result file: the file's name (the
// last part of `path`, UTF-8), the place in `text` and what was refused, then
// that the data was not read.
//   "結果.csv: 3行目 5文字目: U+1F600 はShift-JISで表せません。\r\n"
//   "データの読み込みに失敗しました。"
std::string Utf8RefusalMessage(std::string_view path, std::string_view text,
                               const Utf8Refusal& refusal);

// Imports a UTF-8 result file read whole, `bytes`, as 開く(&O)... does with
// the UTF-8 filter: UTF-8 that cannot become Shift-JIS shows
// Utf8RefusalMessage for the file `path` and leaves the document as it was
// (false); only otherwise is the document cleared and the file imported
// (true). Errors throw; the lines appended so far stay. `progress` counts
// the text twice, once for the check and once for the import.
bool ImportUtf8ResultFile(std::string_view path, std::string_view bytes,
                          const ItemDatabase& database, Document& document, Dialogs& dialogs,
                          const ConvertOptions& options, Progress& progress = Progress::None());

}  // namespace qv
