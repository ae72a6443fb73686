#include "database/ranges.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <utility>

#include "text/number.h"
#include "text/texts.h"

namespace qv {

namespace {

constexpr std::string RangeRow::*kFields[RangeRow::kFieldCount] = {
    &RangeRow::Sex,  &RangeRow::AgeFrom,     &RangeRow::AgeTo,        &RangeRow::Low,
    &RangeRow::High, &RangeRow::CriticalLow, &RangeRow::CriticalHigh,
};

bool IsSexCode(std::string_view sex) { return sex.empty() || sex == "M" || sex == "F"; }

bool IsNumberOrEmpty(std::string_view text, char separator) {
  return text.empty() || ParseNumber(text, separator).has_value();
}

}  // namespace

const std::string& RangeRow::Field(int column) const {
  assert(column >= 0 && column < kFieldCount);
  return this->*kFields[column];
}

std::string& RangeRow::Field(int column) {
  assert(column >= 0 && column < kFieldCount);
  return this->*kFields[column];
}

bool IsUsableRangeRow(const RangeRow& row, char separator) {
  if (!IsSexCode(row.Sex)) return false;
  for (int column = 1; column < RangeRow::kFieldCount; ++column) {
    if (!IsNumberOrEmpty(row.Field(column), separator)) return false;
  }
  return true;
}

bool CheckRangeRow(const RangeRow& row, Dialogs& dialogs, char separator) {
  const auto refuse = [&](std::string_view message) {
    dialogs.Information(message);
    return false;
  };
  if (!IsSexCode(row.Sex)) return refuse(texts::kRangeSexInvalid);
  // The numbers, column by column, each with its own message.
  constexpr std::string_view kMessages[RangeRow::kFieldCount] = {
      {},
      texts::kAgeFromNotANumber,
      texts::kAgeToNotANumber,
      texts::kLowNotANumber,
      texts::kHighNotANumber,
      texts::kCriticalLowNotANumber,
      texts::kCriticalHighNotANumber,
  };
  for (int column = 1; column < RangeRow::kFieldCount; ++column) {
    if (!IsNumberOrEmpty(row.Field(column), separator)) return refuse(kMessages[column]);
  }
  if (!row.AgeFrom.empty() && !row.AgeTo.empty() &&
      !(*ParseNumber(row.AgeFrom, separator) < *ParseNumber(row.AgeTo, separator))) {
    return refuse(texts::kAgeToNotAboveAgeFrom);
  }
  return true;
}

const RangeRow* ChooseRow(const Patient& patient, std::span<const RangeRow> rows, char separator) {
  const std::string_view sex = SexCode(patient.sex);
  const RangeRow* best = nullptr;
  int best_rank = -1;
  for (const RangeRow& row : rows) {
    const bool has_sex = !row.Sex.empty();
    const bool has_age = !row.AgeFrom.empty() || !row.AgeTo.empty();
    // A sex and an age bound, a sex, an age bound, neither: the first of the best.
    const int rank = (has_sex ? 2 : 0) + (has_age ? 1 : 0);
    if (rank <= best_rank) continue;
    // A row with a sex needs the patient's; "" (not known) is neither M nor F,
    // and no patient's sex is anything but M or F.
    if (has_sex && row.Sex != sex) continue;
    if (has_age) {
      if (!patient.age) continue;
      const long double age = *patient.age;
      if (!row.AgeFrom.empty()) {
        const std::optional<long double> from = ParseNumber(row.AgeFrom, separator);
        if (!from || !(*from <= age)) continue;
      }
      if (!row.AgeTo.empty()) {
        const std::optional<long double> to = ParseNumber(row.AgeTo, separator);
        if (!to || !(age < *to)) continue;
      }
    }
    best = &row;
    best_rank = rank;
    if (rank == 3) break;
  }
  return best;
}

Limits ChooseLimits(const Patient& patient, std::string_view Low, std::string_view High,
                    std::span<const RangeRow> rows, char separator) {
  const RangeRow* row = ChooseRow(patient, rows, separator);
  if (!row) return Limits{Low, High, {}, {}};
  return Limits{row->Low.empty() ? Low : std::string_view(row->Low),
                row->High.empty() ? High : std::string_view(row->High), row->CriticalLow,
                row->CriticalHigh};
}

// The table.

std::span<const RangeRow> RangeTable::Rows(std::string_view name) const {
  const std::uint32_t id = names_.Find(name);
  if (id == NameTable::kNone) return {};
  return groups_[id];
}

void RangeTable::SetRows(std::string_view name, std::vector<RangeRow> rows) {
  std::uint32_t id = names_.Find(name);
  if (id == NameTable::kNone) {
    if (rows.empty()) return;
    id = names_.Add(name);
    groups_.resize(names_.size());
  }
  // The name's lines go; the new ones take the place of the first of them.
  const auto first = std::find_if(order_.begin(), order_.end(),
                                  [id](const Place& place) { return place.name == id; });
  const std::size_t at = static_cast<std::size_t>(first - order_.begin());
  std::erase_if(order_, [id](const Place& place) { return place.name == id; });
  std::vector<Place> places;
  places.reserve(rows.size());
  for (std::uint32_t i = 0; i < rows.size(); ++i) places.push_back({id, i});
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(std::min(at, order_.size())),
                places.begin(), places.end());
  row_count_ = row_count_ - groups_[id].size() + rows.size();
  groups_[id] = std::move(rows);
}

