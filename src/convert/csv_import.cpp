#include "convert/csv_import.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "convert/critical_results.h"
#include "convert/name_index.h"
#include "convert/utf8_import.h"
#include "convert/written_lines.h"
#include "text/short_bytes.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace qv {

bool OpenCsvCommand(const ItemDatabase& database, Document& document, Dialogs& dialogs,
                    const ConvertOptions& options, Progress& progress, ResultFileBytes* read) {
  const std::optional<ChosenFile> chosen =
      dialogs.ChooseOpenFile({texts::kCsvExtension, texts::kCsvFilter, 1});
  if (!chosen) return false;
  const TextEncoding encoding =
      chosen->filter_index == kCsvUtf8Filter ? TextEncoding::kUtf8 : TextEncoding::kShiftJis;
  return ImportResultFile(chosen->path, encoding, database, document, dialogs, options, progress,
                          read);
}

namespace {

// The search for a line's first comma and its end, eight bytes at a time
// for the first few words, memchr beyond them (a long line: a file whose
// lines end in LF alone is one line), byte by byte in the last few bytes.
constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;
constexpr int kWords = 8;

std::uint64_t Word(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

// The bytes of `word` that are `c`, each as its high bit: the lowest set
// bit is the first such byte (higher ones may be false).
std::uint64_t Equal(std::uint64_t word, unsigned char c) {
  const std::uint64_t x = word ^ (kOnes * c);
  return (x - kOnes) & ~x & kHighs;
}

const char* FirstIn(const char* at, std::uint64_t found) {
  static_assert(std::endian::native == std::endian::little);
  return at + std::countr_zero(found) / 8;
}

const char* Found(const void* found, const char* end) {
  return found ? static_cast<const char*>(found) : end;
}

// The first CR in [p, end), or end.
const char* FindCr(const char* p, const char* const end) {
  for (int i = 0; i < kWords && end - p >= 8; ++i, p += 8) {
    if (const std::uint64_t found = Equal(Word(p), '\r')) return FirstIn(p, found);
  }
  if (end - p >= 8) return Found(std::memchr(p, '\r', static_cast<std::size_t>(end - p)), end);
  while (p < end && *p != '\r') ++p;
  return p;
}

// The end of the line that starts at `p` (its CR, or `end`), and its first
// comma (null: none), in one pass over its bytes.
[[gnu::always_inline]] inline const char* FindLineEnd(const char* p, const char* const end,
                                                      const char*& comma) {
  comma = nullptr;
  for (int i = 0; i < kWords && end - p >= 8; ++i, p += 8) {
    const std::uint64_t word = Word(p);
    const std::uint64_t crs = Equal(word, '\r');
    const std::uint64_t commas = Equal(word, ',');
    if ((crs | commas) == 0) continue;
    const char* const first = FirstIn(p, crs | commas);
    if (*first == '\r') return first;
    comma = first;
    // The CR after the comma, in the same word first.
    const int after = 8 * static_cast<int>(first - p) + 8;
    if (after < 64) {
      if (const std::uint64_t later = crs >> after << after) return FirstIn(p, later);
    }
    return FindCr(p + 8, end);
  }
  if (end - p >= 8) {
    const char* const cr = Found(std::memchr(p, '\r', static_cast<std::size_t>(end - p)), end);
    comma = static_cast<const char*>(std::memchr(p, ',', static_cast<std::size_t>(cr - p)));
    return cr;
  }
  for (; p < end && *p != '\r'; ++p) {
    if (*p == ',' && !comma) comma = p;
  }
  return p;
}

// Calls f(line, comma) for each line of a result file's `bytes` by the
// text-file rules (ForEachLine), with the offset of the line's first comma
// (npos: none), found in the same pass as the line's end.
//   "TP,7.2\r\nno comma" -> ("TP,7.2", 2), ("no comma", npos)
template <class F>
void ForEachCsvLine(std::string_view bytes, F&& f) {
  const std::string_view text = TextPart(bytes);
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* comma;
    const char* const cr = FindLineEnd(p, end, comma);
    f(std::string_view(p, static_cast<std::size_t>(cr - p)),
      comma ? static_cast<std::size_t>(comma - p) : std::string_view::npos);
    p = cr + 1;
    if (p < end && *p == '\n') ++p;
  }
}

// Each line's name is looked up, its item's formatter found, and its report
// line written where the document keeps its lines (Document::AppendRoom),
// several lines to a room, or made and appended. With many names (100,000
// items) the tables no longer fit in the cache: lines then go through in
// small batches, the lookups of a batch started together so that their
// memory reads overlap, then the lines made and appended one by one, in
// order, which makes the import about three times as fast
// (CsvImport/1M_lines/100000_items in bench/convert_bench.cpp). With fewer
// names a line is made at once, its lookup in the cache.
class CsvLines {
 public:
  CsvLines(const ItemDatabase& database, Document& document, Dialogs& dialogs,
           const ConvertOptions& options)
      : index_(database),
        formatters_(database, options),
        document_(document),
        dialogs_(dialogs),
        patient_(options.patient),
        separator_(options.separator),
        batched_(index_.name_count() > kFewNames),
        written_(document) {}

