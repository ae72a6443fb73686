#include "database/ranges_file.h"

#include <algorithm>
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

// Each row's numbers with `to` in place of `from`.
void ReplaceSeparator(RangeRow& row, char from, char to) {
  if (from == to) return;
  for (int column = 1; column < RangeRow::kFieldCount; ++column) {
    std::string& field = row.Field(column);
    std::replace(field.begin(), field.end(), from, to);
  }
}

// `text` as a message shows it: at most 32 bytes, cut at a character and
// followed by "…" where it is longer.
void AppendShown(std::string& out, std::string_view text) {
  constexpr std::size_t kShownBytes = 32;
  std::size_t end = 0;
  while (end < text.size()) {
    const auto lead = static_cast<unsigned char>(text[end]);
    const bool pair = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    const std::size_t size = pair ? 2 : 1;
    if (end + size > kShownBytes) break;
    end += size;
  }
  end = std::min(end, text.size());
  out.append(text.substr(0, end));
  if (end < text.size()) out.append("\x81\x63");  // "…"
}

// "基準値ファイルの3行目（Hb、性別「男」）は読み込めません。"
std::string UnreadableLine(std::size_t number, const RangeLineFault& fault) {
  constexpr std::string_view kCaptions[RangeRow::kFieldCount] = {
      texts::kColumnSex,  texts::kColumnAgeFrom,     texts::kColumnAgeTo,        texts::kColumnLow,
      texts::kColumnHigh, texts::kColumnCriticalLow, texts::kColumnCriticalHigh,
  };
  std::string text(texts::kUnreadableRangePrefix);
  text += std::to_string(number);
  text += texts::kUnreadableRangeLine;
  AppendShown(text, fault.name);
  text += texts::kCriticalLimitJoin;  // "、"
  text += fault.column >= 0 ? kCaptions[fault.column] : texts::kUnreadableRangeFieldCount;
  text += texts::kUnreadableRangeFieldOpen;
  AppendShown(text, fault.field);
  text += texts::kUnreadableRangeFieldClose;
  text += texts::kUnreadableRangeSuffix;
  return text;
}

}  // namespace

std::string CompanionRangesPath(const std::string& database_path) {
  std::size_t element = database_path.size();
  while (element > 0 && !platform::IsPathSeparator(database_path[element - 1])) --element;
  const std::size_t dot = database_path.rfind('.');
  std::string path = database_path;
  bool upper = false;
  if (dot != std::string::npos && dot > element) {
    const std::string_view extension = std::string_view(database_path).substr(dot + 1);
    const auto has = [&](char from, char to) {
      return std::any_of(extension.begin(), extension.end(),
                         [=](char c) { return c >= from && c <= to; });
    };
    upper = has('A', 'Z') && !has('a', 'z');
    path.resize(dot);
  }
  path += '.';
  for (const char c : texts::kRangesExtension) path += upper ? static_cast<char>(c - 'a' + 'A') : c;
  return path;
}

std::string FindCompanionRangesPath(const std::string& database_path) {
  const std::string path = CompanionRangesPath(database_path);
  if (FileExists(path)) return path;
  // The same extension in the other case.
  std::string other = path;
  for (std::size_t i = other.size() - texts::kRangesExtension.size(); i < other.size(); ++i) {
    other[i] = static_cast<char>(other[i] ^ 0x20);
  }
  return FileExists(other) ? other : path;
}

bool SplitRangeLine(std::string_view line, std::string_view& name, RangeRow& row, char separator,
                    RangeLineFault* fault) {
  std::string_view fields[kLineFields];
  int count = 0;
  for (; count < kLineFields - 1; ++count) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) break;
    fields[count] = line.substr(0, comma);
    line.remove_prefix(comma + 1);
  }
  if (count < kLineFields - 1 || line.find(',') != std::string_view::npos) {
    // Too few or too many fields.
    if (fault) {
      fault->name = count > 0 ? fields[0] : line;
      fault->column = -1;
      fault->field = std::to_string(count + 1 + std::count(line.begin(), line.end(), ','));
    }
    return false;
  }
  fields[kLineFields - 1] = line;
  name = fields[0];
  for (int column = 0; column < RangeRow::kFieldCount; ++column) {
    row.Field(column).assign(fields[column + 1]);
  }
  // The file's numbers are written with ".".
  if (const int column = RangeFault(row, '.'); column >= 0) {
    if (fault) *fault = {name, column, row.Field(column)};
    return false;
  }
  ReplaceSeparator(row, '.', separator);
  return true;
}

std::string JoinRangeLine(std::string_view name, const RangeRow& row, char separator) {
  RangeRow written = row;
  ReplaceSeparator(written, separator, '.');
  std::string line(name);
  for (int column = 0; column < RangeRow::kFieldCount; ++column) {
    line += ',';
    line += written.Field(column);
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

  constexpr std::size_t kNamedLines = 10;
  std::size_t number = 0;  // the line's number in the file; the header is line 1
  std::size_t unreadable = 0;
  std::string message;
  std::string_view name;
  RangeRow row;
  RangeLineFault fault;
  ForEachLine(text, [&](std::string_view line) {
    if (++number == 1) return;  // the header
    if (SplitRangeLine(line, name, row, separator, &fault)) {
      table.AddRow(name, row);
    } else {
      table.AddUnreadable(line);
      if (++unreadable <= kNamedLines) message += UnreadableLine(number, fault) + "\r\n";
    }
  });
  if (unreadable > kNamedLines) {
    message += texts::kUnreadableRangesMorePrefix;
    message += std::to_string(unreadable - kNamedLines);
    message += texts::kUnreadableRangesMoreSuffix;
    message += "\r\n";
  }
  if (unreadable > 0) dialogs.Information(message + std::string(texts::kUnreadableRangesKept));
  return RangesFileRead::kRead;
}

void SaveRangesFile(const std::string& path, const RangeTable& table, char separator) {
  NamingTheFile(path, [&] {
    SafeFileWriter writer(path);
    WriteRanges(writer, table, separator);
    writer.Commit();
  });
}

void WriteRanges(SafeFileWriter& writer, const RangeTable& table, char separator) {
  writer.WriteLine(texts::kRangesHeader);
  std::string line;
  table.ForEachLine([&](const RangeTable::Line& entry) {
    if (entry.readable) {
      line = JoinRangeLine(entry.name, *entry.row, separator);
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
