// The layout-driven reader against a reading written out byte by byte. The
// input is a layout in 23 bytes, then the result file:
//   byte 0      bits 0-1 the delimiter (1 tab, 2 fixed widths, else comma),
//               bit 2 RFC 4180 quotes, bit 3 UTF-8, bits 4-5 how items are
//               found (1 code, 2 code then name, else name), bit 6 the empty
//               flag code mapped to Normal, bit 7 the empty status code to Final
//   byte 1      header lines, 0 to 3
//   bytes 2-14  each role's column, in the order of Role (0: none; below 40,
//               or below 9 with fixed widths)
//   bytes 15-22 eight fixed widths, 1 to 12 bytes
// The codes are fixed: forms E, L, U; flags H, L, HH, LL, * (critical),
// ! (abnormal); statuses F, P, C; sexes M, F, 1, 2.
// A layout LayoutRefusal refuses must make the reader throw; otherwise the
// text (UTF-8 converted as the strict conversion converts it) must give the
// same groups, notes and rows as the reading below, in which records are cut
// one byte at a time and dates are matched by regular expressions.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "convert/layout.h"
#include "convert/layout_reader.h"
#include "convert/utf8_import.h"
#include "fuzz_support.h"
#include "interaction/error_messages.h"
#include "platform/errors.h"
#include "text/sjis.h"
#include "text/textfile.h"

