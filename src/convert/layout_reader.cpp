#include "convert/layout_reader.h"

#include <algorithm>
#include <array>
#include <functional>

#include "convert/utf8_import.h"
#include "interaction/error_messages.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "text/short_bytes.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace qv {

namespace {

using Fields = std::array<std::string_view, kRoleCount>;

// The roles a row of a group gives (ResultRow); the others are the group's.
constexpr Role kRowRoles[] = {Role::kItemName, Role::kItemCode, Role::kResult, Role::kResultForm,
                              Role::kFlag,     Role::kStatus,   Role::kUnit};

// By column, from 1: the role whose field it is (its index in Fields), or -1;
// only the roles of a row with `rows_only`.
std::vector<int> SlotsOf(const Layout& layout, bool rows_only = false) {
  const std::uint32_t last = *std::max_element(layout.columns.begin(), layout.columns.end());
  std::vector<int> slots(last, -1);
  for (std::size_t r = 0; r < kRoleCount; ++r) {
    if (layout.columns[r] == 0) continue;
    if (rows_only && std::find(std::begin(kRowRoles), std::end(kRowRoles), static_cast<Role>(r)) ==
                         std::end(kRowRoles)) {
      continue;
    }
    slots[layout.columns[r] - 1] = static_cast<int>(r);
  }
  return slots;
}

// The first column of a row's role.
std::size_t FirstRowColumn(const Layout& layout) {
  std::size_t first = SIZE_MAX;
  for (const Role role : kRowRoles) {
    if (layout.has(role)) first = std::min<std::size_t>(first, layout.column(role));
  }
  return first == SIZE_MAX ? 1 : first;
}

const Layout& Usable(const Layout& layout) {
  if (const std::optional<std::string> refusal = LayoutRefusal(layout))
    throw RefusalError(*refusal);
  return layout;
}

std::optional<ResultForm> FormOf(const Layout& layout, std::string_view code) {
  if (const ResultForm* form = layout.forms.Find(code)) return *form;
  if (code.empty()) return ResultForm::kAsWritten;
  return std::nullopt;
}

LabFlag FlagOf(const Layout& layout, std::string_view code) {
  if (const LabFlag* flag = layout.flags.Find(code)) return *flag;
  return code.empty() ? LabFlag::kNone : LabFlag::kUnknown;
}

ReportStatus StatusOf(const Layout& layout, std::string_view code) {
  if (!layout.has(Role::kStatus)) return ReportStatus::kFinal;
  const ReportStatus* status = layout.statuses.Find(code);
  return status ? *status : ReportStatus::kUnknown;
}

Sex SexOf(const Layout& layout, std::string_view code) {
  const Sex* sex = layout.sexes.Find(code);
  return sex ? *sex : Sex::Unspecified;
}

RecordNote::Kind SplitNote(SplitError error) {
  switch (error) {
    case SplitError::kTextAfterQuote:
      return RecordNote::Kind::kTextAfterQuote;
    case SplitError::kCutCharacter:
      return RecordNote::Kind::kCutCharacter;
    case SplitError::kUnclosedQuote:
    case SplitError::kNone:
      break;
  }
  return RecordNote::Kind::kUnclosedQuote;
}

void AppendValue(std::string& text, std::string_view before, std::string_view value,
                 std::string_view after) {
  text += before;
  text += value;
  text += after;
}

// Whether the `n` bytes at `a` and `b` are the same, eight at a time.
bool SameLong(const char* a, const char* b, std::size_t n) {
  if (n <= 16) return SameShort(a, b, n);
  std::size_t i = 0;
  for (; i + 8 < n; i += 8) {
    if (!SameShort(a + i, b + i, 8)) return false;
  }
  return SameShort(a + n - 8, b + n - 8, 8);
}

// The fields of a row a record keeps (Record::row), in order, and where
// they are in kRowRoles.
constexpr Role kKeptRoles[] = {Role::kItemName, Role::kItemCode, Role::kResult, Role::kUnit};
constexpr std::size_t kKeptRows[] = {0, 1, 2, 6};

// A row's codes as a record keeps them, in 16 bits: 1 (its fields kept),
// the result form (2 bits), the flag and the status each as 1 + the index
// of their code in the layout's map (5 bits; 0: an empty flag the map does
// not have, or no status column). A code not in the map, or beyond the
// first 30, cannot be kept so: the row is cut again.
//   form kAsWritten, flag "H" (entry 0), no status column -> 0b1'00'00001'00000
constexpr unsigned kCodeEntries = 31;

// 1 + the index of `code` in `map`, or 0 for none; `value`, what it maps
// to, or null.
template <class T>
unsigned EntryOf(const CodeMap<T>& map, std::string_view code, const T*& value) {
  for (std::size_t i = 0; i < map.entries.size(); ++i) {
    if (SameBytes(map.entries[i].first, code)) {
      value = &map.entries[i].second;
      return static_cast<unsigned>(i + 1);
    }
  }
  value = nullptr;
  return 0;
}

// The row's form, flag and status and their codes, from the codes a record keeps.
void RowCodesOf(const Layout& layout, std::uint16_t codes, ResultRow& row) {
  row.form = static_cast<ResultForm>(codes >> 10 & 3);
  const unsigned flag = codes >> 5 & 31;
  const unsigned status = codes & 31;
  if (flag == 0) {
    row.flag = LabFlag::kNone;
    row.flag_code = {};
  } else {
    row.flag = layout.flags.entries[flag - 1].second;
    row.flag_code = layout.flags.entries[flag - 1].first;
  }
  if (status == 0) {
    row.status = ReportStatus::kFinal;
    row.status_code = {};
  } else {
    row.status = layout.statuses.entries[status - 1].second;
    row.status_code = layout.statuses.entries[status - 1].first;
  }
}

}  // namespace

