// The CSV import and the in-place conversion written out step by step, the
// slow and obvious way: every item is walked for every line, the text is cut
// with Find, Substring and Delete, and each line is made by MakeReportLine.
// The shipped routes must agree with these byte for byte, message for message
// and error for error. Used only by tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "convert/document.h"
#include "convert/report_line.h"
#include "database/item_database.h"
#include "interaction/dialogs.h"
#include "support/text.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace qv::testing::reference {

inline std::ptrdiff_t Length(std::string_view s) { return static_cast<std::ptrdiff_t>(s.size()); }
inline std::ptrdiff_t Position(std::size_t p) { return static_cast<std::ptrdiff_t>(p); }

// One line of a result file, as read, into `document`.
inline void ImportCsvLine(std::string_view read, const ItemDatabase& database, Document& document,
                          Dialogs& dialogs, const ConvertOptions& options) {
  const std::string line(read);
  // split it at the first comma into name and value;
  std::string name;
  std::string value;
  const std::ptrdiff_t comma = Position(Find(line, ","));
  if (comma == 0) {
    name = "";
    value = line;
  } else {
    name = Substring(line, 1, comma - 1);
    value = Substring(line, comma + 1, Length(line));
  }
  // walk the items from first to last;
  bool matched = false;
  std::string output;
  for (std::size_t i = 0; i < database.size(); ++i) {
    const Item& item = database[i];
    if (item.Name == name) {
      if (matched) dialogs.Information(name + std::string(texts::kDuplicateInDataBase));
      output =
          MakeReportLine(item.NewName, value, item.Order, item.Unit, item.Low, item.High, options);
      matched = true;
    }
  }
  // no item: the note;
  if (!matched) output = name + std::string(texts::kNotInDataBase);
  // append the output line.
  document.Append(output);
}

// The result file `path` into `document`.
inline bool ImportCsvFile(const std::string& path, const ItemDatabase& database, Document& document,
                          Dialogs& dialogs, const ConvertOptions& options) {
  // The file must exist.
  if (!FileExists(path)) {
    dialogs.Information(texts::kFileNotFound);
    dialogs.Information(texts::kReadFailed);
    return false;
  }
  // Open it, then clear the document.
  InputFile file(path);
  document.Clear();
  const FileBytes bytes = file.ReadAll();
  // Until end of file, read a line and import it.
  ForEachLine(bytes.view(), [&](std::string_view read) {
    ImportCsvLine(read, database, document, dialogs, options);
  });
  return true;
}

// The in-place conversion of every line of `document`.
inline void ConvertDocument(const ItemDatabase& database, Document& document, Dialogs& dialogs,
                            const ConvertOptions& options) {
  for (std::size_t i = 0; i < document.LineCount(); ++i) {
    // 1. Line i is the working text; no match yet.
    std::string work = document.Line(i);
    bool matched = false;
    std::string output;
    // 2. Every item, first to last:
    for (std::size_t k = 0; k < database.size(); ++k) {
      const Item& item = database[k];
      // 2.1 the first occurrence of Name;
      const std::ptrdiff_t p = Position(Find(work, item.Name));
      if (p == 0) continue;
      const std::ptrdiff_t length = Length(item.Name);
      // 2.2 a space right after it;
      if (Substring(work, p + length, 1) != " ") continue;
      // 2.3 a space right before it (a start below 1 counts as 1);
      if (Substring(work, p - 1, 1) != " ") continue;
      // 2.4 delete up to and including it, then the leading spaces;
      Delete(work, 1, p + length - 1);
      while (Substring(work, 1, 1) == " ") Delete(work, 1, 1);
      // 2.5 the value runs to the first space, or to the end of the line;
      const std::ptrdiff_t space = Position(Find(work, " "));
      const std::string value(space > 0 ? Substring(work, 1, space - 1) : std::string_view(work));
      // 2.6 a second match is reported;
      if (matched) dialogs.Information(item.Name + std::string(texts::kDuplicateInDataBase));
      // 2.7 the report line.
      output =
          MakeReportLine(item.NewName, value, item.Order, item.Unit, item.Low, item.High, options);
      matched = true;
    }
    // 3. No match: the line and the note.
    if (!matched) output = document.Line(i) + std::string(texts::kNotInDataBase);
    // 4. Replace line i.
    document.ReplaceLine(i, output);
  }
}

}  // namespace qv::testing::reference
