// The ranges file reader on any bytes: no crash; the same rows, kept lines
// and message as the literal reading below; saved and read again, the same
// table and the canonical bytes; merged into itself, unchanged; and for a few
// patients the limits ChooseLimitsFor picks, limit by limit, are the ones the
// rules pick, written out, and so is the note on a missing age band.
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

std::optional<long double> Number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return qv::ParseNumber(text, '.');
}

// Why a line cannot be read: the field at fault (its index in the line, 1
// for the sex) and its text, or 0 and the number of fields; nothing for a
// line that reads. Eight fields, each comma one field's end; Sex "", "M" or
// "F"; numbers; ages 0 to 150, AgeTo above AgeFrom; Low not above High; the
// critical limits outside Low and High, where the row gives both.
std::optional<std::pair<std::size_t, std::string>> LiteralFault(
    const std::string& line, std::vector<std::string>& fields) {
  fields.clear();
  std::string rest = line;
  for (;;) {
    const auto comma = static_cast<std::ptrdiff_t>(qv::testing::Find(rest, ","));
    if (comma == 0) break;
    fields.emplace_back(qv::testing::Substring(rest, 1, comma - 1));
    qv::testing::Delete(rest, 1, comma);
  }
  fields.push_back(rest);
  if (fields.size() != 8) return std::pair{std::size_t{0}, std::to_string(fields.size())};
  const auto fault = [&](std::size_t i) { return std::pair{i, fields[i]}; };
  if (!(fields[1].empty() || fields[1] == "M" || fields[1] == "F")) return fault(1);
  for (std::size_t i = 2; i < 8; ++i) {
    if (!IsNumberOrEmpty(fields[i])) return fault(i);
  }
  const auto from = Number(fields[2]);
  const auto to = Number(fields[3]);
  if (from && (*from < 0 || *from > 150)) return fault(2);
  if (to && (*to < 0 || *to > 150)) return fault(3);
  if (from && to && *to <= *from) return fault(3);
  const auto low = Number(fields[4]);
  const auto high = Number(fields[5]);
  if (low && high && *low > *high) return fault(4);
  const auto critical_low = Number(fields[6]);
  const auto critical_high = Number(fields[7]);
  if (critical_low && low && *critical_low >= *low) return fault(6);
  if (critical_high && high && *critical_high <= *high) return fault(7);
  return std::nullopt;
}

// A name or field as the message shows it: whole characters up to 32 bytes,
// then "…" where some are left.
std::string Shown(const std::string& text) {
  std::string shown;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t n = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1;
    if (shown.size() + n > 32) return shown + "\x81\x63";
    shown += qv::testing::Substring(text, static_cast<std::ptrdiff_t>(i) + 1,
                                    static_cast<std::ptrdiff_t>(n));
    i += n;
  }
  return shown;
}

Literal LiteralRead(std::string_view bytes) {
  Literal literal;
  const std::vector<std::string> lines = qv::fuzz::ReferenceLines(bytes);
  if (lines.empty() || lines[0] != qv::texts::kRangesHeader) {
    literal.refused = true;
    literal.shown.push_back("I:" + std::string(qv::texts::kNotARangesFile));
    return literal;
  }
  const std::string_view captions[8] = {
      qv::texts::kUnreadableRangeFieldCount, qv::texts::kColumnSex, qv::texts::kColumnAgeFrom,
      qv::texts::kColumnAgeTo,               qv::texts::kColumnLow, qv::texts::kColumnHigh,
      qv::texts::kColumnCriticalLow,         qv::texts::kColumnCriticalHigh};
  std::vector<std::string> fields;
  std::string message;
  std::size_t unreadable = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    literal.lines.push_back(lines[i]);
    const auto fault = LiteralFault(lines[i], fields);
    literal.readable.push_back(!fault);
    if (fault && ++unreadable <= 10) {
      message += std::string(qv::texts::kUnreadableRangePrefix) + std::to_string(i + 1) +
                 std::string(qv::texts::kUnreadableRangeLine) + Shown(fields[0]) + "\x81\x41" +
                 std::string(captions[fault->first]) + "\x81\x75" + Shown(fault->second) +
                 "\x81\x76" + std::string(qv::texts::kUnreadableRangeSuffix) + "\r\n";
    }
  }
  if (unreadable > 10) {
    message += std::string(qv::texts::kUnreadableRangesMorePrefix) +
               std::to_string(unreadable - 10) +
               std::string(qv::texts::kUnreadableRangesMoreSuffix) + "\r\n";
  }
  if (unreadable > 0) {
    literal.shown.push_back("I:" + message + std::string(qv::texts::kUnreadableRangesKept));
  }
  return literal;
}