bool LayoutText::Read(const Layout& layout, std::string_view bytes, Utf8Refusal& refusal) {
  own_.clear();
  view_ = {};
  converted_ = layout.encoding == TextEncoding::kUtf8 || bytes.starts_with(kUtf8ByteOrderMark);
  if (!converted_) {
    view_ = TextPart(bytes);
    return true;
  }
  const std::string_view text = Utf8ResultText(bytes);
  own_.reserve(text.size());  // a character's Shift-JIS form is never longer than its UTF-8
  if (!AppendUtf8ToSjisStrict(own_, text, refusal)) {
    own_.clear();
    return false;
  }
  // U+F71A becomes the end-of-file byte, which ends the text.
  own_.resize(TextPart(own_).size());
  if (HasNonCanonicalPairs(own_)) own_ = CanonicalSjis(own_);
  return true;
}

std::string NoteText(const RecordNote& note) {
  using Kind = RecordNote::Kind;
  std::string text = std::to_string(note.line);
  text += texts::kNoteLineSuffix;
  if (!note.patient_id.empty()) {
    text += texts::kNotePatientId;
    text += note.patient_id;
  }
  text += texts::kNoteColon;
  switch (note.kind) {
    case Kind::kUnclosedQuote:
      text += texts::kUnclosedQuote;  // it says what is left out
      return text;
    case Kind::kTextAfterQuote:
      text += texts::kTextAfterQuote;
      break;
    case Kind::kCutCharacter:
      AppendValue(text, texts::kCutCharacterPrefix, std::to_string(note.number),
                  texts::kCutCharacterSuffix);
      break;
    case Kind::kTooFewFields:
      AppendValue(text, texts::kTooFewFieldsPrefix, std::to_string(note.number),
                  texts::kTooFewFieldsMiddle);
      AppendValue(text, {}, std::to_string(note.needed), texts::kTooFewFieldsSuffix);
      break;
    case Kind::kBadSampleDate:
      text += RoleName(Role::kSampleDate);
      AppendValue(text, texts::kValueOpen, note.value, texts::kNotADateSuffix);
      break;
    case Kind::kUnknownForm:
      text += RoleName(Role::kResultForm);
      AppendValue(text, texts::kCodeOpen, note.value, texts::kCodeNotInLayoutSuffix);
      break;
    case Kind::kUnknownFlag:
      text += RoleName(Role::kFlag);
      AppendValue(text, texts::kCodeOpen, note.value, texts::kCodeNotInLayoutSuffix);
      return text;
    case Kind::kUnknownStatus:
      text += RoleName(Role::kStatus);
      AppendValue(text, texts::kCodeOpen, note.value, texts::kCodeNotInLayoutSuffix);
      return text;
    case Kind::kBadBirthDate:
      text += RoleName(Role::kBirthDate);
      AppendValue(text, texts::kValueOpen, note.value, texts::kNotADateSuffix);
      text += texts::kAgeNotGiven;
      return text;
    case Kind::kBirthAfterSample:
      text += texts::kBirthAfterSample;
      text += texts::kAgeNotGiven;
      return text;
    case Kind::kBadAge:
      text += RoleName(Role::kAge);
      AppendValue(text, texts::kValueOpen, note.value, texts::kAgeNotInRangeSuffix);
      text += texts::kAgeNotGiven;
      return text;
    case Kind::kSexDiffers:
      AppendValue(text, RoleName(Role::kSex), texts::kDiffersInGroupSuffix, texts::kSexNotGiven);
      return text;
    case Kind::kAgeDiffers:
      AppendValue(text, RoleName(Role::kAge), texts::kDiffersInGroupSuffix, texts::kAgeNotGiven);
      return text;
    case Kind::kNameDiffers:
      AppendValue(text, RoleName(Role::kPatientName), texts::kDiffersInGroupSuffix, {});
      return text;
  }
  text += texts::kNoteLeftOut;
  return text;
}

