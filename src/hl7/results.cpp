/*
 * Turns an HL7 file into one view per OBX row and gathers those rows into groups by patient and
 * moment of collection. ResultReader::Next pulls segments in file order; MSH, PID, SPM and OBR
 * change the subject that the following OBX rows belong to, and each change raises a version
 * number. Collect watches that number and looks for the subject's group again only when it has
 * moved. The reader fills the same view for each row, with pieces of the current segment or of
 * text_, so a caller takes what it keeps before asking for the next row. A refusal is thrown
 * through all of this to the caller.
 */
#include "hl7/results.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

#include "text/texts.h"

namespace qv::hl7 {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number `text` spells in decimal digits (it holds only digits).
int Digits(std::string_view text) {
  // There is no overflow check: ParseDate passes at most four digits, so the value stays within
  // 9999.
  int value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  return value;
}

// Empty text passes. IsHl7Number relies on this for "5." and ".5"; ParseDate checks the length
// first.
bool AllDigits(std::string_view text) { return std::all_of(text.begin(), text.end(), IsDigit); }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, because it indexes the table. ParseDate tests the month earlier in
// the same condition, so the order of those tests matters.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 (negative before it), in the proleptic Gregorian calendar.
long long DayNumber(const Date& date) {
  // Years are counted from March, which puts the leap day at the very end of a year; January and
  // February belong to the year before.
  const long long y = date.year - (date.month <= 2 ? 1 : 0);
  // An era is 400 years, or 146097 days. Division truncates toward zero, so 399 is taken off a
  // negative year to round down: -1 falls in era -1, not 0.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long year_of_era = y - era * 400;
  const long long month = date.month > 2 ? date.month - 3 : date.month + 9;
  // With March as month 0, the fraction gives the days before the month: 0 for March, 155 / 5 = 31
  // for April, 308 / 5 = 61 for May.
  const long long day_of_year = (153 * month + 2) / 5 + date.day - 1;
  const long long day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 719468 moves day 0 from 0000-03-01 to 1970-01-01. For that date the era is 4 and the day of
  // the era 135080, and 584388 + 135080 - 719468 = 0.
  return era * 146097 + day_of_era - 719468;
}

// The moment of a collection time to the second, for comparing: its leading
// digits, what is not written as zeros. "" stays "".
std::string Moment(std::string_view time) {
  // Counting stops at the first character that is no digit, so a fraction or an offset plays no
  // part: "202401150930+0900" becomes "20240115093000".
  std::size_t digits = 0;
  while (digits < time.size() && digits < 14 && IsDigit(time[digits])) ++digits;
  if (digits == 0) return {};
  std::string moment(time.substr(0, digits));
  moment.resize(14, '0');
  return moment;
}

}  // namespace

// One sign and one point at most: a second point lands in the fraction and fails there. "-1.5",
// "5." and ".5" are numbers; "", "-", "." and "1e3" are not.
bool IsHl7Number(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  return !(whole.empty() && fraction.empty()) && AllDigits(whole) && AllDigits(fraction);
}

// Takes YYYYMMDD, then an optional time, fraction and offset, and demands that nothing is left
// over. The time is checked but not returned, and an offset does not shift the date.
// "202401150930+0900" gives 2024-01-15; "197001" is too short, and "2024011524" fails on its hour.
std::optional<Date> ParseDate(std::string_view timestamp) {
  if (timestamp.size() < 8 || !AllDigits(timestamp.substr(0, 8))) return std::nullopt;
  const Date date{Digits(timestamp.substr(0, 4)), Digits(timestamp.substr(4, 2)),
                  Digits(timestamp.substr(6, 2))};
  // A year before 1000 is no date, as for every other date the program
  // reads (a result file's, the batch converter's --date).
  if (date.year < 1000 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > DaysInMonth(date.year, date.month)) {
    return std::nullopt;
  }
  std::string_view rest = timestamp.substr(8);
  // Hours, minutes, seconds: two digits each, each only after the one before.
  static constexpr int kLimits[] = {23, 59, 59};
  // Counts the time parts read. A lone digit, as in "202401159", ends the loop and stays in rest,
  // which refuses the whole text at the end.
  int parts = 0;
  while (parts < 3 && rest.size() >= 2 && IsDigit(rest[0]) && IsDigit(rest[1])) {
    if (Digits(rest.substr(0, 2)) > kLimits[parts]) return std::nullopt;
    rest.remove_prefix(2);
    ++parts;
  }
  // A fraction may follow only the seconds and has one to four digits. n counts the point too, so
  // it ends at 5 at most; a fifth digit is left over and refused.
  if (parts == 3 && rest.starts_with('.')) {
    std::size_t n = 1;
    while (n < rest.size() && n <= 4 && IsDigit(rest[n])) ++n;
    if (n == 1) return std::nullopt;
    rest.remove_prefix(n);
  }
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    if (rest.size() != 5 || !AllDigits(rest.substr(1))) return std::nullopt;
    rest = {};
  }
  if (!rest.empty()) return std::nullopt;
  return date;
}

