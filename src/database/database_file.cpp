#include "database/database_file.h"

#include <array>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "text/number.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace qv {

namespace {

using Fields = std::array<std::string_view, Item::kFieldCount>;

// The five-times-first-comma split, as views into `line`.
Fields SplitFields(std::string_view line) {
  Fields fields;
  for (int i = 0; i < Item::kFieldCount - 1; ++i) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) continue;  // the field stays empty
    fields[i] = line.substr(0, comma);
    line.remove_prefix(comma + 1);
  }
  fields[Item::kFieldCount - 1] = line;
  return fields;
}

Item MakeItem(const Fields& fields) {
  return Item{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
              std::string(fields[3]), std::string(fields[4]), std::string(fields[5])};
}

void AppendRecord(std::string& out, const Item& item) {
  out += item.Name;
  for (int i = 1; i < Item::kFieldCount; ++i) {
    out += ',';
    out += item.Field(i);
  }
}

// The columns that hold numbers: Order, Low, High.
constexpr int kNumberColumns[] = {2, 4, 5};

constexpr FileDialogSetup kDataBaseDialog{texts::kDataBaseExtension, texts::kDataBaseFilter, 1};

// Items read but not yet appended. Appending them as one batch keeps a view
// over the database from redrawing once per item; the batch is flushed before
// every message, so what the user sees beside a message is the list as it
// stands at that line.
class PendingItems {
 public:
  explicit PendingItems(ItemDatabase& database) : database_(database) {}

  // `name` must stay valid until the next Flush().
  bool ContainsName(std::string_view name) const {
    return database_.ContainsName(name) || names_.contains(name);
  }
  void Add(std::string_view name, Item item) {
    names_.insert(name);
    items_.push_back(std::move(item));
  }
  void Flush() {
    if (items_.empty()) return;
    std::vector<Item> batch = std::move(items_);
    items_.clear();
    names_.clear();
    database_.Append(std::move(batch));
  }

 private:
  ItemDatabase& database_;
  std::vector<Item> items_;
  std::unordered_set<std::string_view> names_;
};

}  // namespace

Item SplitRecord(std::string_view line) { return MakeItem(SplitFields(line)); }

std::string JoinRecord(const Item& item) {
  std::string line;
  AppendRecord(line, item);
  return line;
}

void LoadDataBaseFile(const std::string& path, ItemDatabase& database, Dialogs& dialogs,
                      char separator) {
  if (!FileExists(path)) {
    dialogs.Information(texts::kDataBaseNotFound);
    dialogs.Information(texts::kReadFailed);
    return;
  }
  FileBytes bytes;
  {
    InputFile file(path);
    bytes = file.ReadAll();
  }

  // The first line, by the text-file rules, must be the header.
  const std::string_view text = TextPart(bytes);
  const std::size_t header_end = text.find('\r');
  const std::string_view header = text.substr(0, header_end);
  if (text.empty() || header != texts::kDataBaseHeader) {
    dialogs.Information(texts::kNotADataBaseFile);
    return;
  }
  if (header_end == std::string_view::npos) return;  // the header alone, without a line end
  std::string_view records = text.substr(header_end + 1);
  if (!records.empty() && records.front() == '\n') records.remove_prefix(1);

  PendingItems pending(database);
  std::string message;
  try {
    ForEachLine(records, [&](std::string_view line) {
      Fields fields = SplitFields(line);
      for (const int column : kNumberColumns) {
        std::string_view& field = fields[column];
        if (!field.empty() && !ParseNumber(field, separator)) field = {};
      }
      const std::string_view name = fields[0];
      if (pending.ContainsName(name)) {
        pending.Flush();
        message.assign(name);
        message += texts::kDuplicateInDataBase;
        message += "\r\n";
        message += texts::kEarlierDataKept;
        dialogs.Information(message);
        return;
      }
      pending.Add(name, MakeItem(fields));
    });
  } catch (...) {
    pending.Flush();  // what was read before the failure stays read
    throw;
  }
  pending.Flush();
}

void SaveDataBaseFile(const std::string& path, const ItemDatabase& database) {
  SafeFileWriter writer(path);
  writer.WriteLine(texts::kDataBaseHeader);
  std::string line;
  for (const Item& item : database.items()) {
    line.clear();
    AppendRecord(line, item);
    line += "\r\n";
    writer.Write(line);
  }
  writer.Commit();
}

void StartUpLoadDataBase(ItemDatabase& database, Dialogs& dialogs, char separator) {
  database.Clear();
  LoadDataBaseFile("default.edb", database, dialogs, separator);
}

void LoadDataBaseCommand(ItemDatabase& database, Dialogs& dialogs, char separator) {
  const std::optional<std::string> path = dialogs.ChooseOpenFile(kDataBaseDialog);
  if (!path) return;
  database.Clear();
  LoadDataBaseFile(*path, database, dialogs, separator);
}

void MergeDataBaseCommand(ItemDatabase& database, Dialogs& dialogs, char separator) {
  const std::optional<std::string> path = dialogs.ChooseOpenFile(kDataBaseDialog);
  if (!path) return;
  LoadDataBaseFile(*path, database, dialogs, separator);
}

void SaveDataBaseCommand(const ItemDatabase& database, Dialogs& dialogs) {
  const std::optional<std::string> path = dialogs.ChooseSaveFile(kDataBaseDialog);
  if (!path) return;
  if (!ConfirmOverwrite(dialogs, *path)) return;
  SaveDataBaseFile(*path, database);
}

}  // namespace qv