void RangeTable::FollowRename(std::string_view from, std::string_view to, bool from_still_used) {
  if (from == to || !HasRows(from) || HasRows(to)) {
    if (from != to && !from_still_used) RemoveRows(from);
    return;
  }
  const std::uint32_t from_id = names_.Find(from);
  if (from_still_used) {
    SetRows(to, groups_[from_id]);  // a copy, after the other lines
    return;
  }
  // The rows change their name where they stand.
  const std::uint32_t to_id = names_.Add(to);
  groups_.resize(names_.size());
  groups_[to_id] = std::move(groups_[from_id]);
  groups_[from_id].clear();
  for (Place& place : order_) {
    if (place.name == from_id) place.name = to_id;
  }
}

void RangeTable::AddRow(std::string_view name, RangeRow row) {
  const std::uint32_t id = names_.Add(name);
  if (id == groups_.size()) groups_.emplace_back();
  std::vector<RangeRow>& group = groups_[id];
  order_.push_back({id, static_cast<std::uint32_t>(group.size())});
  group.push_back(std::move(row));
  ++row_count_;
}

void RangeTable::AddUnreadable(std::string_view text) {
  order_.push_back({kUnreadable, static_cast<std::uint32_t>(unreadable_.size())});
  unreadable_.emplace_back(text);
}

void RangeTable::Merge(const RangeTable& other) {
  // What is here before the merge decides: a name with rows keeps them, a
  // kept line that is here already is not kept twice.
  NameTable taken;
  for (std::uint32_t id = 0; id < names_.size(); ++id) {
    if (!groups_[id].empty()) taken.Add(names_.name(id));
  }
  NameTable kept;
  for (const std::string& text : unreadable_) kept.Add(text);
  other.ForEachLine([&](const Line& line) {
    if (!line.readable) {
      if (kept.Find(line.text) == NameTable::kNone) AddUnreadable(line.text);
    } else if (taken.Find(line.name) == NameTable::kNone) {
      AddRow(line.name, *line.row);
    }
  });
}

void RangeTable::Clear() {
  names_.Clear();
  groups_.clear();
  unreadable_.clear();
  order_.clear();
  row_count_ = 0;
}

RangeTable RangeTable::TakeRows() {
  RangeTable taken = std::move(*this);
  *this = RangeTable();
  refused_files_ = taken.refused_files_;
  return taken;
}

void RangeTable::RememberRefusedFile(const std::string& path) {
  if (!WasRefused(path)) refused_files_.push_back(path);
}

bool RangeTable::WasRefused(const std::string& path) const {
  return std::find(refused_files_.begin(), refused_files_.end(), path) != refused_files_.end();
}

bool operator==(const RangeTable& a, const RangeTable& b) {
  if (a.order_.size() != b.order_.size() || a.row_count_ != b.row_count_) return false;
  std::vector<RangeTable::Line> lines;
  lines.reserve(a.order_.size());
  a.ForEachLine([&](const RangeTable::Line& line) { lines.push_back(line); });
  std::size_t i = 0;
  bool equal = true;
  b.ForEachLine([&](const RangeTable::Line& line) {
    const RangeTable::Line& mine = lines[i++];
    if (mine.readable != line.readable || mine.name != line.name || mine.text != line.text ||
        (mine.readable && *mine.row != *line.row)) {
      equal = false;
    }
  });
  return equal;
}

}  // namespace qv