  // A line, with the offset of its first comma (npos: none).
  void Add(std::string_view text, std::size_t comma) {
    // The name runs to the first comma, the value is the rest; no comma: an
    // empty name and the whole line as the value.
    Pending p;
    p.name = {};
    p.value = text;
    if (comma != std::string_view::npos) {
      p.name = text.substr(0, comma);
      p.value = text.substr(comma + 1);
    }
    p.hash = NameTable::Hash(p.name);
    if (!batched_) {
      p.id = names().Find(p.name, p.hash);
      return Make(p);
    }
    names().Prefetch(p.hash);
    batch_[size_++] = p;
    if (size_ == kBatch) Flush();
  }

  // Makes the lines still waiting, then adds those written in place.
  void Flush() {
    for (std::size_t k = 0; k < size_; ++k) {
      Pending& p = batch_[k];
      p.id = names().Candidate(p.hash);
      if (p.id != NameIndex::kNone) {
        names().PrefetchWhere(p.id);
        index_.PrefetchGroup(p.id);
      }
    }
    for (std::size_t k = 0; k < size_; ++k) {
      const Pending& p = batch_[k];
      if (p.id != NameIndex::kNone) {
        names().PrefetchBytes(p.id);
        formatters_.PrefetchPlace(index_.first_item(p.id));
      }
    }
    for (std::size_t k = 0; k < size_; ++k) {
      Pending& p = batch_[k];
      if (p.id != NameIndex::kNone && !SameBytes(names().name(p.id), p.name)) {
        p.id = names().Find(p.name, p.hash);
      }
      if (p.id != NameIndex::kNone) formatters_.PrefetchFormatter(index_.first_item(p.id));
    }
    const std::size_t size = size_;
    size_ = 0;  // an error below leaves the batch behind
    for (std::size_t k = 0; k < size; ++k) Make(batch_[k]);
  }

  // Adds the lines written in place so far. Before anything else reaches the
  // document or the user (a message goes after the lines before it), and
  // when a line fails: the lines before it stay.
  void AddWritten() noexcept { written_.Add(); }
  WrittenLines& written() { return written_; }

 private:
  static constexpr std::size_t kBatch = 16;
  static constexpr std::size_t kLongText = std::size_t{1} << 20;
  // Up to this many names a lookup finds its tables in the cache.
  static constexpr std::size_t kFewNames = std::size_t{1} << 14;

  struct Pending {
    std::string_view name;
    std::string_view value;
    std::uint64_t hash;
    std::uint32_t id;
  };

  const NameTable& names() const { return index_.names(); }

  char* Room(std::size_t size) { return written_.Room(size); }
  void Written(char* end) { written_.Written(end); }