std::string NotesMessage(std::span<const RecordNote> notes, std::size_t limit) {
  std::string message;
  for (std::size_t i = 0; i < notes.size() && i < limit; ++i) {
    if (i > 0) message += "\r\n";
    message += NoteText(notes[i]);
  }
  if (notes.size() > limit) {
    message += "\r\n";
    AppendValue(message, texts::kMoreNotesPrefix, std::to_string(notes.size() - limit),
                texts::kMoreNotesSuffix);
  }
  return message;
}

Patient PatientFor(const Layout& layout, const PatientGroup& group, const Patient& fallback) {
  Patient patient = fallback;
  if (layout.has(Role::kSex)) patient.sex = group.sex;
  if (layout.has(Role::kBirthDate) || layout.has(Role::kAge)) patient.age = group.age;
  return patient;
}

RowResult ResultOf(const ResultRow& row, FindItem find, const ItemDatabase& database) {
  RowResult result;
  result.shown = row.item_name.empty() ? row.item_code : row.item_name;
  switch (find) {
    case FindItem::kByName:
      result.name = row.item_name;
      break;
    case FindItem::kByCode:
      result.name = row.item_code;
      break;
    case FindItem::kByCodeThenName:
      const bool by_code = !row.item_code.empty() && database.ContainsName(row.item_code);
      result.name = by_code ? row.item_code : row.item_name;
      break;
  }
  result.value.reserve(row.result.size() + 6);
  result.value += row.result;
  result.value += FormText(row.form);
  return result;
}

LayoutResults::LayoutResults(const Layout& layout, std::string_view text, Progress& progress)
    : layout_(Usable(layout)),
      text_(text),
      splitter_(layout.delimiter, layout.quotes, layout.widths, SlotsOf(layout)),
      row_splitter_(layout.delimiter, layout.quotes, layout.widths, SlotsOf(layout, true)),
      row_first_(FirstRowColumn(layout)) {
  if (layout.delimiter != Delimiter::kFixed) splitter_.MarkField(row_first_);
  patient_first_ = true;
  for (const Role role : {Role::kPatientId, Role::kPatientName, Role::kSex, Role::kBirthDate,
                          Role::kAge, Role::kSampleDate}) {
    if (layout.column(role) >= row_first_) patient_first_ = false;
  }
  for (std::size_t r = 0; r < kRowFields; ++r) {
    const std::uint32_t column = layout.column(kRowRoles[r]);
    row_fields_[r] = column == 0 ? -1 : static_cast<int>(column - row_first_);
    row_last_ = std::max(row_last_, row_fields_[r]);
  }
  Read(progress);
}

