#include "convert/csv_import.h"

#include <cstring>
#include <string_view>

#include "convert/name_index.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace qv {

void OpenCsvCommand(const ItemDatabase& database, Document& document, Dialogs& dialogs,
                    const ConvertOptions& options) {
  const std::optional<std::string> path =
      dialogs.ChooseOpenFile({texts::kCsvExtension, texts::kCsvFilter, 1});
  if (!path) return;
  ImportCsvFile(*path, database, document, dialogs, options);
}

bool ImportCsvFile(const std::string& path, const ItemDatabase& database, Document& document,
                   Dialogs& dialogs, const ConvertOptions& options) {
  if (!FileExists(path)) {
    dialogs.Information(texts::kFileNotFound);
    dialogs.Information(texts::kReadFailed);
    return false;
  }
  InputFile file(path);  // a file that cannot be opened leaves the document as it was
  document.Clear();
  const FileBytes bytes = file.ReadAll();

  const NameIndex index(database);
  ReportFormatters formatters(database, options);
  std::string line;
  ForEachLine(bytes.view(), [&](std::string_view text) {
    // The name runs to the first comma, the value is the rest; no comma: an
    // empty name and the whole line as the value.
    std::string_view name;
    std::string_view value = text;
    if (const void* comma = std::memchr(text.data(), ',', text.size())) {
      const auto at = static_cast<std::size_t>(static_cast<const char*>(comma) - text.data());
      name = text.substr(0, at);
      value = text.substr(at + 1);
    }

    const std::uint32_t id = index.Find(name);
    if (id == NameIndex::kNone) {
      line.assign(name);
      line.append(texts::kNotInDataBase);
    } else {
      // Every matching item in list order: each one after the first is
      // reported, and each one's line is made (it may fail), the last stays.
      bool matched = false;
      for (const std::uint32_t item : index.items(id)) {
        if (matched) {
          std::string message(name);
          message.append(texts::kDuplicateInDataBase);
          dialogs.Information(message);
        }
        formatters.For(item).Format(value, line);
        matched = true;
      }
    }
    document.Append(line);
  });
  return true;
}

}  // namespace qv
