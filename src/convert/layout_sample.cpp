/*
 * Turns the head of a result file into a small table. ReadSampleStart supplies bytes that stop at
 * a line end when its limit is reached; CutSample reads them as text, steps over the header lines
 * and splits record after record; CodesInColumn gathers distinct values from the finished Sample.
 * Text that cannot be read sets the problem of the whole Sample, while a record that cannot be
 * split sets only its own, and cutting goes on after it.
 */
#include "convert/layout_sample.h"

#include <algorithm>
#include <array>

#include "convert/layout_reader.h"
#include "convert/record_splitter.h"
#include "convert/utf8_import.h"
#include "platform/platform.h"
#include "text/texts.h"

namespace qv {

std::string ReadSampleStart(const std::string& path, std::size_t max_bytes) {
  platform::File file = platform::File::OpenForReading(path);
  std::string bytes(max_bytes, '\0');
  std::size_t size = 0;
  // Read may give fewer bytes than asked for, so it is repeated until the buffer is full or it
  // returns 0.
  while (size < max_bytes) {
    const std::size_t n = file.Read(bytes.data() + size, max_bytes - size);
    if (n == 0) break;
    size += n;
  }
  file.Close();
  bytes.resize(size);
  // With max_bytes 8, "ab\r\ncdef" becomes "ab\r\n"; a full buffer without any line end becomes
  // empty.
  if (size == max_bytes) {
    // A record cut short, or a character of UTF-8, would read as what it is not.
    const std::size_t end = bytes.find_last_of("\r\n");
    bytes.resize(end == std::string::npos ? 0 : end + 1);
  }
  return bytes;
}

Sample CutSample(const Layout& settings, std::string_view bytes, std::size_t max_records) {
  Sample sample;
  LayoutText text;
  Utf8Refusal refusal;
  if (!text.Read(settings, bytes, refusal)) {
    sample.problem = Utf8RefusalMessage("", Utf8ResultText(bytes), refusal);
    sample.problem.erase(0, 2);  // ": " before the place
    return sample;
  }
  const bool fixed = settings.delimiter == Delimiter::kFixed;
  const std::size_t columns =
      fixed ? std::min(settings.widths.size(), kSampleColumns) : kSampleColumns;
  std::vector<int> slots(columns);
  for (std::size_t c = 0; c < columns; ++c) slots[c] = static_cast<int>(c);
  std::vector<std::uint32_t> widths = settings.widths;
  // Without widths there is nothing to cut by: the sample stays empty and has no problem text.
  if (fixed && widths.empty()) return sample;
  const RecordSplitter splitter(settings.delimiter, settings.quotes, widths, slots);
  std::array<std::string_view, kSampleColumns> fields;
  std::string scratch;

  const std::string_view all = text.text();
  std::size_t at = 0;
  std::uint64_t line = 1;
  for (std::uint32_t skipped = 0; skipped < settings.header_lines && at < all.size(); ++skipped) {
    at = NextLine(all, LineEnd(all, at));
    ++line;
  }
  while (at < all.size() && sample.records.size() < max_records) {
    // Blank lines make no record and do not count towards max_records, but they still move the
    // line number on.
    if (all[at] == '\r' || all[at] == '\n') {
      at = NextLine(all, at);
      ++line;
      continue;
    }
    const RecordSplit split = splitter.Split(all, at, std::span(fields.data(), columns), scratch);
    SampleRecord& record = sample.records.emplace_back();
    record.line = line;
    if (split.error != SplitError::kNone) {
      RecordNote note;
      note.line = line;
      note.kind = split.error == SplitError::kTextAfterQuote ? RecordNote::Kind::kTextAfterQuote
                  : split.error == SplitError::kCutCharacter ? RecordNote::Kind::kCutCharacter
                                                             : RecordNote::Kind::kUnclosedQuote;
      note.number = split.error_field;
      record.problem = NoteText(note);
    } else {
      // Only the first `columns` places of `fields` exist: a comma record of 70 fields gives 64.
      const std::size_t count = std::min(fixed ? columns : split.fields, columns);
      // The views do not own their text, so each field is copied before the next Split reuses
      // `scratch`.
      for (std::size_t c = 0; c < count; ++c) record.fields.emplace_back(fields[c]);
      sample.columns = std::max(sample.columns, count);
    }
    // Done for failed records too, so that later line numbers stay right.
    line += split.line_ends;
    at = split.next;
  }
  return sample;
}

std::vector<std::string> CodesInColumn(const Sample& sample, std::size_t column) {
  std::vector<std::string> codes;
  for (const SampleRecord& record : sample.records) {
    // A record with a problem has no fields, so it is passed over here as well.
    if (column == 0 || column > record.fields.size()) continue;
    const std::string& code = record.fields[column - 1];
    if (code.empty() || std::find(codes.begin(), codes.end(), code) != codes.end()) continue;
    codes.push_back(code);
  }
  return codes;
}

}  // namespace qv
