// In-place conversion: every line of the document is replaced by the report
// line of the test found in it, or by itself followed by the not-found note.
#pragma once

#include "convert/document.h"
#include "convert/report_line.h"
#include "database/item_database.h"
#include "interaction/dialogs.h"
#include "interaction/progress.h"

namespace qv {

// The command "変換！(&C)". For each line, read whole: in item order,
// an item matches where the first occurrence of its Name in the working text
// has a space byte right after it and right before it (at the very start of the
// working text the "byte before" is the name's own first byte); the working
// text then loses everything up to the name and the spaces after it, the value
// runs to the next space or to the end of the line, and later items are
// searched only in what is left. The last match gives the line; every match
// after the first shows the duplicate message. With item TP / TP / 1 / g/dl:
//   " TP 7.2 g/dl"  -> "TP 7.2 g/dl, "
//   " TP   7.2 "    -> "TP 7.2 g/dl, "
//   " TP 7.2"       -> "TP 7.2 g/dl, "       (the value ends the line)
//   " TP "          -> "TP  g/dl, "          (no value)
//   "TP 7.2 "       -> "TP 7.2 はデータベースにありません。"
//   " TPX 7.2 "     -> " TPX 7.2 はデータベースにありません。"
// Each item's limits are chosen for options.patient among the rows that
// belong to it (ReportFormatters). Once every line is replaced, the critical
// notice lists each result beyond a critical limit, in document order, with
// the limit and whom it was judged for (CriticalResults), when there is one;
// then the notes on the items' rows (CommandNotes).
// Errors throw; the lines already replaced stay replaced. Steps `progress`
// every thousand lines or so, by the lines done; when the user stops it there
// (Cancelled), the lines replaced so far stay, for the caller to put back.
void ConvertDocument(const ItemDatabase& database, Document& document, Dialogs& dialogs,
                     const ConvertOptions& options, Progress& progress = Progress::None());

}  // namespace qv
