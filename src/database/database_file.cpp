#include "database/database_file.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "database/name_table.h"
#include "database/ranges_file.h"
#include "platform/memory.h"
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
// The names loaded so far are kept in a table of their own. The database's
// table is asked only for the names it held before the load, as nothing else
// changes the list while a load runs (its messages are modal).
class Loader {
 public:
  explicit Loader(ItemDatabase& database)
      : database_(database), check_database_(!database.empty()) {}

  void Reserve(std::size_t count) {
    // On huge pages where the kernel offers them: a merge of 100,000 items
    // into as many takes a third less time (BM_MergeIntoDataBase in
    // bench/database_bench.cpp).
    ReserveLarge(batch_, count);
    loaded_.Reserve(count);
  }

  // Whether the database holds `name`, or will once the batch is appended.
  // `hash` is NameTable::Hash(name).
  bool ContainsName(std::string_view name, std::uint64_t hash) const {
    return loaded_.Find(name, hash) != NameTable::kNone ||
           (check_database_ && database_.ContainsName(name));
  }

  void Add(std::string_view name, std::uint64_t hash, Item item) {
    if (loaded_.size() == NameTable::kMaxNames) {
      Flush();
      loaded_.Clear();
      check_database_ = true;
    }
    loaded_.Add(name, hash);
    batch_.push_back(std::move(item));
  }

  void Flush() {
    if (batch_.empty()) return;
    std::vector<Item> batch = std::move(batch_);
    batch_.clear();
    database_.Append(std::move(batch));
  }

 private:
  ItemDatabase& database_;
  bool check_database_;
  std::vector<Item> batch_;
  NameTable loaded_;  // every Name loaded
};

}  // namespace

Item SplitRecord(std::string_view line) { return MakeItem(SplitFields(line)); }

std::string JoinRecord(const Item& item) {
  std::string line;
  AppendRecord(line, item);
  return line;
}

