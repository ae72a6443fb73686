#include "convert/csv_import.h"

#include <cstring>
#include <string_view>

#include "convert/critical_results.h"
#include "convert/name_index.h"
#include "convert/utf8_import.h"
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

// Lines go through in small batches: the lookups of a batch are started
// together so that their memory reads overlap, then the lines are made and
// appended one by one, in order. With 100,000 items the tables no longer fit
// in the cache, and the batches make the import about three times as fast
// (CsvImport/1M_lines/100000_items in bench/convert_bench.cpp).
class CsvLines {
 public:
  CsvLines(const ItemDatabase& database, Document& document, Dialogs& dialogs,
           const ConvertOptions& options)
      : index_(database),
        formatters_(database, options),
        document_(document),
        dialogs_(dialogs),
        patient_(options.patient),
        separator_(options.separator) {}

  void Add(std::string_view text) {
    Pending& p = batch_[size_++];
    // The name runs to the first comma, the value is the rest; no comma: an
    // empty name and the whole line as the value.
    p.name = {};
    p.value = text;
    if (const void* comma = std::memchr(text.data(), ',', text.size())) {
      const auto at = static_cast<std::size_t>(static_cast<const char*>(comma) - text.data());
      p.name = text.substr(0, at);
      p.value = text.substr(at + 1);
    }
    p.hash = NameTable::Hash(p.name);
    names().Prefetch(p.hash);
    if (size_ == kBatch) Flush();
  }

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
      if (p.id != NameIndex::kNone && names().name(p.id) != p.name) {
        p.id = names().Find(p.name, p.hash);
      }
      if (p.id != NameIndex::kNone) formatters_.PrefetchFormatter(index_.first_item(p.id));
    }
    const std::size_t size = size_;
    size_ = 0;  // an error below leaves the batch behind
    for (std::size_t k = 0; k < size; ++k) Make(batch_[k]);
  }

 private:
  static constexpr std::size_t kBatch = 16;

  struct Pending {
    std::string_view name;
    std::string_view value;
    std::uint64_t hash;
    std::uint32_t id;
  };

  const NameTable& names() const { return index_.names(); }

  void Make(const Pending& p) {
    FormatResult result;
    const ReportFormatter* made = nullptr;  // the formatter of the line that stays
    if (p.id == NameIndex::kNone) {
      line_.assign(p.name);
      line_.append(texts::kNotInDataBase);
    } else if (index_.item_count(p.id) == 1) {
      made = &formatters_.For(index_.first_item(p.id));
      result = made->Format(p.value, line_);
    } else {
      // Every matching item in list order: each one after the first is
      // reported, and each one's line is made (it may fail); the last stays.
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

 public:
  // The critical notice, then the notes on the items' limits.
  void Finish() {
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
  Pending batch_[kBatch];
  std::size_t size_ = 0;
  std::string line_;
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
  ForEachLine(bytes, [&](std::string_view text) { lines_->Add(text); });
  lines_->Flush();
}

void CsvImporter::Import(std::string_view bytes, ProgressSteps& steps, std::uint64_t offset) {
  const char* const start = bytes.data();
  ForEachLine(bytes, [&](std::string_view text) {
    steps.Count(offset + static_cast<std::uint64_t>(text.data() - start));
    lines_->Add(text);
  });
  lines_->Flush();
}

void CsvImporter::Finish() { lines_->Finish(); }

}  // namespace qv