  void Make(const Pending& p) {
    if ((p.id == NameIndex::kNone ? p.name : p.value).size() >= kLongText) {
      AddWritten();
      if (MakeLong(p)) return;
    }
    if (p.id == NameIndex::kNone) {
      if (char* room = Room(p.name.size() + texts::kNotInDataBase.size())) {
        return Written(CopyShort(CopyShort(room, p.name), texts::kNotInDataBase));
      }
      line_.assign(p.name);
      line_.append(texts::kNotInDataBase);
      return document_.Append(line_);
    }
    FormatResult result;
    const ReportFormatter* made = nullptr;  // the formatter of the line that stays
    if (index_.item_count(p.id) == 1) {
      made = &formatters_.For(index_.first_item(p.id));
      if (char* room = Room(made->MaxLineSize(p.value))) {
        // A failure leaves the line out; the lines before it are added
        // (AddWrittenLines).
        char* const end = made->Write(p.value, room, result);
        if (result.critical) {
          critical_.Add(std::string_view(room, result.result_size),
                        made->CriticalLimitText(result));
        }
        return Written(end);
      }
      result = made->Format(p.value, line_);
    } else {
      // Every matching item in list order: each one after the first is
      // reported, and each one's line is made (it may fail); the last stays.
      AddWritten();
      for (const std::uint32_t item : index_.items(p.id)) {
        if (made) {
          std::string message(p.name);
          message.append(texts::kDuplicateInDataBase);
          dialogs_.Information(message);
        }
        made = &formatters_.For(item);
        result = made->Format(p.value, line_);
      }
    }
    document_.Append(line_);
    if (result.critical) {
      critical_.Add(std::string_view(line_).substr(0, result.result_size),
                    made->CriticalLimitText(result));
    }
  }

  // The line of a name or a value of a megabyte or more (a file whose lines
  // end in LF alone is one line) goes into the document in pieces, never
  // copied whole: the note after an unknown name, a value that is not a
  // number between its item's name and unit. False, with nothing done, for
  // a number, which Make formats.
  bool MakeLong(const Pending& p) {
    if (p.id == NameIndex::kNone) {
      document_.AppendPieces({p.name, texts::kNotInDataBase});
      return true;
    }
    std::optional<std::pair<std::string_view, std::string_view>> around;
    bool matched = false;
    for (const std::uint32_t item : index_.items(p.id)) {
      around = formatters_.For(item).AroundText(p.value);
      if (!around) return false;  // a number: the same for every item
      if (matched) {
        std::string message(p.name);
        message.append(texts::kDuplicateInDataBase);
        dialogs_.Information(message);
      }
      matched = true;
    }
    document_.AppendPieces({around->first, p.value, around->second, ", "});
    return true;
  }

 public:
  // The critical notice, then the notes on the items' limits.
  void Finish() {
    AddWritten();
    critical_.ShowNotice(dialogs_, JudgementText(patient_, separator_));
    formatters_.notes().Show(dialogs_);
  }

 private:
  const NameIndex index_;
  ReportFormatters formatters_;
  Document& document_;
  Dialogs& dialogs_;
  CriticalResults critical_;
  const Patient patient_;
  const char separator_;
  const bool batched_;
  Pending batch_[kBatch];
  std::size_t size_ = 0;
  std::string line_;
  WrittenLines written_;  // the lines written in place and not yet added
};

}  // namespace

namespace {

// The two messages of a missing file; false when `path` is missing.
bool Exists(const std::string& path, Dialogs& dialogs) {
  if (FileExists(path)) return true;
  dialogs.Information(texts::kFileNotFound);
  dialogs.Information(texts::kReadFailed);
  return false;
}

// Imports a Shift-JIS result file's bytes into the cleared document.
void ImportShiftJisBytes(std::string_view bytes, const ItemDatabase& database, Document& document,
                         Dialogs& dialogs, const ConvertOptions& options, Progress& progress) {
  CsvImporter importer(database, document, dialogs, options);
  ProgressSteps steps(progress, bytes.size());
  importer.Import(bytes, steps);
  importer.Finish();
}

// Clears the document, then reads the open file `path` and imports it as
// Shift-JIS; `read`, when given, keeps what was read.
void ImportShiftJis(InputFile& file, const std::string& path, const ItemDatabase& database,
                    Document& document, Dialogs& dialogs, const ConvertOptions& options,
                    Progress& progress, ResultFileBytes* read) {
  document.Clear();
  const FileBytes bytes = file.ReadAll();
  ImportShiftJisBytes(bytes, database, document, dialogs, options, progress);
  if (read) *read = {path, TextEncoding::kShiftJis, std::string(bytes.view())};
}

}  // namespace

