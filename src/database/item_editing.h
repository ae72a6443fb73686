// The database editor's commands: add, change and delete an item through the
// item dialog, rename one in place, and the dialog's checks on OK. Texts are
// stored exactly as typed: not trimmed, not reformatted ("1.0" stays "1.0").
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "database/item_database.h"
#include "platform/dialogs.h"

namespace qv {

// What the item dialog is opened for; the caller sets it before each showing.
enum class EditMode { Adding, Changing };

// The item dialog as the commands see it.
class ItemDialog {
 public:
  virtual ~ItemDialog() = default;
  // Sets the mode, puts the six fields of `item` into the six edit boxes and
  // shows the dialog modally. The six texts when it closes with OK, nothing
  // when it closes any other way.
  virtual std::optional<Item> Edit(EditMode mode, const Item& item) = 0;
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

// Add: the dialog in adding mode with six empty boxes; on OK the texts are
// appended as a new last item. Cancel changes nothing.
void AddItemCommand(ItemDatabase& database, ItemDialog& dialog);

// Change: without a selected row (or with a row past the end) nothing
// happens; otherwise the dialog in changing mode filled from that row, and on
// OK the texts replace the row in its place.
void ChangeItemCommand(ItemDatabase& database, std::optional<std::size_t> selected,
                       ItemDialog& dialog);

// Delete: without a selected row nothing happens; otherwise the warning
// confirmation of the row's Name followed by "を削除しますか？", and the row
// goes only on Yes (No and Cancel keep it).
void DeleteItemCommand(ItemDatabase& database, std::optional<std::size_t> selected,
                       Dialogs& dialogs);

// The in-place edit of a row's Name: the new name is taken as it is, with no
// checks, so it may repeat another item's Name. A row past the end is ignored.
void RenameItem(ItemDatabase& database, std::size_t row, std::string name);

}  // namespace qv
