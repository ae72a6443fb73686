#include "database/ranges.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <optional>
#include <utility>

#include "text/number.h"
#include "text/sjis.h"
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

std::optional<long double> NumberOf(std::string_view text, char separator) {
  return text.empty() ? std::nullopt : ParseNumber(text, separator);
}

// The row's faults in the order the rows dialog reports them: the column and
// the message of each.
struct Fault {
  int column;
  std::string_view message;
};

// The first fault of `row`, where an empty Low or High is `low` or `high`
// (the item's own, or nothing); column -1 for none.
Fault FirstFault(const RangeRow& row, std::optional<long double> low,
                 std::optional<long double> high, char separator) {
  if (!IsSexCode(row.Sex)) return {0, texts::kRangeSexInvalid};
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
    if (!IsNumberOrEmpty(row.Field(column), separator)) return {column, kMessages[column]};
  }
  const std::optional<long double> from = NumberOf(row.AgeFrom, separator);
  const std::optional<long double> to = NumberOf(row.AgeTo, separator);
  const auto is_age = [](long double age) { return age >= 0 && age <= kMaxAge; };
  if (from && !is_age(*from)) return {1, texts::kAgeFromOutOfRange};
  if (to && !is_age(*to)) return {2, texts::kAgeToOutOfRange};
  if (from && to && !(*from < *to)) return {2, texts::kAgeToNotAboveAgeFrom};
  if (const std::optional<long double> own = NumberOf(row.Low, separator)) low = own;
  if (const std::optional<long double> own = NumberOf(row.High, separator)) high = own;
  if (low && high && *low > *high) return {row.Low.empty() ? 4 : 3, texts::kLowAboveHigh};
  const std::optional<long double> critical_low = NumberOf(row.CriticalLow, separator);
  const std::optional<long double> critical_high = NumberOf(row.CriticalHigh, separator);
  if (critical_low && low && !(*critical_low < *low)) return {5, texts::kCriticalLowNotBelowLow};
  if (critical_high && high && !(*critical_high > *high)) {
    return {6, texts::kCriticalHighNotAboveHigh};
  }
  return {-1, {}};
}

