// The ranges file reader on any bytes: no crash; the same rows, kept lines
// and message as the literal reading below; saved and read again, the same
// table and the canonical bytes; merged into itself, unchanged; and for a few
// patients the row ChooseRow picks is the one the rules pick, written out.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/ranges.h"
#include "database/ranges_file.h"
#include "fuzz_support.h"
#include "support/text.h"
#include "text/number.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace {

using qv::RangeRow;
using qv::RangeTable;
using qv::fuzz::DescribeLines;
using qv::fuzz::Fail;
using qv::fuzz::Quoted;

struct Literal {
  bool refused = false;
  std::vector<std::string> lines;  // after the header, as read
  std::vector<bool> readable;
  std::vector<std::string> shown;
};

bool IsNumberOrEmpty(std::string_view text) { return text.empty() || qv::ParseNumber(text, '.'); }

// Eight fields, each comma one field's end; Sex "", "M" or "F"; numbers.
bool LiteralReadable(const std::string& line, std::vector<std::string>& fields) {
  fields.clear();
  std::string rest = line;
  for (;;) {
    const auto comma = static_cast<std::ptrdiff_t>(qv::testing::Find(rest, ","));
    if (comma == 0) break;
    fields.emplace_back(qv::testing::Substring(rest, 1, comma - 1));
    qv::testing::Delete(rest, 1, comma);
  }
  fields.push_back(rest);
  if (fields.size() != 8) return false;
  if (!(fields[1].empty() || fields[1] == "M" || fields[1] == "F")) return false;
  for (std::size_t i = 2; i < 8; ++i) {
    if (!IsNumberOrEmpty(fields[i])) return false;
  }
  return true;
}

Literal LiteralRead(std::string_view bytes) {
  Literal literal;
  const std::vector<std::string> lines = qv::fuzz::ReferenceLines(bytes);
  if (lines.empty() || lines[0] != qv::texts::kRangesHeader) {
    literal.refused = true;
    literal.shown.push_back("I:" + std::string(qv::texts::kNotARangesFile));
    return literal;
  }
  std::vector<std::string> fields;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    literal.lines.push_back(lines[i]);
    const bool readable = LiteralReadable(lines[i], fields);
    literal.readable.push_back(readable);
    if (!readable && literal.shown.empty()) {
      literal.shown.push_back("I:" + std::string(qv::texts::kUnreadableRangePrefix) +
                              std::to_string(i + 1) +
                              std::string(qv::texts::kUnreadableRangeSuffix));
    }
  }
  return literal;
}

std::vector<std::string> TableLines(const RangeTable& table, std::vector<bool>& readable) {
  std::vector<std::string> lines;
  readable.clear();
  table.ForEachLine([&](const RangeTable::Line& line) {
    lines.push_back(line.readable ? qv::JoinRangeLine(line.name, *line.row)
                                  : std::string(line.text));
    readable.push_back(line.readable);
  });
  return lines;
}

// The preference written out: the first row of the best kind that applies.
const RangeRow* LiteralChoice(const qv::Patient& patient, std::span<const RangeRow> rows) {
  const std::string sex = std::string(qv::SexCode(patient.sex));
  for (const int kind : {3, 2, 1, 0}) {
    for (const RangeRow& row : rows) {
      const bool has_sex = !row.Sex.empty();
      const bool has_age = !row.AgeFrom.empty() || !row.AgeTo.empty();
      if ((has_sex ? 2 : 0) + (has_age ? 1 : 0) != kind) continue;
      if (has_sex && row.Sex != sex) continue;
      if (has_age && !patient.age) continue;
      if (!row.AgeFrom.empty() && !(*qv::ParseNumber(row.AgeFrom, '.') <= *patient.age)) continue;
      if (!row.AgeTo.empty() && !(*patient.age < *qv::ParseNumber(row.AgeTo, '.'))) continue;
      return &row;
    }
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = qv::fuzz::ScratchFile("in.edr", bytes);

  RangeTable table;
  qv::fuzz::RecordingDialogs dialogs;
  qv::RangesFileRead read{};
  try {
    read = qv::LoadRangesFile(path, table, dialogs, '.');
  } catch (const std::exception& e) {
    Fail(std::string("LoadRangesFile threw: ") + e.what());
  }
  const Literal literal = LiteralRead(bytes);
  FUZZ_CHECK((read == qv::RangesFileRead::kRefused) == literal.refused,
             "refused or not, wrongly: " + Quoted(bytes));
  FUZZ_CHECK(table.WasRefused(path) == literal.refused, "the refusal is not remembered");
  FUZZ_CHECK(dialogs.shown == literal.shown,
             "showed" + DescribeLines(dialogs.shown) + "\nexpected" + DescribeLines(literal.shown));
  std::vector<bool> readable;
  const std::vector<std::string> lines = TableLines(table, readable);
  FUZZ_CHECK(lines == literal.lines && readable == literal.readable,
             "read" + DescribeLines(lines) + "\nexpected" + DescribeLines(literal.lines));
  if (literal.refused) return 0;

  // Saved: the header and every line with CR LF; read again: the same table.
  const std::string saved = qv::fuzz::ScratchFolder() + "/saved.edr";
  qv::SaveRangesFile(saved, table);
  std::string expected = std::string(qv::texts::kRangesHeader) + "\r\n";
  for (const std::string& line : literal.lines) expected += line + "\r\n";
  qv::InputFile file(saved);
  const qv::FileBytes written = file.ReadAll();
  FUZZ_CHECK(written.view() == expected, "saved " + Quoted(written.view()));
  RangeTable again;
  qv::LoadRangesFile(saved, again, dialogs, '.');
  FUZZ_CHECK(again == table, "a saved table reads back otherwise");

  // Merged into itself: nothing new; into an empty table: the same.
  RangeTable merged;
  merged.Merge(table);
  merged.Merge(table);
  FUZZ_CHECK(merged == table, "a merge into an empty table, then again, gave another table");

  // The choice, for every name, against the rules written out.
  const qv::Patient patients[] = {{},
                                  {qv::Sex::Male, std::nullopt},
                                  {qv::Sex::Female, 0},
                                  {qv::Sex::Male, 40},
                                  {qv::Sex::Unspecified, 150}};
  table.ForEachLine([&](const RangeTable::Line& line) {
    if (!line.readable) return;
    const std::span<const RangeRow> rows = table.Rows(line.name);
    for (const qv::Patient& patient : patients) {
      FUZZ_CHECK(qv::ChooseRow(patient, rows, '.') == LiteralChoice(patient, rows),
                 "another row chosen for " + Quoted(line.name));
    }
  });
  return 0;
}