void LayoutResults::Read(Progress& progress) {
  using Kind = RecordNote::Kind;
  const std::size_t size = text_.size();
  const std::size_t wanted = splitter_.wanted_fields();
  std::size_t at = 0;
  std::uint64_t line = 1;
  for (std::uint32_t skipped = 0; skipped < layout_.header_lines && at < size; ++skipped) {
    at = NextLine(text_, LineEnd(text_, at));
    ++line;
  }
  Fields fields;
  std::string scratch;
  FieldMarks marks = splitter_.Marks(text_);
  // The last record whose bytes before its first field of a row (its
  // prefix) say all there is of its patient (every column of the patient
  // comes before the row's: patient_first_): a record that starts with the
  // same bytes has the same fields there, so it is of the same group and
  // only its row is cut (as the rows of one patient follow one another,
  // mostly all of them).
  std::size_t prefix_begin = 0;
  std::size_t prefix_size = 0;  // 0: none
  std::size_t prefix_group = RecordNote::kNoGroup;
  std::string prefix_id;
  ProgressSteps steps(progress, size);
  while (at < size) {
    steps.Count(at);
    if (text_[at] == '\r' || text_[at] == '\n') {  // an empty line
      at = NextLine(text_, at);
      ++line;
      continue;
    }
    if (prefix_size != 0 && ReadAlike(at, line, steps, prefix_begin, prefix_size, prefix_group)) {
      continue;
    }
    if (prefix_size != 0 && size - at >= prefix_size &&
        SameLong(text_.data() + at, text_.data() + prefix_begin, prefix_size)) {
      const std::size_t marked = at + prefix_size;
      const RecordSplit rest =
          splitter_.SplitFrom(text_, marked, row_first_, fields, scratch, marks);
      fields[static_cast<std::size_t>(Role::kPatientId)] = prefix_id;
      if (rest.error != SplitError::kNone) {
        Note(SplitNote(rest.error), line, RecordNote::kNoGroup, {}, {}, rest.error_field);
      } else if (rest.fields < wanted) {
        Note(Kind::kTooFewFields, line, RecordNote::kNoGroup, fields, {}, rest.fields, wanted);
      } else {
        AddRow(at, marked, line, fields, prefix_group);
      }
      line += rest.line_ends;
      at = rest.next;
      continue;
    }
    const RecordSplit record = splitter_.Split(text_, at, fields, scratch, marks);
    if (record.error != SplitError::kNone) {
      Note(SplitNote(record.error), line, RecordNote::kNoGroup, {}, {}, record.error_field);
    } else if (record.fields < wanted) {
      Note(Kind::kTooFewFields, line, RecordNote::kNoGroup, fields, {}, record.fields, wanted);
    } else {
      bool clean = false;
      const std::size_t group = AddRecord(at, record.marked, line, fields, clean);
      if (clean && record.plain && record.marked != SIZE_MAX && record.marked > at &&
          patient_first_) {
        prefix_begin = at;
        prefix_size = record.marked - at;
        prefix_group = group;
        prefix_id.assign(Field(fields, Role::kPatientId));
      }
    }
    line += record.line_ends;
    at = record.next;
  }
}

