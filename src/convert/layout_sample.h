// The start of a sample result file as a layout's settings cut it: what the
// layout window shows in its table while the user chooses the settings and
// each column's role, and the codes the file writes in a column.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "convert/layout.h"

namespace qv {

// The first `max_bytes` bytes of the file `path`, cut after their last line
// end (the whole file when it is shorter). Throws IoError.
std::string ReadSampleStart(const std::string& path, std::size_t max_bytes = std::size_t{1} << 16);

// The records of a sample, each cut into its fields as `settings` say (its
// encoding, delimiter, quoting, widths and header lines; the roles do not
// matter), at most kSampleColumns fields a record.
inline constexpr std::size_t kSampleColumns = 64;
struct SampleRecord {
  std::uint64_t line = 0;           // the record's first line in the file, from 1
  std::vector<std::string> fields;  // Shift-JIS, as the reader takes them (no spaces around)
  std::string problem;              // why the reader leaves it out (NoteText), else ""
};
struct Sample {
  std::vector<SampleRecord> records;
  std::size_t columns = 0;  // the most fields of a record
  std::string problem;      // the text cannot be read at all (UTF-8 that cannot become Shift-JIS)
};
//   "a,\"b,c\"\r\nd\r\n", comma, RFC 4180 -> {1: a | b,c}, {2: d}, 2 columns
//   widths 2,3: "AB123" -> {1: AB | 123}
Sample CutSample(const Layout& settings, std::string_view bytes, std::size_t max_records = 20);

// The codes column `column` (from 1) holds in `sample`, each once, in the
// order they first come; the empty field is no code.
//   column of "M", "F", "", "M" -> "M", "F"
std::vector<std::string> CodesInColumn(const Sample& sample, std::size_t column);

}  // namespace qv
