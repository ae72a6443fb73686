// The sample the layout window shows (CutSample, CodesInColumn) on any file
// and settings. The input: byte 0 the settings (bits 0-1 the delimiter: 1
// tab, 2 fixed widths, else comma; bit 2 RFC 4180 quotes; bit 3 UTF-8; bits
// 4-5 header lines), bytes 1-4 four fixed widths (1 to 16), then the file.
// Every record shows its fields or why the reader leaves it out, never both;
// lines rise; no record has more than kSampleColumns fields, nor the sample
// more columns than its widest record. Without quotes and with a delimiter,
// each record is its line cut at every delimiter, a field's spaces dropped,
// written out byte by byte here. A column's codes are distinct, not empty,
// each a field of that column, in the order they first come.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/layout_sample.h"
#include "fuzz_support.h"

namespace {

using qv::fuzz::Quoted;

std::string Trimmed(std::string_view field) {
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return std::string(field);
}

// The lines of the text after `skip` header lines, each with its number:
// lines end at CR LF, CR or LF; empty lines are no records.
std::vector<std::pair<std::uint64_t, std::string>> Lines(std::string_view text, unsigned skip) {
  std::vector<std::pair<std::uint64_t, std::string>> lines;
  std::string line;
  std::uint64_t number = 1;
  const auto end_line = [&] {
    if (number > skip && !line.empty()) lines.emplace_back(number, line);
    line.clear();
    ++number;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      end_line();
    } else {
      line += text[i];
    }
  }
  if (!line.empty()) end_line();
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const unsigned flags = data[0];
  qv::Layout settings;
  const unsigned delimiter = flags & 3;
  settings.delimiter = delimiter == 1   ? qv::Delimiter::kTab
                       : delimiter == 2 ? qv::Delimiter::kFixed
                                        : qv::Delimiter::kComma;
  settings.quotes = (flags & 4) != 0;
  settings.encoding = flags & 8 ? qv::TextEncoding::kUtf8 : qv::TextEncoding::kShiftJis;
  settings.header_lines = flags >> 4 & 3;
  for (int i = 1; i <= 4; ++i) settings.widths.push_back(1 + data[i] % 16);
  const std::string_view file(reinterpret_cast<const char*>(data) + 5, size - 5);

  const qv::Sample sample = qv::CutSample(settings, file, 1000);
  const auto what = [&](const std::string& failure) {
    return failure + "\n settings " + std::to_string(flags) + "\n file " + Quoted(file);
  };
  std::uint64_t last_line = 0;
  std::size_t widest = 0;
  for (const qv::SampleRecord& record : sample.records) {
    FUZZ_CHECK(record.line > last_line, what("the lines do not rise"));
    last_line = record.line;
    FUZZ_CHECK(record.problem.empty() || record.fields.empty(),
               what("a record left out shows fields"));
    FUZZ_CHECK(record.fields.size() <= qv::kSampleColumns, what("too many fields"));
    widest = std::max(widest, record.fields.size());
  }
  FUZZ_CHECK(sample.columns == widest, what("the columns are not the widest record's"));
  FUZZ_CHECK(sample.problem.empty() || sample.records.empty(),
             what("a text that cannot be read shows records"));

  // Without quotes, a record is its line cut at every delimiter.
  const bool plain = !settings.quotes && settings.delimiter != qv::Delimiter::kFixed &&
                     sample.problem.empty() && settings.encoding == qv::TextEncoding::kShiftJis &&
                     !file.starts_with("\xEF\xBB\xBF");
  if (plain) {
    const char cut = settings.delimiter == qv::Delimiter::kTab ? '\t' : ',';
    const std::string_view text = file.substr(0, file.find('\x1A'));
    const auto lines = Lines(text, settings.header_lines);
    const std::size_t shown = std::min<std::size_t>(lines.size(), 1000);
    FUZZ_CHECK(sample.records.size() == shown, what("not a record per line"));
    for (std::size_t i = 0; i < shown; ++i) {
      std::vector<std::string> fields;
      std::string field;
      for (const char c : lines[i].second) {
        if (c == cut) {
          fields.push_back(Trimmed(field));
          field.clear();
        } else {
          field += c;
        }
      }
      fields.push_back(Trimmed(field));
      if (fields.size() > qv::kSampleColumns) fields.resize(qv::kSampleColumns);
      FUZZ_CHECK(sample.records[i].line == lines[i].first && sample.records[i].fields == fields,
                 what("record " + std::to_string(i) + " is not its line cut"));
    }
  }

  for (std::size_t column = 0; column <= sample.columns + 1; ++column) {
    const std::vector<std::string> codes = qv::CodesInColumn(sample, column);
    std::vector<std::string> seen;
    for (const qv::SampleRecord& record : sample.records) {
      if (column == 0 || column > record.fields.size()) continue;
      const std::string& code = record.fields[column - 1];
      if (!code.empty() && std::find(seen.begin(), seen.end(), code) == seen.end()) {
        seen.push_back(code);
      }
    }
    FUZZ_CHECK(codes == seen, what("the codes of column " + std::to_string(column)));
  }
  return 0;
}