std::size_t LayoutResults::ReadAlike(std::size_t& at, std::uint64_t& line, ProgressSteps& steps,
                                     std::size_t prefix_begin, std::size_t prefix_size,
                                     std::size_t g) {
  // Splitting (SplitNear) and AddRow at once, on the row alone, for the rows
  // of the usual shape: all there is in 128 bytes from their first field, no
  // quote but in quoted fields after the last, every code in the layout's
  // maps. Any other row is left to Read.
  const char* const t = text_.data();
  const std::size_t size = text_.size();
  const char delimiter = layout_.delimiter == Delimiter::kTab ? '\t' : ',';
  const bool has_form = layout_.has(Role::kResultForm) || !layout_.forms.empty();
  const bool has_flag = layout_.has(Role::kFlag);
  const bool has_status = layout_.has(Role::kStatus);
  if (prefix_size >= 255 || row_last_ < 0) return 0;
  const auto needed = static_cast<std::size_t>(row_last_);
  // The row's roles that have a column (by index in kRowRoles), and where.
  std::size_t roles[kRowFields];
  std::size_t columns[kRowFields];
  std::size_t present = 0;
  for (std::size_t r = 0; r < kRowFields; ++r) {
    if (row_fields_[r] < 0) continue;
    roles[present] = r;
    columns[present++] = static_cast<std::size_t>(row_fields_[r]);
  }
  std::string_view row[kRowFields];  // those of no column stay empty
  PatientGroup& group = groups_[g];
  GroupState& state = states_[g];
  // As many records as the index may still take, and where the last may start.
  if (size < prefix_size + 128 || line >= kEnd || records_.size() >= kEnd) return 0;
  const std::size_t last_at = std::min<std::size_t>(size - prefix_size - 128, kOffsetMask);
  const std::size_t most = std::min<std::uint64_t>(kEnd - line, kEnd - records_.size());
  std::size_t read = 0;
  for (;; ++read) {
    if (at > last_at || read == most || !SameLong(t + at, t + prefix_begin, prefix_size)) {
      return read;
    }
    const char* const p = t + at + prefix_size;
    const NearMarks marks(p, delimiter, layout_.quotes);
    std::size_t end = marks.NextOther(0);
    if (end == NearMarks::kSize) return read;
    // Where the row's fields end: the delimiters before `end`, then `end`;
    // the last must end before a quote, at a delimiter of its own.
    std::uint8_t ends[NearMarks::kSize + 1];
    const std::size_t count = marks.Delimiters(end, needed, ends);
    ends[count] = static_cast<std::uint8_t>(end);
    if (needed + (p[end] == '"' ? 1 : 0) > count) return read;
    for (std::size_t i = 0; i < present; ++i) {
      const std::size_t k = columns[i];
      const std::size_t start = k == 0 ? 0 : ends[k - 1] + std::size_t{1};
      row[roles[i]] = TrimSpaces(std::string_view(p + start, ends[k] - start));
    }
    end = marks.PastQuotedFields(end);
    if (end == NearMarks::kSize) return read;
    // The codes, all in the layout's maps (else Read notes them).
    ResultForm form = ResultForm::kAsWritten;
    if (has_form) {
      const std::optional<ResultForm> mapped = FormOf(layout_, row[3]);
      if (!mapped) return read;
      form = *mapped;
    }
    unsigned flag_entry = 0;
    if (has_flag) {
      const LabFlag* mapped;
      flag_entry = EntryOf(layout_.flags, row[4], mapped);
      if ((!mapped && !row[4].empty()) || flag_entry >= kCodeEntries) return read;
    }
    ReportStatus status = ReportStatus::kFinal;
    unsigned status_entry = 0;
    if (has_status) {
      const ReportStatus* mapped;
      status_entry = EntryOf(layout_.statuses, row[5], mapped);
      if (!mapped || status_entry >= kCodeEntries) return read;
      status = *mapped;
    }

    steps.Count(at);
    if (status == ReportStatus::kCancelled) {
      ++group.cancelled;
    } else {
      ++group.results;
      if (status == ReportStatus::kPreliminary) ++group.preliminary;
    }
    const auto index = static_cast<std::uint32_t>(records_.size());
    Record& record = records_.Add();
    record.place = at | static_cast<std::uint64_t>(prefix_size + 1) << kSkipShift |
                   static_cast<std::uint64_t>(1u << 15 | static_cast<unsigned>(form) << 10 |
                                              flag_entry << 5 | status_entry)
                       << kCodesShift;
    record.line = static_cast<std::uint32_t>(line);
    record.next = kEnd;
    for (std::size_t r = 0; r < std::size(kKeptRows); ++r) {
      const std::string_view field = row[kKeptRows[r]];
      record.row[2 * r] = static_cast<std::uint8_t>(field.empty() ? 0 : field.data() - p);
      record.row[2 * r + 1] = static_cast<std::uint8_t>(field.size());
    }
    if (state.last == kEnd) {
      state.first = index;
    } else {
      records_[state.last].next = index;
    }
    state.last = index;
    line += 1;
    at = NextLine(text_, at + prefix_size + end);
    if (at >= size || t[at] == '\r' || t[at] == '\n') return read + 1;
  }
}

