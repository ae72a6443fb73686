// The database editor's commands: add, change and delete an item through the
// item dialog, rename one in place, and the dialog's checks on OK. Texts are
// stored exactly as typed: not trimmed, not reformatted ("1.0" stays "1.0").
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/item_database.h"
#include "database/ranges.h"
#include "interaction/dialogs.h"

namespace qv {

// What the item dialog is opened for; the caller sets it before each showing.
enum class EditMode { Adding, Changing };

// What the item dialog gives when it closes with OK: its six texts, and the
// rows of the item's reference intervals as its rows dialog left them.
struct EditedItem {
  Item item;
  std::vector<RangeRow> ranges;
};

// The item dialog as the commands see it.
class ItemDialog {
 public:
  virtual ~ItemDialog() = default;
  // Sets the mode, puts the six fields of `item` into the six edit boxes and
  // shows the dialog modally. The six texts when it closes with OK, nothing
  // when it closes any other way.
  virtual std::optional<Item> Edit(EditMode mode, const Item& item) = 0;
  // As Edit, for an item with the rows `ranges`: the dialog's button
  // "基準値(性別・年齢)(&R)..." edits a copy of them in the rows dialog (its OK
  // keeps what it edited for this showing, its キャンセル drops it). OK gives
  // the six texts and the rows as last kept; nothing otherwise, and what the
  // rows dialog kept is dropped. By default Edit, with the rows given back
  // as they came.
  virtual std::optional<EditedItem> EditWithRanges(EditMode mode, const Item& item,
                                                   const std::vector<RangeRow>& ranges);
};

// True when some item's Name is `name`, byte for byte and case-sensitively.
using DuplicateCheck = std::function<bool(std::string_view name)>;

// The item dialog's checks on OK, in this order; the first that fails shows
// its information box and gives false (the dialog stays open, input kept):
//   1. adding only: `is_duplicate(Name)`     ->
//   "重複する項目があります。項目名を変更してください。"
//   2. Order refused by the number parser   -> "倍数には数値を指定してください。" (empty refused)
//   3. Low not empty and refused            -> "Lowには数値を指定してください。"
//   4. High not empty and refused           -> "Highには数値を指定してください。"
// Name, NewName and Unit are not checked.
//   Adding   {"TP" (present), "", "x", "", "y", ""} -> false, the duplicate message only
//   Changing {"TP" (present), "", "1", "", "", ""}  -> true, nothing shown
//   Adding   {"", "", "1.0", "", "", ""}            -> true (an empty Name is accepted)
//   Adding   {"A", "", "", "", "", ""}              -> false, the multiplier message
//   Adding   {"A", "", "2", "", "\t1", "x"}         -> false, the Low message only
bool CheckItemTexts(EditMode mode, const Item& texts, const DuplicateCheck& is_duplicate,
                    Dialogs& dialogs, char separator);

// The commands keep the rows of the ranges (database.ranges()) with the
// items' names:
//   - rows belong to a Name, and every item of that Name reads them;
//   - a rename from A to B (the item dialog or in place): B, when it has no
//     rows, takes a copy of A's; A keeps its rows while another item carries
//     A, else they go; B's own rows, when it has some, stay
//     (RangeTable::FollowRename);
//   - rows the rows dialog changed (the rows given back differ from those
//     given to the dialog) become the rows of the item's Name as it leaves
//     the dialog, whatever that Name had;
//   - deleting the last item of a Name deletes that Name's rows.

// Add: the dialog in adding mode with six empty boxes and no rows; on OK the
// texts are appended as a new last item, and rows made in the rows dialog
// become its Name's rows. Cancel changes nothing.
void AddItemCommand(ItemDatabase& database, ItemDialog& dialog);

// Change: without a selected row (or with a row past the end) nothing
// happens; otherwise the dialog in changing mode filled from that row and its
// Name's rows, and on OK the texts replace the row in its place; the rows
// follow as above.
void ChangeItemCommand(ItemDatabase& database, std::optional<std::size_t> selected,
                       ItemDialog& dialog);

// Delete: without a selected row nothing happens; otherwise the warning
// confirmation of the row's Name followed by "を削除しますか？", and the row
// goes only on Yes (No and Cancel keep it), with its Name's rows when no
// other item carries that Name.
void DeleteItemCommand(ItemDatabase& database, std::optional<std::size_t> selected,
                       Dialogs& dialogs);

// The in-place edit of a row's Name: the new name is taken as it is, with no
// checks, so it may repeat another item's Name. A row past the end is ignored.
// The rows follow the rename as above.
void RenameItem(ItemDatabase& database, std::size_t row, std::string name);

}  // namespace qv
