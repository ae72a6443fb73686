#include "database/item_editing.h"

#include <utility>

#include "text/number.h"
#include "text/texts.h"

namespace qv {

bool CheckItemTexts(EditMode mode, const Item& texts, const DuplicateCheck& is_duplicate,
                    Dialogs& dialogs, char separator) {
  const auto refuse = [&](std::string_view message) {
    dialogs.Information(message);
    return false;
  };
  const auto is_number = [&](const std::string& text) {
    return ParseNumber(text, separator).has_value();
  };
  if (mode == EditMode::Adding && is_duplicate(texts.Name)) return refuse(texts::kDuplicateItem);
  if (!is_number(texts.Order)) return refuse(texts::kOrderNotANumber);
  if (!texts.Low.empty() && !is_number(texts.Low)) return refuse(texts::kLowNotANumber);
  if (!texts.High.empty() && !is_number(texts.High)) return refuse(texts::kHighNotANumber);
  return true;
}

std::optional<EditedItem> ItemDialog::EditWithRanges(EditMode mode, const Item& item,
                                                     const std::vector<RangeRow>& ranges) {
  std::optional<Item> edited = Edit(mode, item);
  if (!edited) return std::nullopt;
  return EditedItem{std::move(*edited), ranges};
}

namespace {

// Item `row` takes `item`'s place; its name's rows follow a rename.
void ReplaceItem(ItemDatabase& database, std::size_t row, Item item) {
  const std::string old_name = database[row].Name;
  const std::string new_name = item.Name;
  database.Replace(row, std::move(item));
  if (new_name != old_name) {
    database.ranges().FollowRename(old_name, new_name, database.ContainsName(old_name));
  }
}

std::vector<RangeRow> RowsOf(const ItemDatabase& database, std::string_view name) {
  const std::span<const RangeRow> rows = database.ranges().Rows(name);
  return {rows.begin(), rows.end()};
}

}  // namespace

void AddItemCommand(ItemDatabase& database, ItemDialog& dialog) {
  std::optional<EditedItem> edited = dialog.EditWithRanges(EditMode::Adding, Item{}, {});
  if (!edited) return;
  const std::string name = edited->item.Name;
  database.Append(std::move(edited->item));
  if (!edited->ranges.empty()) database.ranges().SetRows(name, std::move(edited->ranges));
}

void ChangeItemCommand(ItemDatabase& database, std::optional<std::size_t> selected,
                       ItemDialog& dialog) {
  if (!selected || *selected >= database.size()) return;
  const std::vector<RangeRow> given = RowsOf(database, database[*selected].Name);
  std::optional<EditedItem> edited =
      dialog.EditWithRanges(EditMode::Changing, database[*selected], given);
  // The dialog is modal, so the row is still there; a list that shrank
  // meanwhile is left alone rather than written past its end.
  if (!edited || *selected >= database.size()) return;
  const std::string name = edited->item.Name;
  ReplaceItem(database, *selected, std::move(edited->item));
  if (edited->ranges != given) database.ranges().SetRows(name, std::move(edited->ranges));
}

void DeleteItemCommand(ItemDatabase& database, std::optional<std::size_t> selected,
                       Dialogs& dialogs) {
  if (!selected || *selected >= database.size()) return;
  const std::string name = database[*selected].Name;
  std::string question = name;
  question += texts::kConfirmDeleteSuffix;
  if (dialogs.WarningConfirmation(question) == ModalResult::Yes && *selected < database.size()) {
    database.Remove(*selected);
    if (!database.ContainsName(name)) database.ranges().RemoveRows(name);
  }
}

void RenameItem(ItemDatabase& database, std::size_t row, std::string name) {
  if (row >= database.size()) return;
  Item item = database[row];
  item.Name = std::move(name);
  ReplaceItem(database, row, std::move(item));
}

}  // namespace qv