std::size_t LayoutResults::AddRecord(std::uint64_t begin, std::size_t marked, std::uint64_t line,
                                     std::span<const std::string_view> fields, bool& clean) {
  using Kind = RecordNote::Kind;
  clean = false;
  if (layout_.has(Role::kResultForm)) {
    const std::string_view code = Field(fields, Role::kResultForm);
    if (!FormOf(layout_, code)) {
      Note(Kind::kUnknownForm, line, RecordNote::kNoGroup, fields, code);
      return RecordNote::kNoGroup;
    }
  }
  std::optional<CalendarDate> day;
  if (layout_.has(Role::kSampleDate)) {
    const std::string_view date = Field(fields, Role::kSampleDate);
    if (!have_last_date_ || !SameBytes(date, last_date_text_)) {
      last_date_text_.assign(date);
      last_date_ = ParseResultDate(date);
      have_last_date_ = true;
    }
    if (!last_date_) {
      Note(Kind::kBadSampleDate, line, RecordNote::kNoGroup, fields, date);
      return RecordNote::kNoGroup;
    }
    day = last_date_;
  }

  const std::string_view id = Field(fields, Role::kPatientId);
  const std::string_view name = Field(fields, Role::kPatientName);
  const std::string_view sex_code = Field(fields, Role::kSex);
  const std::string_view age_text =
      Field(fields, layout_.has(Role::kBirthDate) ? Role::kBirthDate : Role::kAge);
  std::size_t g;
  if (last_group_ != RecordNote::kNoGroup && SameBytes(id, last_id_) && day == last_day_) {
    g = last_group_;
  } else {
    key_.clear();
    AppendKey(key_, day, id);
    if (const auto found = group_of_key_.find(key_); found != group_of_key_.end()) {
      g = found->second;
    } else {
      g = groups_.size();
      if (g >= kEnd) throw NotEnoughMemoryError();
      group_of_key_.emplace(key_, static_cast<std::uint32_t>(g));
      PatientGroup& group = groups_.emplace_back();
      GroupState& state = states_.emplace_back();
      group.patient_id.assign(id);
      group.patient_name.assign(name);
      group.sample_date = day;
      group.first_line = line;
      group.sex = SexOf(layout_, sex_code);
      state.sex_code.assign(sex_code);
      state.age_text.assign(age_text);
      state.age = AgeOf(age_text, day, line, g, fields);
      group.age = state.age;
    }
    last_group_ = g;
    last_id_.assign(id);
    last_day_ = day;
  }

  PatientGroup& group = groups_[g];
  GroupState& state = states_[g];
  if (line != group.first_line) {
    if (!state.sex_differs && !SameBytes(sex_code, state.sex_code) &&
        SexOf(layout_, sex_code) != SexOf(layout_, state.sex_code)) {
      state.sex_differs = true;
      group.sex = Sex::Unspecified;
      Note(Kind::kSexDiffers, line, g, fields);
    }
    if (!state.age_differs && !SameBytes(age_text, state.age_text) &&
        AgeOf(age_text, day, line, g, fields) != state.age) {
      state.age_differs = true;
      group.age.reset();
      Note(Kind::kAgeDiffers, line, g, fields);
    }
    if (!state.name_differs && !SameBytes(name, group.patient_name)) {
      state.name_differs = true;
      Note(Kind::kNameDiffers, line, g, fields);
    }
  }
  // Another record with these bytes would find its age (a note on a
  // birth date that gives none) unless that is settled.
  clean = state.age_differs || SameBytes(age_text, state.age_text);
  AddRow(begin, marked, line, fields, g);
  return g;
}

