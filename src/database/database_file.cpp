#include "database/database_file.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "text/memory.h"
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

// At least the number of lines in `text`: each ends at a CR, or at the end.
std::size_t LineCountBound(std::string_view text) {
  std::size_t count = 1;
  for (const char *p = text.data(), *end = p + text.size();
       (p = static_cast<const char*>(std::memchr(p, '\r', end - p))); ++p) {
    ++count;
  }
  return count;
}

// The columns that hold numbers: Order, Low, High.
constexpr int kNumberColumns[] = {2, 4, 5};

constexpr FileDialogSetup kDataBaseDialog{texts::kDataBaseExtension, texts::kDataBaseFilter, 1};

// The items of one load and their names. Items wait in a batch that is
// appended as a whole, which keeps a view over the database from redrawing
// once per item; the batch is appended before every message, so what the
// user sees beside a message is the list as it stands at that line.
//
// The names loaded so far are found through an open-addressing table of
// slots that hold a hash fragment and the name's index: a lookup that misses
// (the common case) touches one slot and no name. The database's own index is
// asked only for the names it held before the load, as nothing else changes
// the list while a load runs (its messages are modal).
class Loader {
 public:
  explicit Loader(ItemDatabase& database)
      : database_(database), check_database_(!database.empty()) {}

  void Reserve(std::size_t count) {
    ReserveLarge(batch_, count);
    ReserveLarge(names_, count);
    Rehash(count);
  }

  static std::uint64_t Hash(std::string_view name) { return std::hash<std::string_view>()(name); }

  // Whether the database holds `name`, or will once the batch is appended.
  // `hash` is Hash(name).
  bool ContainsName(std::string_view name, std::uint64_t hash) const {
    return FindLoaded(name, hash) || (check_database_ && database_.ContainsName(name));
  }

  // `name` must stay valid while the loader lives.
  void Add(std::string_view name, std::uint64_t hash, Item item) {
    if (names_.size() == kMaxNames) {  // slots index names with 32 bits
      Flush();
      names_.clear();
      slots_.clear();
      check_database_ = true;
    }
    if (2 * (names_.size() + 1) > slots_.size()) Rehash(names_.size() + 1);
    Place(hash, names_.size());
    names_.push_back(name);
    batch_.push_back(std::move(item));
  }

  void Flush() {
    if (batch_.empty()) return;
    std::vector<Item> batch = std::move(batch_);
    batch_.clear();
    database_.Append(std::move(batch));
  }

 private:
  static constexpr std::size_t kMaxNames = 0xFFFFFFFE;

  static std::uint64_t Fragment(std::uint64_t hash) { return hash >> 32; }

  bool FindLoaded(std::string_view name, std::uint64_t hash) const {
    if (slots_.empty()) return false;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const std::uint64_t slot = slots_[i];
      if (slot == 0) return false;
      if (slot >> 32 == Fragment(hash) && names_[(slot & 0xFFFFFFFF) - 1] == name) return true;
    }
  }

  void Place(std::uint64_t hash, std::size_t index) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = Fragment(hash) << 32 | (index + 1);
  }

  // At least twice as many slots as `count` names, a power of two.
  void Rehash(std::size_t count) {
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    if (size <= slots_.size()) return;
    AssignLarge(slots_, size, std::uint64_t{0});
    for (std::size_t i = 0; i < names_.size(); ++i) Place(Hash(names_[i]), i);
  }

  ItemDatabase& database_;
  bool check_database_;
  std::vector<Item> batch_;
  std::vector<std::string_view> names_;  // every Name loaded, in the file's bytes
  std::vector<std::uint64_t> slots_;     // 0 empty, else fragment << 32 | index + 1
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
    // A file picked by mistake is refused by its first bytes, before it is read whole.
    const std::string_view expected = texts::kDataBaseHeader;
    if (const std::optional<std::string> start = file.Peek(expected.size() + 1)) {
      const std::string_view first(*start);
      const bool header_line =
          first.substr(0, expected.size()) == expected &&
          (first.size() == expected.size() || first.back() == '\r' || first.back() == '\x1a');
      if (!header_line) {
        dialogs.Information(texts::kNotADataBaseFile);
        return;
      }
    }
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

  Loader loader(database);
  loader.Reserve(LineCountBound(records));
  std::string message;
  try {
    ForEachLine(records, [&](std::string_view line) {
      Fields fields = SplitFields(line);
      for (const int column : kNumberColumns) {
        std::string_view& field = fields[column];
        if (!field.empty() && !ParseNumber(field, separator)) field = {};
      }
      const std::string_view name = fields[0];
      const std::uint64_t hash = Loader::Hash(name);
      if (loader.ContainsName(name, hash)) {
        loader.Flush();
        message.assign(name);
        message += texts::kDuplicateInDataBase;
        message += "\r\n";
        message += texts::kEarlierDataKept;
        dialogs.Information(message);
        return;
      }
      loader.Add(name, hash, MakeItem(fields));
    });
  } catch (...) {
    loader.Flush();  // what was read before the failure stays read
    throw;
  }
  loader.Flush();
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
