// The database file: a header line, then one item per line with its six
// fields joined by single commas. Bytes are written and read untranslated.
//   DataBase for QRVN,,,,,
//   TP,総蛋白,1,g/dl,6.5,8.3
#pragma once

#include <string>
#include <string_view>

#include "database/item_database.h"
#include "interaction/dialogs.h"
#include "interaction/progress.h"

namespace qv {

// Splits a record line: five times, the text before the first comma becomes
// the next field and is removed with its comma (no comma left: the field is
// empty and nothing is removed); what remains is High.
//   "TP,TP,1,g/dl,6.5,8.3" -> TP | TP | 1 | g/dl | 6.5 | 8.3
//   "A,B,C"                -> A | B | "" | "" | "" | C
//   "a,b,c,d,e,f,g"        -> a | b | c | d | e | "f,g"
//   ""                     -> six empty fields
Item SplitRecord(std::string_view line);
// Joins the six fields with commas.
std::string JoinRecord(const Item& item);

// Appends the records of the database file `path` to `database`, showing the
// messages for a missing file, a wrong header and each duplicate Name.
// Non-numeric Order, Low and High are emptied silently. I/O failures throw
// IoError; items read before the failure stay. True when the file was read
// (it exists and its header is right), false after the messages. Steps
// `progress` every few thousand lines by the bytes read; when the user stops
// it there (Cancelled), the items read so far stay, for the caller to drop.
bool LoadDataBaseFile(const std::string& path, ItemDatabase& database, Dialogs& dialogs,
                      char separator, Progress& progress = Progress::None());

// How the rows of a ranges file join the database's rows.
enum class RangesJoin {
  kReplace,  // they take the place of every row (a load)
  kMerge,    // they are added for the names that have none yet (a merge)
};

// LoadDataBaseFile, then, when it read the file, the ranges file beside it
// (FindCompanionRangesPath) when that exists (LoadRangesFile: its messages, no
// message when it does not exist). With kReplace the database's rows are
// those of the ranges file, or none without one; with kMerge the file's rows
// are added for the names that have none yet (RangeTable::Merge). When the
// database file is not read, the ranges file is not read either. True when
// the database file was read.
//   x.edb + x.edr, kReplace: items of x.edb (appended), rows of x.edr
//   x.edb alone,   kReplace: items of x.edb, no rows
//   x.edb missing          : the two messages; x.edr not read, rows untouched
// `progress` as LoadDataBaseFile; the rows change only after its last step.
bool LoadDataBaseWithRanges(const std::string& path, ItemDatabase& database, Dialogs& dialogs,
                            char separator, RangesJoin join, Progress& progress = Progress::None());

// Writes the header and every item through the safe writer. Throws IoError.
void SaveDataBaseFile(const std::string& path, const ItemDatabase& database);

// The main window's database commands. They ask for files and show messages
// through `dialogs`; unexpected failures throw Error for the command boundary.
// The three commands step `progress` through the database file; when the
// user stops one (Cancelled, passed on), the items, their rows and the files
// are as they were before it: a load or merge puts the list and rows back
// (the messages it showed stay shown), a save commits neither file.
//
// Start-up: the database emptied (items and rows), then default.edb and
// default.edr beside it (LoadDataBaseWithRanges, kReplace).
void StartUpLoadDataBase(ItemDatabase& database, Dialogs& dialogs, char separator);
// "データベース読込(&B)...": the open dialog; the chosen file read and
// checked (LoadDataBaseFile's messages for a missing file or a wrong header,
// IoError for one that cannot be read), and only once it is a database file
// the database emptied (items and rows), then the file's items and its
// ranges file (kReplace). A file that is refused leaves the items and rows
// as they were.
// `loaded`, when given, receives the chosen file's path once that file is
// read (the import layouts are looked for beside it).
void LoadDataBaseCommand(ItemDatabase& database, Dialogs& dialogs, char separator,
                         Progress& progress = Progress::None(), std::string* loaded = nullptr);
// "データベース追加(&A)...": the open dialog; the chosen file's items added
// and its ranges file's rows for names that have none (kMerge).
void MergeDataBaseCommand(ItemDatabase& database, Dialogs& dialogs, char separator,
                          Progress& progress = Progress::None());
// "データベース保存(&D)...": the save dialog for X.edb, then X.edb and, when
// there are rows or kept lines or X.edr exists, X.edr beside it
// (FindCompanionRangesPath; its numbers with "." whatever `separator`),
// both through the safe writer:
//   1. X.edb exists, or X.edr is to be written and exists: the one warning
//      confirmation "すでに存在するファイルです。上書きしますか？"; only Yes goes on.
//   2. X.edr is to be written, exists, and was refused for its header in this
//      run or does not begin with the ranges header now: the warning
//      confirmation "既存の基準値ファイル(.edr)は読み込めない形式です。上書きしますか？";
//      anything but Yes keeps that file as it is (X.edb is still written).
//   3. X.edb is written, then X.edr (header only when there are no rows);
//      X.edb takes its place once X.edr is written too (or failed), X.edr
//      after it.
void SaveDataBaseCommand(const ItemDatabase& database, Dialogs& dialogs, char separator,
                         Progress& progress = Progress::None());

}  // namespace qv