void LayoutResults::AddRow(std::uint64_t begin, std::size_t marked, std::uint64_t line,
                           std::span<const std::string_view> fields, std::size_t g) {
  using Kind = RecordNote::Kind;
  const std::optional<ResultForm> form = FormOf(layout_, Field(fields, Role::kResultForm));
  if (!form) {
    return Note(Kind::kUnknownForm, line, RecordNote::kNoGroup, fields,
                Field(fields, Role::kResultForm));
  }
  // The flag and the status as FlagOf and StatusOf map them, and as the
  // record keeps them (kCodeEntries).
  bool kept = true;
  unsigned flag_entry = 0;
  if (layout_.has(Role::kFlag)) {
    const std::string_view code = Field(fields, Role::kFlag);
    const LabFlag* mapped;
    flag_entry = EntryOf(layout_.flags, code, mapped);
    if (!mapped && !code.empty()) {  // LabFlag::kUnknown
      kept = false;
      Note(Kind::kUnknownFlag, line, g, fields, code);
    }
  }
  ReportStatus status = ReportStatus::kFinal;
  unsigned status_entry = 0;
  if (layout_.has(Role::kStatus)) {
    const std::string_view code = Field(fields, Role::kStatus);
    const ReportStatus* mapped;
    status_entry = EntryOf(layout_.statuses, code, mapped);
    if (mapped) {
      status = *mapped;
    } else {
      status = ReportStatus::kUnknown;
      kept = false;
      Note(Kind::kUnknownStatus, line, g, fields, code);
    }
  }
  if (flag_entry >= kCodeEntries || status_entry >= kCodeEntries) kept = false;
  PatientGroup& group = groups_[g];
  GroupState& state = states_[g];
  if (status == ReportStatus::kCancelled) {
    ++group.cancelled;
  } else {
    ++group.results;
    if (status == ReportStatus::kPreliminary) ++group.preliminary;
  }

  if (records_.size() >= kEnd || line >= kEnd || begin > kOffsetMask) {
    throw NotEnoughMemoryError();
  }
  const auto index = static_cast<std::uint32_t>(records_.size());
  Record& record = records_.Add();
  record = Record{};
  record.place = begin;
  record.line = static_cast<std::uint32_t>(line);
  record.next = kEnd;
  if (marked != SIZE_MAX && marked - begin < 255) {
    record.place |= static_cast<std::uint64_t>(marked - begin + 1) << kSkipShift;
    // The row's fields kept where they fit, as views into the text.
    const char* const from = text_.data() + marked;
    const std::less<const char*> before;
    std::uint64_t codes =
        kept ? 1u << 15 | static_cast<unsigned>(*form) << 10 | flag_entry << 5 | status_entry : 0;
    for (std::size_t r = 0; r < std::size(kKeptRoles); ++r) {
      const std::string_view field = Field(fields, kKeptRoles[r]);
      std::uint8_t* const at = &record.row[2 * r];
      at[0] = at[1] = 0;
      if (field.empty()) continue;
      if (before(field.data(), from) || before(text_.data() + text_.size(), field.data()) ||
          static_cast<std::size_t>(field.data() - from) > 255 || field.size() > 255) {
        codes = 0;  // not in the text (written out), or too far
        break;
      }
      at[0] = static_cast<std::uint8_t>(field.data() - from);
      at[1] = static_cast<std::uint8_t>(field.size());
    }
    record.place |= codes << kCodesShift;
  }
  if (state.last == kEnd) {
    state.first = index;
  } else {
    records_[state.last].next = index;
  }
  state.last = index;
}

std::optional<long double> LayoutResults::AgeOf(std::string_view text,
                                                const std::optional<CalendarDate>& sample,
                                                std::uint64_t line, std::size_t group,
                                                std::span<const std::string_view> fields) {
  using Kind = RecordNote::Kind;
  if (text.empty()) return std::nullopt;  // not given
  if (layout_.has(Role::kAge)) {
    const std::optional<long double> age = ParseAge(text, '.');
    if (!age) Note(Kind::kBadAge, line, group, fields, text);
    return age;
  }
  if (!layout_.has(Role::kBirthDate)) return std::nullopt;
  const std::optional<CalendarDate> birth = ParseResultDate(text);
  if (!birth) {
    Note(Kind::kBadBirthDate, line, group, fields, text);
    return std::nullopt;
  }
  const std::optional<long double> age = AgeOnDate(*birth, *sample);
  if (!age) {
    Note(Kind::kBirthAfterSample, line, group, fields);
  } else if (*age > kMaxAge) {
    Note(Kind::kBadAge, line, group, fields, ShownAge(*age));
    return std::nullopt;
  }
  return age;
}

void LayoutResults::Note(RecordNote::Kind kind, std::uint64_t line, std::size_t group,
                         std::span<const std::string_view> fields, std::string_view value,
                         std::size_t number, std::size_t needed) {
  RecordNote& note = notes_.emplace_back();
  note.line = line;
  note.kind = kind;
  note.group = group;
  if (!fields.empty() && layout_.has(Role::kPatientId)) {
    note.patient_id.assign(Field(fields, Role::kPatientId));
  }
  note.value.assign(value);
  note.number = number;
  note.needed = needed;
}

std::vector<RecordNote> LayoutResults::NotesFor(std::size_t group) const {
  std::vector<RecordNote> notes;
  for (const RecordNote& note : notes_) {
    if (note.group == group || note.left_out()) notes.push_back(note);
  }
  return notes;
}