// Whole years, then whole months, then the remaining days as a share of the current month, cut
// down to hundredths. Born 2000-01-31, on 2024-03-15: 24 years and 1 month reach 2024-02-29, 15 of
// the next 31 days have passed, and 100 * (31 + 15) / 372 = 12, so the age is 24.12. A date before
// the birth has no age; the day of birth gives 0.
std::optional<long double> AgeInYears(Date birth, Date on) {
  if (on < birth) return std::nullopt;
  // The day `years` years and `months` months after the birth.
  const auto after = [&](int years, int months) {
    // Months are counted from January as 0 so that they carry into the year: November plus 3 is 10
    // + 3 = 13, February of the next year.
    const int total = birth.month - 1 + months;
    const int year = birth.year + years + total / 12;
    const int month = total % 12 + 1;
    // A day the month does not have becomes its last day, so a birth on 29 February has its
    // birthday on the 28th in common years.
    return Date{year, month, std::min(birth.day, DaysInMonth(year, month))};
  };
  int years = on.year - birth.year;
  // This year's birthday is still to come.
  if (after(years, 0) > on) --years;
  int months = 0;
  while (months < 11 && after(years, months + 1) <= on) ++months;
  const long long start = DayNumber(after(years, months));
  const long long days = DayNumber(on) - start;
  // Both ends lie in successive months, so the length is never 0. The day lies before the next
  // month mark, which keeps the hundredths below 100.
  const long long length = DayNumber(after(years, months + 1)) - start;
  const long long hundredths = 100 * (months * length + days) / (12 * length);
  return static_cast<long double>(100LL * years + hundredths) / 100.0L;
}

std::string PatientIdentity::DisplayName() const {
  if (family_name.empty()) return given_name;
  if (given_name.empty()) return family_name;
  // 81 40 is the full-width space in Shift-JIS; it appears only between two names that are both
  // present.
  return family_name + "\x81\x40" + given_name;
}

// Times are compared as moments, so "20240115" and "202401150000" are the same. Two missing times
// are equal too. The age is not compared.
bool SameGroup(const Subject& a, const Subject& b) {
  return a.patient == b.patient && Moment(a.collection_time) == Moment(b.collection_time);
}

// Only a single known letter leaves kUnverified, so an empty, lower-case or unknown status is not
// mistaken for a final one.
StatusGroup StatusGroupOf(std::string_view status) {
  if (status.size() != 1) return StatusGroup::kUnverified;
  switch (status[0]) {
    case 'F':
    case 'C':
    case 'U':
      return StatusGroup::kFinal;
    case 'X':
    case 'I':
    case 'O':
    case 'N':
      return StatusGroup::kNoResult;
    case 'W':
    case 'D':
      return StatusGroup::kNeverUsed;
    default:
      return StatusGroup::kUnverified;
  }
}

// The match is exact: an empty or unknown type is kOther, and ReadValue then takes OBX-5 whole.
ValueKind ValueKindOf(std::string_view value_type) {
  if (value_type == "NM") return ValueKind::kNumber;
  if (value_type == "SN") return ValueKind::kStructuredNumber;
  if (value_type == "ST" || value_type == "TX" || value_type == "FT") return ValueKind::kText;
  if (value_type == "CWE" || value_type == "CE" || value_type == "CNE") return ValueKind::kCoded;
  return ValueKind::kOther;
}

// ---------------------------------------------------------------------------
// The reader

ResultReader::ResultReader(std::string_view bytes) : messages_(bytes) {}

