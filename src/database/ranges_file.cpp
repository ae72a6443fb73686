#include "database/ranges_file.h"

#include <cstddef>
#include <optional>

#include "platform/errors.h"
#include "platform/platform.h"
#include "text/number.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace qv {

namespace {

constexpr int kLineFields = 1 + RangeRow::kFieldCount;

// Whether `start`, the first bytes of a file, begins with the header line:
// the header, then a line end, the end of the text (0x1A) or the file's end.
bool StartsWithHeaderLine(std::string_view start) {
  const std::string_view header = texts::kRangesHeader;
  if (start.substr(0, header.size()) != header) return false;
  return start.size() == header.size() || start[header.size()] == '\r' ||
         start[header.size()] == '\x1a';
}

void ShowUnreadableLine(Dialogs& dialogs, std::size_t number) {
  std::string message(texts::kUnreadableRangePrefix);
  message += std::to_string(number);
  message += texts::kUnreadableRangeSuffix;
  dialogs.Information(message);
}

}  // namespace

std::string CompanionRangesPath(const std::string& database_path) {
  std::size_t element = database_path.size();
  while (element > 0 && !platform::IsPathSeparator(database_path[element - 1])) --element;
  const std::size_t dot = database_path.rfind('.');
  std::string path = database_path;
  if (dot != std::string::npos && dot > element) path.resize(dot);
  path += '.';
  path += texts::kRangesExtension;
  return path;
}

bool SplitRangeLine(std::string_view line, std::string_view& name, RangeRow& row, char separator) {
  std::string_view fields[kLineFields];
  for (int i = 0; i < kLineFields - 1; ++i) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return false;  // too few fields
    fields[i] = line.substr(0, comma);
    line.remove_prefix(comma + 1);
  }
  if (line.find(',') != std::string_view::npos) return false;  // too many
  fields[kLineFields - 1] = line;
  name = fields[0];
  for (int column = 0; column < RangeRow::kFieldCount; ++column) {
    row.Field(column).assign(fields[column + 1]);
  }
  return IsUsableRangeRow(row, separator);
}

std::string JoinRangeLine(std::string_view name, const RangeRow& row) {
  std::string line(name);
  for (int column = 0; column < RangeRow::kFieldCount; ++column) {
    line += ',';
    line += row.Field(column);
  }
  return line;
}

RangesFileRead LoadRangesFile(const std::string& path, RangeTable& table, Dialogs& dialogs,
                              char separator) {
  if (!FileExists(path)) return RangesFileRead::kMissing;
  // The file is not the one the user chose: a failure to read it names it.
  std::optional<FileBytes> bytes = NamingTheFile(path, [&]() -> std::optional<FileBytes> {
    InputFile file(path);
    // A file that is not a ranges file is refused by its first bytes, before it is read whole.
    const std::optional<std::string> start = file.Peek(texts::kRangesHeader.size() + 1);
    if (start && !StartsWithHeaderLine(*start)) return std::nullopt;
    return file.ReadAll();
  });
  if (!bytes) {
    dialogs.Information(texts::kNotARangesFile);
    table.RememberRefusedFile(path);
    return RangesFileRead::kRefused;
  }
  const std::string_view text = TextPart(*bytes);
  if (!StartsWithHeaderLine(text.substr(0, texts::kRangesHeader.size() + 1))) {
    dialogs.Information(texts::kNotARangesFile);
    table.RememberRefusedFile(path);
    return RangesFileRead::kRefused;
  }

  std::size_t number = 0;  // the line's number in the file; the header is line 1
  std::size_t first_unreadable = 0;
  std::string_view name;
  RangeRow row;
  ForEachLine(text, [&](std::string_view line) {
    if (++number == 1) return;  // the header
    if (SplitRangeLine(line, name, row, separator)) {
      table.AddRow(name, row);
    } else {
      table.AddUnreadable(line);
      if (first_unreadable == 0) first_unreadable = number;
    }
  });
  if (first_unreadable != 0) ShowUnreadableLine(dialogs, first_unreadable);
  return RangesFileRead::kRead;
}

void SaveRangesFile(const std::string& path, const RangeTable& table) {
  NamingTheFile(path, [&] {
    SafeFileWriter writer(path);
    WriteRanges(writer, table);
    writer.Commit();
  });
}

void WriteRanges(SafeFileWriter& writer, const RangeTable& table) {
  writer.WriteLine(texts::kRangesHeader);
  std::string line;
  table.ForEachLine([&](const RangeTable::Line& entry) {
    if (entry.readable) {
      line = JoinRangeLine(entry.name, *entry.row);
      writer.WriteLine(line);
    } else {
      writer.WriteLine(entry.text);
    }
  });
}

bool HasRangesHeader(const std::string& path) {
  try {
    InputFile file(path);
    if (const std::optional<std::string> start = file.Peek(texts::kRangesHeader.size() + 1)) {
      return StartsWithHeaderLine(*start);
    }
    const FileBytes bytes = file.ReadAll();  // a file that cannot be read twice
    return StartsWithHeaderLine(TextPart(bytes).substr(0, texts::kRangesHeader.size() + 1));
  } catch (const IoError&) {
    return false;
  }
}

}  // namespace qv
