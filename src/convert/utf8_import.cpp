#include "convert/utf8_import.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "convert/csv_import.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace qv {

namespace {

// Converts `text` to Shift-JIS a piece of about a megabyte at a time, each
// piece ending after a whole line end (CR LF, CR or LF), and calls
// `take(std::string& piece, std::size_t end, const std::vector<std::size_t>&
// line_ends)` with each one's Shift-JIS form, the offset in `text` where the
// piece ends and where each of its lines ends in that form, its line end
// left out. Each line is converted on its own: a CR or LF byte that a
// character of the line becomes (U+240D, U+240A) stays inside the line.
// False at the first refusal, with its offset in `text`.
//   "a\nb\u240Ac\r\n" -> piece "ab\nc", line ends {1, 5}
template <class Take>
bool ForEachSjisPiece(std::string_view text, Utf8Refusal& refusal, Take&& take) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::string piece;
  piece.reserve(std::min(text.size(), kPiece) + 1);
  std::vector<std::size_t> line_ends;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.size();
    if (text.size() - start > kPiece) {
      const std::size_t line_end = text.find_first_of("\r\n", start + kPiece - 1);
      if (line_end != std::string_view::npos) {
        end = line_end + 1;
        if (text[line_end] == '\r' && text.substr(end).starts_with('\n')) ++end;
      }
    }
    piece.clear();
    line_ends.clear();
    const std::string_view part = text.substr(start, end - start);
    for (const std::string_view line : SplitPastedLines(part)) {
      if (!AppendUtf8ToSjisStrict(piece, line, refusal)) {
        refusal.offset += start + static_cast<std::size_t>(line.data() - part.data());
        return false;
      }
      line_ends.push_back(piece.size());
    }
    take(piece, end, line_ends);
    start = end;
  }
  return true;
}

// The last part of a path. Both "/" and "\" end a folder's name: a path
// chosen on Windows may hold either, and the name is only shown.
std::string_view FileNamePart(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string_view Utf8ResultText(std::string_view bytes) {
  if (bytes.starts_with(kUtf8ByteOrderMark)) bytes.remove_prefix(kUtf8ByteOrderMark.size());
  return TextPart(bytes);
}

TextPosition PositionInUtf8(std::string_view text, std::size_t offset) {
  TextPosition position;
  offset = std::min(offset, text.size());
  for (std::size_t i = 0; i < offset; ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < offset && text[i + 1] == '\n') ++i;
      ++position.line;
      position.column = 1;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++position.column;  // a character starts here (not at a continuation byte)
    }
  }
  return position;
}

std::optional<ItemDatabase> WithNamesByCharacters(const ItemDatabase& database) {
  const std::vector<Item>& items = database.items();
  const auto has_pairs = [](const Item& item) { return HasNonCanonicalPairs(item.Name); };
  if (std::none_of(items.begin(), items.end(), has_pairs)) return std::nullopt;
  ItemDatabase copy(items);
  // The rows stay under their names: an item finds the rows of every name
  // with its characters (RangeTable::ItemRows), whichever code it holds.
  copy.ranges() = database.ranges();
  for (std::size_t i = 0; i < copy.size(); ++i) {
    if (!has_pairs(copy[i])) continue;
    Item item = copy[i];
    item.Name = CanonicalSjis(item.Name);
    copy.Replace(i, std::move(item));
  }
  return copy;
}

bool CheckUtf8ResultText(std::string_view text, Utf8Refusal& refusal, Progress& progress,
                         std::uint64_t total) {
  if (total == 0) total = text.size();
  return ForEachSjisPiece(text, refusal,
                          [&](std::string&, std::size_t end, const std::vector<std::size_t>&) {
                            progress.Step(end, total);
                          });
}

bool ImportUtf8CsvLines(std::string_view text, const ItemDatabase& database, Document& document,
                        Dialogs& dialogs, const ConvertOptions& options, Utf8Refusal& refusal,
                        Progress& progress, std::uint64_t offset, std::uint64_t total) {
  if (total == 0) total = text.size();
  CsvImporter importer(database, document, dialogs, options);
  bool ended = false;
  std::vector<std::string_view> lines;
  const auto import = [&](std::string& piece, std::size_t end,
                          const std::vector<std::size_t>& line_ends) {
    progress.Step(offset + end, total);
    if (ended) return;  // the rest is only checked
    lines.clear();
    std::size_t line_start = 0;
    for (const std::size_t line_end : line_ends) {
      char* const data = piece.data() + line_start;
      std::string_view line(data, line_end - line_start);
      line_start = line_end;
      if (HasNonCanonicalPairs(line)) {
        const std::string canonical = CanonicalSjis(line);  // of the same length
        std::copy(canonical.begin(), canonical.end(), data);
      }
      // U+F71A becomes the end-of-file byte, which ends the Shift-JIS form
      // of the whole file, not only of its line or piece.
      const std::size_t eof = line.find('\x1A');
      if (eof != std::string_view::npos) {
        ended = true;
        if (eof > 0) lines.push_back(line.substr(0, eof));
        break;
      }
      lines.push_back(line);
    }
    importer.ImportLines(lines);
  };
  const bool whole = ForEachSjisPiece(text, refusal, import);
  // The critical notice once, after the last piece.
  if (whole) importer.Finish();
  return whole;
}

std::string Utf8RefusalMessage(std::string_view path, std::string_view text,
                               const Utf8Refusal& refusal) {
  const TextPosition position = PositionInUtf8(text, refusal.offset);
  std::string message = Utf8ToSjis(FileNamePart(path));
  message += ": ";
  message += std::to_string(position.line);
  message += texts::kLineNumberSuffix;
  message += std::to_string(position.column);
  message += texts::kColumnNumberSuffix;
  if (refusal.character == 0) {
    message += texts::kNotUtf8;
  } else {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(refusal.character));
    message += code;
    message += texts::kNoShiftJisFormSuffix;
  }
  message += "\r\n";
  message += texts::kReadFailed;
  return message;
}

bool ImportUtf8ResultFile(std::string_view path, std::string_view bytes,
                          const ItemDatabase& database, Document& document, Dialogs& dialogs,
                          const ConvertOptions& options, Progress& progress) {
  const std::string_view text = Utf8ResultText(bytes);
  Utf8Refusal refusal;
  const std::uint64_t total = std::uint64_t{2} * text.size();
  if (!CheckUtf8ResultText(text, refusal, progress, total)) {
    dialogs.Information(Utf8RefusalMessage(path, text, refusal));
    return false;
  }
  const std::optional<ItemDatabase> by_characters = WithNamesByCharacters(database);
  document.Clear();
  if (!ImportUtf8CsvLines(text, by_characters ? *by_characters : database, document, dialogs,
                          options, refusal, progress, text.size(), total)) {
    throw std::logic_error("UTF-8 that the check let through was refused");
  }
  return true;
}

}  // namespace qv