const ResultRow* RowCursor::Next() {
  if (next_ == LayoutResults::kEnd) return nullptr;
  const LayoutResults& results = *results_;
  const Layout& layout = results.layout_;
  const LayoutResults::Record& record = results.records_[next_];
  next_ = record.next;
  const std::uint64_t begin = record.place & LayoutResults::kOffsetMask;
  const std::uint64_t skip = record.place >> LayoutResults::kSkipShift & 0xFF;
  const auto codes = static_cast<std::uint16_t>(record.place >> LayoutResults::kCodesShift);
  ResultRow& row = row_;
  row.line = record.line;
  if (codes != 0) {
    const char* const from = results.text_.data() + begin + skip - 1;
    const auto field = [&](std::size_t r) {
      return std::string_view(from + record.row[2 * r], record.row[2 * r + 1]);
    };
    row.item_name = field(0);
    row.item_code = field(1);
    row.result = field(2);
    row.unit = field(3);
    RowCodesOf(layout, codes, row);
    return &row;
  }
  if (!marks_) marks_.emplace(results.row_splitter_.Marks(results.text_));
  if (skip != 0) {
    results.row_splitter_.SplitFrom(results.text_, begin + skip - 1, results.row_first_, fields_,
                                    scratch_, *marks_);
  } else {
    results.row_splitter_.Split(results.text_, begin, fields_, scratch_, *marks_);
  }
  const auto field = [&](Role role) { return fields_[static_cast<std::size_t>(role)]; };
  row.item_name = field(Role::kItemName);
  row.item_code = field(Role::kItemCode);
  row.result = field(Role::kResult);
  row.unit = field(Role::kUnit);
  row.flag_code = field(Role::kFlag);
  row.status_code = field(Role::kStatus);
  row.form = FormOf(layout, field(Role::kResultForm)).value_or(ResultForm::kAsWritten);
  row.flag = layout.has(Role::kFlag) ? FlagOf(layout, row.flag_code) : LabFlag::kNone;
  row.status = StatusOf(layout, row.status_code);
  return &row;
}

GroupRows LayoutResults::Rows(std::size_t group) const {
  GroupRows out;
  out.rows_.reserve(groups_[group].results + groups_[group].cancelled);
  RowCursor cursor = Cursor(group);
  while (const ResultRow* next = cursor.Next()) {
    ResultRow& row = out.rows_.emplace_back(*next);
    if (cursor.scratch_.empty()) continue;
    // A field written out into the cursor's buffer gets a place of its own.
    const std::string& scratch = cursor.scratch_;
    const std::less<const char*> before;
    for (std::string_view* field : {&row.item_name, &row.item_code, &row.result, &row.unit,
                                    &row.flag_code, &row.status_code}) {
      if (!field->empty() && !before(field->data(), scratch.data()) &&
          before(field->data(), scratch.data() + scratch.size())) {
        *field = out.written_out_.emplace_back(*field);
      }
    }
  }
  return out;
}

LayoutResults::Records::~Records() {
  for (Record* piece : rest_) platform::FreeLarge(piece, kPiece * sizeof(Record));
}

void LayoutResults::Records::AddPiece() {
  rest_.reserve(rest_.size() + 1);  // so that a piece given is never lost
  rest_.push_back(static_cast<Record*>(platform::AllocateLarge(kPiece * sizeof(Record))));
}

void LayoutResults::AppendKey(std::string& key, const std::optional<CalendarDate>& day,
                              std::string_view patient_id) {
  if (day) {
    key += static_cast<char>(day->year >> 8);
    key += static_cast<char>(day->year & 0xFF);
    key += static_cast<char>(day->month);
    key += static_cast<char>(day->day);
  }
  key += patient_id;
}

std::optional<std::size_t> LayoutResults::FindGroup(std::string_view patient_id,
                                                    const std::optional<CalendarDate>& day) const {
  std::string key;
  AppendKey(key, layout_.has(Role::kSampleDate) ? day : std::nullopt, patient_id);
  const auto found = group_of_key_.find(key);
  if (found == group_of_key_.end()) return std::nullopt;
  return found->second;
}

}  // namespace qv
