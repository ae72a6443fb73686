// The database file: a header line, then one item per line with its six
// fields joined by single commas. Bytes are written and read untranslated.
//   DataBase for QRVN,,,,,
//   TP,総蛋白,1,g/dl,6.5,8.3
#pragma once

#include <string>
#include <string_view>

#include "database/item_database.h"
#include "platform/dialogs.h"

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
// IoError; items read before the failure stay.
void LoadDataBaseFile(const std::string& path, ItemDatabase& database, Dialogs& dialogs,
                      char separator);

// Writes the header and every item through the safe writer. Throws IoError.
void SaveDataBaseFile(const std::string& path, const ItemDatabase& database);

// The main window's database commands. They ask for files and show messages
// through `dialogs`; unexpected failures throw Error for the command boundary.
void StartUpLoadDataBase(ItemDatabase& database, Dialogs& dialogs, char separator);
void LoadDataBaseCommand(ItemDatabase& database, Dialogs& dialogs, char separator);
void MergeDataBaseCommand(ItemDatabase& database, Dialogs& dialogs, char separator);
void SaveDataBaseCommand(const ItemDatabase& database, Dialogs& dialogs);

}  // namespace qv