// Runs through segments until an OBX completes a view; segments of other names are passed over.
// The pointer is to the same result_ each time, and its contents change with the next OBX.
const ResultView* ResultReader::Next() {
  while (messages_.Next()) {
    const Segment& segment = messages_.segment();
    const std::string_view name = segment.name();
    if (messages_.begins_message()) {
      ReadHeader(segment);
    } else if (name == "PID") {
      ReadPatient(segment);
    } else if (name == "SPM") {
      ReadCollectionTime(segment, 17, true);
    } else if (name == "OBR") {
      ReadCollectionTime(segment, 7, false);
    } else if (name == "OBX") {
      ReadResult(segment);
      return &result_;
    }
  }
  return nullptr;
}

void ResultReader::ReadHeader(const Segment& segment) {
  if (segment.field_count() < 9) {
    throw MessageRefusal(segment.line(), "MSH", 9, texts::kHl7Truncated);
  }
  // Only the first two components decide: a third, as in "ORU^R01^ORU_R01", is not looked at.
  const std::string_view type = segment.Raw(9, 1, 1);
  const std::string_view trigger = segment.Raw(9, 1, 2);
  if (!((type == "OUL" && trigger == "R22") || (type == "ORU" && trigger == "R01"))) {
    throw MessageRefusal(segment.line(), "MSH", 9,
                         segment.Text(9, 1) + std::string(texts::kHl7NotResultsSuffix));
  }
  // Nothing of the last message's patient may reach this one. With has_patient_ false, an OBX that
  // comes before a PID is refused.
  has_patient_ = false;
  birth_.reset();
  specimen_time_.clear();
  order_time_.clear();
  subject_ = Subject{};
  ++subject_version_;
}

void ResultReader::ReadPatient(const Segment& segment) {
  PatientIdentity& patient = subject_.patient;
  segment.AssignText(patient.id, 3, 1, 1);
  // The loop does not run for an empty PID-5, so without this the previous patient's name would
  // stay.
  patient.family_name.clear();
  patient.given_name.clear();
  // The first repetition that holds a family or given name wins; empty ones before it are skipped.
  for (int r = 1, n = segment.RepetitionCount(5); r <= n; ++r) {
    segment.AssignText(patient.family_name, 5, r, 1);
    segment.AssignText(patient.given_name, 5, r, 2);
    if (!patient.family_name.empty() || !patient.given_name.empty()) break;
  }
  segment.AssignText(scratch_, 7, 1, 1);
  // Cleared before the test, so that an empty PID-7 does not leave the previous patient's birth
  // date for the age.
  birth_.reset();
  patient.birth_date.clear();
  if (!scratch_.empty()) {
    birth_ = ParseDate(scratch_);
    if (!birth_) {
      throw MessageRefusal(segment.line(), "PID", 7,
                           scratch_ + std::string(texts::kHl7NotADateSuffix));
    }
    // ParseDate has made sure of eight digits. A time after them is dropped, so a birth date is
    // stored alike whether or not one is written.
    patient.birth_date = scratch_.substr(0, 8);
  }
  segment.AssignText(patient.sex_code, 8);
  patient.sex = patient.sex_code == "M"   ? Sex::Male
                : patient.sex_code == "F" ? Sex::Female
                                          : Sex::Unspecified;
  has_patient_ = true;
  // Collection times and the age belong to the patient before; the next SPM or OBR sets them anew.
  specimen_time_.clear();
  order_time_.clear();
  subject_.collection_time.clear();
  subject_.age.reset();
  ++subject_version_;
}

// Keeps the specimen's and the order's time apart; the specimen's prevails whenever it is not
// empty. After SPM-17 "20240115", an OBR-7 of "20240116" changes nothing. An empty time is
// accepted, but one that is no date is refused.
void ResultReader::ReadCollectionTime(const Segment& segment, int field, bool specimen) {
  segment.AssignText(scratch_, field, 1, 1);
  const std::optional<Date> date = ParseDate(scratch_);
  if (!scratch_.empty() && !date) {
    throw MessageRefusal(segment.line(), segment.name(), field,
                         scratch_ + std::string(texts::kHl7NotADateSuffix));
  }
  if (specimen) {
    specimen_time_ = scratch_;
    // An order time read before this specimen must not stand in for the specimen's missing one.
    order_time_.clear();
  } else {
    order_time_ = scratch_;
  }
  const std::string& time = specimen_time_.empty() ? order_time_ : specimen_time_;
  ++subject_version_;
  // An unchanged time keeps its age: the birth date changes only in ReadPatient and ReadHeader,
  // which also drop the time and the age.
  if (time == subject_.collection_time) return;
  subject_.collection_time = time;
  subject_.age.reset();
  // Without a birth date or a time the age stays unset, not 0. The date dereferenced below is
  // there, because a non-empty time is stored only after ParseDate has accepted it.
  if (!birth_ || time.empty()) return;
  // The time that takes effect is this segment's.
  const std::optional<long double> age = AgeInYears(*birth_, *ParseDate(time));
  if (!age) {
    throw MessageRefusal(segment.line(), segment.name(), field, texts::kHl7CollectedBeforeBirth);
  }
  if (*age > kMaxAge) {
    throw MessageRefusal(segment.line(), segment.name(), field, texts::kHl7AgeOver150);
  }
  subject_.age = age;
}

