// The layout file NAME.edl: one import layout (layout.h) as Shift-JIS text
// that a person can read and edit. The line "Layout for QRVN", then one
// setting per line, its key, a comma and its value:
//   Layout for QRVN
//   Name,検査センター 25列
//   Encoding,Shift_JIS
//   Delimiter,Comma
//   Quotes,RFC4180
//   HeaderLines,0
//   FindItem,CodeThenName
//   ItemCode,14
//   ItemName,15
//   Result,18
//   Flag,16
//   SexCode,M,M
//   FlagCode,H,High
//
// Settings (keys and keyword values in any letter case; spaces around a
// value are dropped; a setting not given keeps its default):
//   Name,TEXT          the name shown in dialogs: the rest of the line, commas included
//   Encoding,E         Shift_JIS (default) or UTF-8
//   Delimiter,D        Comma (default), Tab, or Fixed (fixed widths)
//   Quotes,Q           RFC4180 (default: a field in double quotes may hold the
//                      delimiter, "" for a quote, and line breaks) or None
//   Widths,W,W,...     Fixed: each field's width in Shift-JIS bytes, in order
//   HeaderLines,N      lines skipped at the start of the file (default 0)
//   FindItem,F         Name (default), Code, or CodeThenName
//   ROLE,N             the column (from 1) of a role: ItemName, ItemCode,
//                      Result, ResultForm, Flag, Status, Unit, PatientId,
//                      PatientName, Sex, BirthDate, Age, SampleDate
//   FormCode,C,V       result form code C means V: 以下, 未満, 以上 or AsWritten
//   FlagCode,C,V       flag code C means V: High, Low, CriticalHigh,
//                      CriticalLow, Critical, Abnormal or Normal
//   StatusCode,C,V     status code C means V: Final, Preliminary or Cancelled
//   SexCode,C,V        sex code C means V: M or F
// A code may be empty ("FlagCode,,Normal"); codes compare byte for byte.
// Numbers are ASCII digits, at most six. Blank lines are ignored.
//
// Lines end at CR LF, a lone CR or a lone LF; the byte 0x1A ends the file.
// A line that cannot be read (an unknown key or value, a number that is not
// one, a setting or code given a second time) is never applied but kept, and
// written back as it was, after the settings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "convert/layout.h"
#include "interaction/dialogs.h"

namespace qv {

// Reads a layout file's `bytes` into `layout` (which starts from the
// defaults). False when the first line is not exactly "Layout for QRVN"
// (`layout` then the defaults). `first_unreadable` is set to the line number
// (the header is line 1) of the first line that could not be read, or 0.
//   "Layout for QRVN\r\nName,A\r\nResult,3\r\n"  -> true, name "A", result column 3
//   "Layout for QRVN\r\nResult,x\r\nResult,3\r\n" -> true, result column 3, line 2 kept,
//                                                   first_unreadable 2
//   "Layout for QRVN\r\nResult,3\r\nResult,4\r\n" -> true, result column 3, line 3 kept
//   "DataBase for QRVN,,,,,\r\n"                  -> false
bool ReadLayout(std::string_view bytes, Layout& layout, std::size_t& first_unreadable);

// The file's bytes for `layout`: the header and every setting (each on its
// own line, CR LF), then the lines that could not be read. ReadLayout gives
// the same layout back. The layout's texts must not hold CR or LF, and its
// codes no comma (LayoutRefusal checks both).
std::string WriteLayout(const Layout& layout);

enum class LayoutFileRead {
  kRead,     // read (lines that could not be read kept in layout.unreadable)
  kMissing,  // no such file: nothing shown
  kRefused,  // not a layout file: its message shown
};

// Reads the layout file `path` into `layout`. A file whose first line is not
// the header shows "lab.edl: このファイルは適正な取込形式ファイルではありません。"
// (the last part of the path, then the message); the first line that cannot
// be read shows "lab.edl: 取込形式ファイルの5行目は読み込めません。読み込めない行は
// 使わず、保存するときはそのまま書き戻します。". I/O failures throw IoError.
LayoutFileRead LoadLayoutFile(const std::string& path, Layout& layout, Dialogs& dialogs);

// Writes WriteLayout(layout) to `path` through the safe writer. Throws IoError.
void SaveLayoutFile(const std::string& path, const Layout& layout);

}  // namespace qv