namespace {

using qv::CalendarDate;
using qv::Layout;
using qv::RecordNote;
using qv::Role;
using qv::fuzz::Fail;
using qv::fuzz::Quoted;
using Kind = RecordNote::Kind;

// The bytes before this offset describe the layout and the rest is the result file. An input of 23
// bytes or fewer leaves an empty file.
constexpr std::size_t kHead = 23;

// Turns any head into a layout, however short the input: missing bytes read as 0. Empty input thus
// gives commas, Shift-JIS, items by name, no header lines, no columns and eight widths of 1.
// LayoutRefusal, not this function, decides whether the result can be used.
Layout LayoutOf(std::string_view data) {
  const auto byte = [&](std::size_t i) {
    // The cast keeps bytes from 0x80 up positive, so that the remainders and bit tests below work
    // on 0 to 255.
    return i < data.size() ? static_cast<unsigned char>(data[i]) : 0u;
  };
  Layout layout;
  layout.name = "fuzz";
  const unsigned flags = byte(0);
  layout.delimiter = (flags & 3) == 1   ? qv::Delimiter::kTab
                     : (flags & 3) == 2 ? qv::Delimiter::kFixed
                                        : qv::Delimiter::kComma;
  layout.quotes = (flags & 4) != 0;
  layout.encoding = (flags & 8) != 0 ? qv::TextEncoding::kUtf8 : qv::TextEncoding::kShiftJis;
  const unsigned find = (flags >> 4) & 3;
  layout.find = find == 1   ? qv::FindItem::kByCode
                : find == 2 ? qv::FindItem::kByCodeThenName
                            : qv::FindItem::kByName;
  layout.header_lines = byte(1) % 4;
  const bool fixed = layout.delimiter == qv::Delimiter::kFixed;
  // The remainder keeps fixed-width columns within the eight widths. Byte 49 gives column 9 with a
  // delimiter (49 % 40) but column 4 with fixed widths (49 % 9). Two roles may land on the same
  // column.
  for (std::size_t r = 0; r < qv::kRoleCount; ++r)
    layout.columns[r] = byte(2 + r) % (fixed ? 9 : 40);
  for (std::size_t i = 0; i < 8; ++i) layout.widths.push_back(1 + byte(15 + i) % 12);
  layout.forms.entries = {{"E", qv::ResultForm::kAtMost},
                          {"L", qv::ResultForm::kBelow},
                          {"U", qv::ResultForm::kAtLeast}};
  layout.flags.entries = {{"H", qv::LabFlag::kHigh},          {"L", qv::LabFlag::kLow},
                          {"HH", qv::LabFlag::kCriticalHigh}, {"LL", qv::LabFlag::kCriticalLow},
                          {"*", qv::LabFlag::kCritical},      {"!", qv::LabFlag::kAbnormal}};
  // With this entry an empty flag reads as Normal; without it RefRead takes an empty flag as none,
  // with no note.
  if (flags & 0x40) layout.flags.entries.push_back({"", qv::LabFlag::kNormal});
  layout.statuses.entries = {{"F", qv::ReportStatus::kFinal},
                             {"P", qv::ReportStatus::kPreliminary},
                             {"C", qv::ReportStatus::kCancelled}};
  // Without this entry an empty status is unknown and is noted, unlike an empty flag.
  if (flags & 0x80) layout.statuses.entries.push_back({"", qv::ReportStatus::kFinal});
  layout.sexes.entries = {
      {"M", qv::Sex::Male}, {"F", qv::Sex::Female}, {"1", qv::Sex::Male}, {"2", qv::Sex::Female}};
  return layout;
}

// ---------------------------------------------------------------------------
// Records, one byte at a time.

struct RefRecord {
  // The line the record starts on, counted from 1 with header and blank lines included; a quoted
  // value may carry the record over further lines.
  std::uint64_t line = 0;
  // Trimmed values. After a quoting error only the fields before the faulty one are here.
  std::vector<std::string> fields;
  // RefRecords doesn't count fields against the layout; RefRead does. That leaves this kind free
  // to mean that the cutting went well.
  Kind error = Kind::kTooFewFields;  // kTooFewFields: no error
  // Counted from 1, and set only along with kCutCharacter.
  std::size_t cut_field = 0;
};

// Looking at single bytes is enough: a Shift-JIS trail byte is 0x40 or above, so CR, LF, tab,
// comma and the double quote are never half of a character.
bool LineEndByte(char c) { return c == '\r' || c == '\n'; }

// Past the line end at `i` (CR LF, CR or LF), counting it.
void PassLineEnd(std::string_view t, std::size_t& i, std::uint64_t& line) {
  // CR LF moves two bytes but counts as one line. The caller must have found a line end at `i`,
  // since t[i] is read unchecked.
  if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
  ++i;
  ++line;
}

// Takes off the ASCII space alone; tabs and full-width spaces stay part of the value.
std::string Trim(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// `column` counts from 1. Passing 0 would match each role the layout leaves out.
bool Wanted(const Layout& layout, std::size_t column) {
  for (const std::uint32_t c : layout.columns) {
    if (c == column) return true;
  }
  return false;
}

// Cuts the text into records in file order. A record that can't be cut is still returned, with its
// error and line, so that RefRead can note it in its place among the others.
std::vector<RefRecord> RefRecords(std::string_view t, const Layout& layout) {
  std::vector<RefRecord> records;
  std::size_t i = 0;
  std::uint64_t line = 1;
  // Header lines are plain lines: a quote in one doesn't join it to the next, and a blank one
  // counts.
  for (std::uint32_t h = 0; h < layout.header_lines && i < t.size(); ++h) {
    while (i < t.size() && !LineEndByte(t[i])) ++i;
    if (i < t.size()) {
      PassLineEnd(t, i, line);
    } else {
      ++line;
    }
  }
  const char delimiter = layout.delimiter == qv::Delimiter::kTab ? '\t' : ',';
  const bool quotes = layout.quotes && layout.delimiter != qv::Delimiter::kFixed;
  while (i < t.size()) {
    // An empty line gives no record but still counts. A line of spaces is not empty: with a
    // delimiter it becomes a record with one empty field.
    if (LineEndByte(t[i])) {
      PassLineEnd(t, i, line);
      continue;
    }
    RefRecord record;
    // Taken before the fields are read, because a line end inside quotes moves `line` on.
    record.line = line;
    if (layout.delimiter == qv::Delimiter::kFixed) {
      std::string text;
      while (i < t.size() && !LineEndByte(t[i])) text += t[i++];
      // second[k]: byte k is the trail byte of a double-byte character.
      std::vector<bool> second(text.size() + 1, false);
      // The scan has to start at the line's first byte, as a byte's part depends on those before
      // it: 0x41 is the letter A on its own but the second half of a character after 0x83.
      for (std::size_t k = 0; k < text.size();) {
        const auto c = static_cast<unsigned char>(text[k]);
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        const unsigned char next =
            k + 1 < text.size() ? static_cast<unsigned char>(text[k + 1]) : 0;
        // A lead byte with no valid trail byte after it counts as a single byte, so a field edge
        // behind it cuts nothing.
        if (lead && k + 1 < text.size() && next >= 0x40 && next <= 0xFC && next != 0x7F) {
          second[k + 1] = true;
          k += 2;
        } else {
          k += 1;
        }
      }
      std::size_t start = 0;
      for (std::size_t f = 0; f < layout.widths.size(); ++f) {
        const std::size_t end = start + layout.widths[f];
        // A field is cut if it starts on a trail byte or the byte just after it is one. With a
        // width of 3, the bytes 41 42 83 41 put a trail byte at index 3, so the first field ends
        // in half a character.
        const bool cut =
            (start < text.size() && second[start]) || (end < text.size() && second[end]);
        // Cuts in columns no role uses don't matter, and only the first cut that does is reported.
        if (Wanted(layout, f + 1) && cut && record.error == Kind::kTooFewFields) {
          record.error = Kind::kCutCharacter;
          record.cut_field = f + 1;
        }
        // A short line still gives one field for each width, empty past its end, so a fixed-width
        // record has as many fields as there are widths.
        record.fields.push_back(start < text.size() ? Trim(text.substr(start, end - start)) : "");
        start = end;
      }
      if (i < t.size()) PassLineEnd(t, i, line);
      records.push_back(record);
      continue;
    }
    // Each pass reads one field. A delimiter at the end of a line leads to one more pass and an
    // empty last field: "a," gives two fields.
    for (;;) {
      std::string value;
      // A quote opens a quoted value only as the field's first byte; after a space or other text
      // it is an ordinary character.
      if (quotes && i < t.size() && t[i] == '"') {
        ++i;
        bool closed = false;
        while (i < t.size()) {
          if (t[i] == '"') {
            // A doubled quote stands for one: "a""b" in the file gives a"b.
            if (i + 1 < t.size() && t[i + 1] == '"') {
              value += '"';
              i += 2;
              continue;
            }
            ++i;
            closed = true;
            break;
          }
          // Line ends inside quotes stay in the value and are counted once each. For CR LF the
          // count is made at the LF, so the CR is passed over here.
          if (t[i] == '\n' || (t[i] == '\r' && !(i + 1 < t.size() && t[i + 1] == '\n'))) ++line;
          value += t[i++];
        }
        // The search for the closing quote ran to the end of the text, so this is the last record.
        if (!closed) {
          record.error = Kind::kUnclosedQuote;
          break;
        }
        // Even a space between the closing quote and the delimiter is an error. The rest of the
        // line is skipped, so reading goes on at the next line.
        if (i < t.size() && t[i] != delimiter && !LineEndByte(t[i])) {
          record.error = Kind::kTextAfterQuote;
          while (i < t.size() && !LineEndByte(t[i])) ++i;
          break;
        }
      } else {
        while (i < t.size() && t[i] != delimiter && !LineEndByte(t[i])) value += t[i++];
      }
      // Spaces are trimmed from quoted values too.
      record.fields.push_back(Trim(value));
      if (i >= t.size() || LineEndByte(t[i])) break;
      ++i;  // the delimiter
    }
    if (i < t.size()) PassLineEnd(t, i, line);
    records.push_back(record);
  }
  return records;
}

// ---------------------------------------------------------------------------
// Dates by regular expressions and a table of month lengths.

std::optional<CalendarDate> RefDate(const std::string& text) {
  // Eight digits, or 12 or 14 with a time. Group 4 is the whole time and group 7 the seconds,
  // which may be missing.
  static const std::regex compact(
      "([0-9]{4})([0-9]{2})([0-9]{2})(([0-9]{2})([0-9]{2})([0-9]{2})?)?");
  // The \2 asks for the same separator twice: 2024/1/5 and 2024-01-05 match, 2024/01-05 does not.
  // A time may follow after a space or a T, with its seconds optional.
  static const std::regex separated(
      "([0-9]{4})([/-])([0-9]{1,2})\\2([0-9]{1,2})([ T]([0-9]{1,2}):([0-9]{2})(:([0-9]{2}))?)?");
  std::smatch m;
  int year, month, day, hour = 0, minute = 0, second = 0;
  if (std::regex_match(text, m, compact)) {
    year = std::stoi(m[1]);
    month = std::stoi(m[2]);
    day = std::stoi(m[3]);
    if (m[4].matched) {
      hour = std::stoi(m[5]);
      minute = std::stoi(m[6]);
      if (m[7].matched) second = std::stoi(m[7]);
    }
  } else if (std::regex_match(text, m, separated)) {
    year = std::stoi(m[1]);
    month = std::stoi(m[3]);
    day = std::stoi(m[4]);
    if (m[5].matched) {
      hour = std::stoi(m[6]);
      minute = std::stoi(m[7]);
      if (m[9].matched) second = std::stoi(m[9]);
    }
  } else {
    return std::nullopt;
  }
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month is checked here, before it is used as an index into kDays.
  if (year < 1000 || month < 1 || month > 12 || day < 1) return std::nullopt;
  // February 29 passes in 2000 but not in 1900, which divides by 100 and not by 400.
  if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
  // The time is dropped from the result, yet a wrong one refuses the whole date: 202401312460
  // fails on hour 24.
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return CalendarDate{year, month, day};
}

// ---------------------------------------------------------------------------
// Groups, notes and rows, step by step.

struct RefRow {
  std::uint64_t line;
  // Copies of the fields as written, codes included, even where a code maps to nothing.
  std::string item_name, item_code, result, unit, flag_code, status_code;
  qv::ResultForm form;
  qv::LabFlag flag;
  qv::ReportStatus status;
};

struct RefGroup {
  // The part compared with the reader's group; the other members only help RefRead build it.
  qv::PatientGroup group;
  // From the group's first record, against which later records are compared. The age text is the
  // birth date where the layout has that column.
  std::string sex_code, age_text;
  // Keeps the first record's age even after group.age is cleared by a difference.
  std::optional<long double> age;
  // Set at the first difference, so each kind is noted at most once for a group.
  bool sex_differs = false, age_differs = false, name_differs = false;
  std::vector<RefRow> rows;
};

struct Reference {
  std::vector<RefGroup> groups;
  std::vector<RecordNote> notes;
};

// The first entry with exactly this code, or null. The pointer is into `map`, so it is good only
// while the layout lives. An empty code can have an entry as well.
template <class T>
const T* Mapped(const qv::CodeMap<T>& map, const std::string& code) {
  for (const auto& [key, value] : map.entries) {
    if (key == code) return &value;
  }
  return nullptr;
}

// One pass over the records. Whatever drops a record is checked before its group is looked for, so
// a dropped record starts no group and its note carries kNoGroup. The order of the checks is the
// order of the notes, which is compared too. A layout with a birth date must have a sample date,
// because the age is worked out from both.
Reference RefRead(std::string_view text, const Layout& layout) {
  Reference ref;
  // The highest column in use. If it is 7, a record of 6 fields is dropped with the numbers 6 and
  // 7, whichever role column 7 has.
  std::size_t wanted = 0;
  for (const std::uint32_t c : layout.columns) wanted = std::max<std::size_t>(wanted, c);
  const auto note = [&](Kind kind, std::uint64_t line, std::size_t group, const std::string& id,
                        const std::string& value = {}, std::size_t number = 0,
                        std::size_t needed = 0) {
    RecordNote n;
    n.line = line;
    n.kind = kind;
    n.group = group;
    n.patient_id = layout.has(Role::kPatientId) ? id : "";
    n.value = value;
    n.number = number;
    n.needed = needed;
    ref.notes.push_back(n);
  };
  for (const RefRecord& record : RefRecords(text, layout)) {
    const auto field = [&](Role role) {
      const std::uint32_t c = layout.column(role);
      // A role without a column reads as empty, just like an empty field; layout.has tells the two
      // apart where it matters.
      return c != 0 && c <= record.fields.size() ? record.fields[c - 1] : std::string();
    };
    if (record.error != Kind::kTooFewFields) {
      // No patient ID is given, since the fields of a record that could not be cut may be
      // incomplete.
      note(record.error, record.line, RecordNote::kNoGroup, "", "", record.cut_field);
      continue;
    }
    // Read before the field count is checked, so that the note on a short record can still name
    // the patient.
    const std::string id = field(Role::kPatientId);
    if (record.fields.size() < wanted) {
      note(Kind::kTooFewFields, record.line, RecordNote::kNoGroup, id, "", record.fields.size(),
           wanted);
      continue;
    }
    const std::string form_code = field(Role::kResultForm);
    const qv::ResultForm* form = Mapped(layout.forms, form_code);
    // An unknown form drops the record, while an unknown flag or status further down only adds a
    // note. An empty form is allowed and leaves the value as written.
    if (layout.has(Role::kResultForm) && !form && !form_code.empty()) {
      note(Kind::kUnknownForm, record.line, RecordNote::kNoGroup, id, form_code);
      continue;
    }
    std::optional<CalendarDate> day;
    if (layout.has(Role::kSampleDate)) {
      // Where the column exists an empty date is a bad one, and the record is dropped. Without the
      // column `day` stays empty and the patient ID alone makes the group.
      day = RefDate(field(Role::kSampleDate));
      if (!day) {
        note(Kind::kBadSampleDate, record.line, RecordNote::kNoGroup, id, field(Role::kSampleDate));
        continue;
      }
    }
    // A group is one patient on one day, and its records need not stand together in the file.
    // RefDate drops the time, so two samples of the same day share a group.
    std::size_t g = 0;
    while (g < ref.groups.size() &&
           !(ref.groups[g].group.patient_id == id && ref.groups[g].group.sample_date == day)) {
      ++g;
    }
    const auto sex_of = [&](const std::string& code) {
      const qv::Sex* sex = Mapped(layout.sexes, code);
      return sex ? *sex : qv::Sex::Unspecified;
    };
    const Role age_role = layout.has(Role::kBirthDate) ? Role::kBirthDate : Role::kAge;
    // Besides giving the age this adds notes, so when it is called, and how often, shows in the
    // result. An empty text gives no age and no note.
    const auto age_of = [&](const std::string& age_text) -> std::optional<long double> {
      if (age_text.empty()) return std::nullopt;
      if (layout.has(Role::kAge)) {
        const std::optional<long double> age = qv::ParseAge(age_text, '.');
        if (!age) note(Kind::kBadAge, record.line, g, id, age_text);
        return age;
      }
      if (!layout.has(Role::kBirthDate)) return std::nullopt;
      const std::optional<CalendarDate> birth = RefDate(age_text);
      if (!birth) {
        note(Kind::kBadBirthDate, record.line, g, id, age_text);
        return std::nullopt;
      }
      const std::optional<long double> age = qv::AgeOnDate(*birth, *day);
      // The missing age is returned below, so this record adds just this one note here.
      if (!age) note(Kind::kBirthAfterSample, record.line, g, id);
      if (age && *age > qv::kMaxAge) {
        // The note shows the age worked out, not the birth date as written.
        note(Kind::kBadAge, record.line, g, id, qv::ShownAge(*age));
        return std::nullopt;
      }
      return age;
    };
    if (g == ref.groups.size()) {
      // The new group lands at index `g`, the number age_of puts in its notes.
      RefGroup& group = ref.groups.emplace_back();
      group.group.patient_id = id;
      group.group.patient_name = field(Role::kPatientName);
      group.group.sample_date = day;
      group.group.first_line = record.line;
      group.sex_code = field(Role::kSex);
      group.group.sex = sex_of(group.sex_code);
      group.age_text = field(age_role);
      group.age = age_of(group.age_text);
      group.group.age = group.age;
    } else {
      RefGroup& group = ref.groups[g];
      // Sexes are compared after mapping: M and 1 agree, M and an empty field do not. A difference
      // leaves the whole group without a sex.
      if (!group.sex_differs && sex_of(field(Role::kSex)) != sex_of(group.sex_code)) {
        group.sex_differs = true;
        group.group.sex = qv::Sex::Unspecified;
        note(Kind::kSexDiffers, record.line, g, id);
      }
      // The order of these tests matters. Equal text skips age_of, so a bad age repeated on each
      // record is noted once; different text may still give the same age, as 1990/1/5 and
      // 1990-01-05 do. A bad text here is noted before the difference is.
      if (!group.age_differs && field(age_role) != group.age_text &&
          age_of(field(age_role)) != group.age) {
        group.age_differs = true;
        group.group.age.reset();
        note(Kind::kAgeDiffers, record.line, g, id);
      }
      // The first name stays in the group; the difference is only noted.
      if (!group.name_differs && field(Role::kPatientName) != group.group.patient_name) {
        group.name_differs = true;
        note(Kind::kNameDiffers, record.line, g, id);
      }
    }
    RefGroup& group = ref.groups[g];
    RefRow row{record.line,
               field(Role::kItemName),
               field(Role::kItemCode),
               field(Role::kResult),
               field(Role::kUnit),
               field(Role::kFlag),
               field(Role::kStatus),
               form ? *form : qv::ResultForm::kAsWritten,
               qv::LabFlag::kNone,
               qv::ReportStatus::kFinal};
    if (layout.has(Role::kFlag)) {
      const qv::LabFlag* flag = Mapped(layout.flags, row.flag_code);
      // A mapped code wins, even the empty one. Otherwise an empty flag is none and needs no note,
      // and other text is unknown.
      row.flag = flag ? *flag : row.flag_code.empty() ? qv::LabFlag::kNone : qv::LabFlag::kUnknown;
      if (row.flag == qv::LabFlag::kUnknown)
        note(Kind::kUnknownFlag, record.line, g, id, row.flag_code);
    }
    if (layout.has(Role::kStatus)) {
      const qv::ReportStatus* status = Mapped(layout.statuses, row.status_code);
      row.status = status ? *status : qv::ReportStatus::kUnknown;
      if (!status) note(Kind::kUnknownStatus, record.line, g, id, row.status_code);
    }
    // Preliminary results count among the results as well, cancelled ones do not: statuses F, P
    // and C give 2 results, 1 preliminary and 1 cancelled. An unknown status counts as a result.
    if (row.status == qv::ReportStatus::kCancelled) {
      ++group.group.cancelled;
    } else {
      ++group.group.results;
      if (row.status == qv::ReportStatus::kPreliminary) ++group.group.preliminary;
    }
    // Cancelled rows are kept too, so the rows can outnumber `results`.
    group.rows.push_back(row);
  }
  return ref;
}

// Starts with a line break, so that notes can simply be strung together in a failure message.
std::string DescribeNote(const RecordNote& n) {
  return "\n  line " + std::to_string(n.line) + " kind " +
         std::to_string(static_cast<int>(n.kind)) + " group " + std::to_string(n.group) + " id " +
         Quoted(n.patient_id) + " value " + Quoted(n.value) + " " + std::to_string(n.number) + "/" +
         std::to_string(n.needed);
}

bool SameNote(const RecordNote& a, const RecordNote& b) {
  return a.line == b.line && a.kind == b.kind && a.group == b.group &&
         a.patient_id == b.patient_id && a.value == b.value && a.number == b.number &&
         a.needed == b.needed;
}

// Ages are compared exactly. The reference takes them from qv::ParseAge and qv::AgeOnDate, so this
// checks how ages are used, not how they are worked out.
bool SameGroup(const qv::PatientGroup& a, const qv::PatientGroup& b) {
  return a.patient_id == b.patient_id && a.patient_name == b.patient_name && a.sex == b.sex &&
         a.age == b.age && a.sample_date == b.sample_date && a.results == b.results &&
         a.preliminary == b.preliminary && a.cancelled == b.cancelled &&
         a.first_line == b.first_line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const Layout layout = LayoutOf(input);
  // Without the min, substr would throw on an input shorter than the head.
  const std::string_view body = input.substr(std::min(size, kHead));
  if (const std::optional<std::string> refusal = qv::LayoutRefusal(layout)) {
    try {
      // The constructor itself must throw, with the text LayoutRefusal gave. Only qv::Error is
      // caught; another exception would end the run.
      const qv::LayoutResults results(layout, body);
      Fail("a layout that cannot read was read");
    } catch (const qv::Error& e) {
      FUZZ_CHECK(qv::ErrorMessage(e) == *refusal, "refused otherwise: " + Quoted(qv::ErrorMessage(e)));
    }
    return 0;
  }

  // The text: the bytes, or UTF-8 converted strictly.
  qv::LayoutText text;
  qv::Utf8Refusal refusal;
  // A byte order mark makes the file UTF-8 whatever encoding the layout names.
  const bool converted =
      layout.encoding == qv::TextEncoding::kUtf8 || body.starts_with(qv::kUtf8ByteOrderMark);
  const bool read = text.Read(layout, body, refusal);
  FUZZ_CHECK(text.converted() == converted, "converted or not, wrongly");
  if (converted) {
    qv::Utf8Refusal expected_refusal;
    const std::optional<std::string> strict =
        qv::Utf8ToSjisStrict(qv::Utf8ResultText(body), expected_refusal);
    FUZZ_CHECK(read == strict.has_value(), "refused or not, wrongly: " + Quoted(body));
    if (!read) {
      // Both the place and the character of the refusal must agree, not just the fact of it.
      FUZZ_CHECK(refusal.offset == expected_refusal.offset &&
                     refusal.character == expected_refusal.character,
                 "refused at another place");
      return 0;
    }
    // Converted text is also put through CanonicalSjis; Shift-JIS input, checked below, is not.
    FUZZ_CHECK(text.text() == qv::CanonicalSjis(qv::TextPart(*strict)), "converted otherwise");
  } else {
    FUZZ_CHECK(read && text.text() == qv::TextPart(body), "the Shift-JIS text is not the bytes");
  }

  // Both readers get the same converted text, so a difference from here on lies in the reading,
  // not in the conversion.
  const qv::LayoutResults results(layout, text.text());
  const Reference ref = RefRead(text.text(), layout);
  const auto what = [&] { return "\nfile " + Quoted(text.text()); };

  std::string notes;
  for (const RecordNote& n : results.notes()) notes += DescribeNote(n);
  std::string expected_notes;
  for (const RecordNote& n : ref.notes) expected_notes += DescribeNote(n);
  // The sizes are compared first because std::equal takes only the start of the second range and
  // would read past a shorter one.
  FUZZ_CHECK(results.notes().size() == ref.notes.size() &&
                 std::equal(ref.notes.begin(), ref.notes.end(), results.notes().begin(), SameNote),
             "notes" + notes + "\nexpected" + expected_notes + what());
  // The message is thrown away: the call only makes sure that it can be built from whatever notes
  // came up.
  qv::NotesMessage(results.notes());

  // This has to hold before the loop below uses the reference's indexes on the reader's groups.
  FUZZ_CHECK(results.groups().size() == ref.groups.size(),
             "groups " + std::to_string(results.groups().size()) + ", expected " +
                 std::to_string(ref.groups.size()) + what());
  // Left empty, so the values checked below are made without any item to match.
  const qv::ItemDatabase database;
  for (std::size_t g = 0; g < ref.groups.size(); ++g) {
    const qv::PatientGroup& group = results.groups()[g];
    FUZZ_CHECK(
        SameGroup(group, ref.groups[g].group),
        "group " + std::to_string(g) + " " + Quoted(group.patient_id) + " otherwise" + what());
    // Looking a group up by its ID and day must lead back to its own index, so no two groups may
    // share both.
    FUZZ_CHECK(results.FindGroup(group.patient_id, group.sample_date) == g, "group not found");
    const qv::GroupRows rows = results.Rows(g);
    const std::vector<RefRow>& expected = ref.groups[g].rows;
    FUZZ_CHECK(rows.rows().size() == expected.size(),
               "rows of group " + std::to_string(g) + what());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const qv::ResultRow& r = rows.rows()[i];
      const RefRow& e = expected[i];
      FUZZ_CHECK(r.line == e.line && r.item_name == e.item_name && r.item_code == e.item_code &&
                     r.result == e.result && r.unit == e.unit && r.flag_code == e.flag_code &&
                     r.status_code == e.status_code && r.form == e.form && r.flag == e.flag &&
                     r.status == e.status,
                 "row " + std::to_string(i) + " of group " + std::to_string(g) + " (line " +
                     std::to_string(e.line) + ") otherwise: " + Quoted(r.item_name) + " " +
                     Quoted(r.result) + what());
      const qv::RowResult result = qv::ResultOf(r, layout.find, database);
      // The value is the result with the text of its form added, and nothing else changed.
      FUZZ_CHECK(result.value == std::string(r.result) + std::string(qv::FormText(r.form)),
                 "the value as written is " + Quoted(result.value));
    }
  }
  return 0;
}