std::vector<std::string> TableLines(const RangeTable& table, std::vector<bool>& readable) {
  std::vector<std::string> lines;
  readable.clear();
  table.ForEachLine([&](const RangeTable::Line& line) {
    lines.push_back(line.readable ? qv::JoinRangeLine(line.name, *line.row, '.')
                                  : std::string(line.text));
    readable.push_back(line.readable);
  });
  return lines;
}

// Whether a row applies, written out.
bool Applies(const qv::Patient& patient, const RangeRow& row) {
  const std::string sex = std::string(qv::SexCode(patient.sex));
  if (!row.Sex.empty() && row.Sex != sex) return false;
  if (row.AgeFrom.empty() && row.AgeTo.empty()) return true;
  if (!patient.age) return false;
  if (!row.AgeFrom.empty() && !(*qv::ParseNumber(row.AgeFrom, '.') <= *patient.age)) return false;
  if (!row.AgeTo.empty() && !(*patient.age < *qv::ParseNumber(row.AgeTo, '.'))) return false;
  return true;
}

// The preference written out: for each limit, the first row of the best
// kind (a sex and an age band, an age band, a sex, neither) that applies and
// gives it; Low and High from one row.
qv::LimitChoice LiteralChoice(const qv::Patient& patient, std::span<const RangeRow> rows) {
  qv::LimitChoice choice{{"item low", "item high", {}, {}}};
  const auto kind = [](const RangeRow& row) {
    const bool has_sex = !row.Sex.empty();
    const bool has_age = !row.AgeFrom.empty() || !row.AgeTo.empty();
    return (has_age ? 2 : 0) + (has_sex ? 1 : 0);
  };
  bool range = false;
  bool critical_low = false;
  bool critical_high = false;
  for (const int wanted : {3, 2, 1, 0}) {
    for (const RangeRow& row : rows) {
      if (kind(row) != wanted || !Applies(patient, row)) continue;
      if (!range && (!row.Low.empty() || !row.High.empty())) {
        range = true;
        if (!row.Low.empty()) choice.limits.Low = row.Low;
        if (!row.High.empty()) choice.limits.High = row.High;
      }
      if (!critical_low && !row.CriticalLow.empty()) {
        critical_low = true;
        choice.limits.CriticalLow = row.CriticalLow;
      }
      if (!critical_high && !row.CriticalHigh.empty()) {
        critical_high = true;
        choice.limits.CriticalHigh = row.CriticalHigh;
      }
    }
  }
  // The age below or between the bands of the patient's sex (or any).
  if (patient.age) {
    bool above = false;
    bool held = false;
    for (const RangeRow& row : rows) {
      if (kind(row) < 2 || !(row.Sex.empty() || row.Sex == qv::SexCode(patient.sex))) continue;
      if (Applies(patient, row)) held = true;
      if (!row.AgeFrom.empty() && *qv::ParseNumber(row.AgeFrom, '.') > *patient.age) above = true;
    }
    choice.no_band_for_age = above && !held;
  }
  return choice;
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
  qv::SaveRangesFile(saved, table, '.');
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
      const qv::LimitChoice chosen =
          qv::ChooseLimitsFor(patient, "item low", "item high", rows, '.');
      const qv::LimitChoice literal = LiteralChoice(patient, rows);
      FUZZ_CHECK(chosen.limits == literal.limits, "other limits chosen for " + Quoted(line.name));
      FUZZ_CHECK(chosen.no_band_for_age == literal.no_band_for_age,
                 "the note on the age band differs for " + Quoted(line.name));
    }
  });
  return 0;
}