// The age band of a row with one: [from, to), an empty bound open.
struct Band {
  long double from;
  long double to;
};
std::optional<Band> BandOf(const RangeRow& row, char separator) {
  if (row.AgeFrom.empty() && row.AgeTo.empty()) return std::nullopt;
  constexpr long double kInfinity = std::numeric_limits<long double>::infinity();
  const std::optional<long double> from = NumberOf(row.AgeFrom, separator);
  const std::optional<long double> to = NumberOf(row.AgeTo, separator);
  if ((!row.AgeFrom.empty() && !from) || (!row.AgeTo.empty() && !to)) return std::nullopt;
  return Band{from.value_or(-kInfinity), to.value_or(kInfinity)};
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

int RangeFault(const RangeRow& row, char separator) {
  return FirstFault(row, std::nullopt, std::nullopt, separator).column;
}

bool IsUsableRangeRow(const RangeRow& row, char separator) {
  return RangeFault(row, separator) < 0;
}

bool CheckRangeRow(const RangeRow& row, std::string_view item_low, std::string_view item_high,
                   std::span<const RangeRow> others, Dialogs& dialogs, char separator) {
  const Fault fault =
      FirstFault(row, NumberOf(item_low, separator), NumberOf(item_high, separator), separator);
  if (fault.column >= 0) {
    dialogs.Information(fault.message);
    return false;
  }
  // A band that overlaps another of the same sex: the rule of the most
  // specific row still decides, but the user is asked.
  if (const std::optional<Band> band = BandOf(row, separator)) {
    for (const RangeRow& other : others) {
      if (other.Sex != row.Sex) continue;
      const std::optional<Band> theirs = BandOf(other, separator);
      if (theirs && std::max(band->from, theirs->from) < std::min(band->to, theirs->to)) {
        return dialogs.WarningConfirmation(texts::kOverlappingAgeBands) == ModalResult::Yes;
      }
    }
  }
  return true;
}

bool RowApplies(const Patient& patient, const RangeRow& row, char separator) {
  // A row with a sex needs the patient's; "" (not known) is neither M nor F,
  // and no patient's sex is anything but M or F.
  if (!row.Sex.empty() && row.Sex != SexCode(patient.sex)) return false;
  if (row.AgeFrom.empty() && row.AgeTo.empty()) return true;
  if (!patient.age) return false;
  const std::optional<Band> band = BandOf(row, separator);
  return band && band->from <= *patient.age && *patient.age < band->to;
}

int RowRank(const RangeRow& row) {
  const bool has_sex = !row.Sex.empty();
  const bool has_age = !row.AgeFrom.empty() || !row.AgeTo.empty();
  return (has_age ? 2 : 0) + (has_sex ? 1 : 0);
}

LimitChoice ChooseLimitsFor(const Patient& patient, std::string_view Low, std::string_view High,
                            std::span<const RangeRow> rows, char separator) {
  LimitChoice choice{Limits{Low, High, {}, {}}};
  if (rows.empty()) return choice;
  // The rank each limit came from, -1 while none has; within a rank the
  // first row in the file keeps it.
  int range_rank = -1;
  int critical_low_rank = -1;
  int critical_high_rank = -1;
  bool band_above = false;  // a band for the patient's sex starts above the age
  bool band_held = false;   // one of them holds the age
  for (const RangeRow& row : rows) {
    const int rank = RowRank(row);
    const bool has_age = rank >= 2;
    if (has_age && patient.age && (row.Sex.empty() || row.Sex == SexCode(patient.sex))) {
      const std::optional<Band> band = BandOf(row, separator);
      if (band && band->from > *patient.age) band_above = true;
    }
    if (!RowApplies(patient, row, separator)) continue;
    if (has_age) band_held = true;
    if (rank > range_rank && (!row.Low.empty() || !row.High.empty())) {
      range_rank = rank;
      choice.limits.Low = row.Low.empty() ? Low : std::string_view(row.Low);
      choice.limits.High = row.High.empty() ? High : std::string_view(row.High);
    }
    if (rank > critical_low_rank && !row.CriticalLow.empty()) {
      critical_low_rank = rank;
      choice.limits.CriticalLow = row.CriticalLow;
    }
    if (rank > critical_high_rank && !row.CriticalHigh.empty()) {
      critical_high_rank = rank;
      choice.limits.CriticalHigh = row.CriticalHigh;
    }
  }
  choice.no_band_for_age = band_above && !band_held;
  return choice;
}

Limits ChooseLimits(const Patient& patient, std::string_view Low, std::string_view High,
                    std::span<const RangeRow> rows, char separator) {
  return ChooseLimitsFor(patient, Low, High, rows, separator).limits;
}

// The table.

std::span<const RangeRow> RangeTable::Rows(std::string_view name) const {
  const std::uint32_t id = names_.Find(name);
  if (id == NameTable::kNone) return {};
  return groups_[id];
}

std::span<const RangeRow> RangeTable::ItemRows(std::string_view name,
                                               std::vector<RangeRow>& scratch) const {
  // The names with the same characters: the name itself, its canonical form,
  // and every name with pairs whose canonical form is the same.
  const bool paired = HasNonCanonicalPairs(name);
  if (!paired && paired_names_.empty()) return Rows(name);
  std::vector<std::uint32_t> ids;
  const auto take = [&](std::uint32_t id) {
    if (id != NameTable::kNone && !groups_[id].empty() &&
        std::find(ids.begin(), ids.end(), id) == ids.end()) {
      ids.push_back(id);
    }
  };
  take(names_.Find(name));
  const std::string canonical = paired ? CanonicalSjis(name) : std::string(name);
  if (paired) take(names_.Find(canonical));
  for (const std::uint32_t id : paired_names_) {
    if (CanonicalSjis(names_.name(id)) == canonical) take(id);
  }
  if (ids.empty()) return {};
  if (ids.size() == 1) return groups_[ids.front()];
  scratch.clear();
  for (const Place& place : order_) {
    if (std::find(ids.begin(), ids.end(), place.name) != ids.end()) {
      scratch.push_back(groups_[place.name][place.index]);
    }
  }
  return scratch;
}

std::uint32_t RangeTable::AddName(std::string_view name) {
  const std::size_t before = names_.size();
  const std::uint32_t id = names_.Add(name);
  if (names_.size() != before && HasNonCanonicalPairs(name)) paired_names_.push_back(id);
  return id;
}

void RangeTable::SetRows(std::string_view name, std::vector<RangeRow> rows) {
  std::uint32_t id = names_.Find(name);
  if (id == NameTable::kNone) {
    if (rows.empty()) return;
    id = AddName(name);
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
  const std::uint32_t to_id = AddName(to);
  groups_.resize(names_.size());
  groups_[to_id] = std::move(groups_[from_id]);
  groups_[from_id].clear();
  for (Place& place : order_) {
    if (place.name == from_id) place.name = to_id;
  }
}

void RangeTable::AddRow(std::string_view name, RangeRow row) {
  const std::uint32_t id = AddName(name);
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
  paired_names_.clear();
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