bool ImportCsvFile(const std::string& path, const ItemDatabase& database, Document& document,
                   Dialogs& dialogs, const ConvertOptions& options) {
  if (!Exists(path, dialogs)) return false;
  InputFile file(path);  // a file that cannot be opened leaves the document as it was
  ImportShiftJis(file, path, database, document, dialogs, options, Progress::None(), nullptr);
  return true;
}

bool ImportResultFile(const std::string& path, TextEncoding encoding, const ItemDatabase& database,
                      Document& document, Dialogs& dialogs, const ConvertOptions& options,
                      Progress& progress, ResultFileBytes* read) {
  if (!Exists(path, dialogs)) return false;
  InputFile file(path);
  if (encoding == TextEncoding::kShiftJis) {
    // A file that cannot be read twice (a pipe) has no mark to look at.
    const std::optional<std::string> start = file.Peek(kUtf8ByteOrderMark.size());
    if (!start || *start != kUtf8ByteOrderMark) {
      ImportShiftJis(file, path, database, document, dialogs, options, progress, read);
      return true;
    }
  }
  const FileBytes bytes = file.ReadAll();
  if (!ImportUtf8ResultFile(path, bytes, database, document, dialogs, options, progress)) {
    return false;
  }
  if (read) *read = {path, TextEncoding::kUtf8, std::string(bytes.view())};
  return true;
}

bool ImportResultBytes(const ResultFileBytes& file, const ItemDatabase& database,
                       Document& document, Dialogs& dialogs, const ConvertOptions& options,
                       Progress& progress) {
  if (file.encoding == TextEncoding::kUtf8) {
    return ImportUtf8ResultFile(file.path, file.bytes, database, document, dialogs, options,
                                progress);
  }
  document.Clear();
  ImportShiftJisBytes(file.bytes, database, document, dialogs, options, progress);
  return true;
}

void ImportCsvLines(std::string_view bytes, const ItemDatabase& database, Document& document,
                    Dialogs& dialogs, const ConvertOptions& options) {
  CsvImporter importer(database, document, dialogs, options);
  importer.Import(bytes);
  importer.Finish();
}

class CsvImporter::Lines : public CsvLines {
  using CsvLines::CsvLines;
};

CsvImporter::CsvImporter(const ItemDatabase& database, Document& document, Dialogs& dialogs,
                         const ConvertOptions& options)
    : lines_(std::make_unique<Lines>(database, document, dialogs, options)) {}

CsvImporter::~CsvImporter() = default;

void CsvImporter::Import(std::string_view bytes) {
  const AddWrittenLines add{lines_->written()};
  ForEachCsvLine(bytes,
                 [&](std::string_view text, std::size_t comma) { lines_->Add(text, comma); });
  lines_->Flush();
}

void CsvImporter::ImportLines(const std::vector<std::string_view>& lines) {
  const AddWrittenLines add{lines_->written()};
  for (const std::string_view line : lines) lines_->Add(line, line.find(','));
  lines_->Flush();
}

void CsvImporter::Import(std::string_view bytes, ProgressSteps& steps, std::uint64_t offset) {
  const AddWrittenLines add{lines_->written()};
  const char* const start = bytes.data();
  ForEachCsvLine(bytes, [&](std::string_view text, std::size_t comma) {
    steps.Count(offset + static_cast<std::uint64_t>(text.data() - start));
    lines_->Add(text, comma);
  });
  lines_->Flush();
}

void CsvImporter::Finish() { lines_->Finish(); }

}  // namespace qv
