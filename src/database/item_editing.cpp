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

void AddItemCommand(ItemDatabase& database, ItemDialog& dialog) {
  if (std::optional<Item> item = dialog.Edit(EditMode::Adding, Item{})) {
    database.Append(std::move(*item));
  }
}

void ChangeItemCommand(ItemDatabase& database, std::optional<std::size_t> selected,
                       ItemDialog& dialog) {
  if (!selected || *selected >= database.size()) return;
  std::optional<Item> item = dialog.Edit(EditMode::Changing, database[*selected]);
  // The dialog is modal, so the row is still there; a list that shrank
  // meanwhile is left alone rather than written past its end.
  if (item && *selected < database.size()) database.Replace(*selected, std::move(*item));
}

void DeleteItemCommand(ItemDatabase& database, std::optional<std::size_t> selected,
                       Dialogs& dialogs) {
  if (!selected || *selected >= database.size()) return;
  std::string question = database[*selected].Name;
  question += texts::kConfirmDeleteSuffix;
  if (dialogs.WarningConfirmation(question) == ModalResult::Yes && *selected < database.size()) {
    database.Remove(*selected);
  }
}

void RenameItem(ItemDatabase& database, std::size_t row, std::string name) {
  if (row >= database.size()) return;
  Item item = database[row];
  item.Name = std::move(name);
  database.Replace(row, std::move(item));
}

}  // namespace qv