std::string_view ResultReader::Text(const Segment& segment, std::string_view raw, int field) {
  return segment.TextOf(raw, field, text_);
}

void ResultReader::ReadResult(const Segment& segment) {
  if (!has_patient_) throw MessageRefusal(segment.line(), "OBX", 0, texts::kHl7NoPatient);
  // The status field must be there but may be empty, which makes the result unverified.
  if (segment.field_count() < 11) {
    throw MessageRefusal(segment.line(), "OBX", 11, texts::kHl7Truncated);
  }
  // Every text of the result that is not the file's bytes as they are goes
  // to text_: never more than twice the segment, so that it never moves
  // and the views into it stay good.
  text_.clear();
  // Unescaped texts are no longer than their raw bytes, which accounts for one segment's length;
  // the second covers ReadValue, which may write OBX-5 again as one joined value.
  if (text_.capacity() < 2 * segment.bytes().size()) text_.reserve(2 * segment.bytes().size());
  const char* const room = text_.data();
  ResultView& r = result_;
  r.line = segment.line();
  r.character_set = segment.character_set();
  r.value_type = Text(segment, segment.Raw(2), 2);
  // ReadValue branches on the kind, so it must be set before that call.
  r.kind = ValueKindOf(r.value_type);
  std::string_view parts[6];
  segment.Components(3, 1, parts, 6);
  // In the order of OBX-3's components: code, text and system, then the alternate three.
  // Components leaves absent ones empty, so nothing stays from the row before.
  std::string_view* const item[] = {&r.code,           &r.text,           &r.coding_system,
                                    &r.alternate_code, &r.alternate_text, &r.alternate_system};
  for (int i = 0; i < 6; ++i) *item[i] = Text(segment, parts[i], 3);
  ReadValue(segment);
  segment.Components(6, 1, parts, 2);
  r.unit_code = Text(segment, parts[0], 6);
  r.unit_text = Text(segment, parts[1], 6);
  r.reference_range = Text(segment, segment.Raw(7), 7);
  r.abnormal_flags.clear();
  for (int i = 1, n = segment.RepetitionCount(8); i <= n; ++i) {
    // Empty repetitions are left out: "H~~A" gives two flags.
    const std::string_view flag = segment.Raw(8, i);
    if (!flag.empty()) r.abnormal_flags.push_back(Text(segment, flag, 8));
  }
  r.status = Text(segment, segment.Raw(11), 11);
  r.status_group = StatusGroupOf(r.status);
  // Had text_ moved, the views into it would point at freed memory, so the row is given up rather
  // than returned.
  if (text_.data() != room) throw std::logic_error("the texts of a result outgrew their room");
}