namespace {

// The text of the database file `path`, read whole, once it is found to be
// one: a missing file shows the two messages, one whose first line is not
// the header the one message, and nothing is given. Throws IoError.
std::optional<FileBytes> ReadDataBaseFile(const std::string& path, Dialogs& dialogs) {
  if (!FileExists(path)) {
    dialogs.Information(texts::kDataBaseNotFound);
    dialogs.Information(texts::kReadFailed);
    return std::nullopt;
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
        return std::nullopt;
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
    return std::nullopt;
  }
  return bytes;
}

// Appends the records of `bytes`, a database file's as ReadDataBaseFile gave
// them, to `database`.
void AppendRecords(std::string_view bytes, ItemDatabase& database, Dialogs& dialogs, char separator,
                   Progress& progress) {
  const std::string_view text = TextPart(bytes);
  const std::size_t header_end = text.find('\r');
  if (header_end == std::string_view::npos) return;  // the header alone, without a line end
  std::string_view records = text.substr(header_end + 1);
  if (!records.empty() && records.front() == '\n') records.remove_prefix(1);

  Loader loader(database);
  loader.Reserve(LineCountBound(records));
  std::string message;
  ProgressSteps steps(progress, records.size());
  try {
    ForEachLine(records, [&](std::string_view line) {
      steps.Count(static_cast<std::uint64_t>(line.data() - records.data()));
      Fields fields = SplitFields(line);
      for (const int column : kNumberColumns) {
        std::string_view& field = fields[column];
        if (!field.empty() && !ParseNumber(field, separator)) field = {};
      }
      const std::string_view name = fields[0];
      const std::uint64_t hash = NameTable::Hash(name);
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

// The rows of the ranges file beside the database file `path`, joined to
// the database's as LoadDataBaseWithRanges joins them.
void LoadRangesBeside(const std::string& path, ItemDatabase& database, Dialogs& dialogs,
                      char separator, RangesJoin join) {
  RangeTable& ranges = database.ranges();
  if (join == RangesJoin::kReplace) ranges.Clear();
  const std::string ranges_path = FindCompanionRangesPath(path);
  if (join == RangesJoin::kReplace) {
    LoadRangesFile(ranges_path, ranges, dialogs, separator);
  } else {
    RangeTable added;
    const RangesFileRead read = LoadRangesFile(ranges_path, added, dialogs, separator);
    if (read == RangesFileRead::kRefused) ranges.RememberRefusedFile(ranges_path);
    ranges.Merge(added);
  }
}

}  // namespace

bool LoadDataBaseFile(const std::string& path, ItemDatabase& database, Dialogs& dialogs,
                      char separator, Progress& progress) {
  const std::optional<FileBytes> bytes = ReadDataBaseFile(path, dialogs);
  if (!bytes) return false;
  AppendRecords(*bytes, database, dialogs, separator, progress);
  return true;
}

bool LoadDataBaseWithRanges(const std::string& path, ItemDatabase& database, Dialogs& dialogs,
                            char separator, RangesJoin join, Progress& progress) {
  if (!LoadDataBaseFile(path, database, dialogs, separator, progress)) return false;
  LoadRangesBeside(path, database, dialogs, separator, join);
  return true;
}

namespace {

// The database file's bytes, through `writer`, which is not committed.
void WriteDataBase(SafeFileWriter& writer, const ItemDatabase& database, Progress& progress) {
  writer.WriteLine(texts::kDataBaseHeader);
  ProgressSteps steps(progress, database.size());
  std::uint64_t done = 0;
  std::string line;
  for (const Item& item : database.items()) {
    steps.Count(done++);
    line.clear();
    AppendRecord(line, item);
    line += "\r\n";
    writer.Write(line);
  }
}

}  // namespace

void SaveDataBaseFile(const std::string& path, const ItemDatabase& database) {
  SafeFileWriter writer(path);
  WriteDataBase(writer, database, Progress::None());
  writer.Commit();
}

void StartUpLoadDataBase(ItemDatabase& database, Dialogs& dialogs, char separator) {
  database.Clear();
  LoadDataBaseWithRanges("default.edb", database, dialogs, separator, RangesJoin::kReplace);
}

void LoadDataBaseCommand(ItemDatabase& database, Dialogs& dialogs, char separator,
                         Progress& progress, std::string* loaded) {
  const std::optional<ChosenFile> chosen = dialogs.ChooseOpenFile(kDataBaseDialog);
  if (!chosen) return;
  // The file is read and checked first: a file that is refused (missing, not
  // a database file, unreadable) leaves the list and its rows as they are.
  const std::optional<FileBytes> bytes = ReadDataBaseFile(chosen->path, dialogs);
  if (!bytes) return;
  // Emptied as Clear empties it, the old list and rows kept for a stop.
  ItemDatabase::Contents previous = database.TakeContents();
  try {
    AppendRecords(*bytes, database, dialogs, separator, progress);
    try {
      LoadRangesBeside(chosen->path, database, dialogs, separator, RangesJoin::kReplace);
    } catch (const Error&) {
      if (loaded) *loaded = chosen->path;  // the items are the file's
      throw;
    }
    progress.Committing();
    if (loaded) *loaded = chosen->path;
  } catch (const Cancelled&) {
    database.RestoreContents(std::move(previous));
    throw;
  }
}

void MergeDataBaseCommand(ItemDatabase& database, Dialogs& dialogs, char separator,
                          Progress& progress) {
  const std::optional<ChosenFile> chosen = dialogs.ChooseOpenFile(kDataBaseDialog);
  if (!chosen) return;
  // A merge only appends items, and changes the rows once it can no longer
  // be stopped.
  const std::size_t size = database.size();
  try {
    if (!LoadDataBaseFile(chosen->path, database, dialogs, separator, progress)) return;
    progress.Committing();
  } catch (const Cancelled&) {
    database.Truncate(size);
    throw;
  }
  LoadRangesBeside(chosen->path, database, dialogs, separator, RangesJoin::kMerge);
}

void SaveDataBaseCommand(const ItemDatabase& database, Dialogs& dialogs, char separator,
                         Progress& progress) {
  const std::optional<ChosenFile> chosen = dialogs.ChooseSaveFile(kDataBaseDialog);
  if (!chosen) return;
  const std::string& path = chosen->path;
  const RangeTable& ranges = database.ranges();
  const std::string ranges_path = FindCompanionRangesPath(path);
  const bool ranges_exist = FileExists(ranges_path);
  bool write_ranges = !ranges.empty() || ranges_exist;
  // One question for both files.
  if (FileExists(path) || (write_ranges && ranges_exist)) {
    if (dialogs.WarningConfirmation(texts::kConfirmOverwrite) != ModalResult::Yes) return;
  }
  // A ranges file this program cannot read is replaced only when the user says so.
  if (write_ranges && ranges_exist &&
      (ranges.WasRefused(ranges_path) || !HasRangesHeader(ranges_path))) {
    write_ranges = dialogs.WarningConfirmation(texts::kConfirmOverwriteRanges) == ModalResult::Yes;
  }
  // Both files are written before either replaces the file there, so that a
  // stop leaves both as they were. A failure while the ranges file is written
  // still lets the database file take its place, as when each is saved alone.
  SafeFileWriter writer(path);
  WriteDataBase(writer, database, progress);
  if (!write_ranges) {
    progress.Committing();
    return writer.Commit();
  }
  // The ranges file is not the one the user chose: a failure to write it names it.
  std::optional<SafeFileWriter> ranges_writer;
  try {
    NamingTheFile(ranges_path, [&] {
      ranges_writer.emplace(ranges_path);
      WriteRanges(*ranges_writer, database.ranges(), separator);
    });
  } catch (const Error&) {
    progress.Committing();
    writer.Commit();
    throw;
  }
  progress.Committing();
  writer.Commit();
  NamingTheFile(ranges_path, [&] { ranges_writer->Commit(); });
}

}  // namespace qv