// Fills the value by kind. The comparator and number are set only for a structured number without
// a separator; a plain number stands in value alone.
void ResultReader::ReadValue(const Segment& segment) {
  ResultView& r = result_;
  r.comparator = {};
  r.number = {};
  const int repetitions = segment.RepetitionCount(5);
  switch (r.kind) {
    case ValueKind::kNumber:
    case ValueKind::kStructuredNumber:
      // Several numbers cannot be one value. Text and coded repetitions become lines instead, and
      // kOther keeps its separators as written.
      if (repetitions > 1) {
        throw MessageRefusal(segment.line(), "OBX", 5, texts::kHl7RepeatedNumber);
      }
      break;
    default:
      break;
  }
  switch (r.kind) {
    case ValueKind::kNumber:
    case ValueKind::kOther:
      r.value = Text(segment, segment.Raw(5), 5);
      return;
    case ValueKind::kStructuredNumber: {
      // The fifth component is fetched only so that the test below can refuse it when it holds
      // anything.
      std::string_view raw[5];
      segment.Components(5, 1, raw, 5);
      std::string_view parts[4];
      for (int c = 0; c < 4; ++c) parts[c] = Text(segment, raw[c], 5);
      const std::string_view comparator = parts[0];
      const std::string_view first = parts[1];
      const std::string_view separator = parts[2];
      const std::string_view second = parts[3];
      static constexpr std::string_view kComparators[] = {"", "<", ">", "<=", ">=", "=", "<>"};
      static constexpr std::string_view kSeparators[] = {"", "-", "+", "/", ".", ":"};
      // Readable are "<^0.1", "^1^:^128", "^1^+" and a wholly empty value. A comparator or
      // separator needs a first number, so "<" alone fails, and a second number needs a separator,
      // so "^1^^5" fails.
      const bool readable =
          std::find(std::begin(kComparators), std::end(kComparators), comparator) !=
              std::end(kComparators) &&
          std::find(std::begin(kSeparators), std::end(kSeparators), separator) !=
              std::end(kSeparators) &&
          (first.empty() || IsHl7Number(first)) && (second.empty() || IsHl7Number(second)) &&
          (!first.empty() || (comparator.empty() && separator.empty() && second.empty())) &&
          (second.empty() || !separator.empty()) && raw[4].empty();
      if (!readable) {
        throw MessageRefusal(
            segment.line(), "OBX", 5,
            std::string(segment.Raw(5)) + std::string(texts::kHl7NotStructuredNumericSuffix));
      }
      // The parts one after the other, in text_.
      const std::size_t start = text_.size();
      // A part may itself lie in text_; appending it there works because the reserved room keeps
      // the string from moving.
      for (const std::string_view part : parts) text_ += part;
      r.value = std::string_view(text_).substr(start);
      // The value is then just comparator and number, cut at the comparator's length: "<0.1" gives
      // "<" and "0.1". With a separator, as in "1:128", both stay empty.
      if (separator.empty()) {
        r.comparator = r.value.substr(0, comparator.size());
        r.number = r.value.substr(comparator.size());
      }
      return;
    }
    case ValueKind::kText:
    case ValueKind::kCoded: {
      const auto one = [&](int i) {
        if (r.kind == ValueKind::kText) return Text(segment, segment.Raw(5, i), 5);
        std::string_view parts[9];
        segment.Components(5, i, parts, 9);
        // Component numbers from 1, the best first: the text, the alternate text, the original
        // text, then the two codes. "NEG^^99Z01" has no text and gives "NEG".
        for (const int component : {2, 5, 9, 1, 4}) {
          if (!parts[component - 1].empty()) return Text(segment, parts[component - 1], 5);
        }
        return std::string_view();
      };
      // This covers an empty field too: repetition 1 of it is empty text.
      if (repetitions <= 1) {
        r.value = one(1);
        return;
      }
      // The repetitions as lines, in text_: each repetition's text first (it
      // may go to text_ itself), then the lines one after the other.
      lines_.clear();
      for (int i = 1; i <= repetitions; ++i) lines_.push_back(one(i));
      const std::size_t start = text_.size();
      for (std::size_t i = 0; i < lines_.size(); ++i) {
        // Breaks go between lines only, and an empty repetition keeps its line: "a~~b" becomes
        // three lines.
        if (i > 0) text_ += kLineBreak;
        text_ += lines_[i];
      }
      r.value = std::string_view(text_).substr(start);
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Groups

namespace {

// Calls `take(group_index_in_groups, result)` for each result of `bytes`,
// adding a group to `groups` for each subject that has none yet.
template <class Group, class Take>
void Collect(std::string_view bytes, std::vector<Group>& groups, Take&& take) {
  ResultReader reader(bytes);
  std::uint64_t version = 0;
  std::size_t index = 0;
  // Makes the first result look for its group whatever version the reader starts from.
  bool any = false;
  while (const ResultView* result = reader.Next()) {
    if (!any || version != reader.subject_version()) {
      any = true;
      version = reader.subject_version();
      const auto same = [&](const Group& group) {
        return SameGroup(group.subject, reader.subject());
      };
      // Searched from the back, so the group added last is met first. A subject that returns later
      // in the file finds its earlier group.
      const auto found = std::find_if(groups.rbegin(), groups.rend(), same);
      if (found == groups.rend()) {
        groups.emplace_back();
        groups.back().subject = reader.subject();
        // An index rather than a pointer, since adding a group may move the vector's elements.
        index = groups.size() - 1;
      } else {
        // Turns the reverse position into an index: with three groups, a match on the last gives 3
        // - 1 = 2.
        index = static_cast<std::size_t>(groups.rend() - found) - 1;
      }
    }
    take(groups[index], *result);
  }
}

}  // namespace

void ResultGrouper::Add(std::string_view bytes) {
  // Read whole before any of it is added: a refused file adds nothing.
  std::vector<ResultGroup> read;
  Collect(bytes, read, [](ResultGroup& group, const ResultView& result) {
    group.results.push_back(ToResult(result));
  });
  for (ResultGroup& group : read) {
    // Marks each result with the number of its file, counted from the first Add.
    for (Result& result : group.results) result.file = files_;
    const auto same = [&](const ResultGroup& g) { return SameGroup(g.subject, group.subject); };
    const auto found = std::find_if(groups_.begin(), groups_.end(), same);
    if (found == groups_.end()) {
      groups_.push_back(std::move(group));
    } else {
      // The group keeps the subject of the file that first brought it, and the new results follow
      // the earlier ones in file order.
      std::move(group.results.begin(), group.results.end(), std::back_inserter(found->results));
    }
  }
  // Raised only after the whole file was read, so a refused file uses up no number.
  ++files_;
}

// Groups stand in the order of their first results; a subject without an OBX makes none.
std::vector<ResultGroup> ReadResultGroups(std::string_view bytes) {
  std::vector<ResultGroup> groups;
  Collect(bytes, groups, [](ResultGroup& group, const ResultView& result) {
    group.results.push_back(ToResult(result));
  });
  return groups;
}

std::vector<GroupSummary> ListResultGroups(std::string_view bytes) {
  std::vector<GroupSummary> groups;
  Collect(bytes, groups, [](GroupSummary& group, const ResultView& result) {
    // The count is still 0 at the group's first row only, so first_line is set once.
    if (group.row_count++ == 0) group.first_line = result.line;
    // Rows without a result or never used count in row_count alone; an unverified row counts in
    // all three numbers.
    if (result.status_group == StatusGroup::kFinal ||
        result.status_group == StatusGroup::kUnverified) {
      ++group.result_count;
    }
    if (result.status_group == StatusGroup::kUnverified) ++group.unverified_count;
    if (result.character_set != CharacterSet::kAsIs) group.decoded = true;
  });
  return groups;
}

// Must run before the reader's next segment, which reuses the bytes behind the views. Each field
// is named here, so one added to both types needs its own line.
Result ToResult(const ResultView& view) {
  Result result;
  result.line = view.line;
  result.file = view.file;
  result.character_set = view.character_set;
  result.value_type = view.value_type;
  result.kind = view.kind;
  result.code = view.code;
  result.text = view.text;
  result.coding_system = view.coding_system;
  result.alternate_code = view.alternate_code;
  result.alternate_text = view.alternate_text;
  result.alternate_system = view.alternate_system;
  result.value = view.value;
  result.comparator = view.comparator;
  result.number = view.number;
  result.unit_code = view.unit_code;
  result.unit_text = view.unit_text;
  result.reference_range = view.reference_range;
  result.abnormal_flags.assign(view.abnormal_flags.begin(), view.abnormal_flags.end());
  result.status = view.status;
  result.status_group = view.status_group;
  return result;
}

AbnormalFlag AbnormalFlagOf(std::string_view flag) {
  struct Entry {
    std::string_view flag;
    AbnormalFlag meaning;
  };
  static constexpr Entry kFlags[] = {
      {"N", AbnormalFlag::kNormal},
      {"L", AbnormalFlag::kLow},
      {"H", AbnormalFlag::kHigh},
      {"LL", AbnormalFlag::kCriticalLow},
      {"HH", AbnormalFlag::kCriticalHigh},
      {"<", AbnormalFlag::kBelowScale},
      {">", AbnormalFlag::kAboveScale},
      {"A", AbnormalFlag::kAbnormal},
      {"AA", AbnormalFlag::kCriticalAbnormal},
  };
  // Whole flags are compared, so "L" does not match "LL" and the table's order does not matter. An
  // empty or unlisted flag ends as kOther.
  for (const Entry& entry : kFlags) {
    if (entry.flag == flag) return entry.meaning;
  }
  return AbnormalFlag::kOther;
}

}  // namespace qv::hl7
