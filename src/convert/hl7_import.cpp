#include "convert/hl7_import.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "convert/group_lines.h"
#include "convert/name_index.h"
#include "convert/utf8_import.h"
#include "hl7/message.h"
#include "hl7/storage.h"
#include "text/sjis.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace qv {

namespace {

// The laboratory's flag of a result: the first of its OBX-8 flags that
// judges, as a flag column's code would.
struct Flag {
  LabFlag flag = LabFlag::kNone;
  std::string_view code;
};

template <class Text>
Flag FlagOf(const hl7::BasicResult<Text>& result) {
  for (const std::string_view code : result.abnormal_flags) {
    switch (hl7::AbnormalFlagOf(code)) {
      case hl7::AbnormalFlag::kNormal:
        return {LabFlag::kNormal, code};
      case hl7::AbnormalFlag::kLow:
        return {LabFlag::kLow, code};
      case hl7::AbnormalFlag::kHigh:
        return {LabFlag::kHigh, code};
      case hl7::AbnormalFlag::kCriticalLow:
        return {LabFlag::kCriticalLow, code};
      case hl7::AbnormalFlag::kCriticalHigh:
        return {LabFlag::kCriticalHigh, code};
      case hl7::AbnormalFlag::kAbnormal:
      case hl7::AbnormalFlag::kCriticalAbnormal:
        return {LabFlag::kAbnormal, code};
      case hl7::AbnormalFlag::kBelowScale:
      case hl7::AbnormalFlag::kAboveScale:
      case hl7::AbnormalFlag::kOther:
        break;
    }
  }
  return {};
}

// `number` with its "." as `separator`.
void AppendNumber(std::string& out, std::string_view number, char separator) {
  const std::size_t start = out.size();
  out += number;
  std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '.', separator);
}

// MessageValue, into `out`.
template <class Text>
void AssignValue(std::string& out, const hl7::BasicResult<Text>& result, char separator) {
  out.clear();
  const std::string_view value = result.value;
  if (separator != '.') {
    if (result.kind == hl7::ValueKind::kNumber && hl7::IsHl7Number(value)) {
      AppendNumber(out, value, separator);
      return;
    }
    if (result.kind == hl7::ValueKind::kStructuredNumber && !result.number.empty()) {
      out += result.comparator;
      AppendNumber(out, result.number, separator);
      return;
    }
  }
  out += value;
  std::replace(out.begin(), out.end(), hl7::kLineBreak, ' ');
}

std::optional<CalendarDate> CollectionDay(const hl7::Subject& subject) {
  const std::optional<hl7::Date> date = hl7::ParseDate(subject.collection_time);
  if (!date) return std::nullopt;
  return CalendarDate{date->year, date->month, date->day};
}

// The item database with its names indexed, or a copy of it whose names
// compare by their characters (WithNamesByCharacters).
struct IndexedNames {
  explicit IndexedNames(const ItemDatabase& items) : database(items), index(items) {}
  explicit IndexedNames(ItemDatabase&& copy) : own(std::move(copy)), database(*own), index(*own) {}
  IndexedNames(const IndexedNames&) = delete;
  IndexedNames& operator=(const IndexedNames&) = delete;

  std::optional<ItemDatabase> own;
  const ItemDatabase& database;
  NameIndex index;
};

// What a result's OBX-11 makes of its line: none (named as left out), or
// a line (the unverified named as such too).
enum class RowStatus : std::uint8_t { kLine, kUnverified, kWrongOrDeleted, kCancelled, kNoResult };

template <class Text>
RowStatus RowStatusOf(const hl7::BasicResult<Text>& result) {
  switch (result.status_group) {
    case hl7::StatusGroup::kNeverUsed:
      return RowStatus::kWrongOrDeleted;
    case hl7::StatusGroup::kNoResult:
      return std::string_view(result.status) == "X" ? RowStatus::kCancelled : RowStatus::kNoResult;
    case hl7::StatusGroup::kUnverified:
      return RowStatus::kUnverified;
    case hl7::StatusGroup::kFinal:
      break;
  }
  return RowStatus::kLine;
}

// Names the result under its status where the statuses message names it;
// true where it gets its line.
bool NameStatus(GroupLines& lines, RowStatus status, std::uint32_t id, std::string_view shown) {
  switch (status) {
    case RowStatus::kLine:
      return true;
    case RowStatus::kUnverified:
      lines.NameStatus(GroupLines::Status::kUnverified, id, shown);
      return true;
    case RowStatus::kWrongOrDeleted:
      lines.NameStatus(GroupLines::Status::kWrongOrDeleted, id, shown);
      return false;
    case RowStatus::kCancelled:
      lines.NameStatus(GroupLines::Status::kCancelled, id, shown);
      return false;
    case RowStatus::kNoResult:
      lines.NameStatus(GroupLines::Status::kNoResult, id, shown);
      return false;
  }
  return false;
}

// The unit a result without item shows in the critical notice.
template <class Text>
std::string_view UnitOf(const hl7::BasicResult<Text>& result) {
  return std::string_view(result.unit_text).empty() ? result.unit_code : result.unit_text;
}

// The report lines of HL7 results, one at a time.
class MessageLines {
 public:
  // `by_characters`: the results' names compare by their characters, and
  // `names` is the database for that (WithNamesByCharacters).
  MessageLines(const IndexedNames& names, bool by_characters, Document& document, Dialogs& dialogs,
               const ConvertOptions& judging)
      : lines_(names.database, names.index, document, dialogs, judging),
        index_(names.index),
        by_characters_(by_characters),
        separator_(judging.separator) {}

  template <class Text>
  void Add(const hl7::BasicResult<Text>& result) {
    // The item: the first of the names that is a Name; the code as written
    // where none is.
    std::uint32_t id = NameIndex::kNone;
    std::string_view shown;
    const std::vector<std::string_view> names = hl7::LookupNames(result);
    for (std::size_t k = 0; k < names.size() && id == NameIndex::kNone; ++k) {
      std::string_view name = names[k];
      if (by_characters_ && HasNonCanonicalPairs(name)) {
        canonical_[k] = CanonicalSjis(name);
        name = canonical_[k];
      }
      if (k == 0) shown = name;
      id = index_.Find(name);
    }
    if (!NameStatus(lines_, RowStatusOf(result), id, shown)) return;
    AssignValue(value_, result, separator_);
    const Flag flag = FlagOf(result);
    lines_.Add({id, shown, value_, UnitOf(result), flag.flag, flag.code});
  }

  void Finish(std::string_view judgement) { lines_.Finish(judgement, {}); }

 private:
  GroupLines lines_;
  const NameIndex& index_;
  const bool by_characters_;
  const char separator_;
  std::string canonical_[3];
  std::string value_;
};

// The names of `database` for decoded texts: a copy whose names take their
// canonical codes, or nothing where every name has them already.
std::unique_ptr<IndexedNames> ByCharacters(const ItemDatabase& database) {
  std::optional<ItemDatabase> copy = WithNamesByCharacters(database);
  if (!copy) return nullptr;
  return std::make_unique<IndexedNames>(std::move(*copy));
}

JudgedPatient JudgedFor(const hl7::Subject& subject, const Patient& fallback) {
  return {PatientOfSubject(subject, fallback), FilePatientOfSubject(subject)};
}

// Converts the group of `again` (its index), else the only one, else the
// one `chooser` chooses (ImportMessageFile).
bool ImportMessages(const std::string& path, std::string_view bytes, const MessageFileBytes* again,
                    PatientChooser* chooser, const ItemDatabase& database, Document& document,
                    Dialogs& dialogs, const ConvertOptions& options, Progress& progress,
                    MessageFileBytes* read, JudgedPatient* judged) {
  std::unique_ptr<MessageReports> reports;
  try {
    reports = std::make_unique<MessageReports>(bytes, database);
  } catch (const hl7::MessageRefusal& refusal) {
    dialogs.Information(hl7::RefusalMessage(path, refusal));
    return false;
  }
  const std::vector<PatientGroup>& groups = reports->groups();
  if (groups.empty()) {
    dialogs.Information(texts::kHl7NoResults);
    return false;
  }
  std::optional<std::size_t> group;
  if (again) {
    if (again->group >= groups.size()) return false;
    group = again->group;
  } else if (groups.size() == 1) {
    group = 0;
  } else {
    group = chooser->ChoosePatient(groups);
    progress.Waited();
    if (!group) return false;
  }
  document.Clear();
  JudgedPatient who = reports->Convert(*group, document, dialogs, options, progress);
  if (read) {
    read->path = path;
    read->bytes.assign(bytes);
    read->group = *group;
  }
  if (judged) *judged = std::move(who);
  return true;
}

}  // namespace

template <class Text>
std::string MessageValue(const hl7::BasicResult<Text>& result, char separator) {
  std::string value;
  AssignValue(value, result, separator);
  return value;
}
template std::string MessageValue(const hl7::Result&, char);
template std::string MessageValue(const hl7::ResultView&, char);

Patient PatientOfSubject(const hl7::Subject& subject, const Patient& fallback) {
  return {subject.patient.sex, subject.age ? subject.age : fallback.age};
}

FilePatient FilePatientOfSubject(const hl7::Subject& subject) {
  return {subject.patient.id, subject.patient.DisplayName(), CollectionDay(subject), true,
          subject.age.has_value()};
}

PatientGroup ChooserGroupOf(const hl7::GroupSummary& summary) {
  PatientGroup group;
  group.patient_id = summary.subject.patient.id;
  group.patient_name = summary.subject.patient.DisplayName();
  group.sex = summary.subject.patient.sex;
  group.age = summary.subject.age;
  group.sample_date = CollectionDay(summary.subject);
  group.results = summary.result_count;
  group.preliminary = summary.unverified_count;
  group.cancelled = summary.row_count - summary.result_count;
  group.first_line = summary.first_line;
  return group;
}

// ---------------------------------------------------------------------------
// A file's groups

struct MessageReports::Names : IndexedNames {
  using IndexedNames::IndexedNames;
};

// What the lines of each group need, kept as the file is read: per result,
// in file order, one row of bytes, the rows of a group in pieces of up to a
// megabyte, each reserved whole so that nothing moves or is copied again:
//   the item's id in the index the group's lines use (4 bytes, as in memory)
//   RowStatus, and 8 for an NM, 16 for an SN of one number (kNumber,
//     kStructuredNumber); the LabFlag
//   the value as its line prints it, its line breaks spaces: a size (7 bits
//     a byte, the low first, the high bit where more follow) and the bytes
//   with a flag: the flag's code, a byte's size and the bytes
//   without item: the first name (its size and bytes), and with a critical
//     flag the unit (its size and bytes)
// "OBX|1|NM|3A015^TP^JC10||6.8|g/dL|||H|||F", TP's id 7 -> 07 00 00 00 08 02 03 "6.8" 01 "H"
struct MessageReports::Kept {
  // So much of the file's results is kept at most, counted by the room
  // reserved; beyond it none is, and Convert reads the file again.
  static constexpr std::size_t kMostBytes = std::size_t{48} << 20;
  static constexpr std::size_t kLargestPiece = std::size_t{1} << 20;
  static constexpr std::size_t kFirstPiece = 256;
  // A value whose "." may be the decimal separator: an NM, which is
  // written with it where it is an HL7 number, and an SN of one number.
  static constexpr std::uint8_t kNumber = 8;
  static constexpr std::uint8_t kStructuredNumber = 16;

  struct Group {
    std::vector<std::string> pieces;
    bool as_is = false;    // some of its results are Shift-JIS as it comes
    bool decoded = false;  // some were decoded
  };

  // One row as Convert reads it back.
  struct Row {
    std::uint32_t id = NameIndex::kNone;
    RowStatus status = RowStatus::kLine;
    std::uint8_t number = 0;  // kNumber, kStructuredNumber or 0
    LabFlag flag = LabFlag::kNone;
    std::string_view value, flag_code, shown, unit;
  };

  static std::size_t SizeOfSize(std::size_t size) {
    std::size_t bytes = 1;
    while (size >= 0x80) size >>= 7, ++bytes;
    return bytes;
  }
  // Writes `text` at `at`, after its size where `sized`; gives its end.
  static char* PutText(char* at, std::string_view text, bool sized = true) {
    if (sized) {
      std::size_t size = text.size();
      while (size >= 0x80) {
        *at++ = static_cast<char>((size & 0x7F) | 0x80);
        size >>= 7;
      }
      *at++ = static_cast<char>(size);
    }
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    return at + text.size();
  }
  static std::string_view TakeText(const char*& at) {
    std::size_t size = 0;
    for (int shift = 0;; shift += 7) {
      const auto byte = static_cast<unsigned char>(*at++);
      size |= std::size_t{byte & 0x7Fu} << shift;
      if (byte < 0x80) break;
    }
    const std::string_view text(at, size);
    at += size;
    return text;
  }
  static Row Take(const char*& at) {
    Row row;
    std::memcpy(&row.id, at, sizeof row.id);
    at += sizeof row.id;
    const auto head = static_cast<std::uint8_t>(*at++);
    row.status = static_cast<RowStatus>(head & 7);
    row.number = head & (kNumber | kStructuredNumber);
    row.flag = static_cast<LabFlag>(*at++);
    row.value = TakeText(at);
    if (row.flag != LabFlag::kNone) {
      const auto size = static_cast<std::uint8_t>(*at++);
      row.flag_code = std::string_view(at, size);
      at += size;
    }
    if (row.id == NameIndex::kNone) {
      row.shown = TakeText(at);
      if (IsLabCritical(row.flag)) row.unit = TakeText(at);
    }
    return row;
  }
  static bool IsLabCritical(LabFlag flag) {
    return flag == LabFlag::kCriticalHigh || flag == LabFlag::kCriticalLow ||
           flag == LabFlag::kCritical;
  }

  // Where a row of `size` bytes goes in `group`: the end of its last piece,
  // or a new piece; null once more than kMostBytes would be reserved.
  std::string* Room(Group& group, std::size_t size) {
    if (!group.pieces.empty()) {
      std::string& last = group.pieces.back();
      if (last.capacity() - last.size() >= size) return &last;
    }
    const std::size_t grown = group.pieces.empty() ? kFirstPiece : 2 * group.pieces.back().size();
    const std::size_t room = std::max(size, std::min(grown, kLargestPiece));
    if (room > kMostBytes - reserved) return nullptr;
    reserved += room;
    group.pieces.emplace_back().reserve(room);
    return &group.pieces.back();
  }

  std::vector<Group> groups;
  std::size_t reserved = 0;
  std::string canonical[3];  // names whose codes were made canonical
  bool by_characters_made = false;
};

MessageReports::MessageReports(std::string_view bytes, const ItemDatabase& database)
    : bytes_(bytes), database_(database), kept_(std::make_unique<Kept>()) {
  as_is_ = std::make_unique<Names>(database_);
  // The groups as hl7::ListResultGroups makes them, the results' rows kept
  // on the way.
  hl7::ResultReader reader(bytes);
  std::uint64_t version = 0;
  std::size_t index = 0;
  bool any = false;
  while (const hl7::ResultView* result = reader.Next()) {
    if (!any || version != reader.subject_version()) {
      any = true;
      version = reader.subject_version();
      const auto same = [&](const hl7::GroupSummary& group) {
        return hl7::SameGroup(group.subject, reader.subject());
      };
      const auto found = std::find_if(summaries_.rbegin(), summaries_.rend(), same);
      if (found == summaries_.rend()) {
        summaries_.emplace_back();
        summaries_.back().subject = reader.subject();
        if (kept_) kept_->groups.emplace_back();
        index = summaries_.size() - 1;
      } else {
        index = static_cast<std::size_t>(summaries_.rend() - found) - 1;
      }
    }
    hl7::GroupSummary& group = summaries_[index];
    if (group.row_count++ == 0) group.first_line = result->line;
    if (result->status_group == hl7::StatusGroup::kFinal ||
        result->status_group == hl7::StatusGroup::kUnverified) {
      ++group.result_count;
    }
    if (result->status_group == hl7::StatusGroup::kUnverified) ++group.unverified_count;
    if (result->character_set != hl7::CharacterSet::kAsIs) group.decoded = true;
    if (kept_) Keep(index, *result);
  }
  groups_.reserve(summaries_.size());
  bool decoded = false;
  for (const hl7::GroupSummary& summary : summaries_) {
    groups_.push_back(ChooserGroupOf(summary));
    decoded = decoded || summary.decoded;
  }
  if (decoded && !by_characters_ && !(kept_ && kept_->by_characters_made)) {
    if (std::optional<ItemDatabase> copy = WithNamesByCharacters(database_)) {
      by_characters_ = std::make_unique<Names>(std::move(*copy));
    }
  }
  // A group whose results are partly decoded compares all its names by
  // their characters: those read as they came were looked up otherwise.
  if (kept_) {
    for (Kept::Group& group : kept_->groups) {
      if (group.as_is && group.decoded) group.pieces = {};
    }
  }
}

void MessageReports::Keep(std::size_t index, const hl7::ResultView& result) {
  Kept& kept = *kept_;
  Kept::Group& group = kept.groups[index];
  const bool decoded = result.character_set != hl7::CharacterSet::kAsIs;
  (decoded ? group.decoded : group.as_is) = true;
  if (decoded && !kept.by_characters_made) {
    kept.by_characters_made = true;
    if (std::optional<ItemDatabase> copy = WithNamesByCharacters(database_)) {
      by_characters_ = std::make_unique<Names>(std::move(*copy));
    }
  }
  // The item, as MessageLines finds it: the first of the code, the
  // alternate code and the text (each once, none empty) that is a Name.
  const NameIndex& index_of_names = NamesFor(decoded).index;
  const std::string_view names[] = {result.code, result.alternate_code, result.text};
  std::uint32_t id = NameIndex::kNone;
  std::string_view shown;
  bool first = true;
  for (std::size_t k = 0; k < std::size(names) && id == NameIndex::kNone; ++k) {
    std::string_view name = names[k];
    if (name.empty() || (k > 0 && name == names[0]) || (k > 1 && name == names[1])) continue;
    if (decoded && HasNonCanonicalPairs(name)) {
      kept.canonical[k] = CanonicalSjis(name);
      name = kept.canonical[k];
    }
    if (first) shown = name;
    first = false;
    id = index_of_names.Find(name);
  }

  const RowStatus status = RowStatusOf(result);
  const std::string_view value = result.value;
  const std::uint8_t number =
      result.kind == hl7::ValueKind::kNumber ? Kept::kNumber
      : result.kind == hl7::ValueKind::kStructuredNumber && !result.number.empty()
          ? Kept::kStructuredNumber
          : 0;
  const Flag flag = FlagOf(result);
  const std::string_view unit = UnitOf(result);
  const bool none = id == NameIndex::kNone;
  const bool with_unit = none && Kept::IsLabCritical(flag.flag);
  const std::size_t size = sizeof id + 2 + Kept::SizeOfSize(value.size()) + value.size() +
                           (flag.flag != LabFlag::kNone ? 1 + flag.code.size() : 0) +
                           (none ? Kept::SizeOfSize(shown.size()) + shown.size() : 0) +
                           (with_unit ? Kept::SizeOfSize(unit.size()) + unit.size() : 0);
  std::string* const piece = flag.code.size() <= 0xFF ? kept.Room(group, size) : nullptr;
  if (!piece) {
    kept_.reset();  // too much to keep: every group is read again
    return;
  }
  const std::size_t start = piece->size();
  piece->resize(start + size);  // within the room reserved: nothing moves
  char* at = piece->data() + start;
  std::memcpy(at, &id, sizeof id);
  at += sizeof id;
  *at++ = static_cast<char>(static_cast<std::uint8_t>(status) | number);
  *at++ = static_cast<char>(flag.flag);
  char* const value_at = at + Kept::SizeOfSize(value.size());
  at = Kept::PutText(at, value);
  if (!value.empty() && std::memchr(value.data(), hl7::kLineBreak, value.size())) {
    std::replace(value_at, at, hl7::kLineBreak, ' ');
  }
  if (flag.flag != LabFlag::kNone) {
    *at++ = static_cast<char>(flag.code.size());
    at = Kept::PutText(at, flag.code, false);
  }
  if (none) at = Kept::PutText(at, shown);
  if (with_unit) Kept::PutText(at, unit);
}

MessageReports::~MessageReports() = default;

const MessageReports::Names& MessageReports::NamesFor(bool decoded) const {
  return decoded && by_characters_ ? *by_characters_ : *as_is_;
}

std::vector<std::size_t> MessageReports::FindGroups(std::string_view patient_id,
                                                    const std::optional<CalendarDate>& day) const {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    if (groups_[i].patient_id == patient_id && (!day || groups_[i].sample_date == day)) {
      found.push_back(i);
    }
  }
  return found;
}

bool MessageReports::kept(std::size_t group) const {
  return kept_ && !kept_->groups[group].pieces.empty();
}

JudgedPatient MessageReports::Convert(std::size_t group, Document& document, Dialogs& dialogs,
                                      const ConvertOptions& options, Progress& progress) const {
  if (!kept(group)) return ConvertByReading(group, document, dialogs, options, progress);
  const hl7::GroupSummary& summary = summaries_[group];
  JudgedPatient judged = JudgedFor(summary.subject, options.patient);
  ConvertOptions judging = options;
  judging.patient = judged.patient;
  const Names& names = NamesFor(summary.decoded);
  GroupLines lines(names.database, names.index, document, dialogs, judging);
  ProgressSteps steps(progress, summary.row_count);
  std::uint64_t done = 0;
  const bool point = options.separator == '.';
  std::string value;
  for (const std::string& piece : kept_->groups[group].pieces) {
    const char* at = piece.data();
    const char* const end = at + piece.size();
    while (at != end) {
      const Kept::Row row = Kept::Take(at);
      steps.Count(done++);
      if (!NameStatus(lines, row.status, row.id, row.shown)) continue;
      std::string_view printed = row.value;
      if (!point && (row.number == Kept::kStructuredNumber ||
                     (row.number == Kept::kNumber && hl7::IsHl7Number(row.value)))) {
        AppendNumber(value, row.value, options.separator);
        printed = value;
      }
      lines.Add({row.id, row.shown, printed, row.unit, row.flag, row.flag_code});
      value.clear();
    }
  }
  lines.Finish(JudgementText(judged, options.separator), {});
  return judged;
}

JudgedPatient MessageReports::ConvertByReading(std::size_t group, Document& document,
                                               Dialogs& dialogs, const ConvertOptions& options,
                                               Progress& progress) const {
  const hl7::GroupSummary& summary = summaries_[group];
  JudgedPatient judged = JudgedFor(summary.subject, options.patient);
  ConvertOptions judging = options;
  judging.patient = judged.patient;
  MessageLines lines(NamesFor(summary.decoded), summary.decoded, document, dialogs, judging);
  ProgressSteps steps(progress, summary.row_count);
  std::uint64_t done = 0;
  // The file read again, each result taken where its subject is the group's.
  hl7::ResultReader reader(bytes_);
  std::uint64_t version = 0;
  bool started = false;
  bool ours = false;
  while (const hl7::ResultView* result = reader.Next()) {
    if (!started || version != reader.subject_version()) {
      started = true;
      version = reader.subject_version();
      ours = hl7::SameGroup(reader.subject(), summary.subject);
    }
    if (!ours) continue;
    steps.Count(done++);
    lines.Add(*result);
  }
  lines.Finish(JudgementText(judged, options.separator));
  return judged;
}

// ---------------------------------------------------------------------------
// A storage date's groups

StoredDateReports::StoredDateReports(std::vector<hl7::ResultGroup> groups,
                                     const ItemDatabase& database)
    : database_(database), groups_(std::move(groups)) {
  const bool alike =
      std::all_of(groups_.begin(), groups_.end(), [&](const hl7::ResultGroup& group) {
        return group.subject.AsPatient() == groups_.front().subject.AsPatient();
      });
  if (alike && !groups_.empty()) {
    members_.emplace_back();
    for (std::size_t i = 0; i < groups_.size(); ++i) members_.back().push_back(i);
  } else {
    for (std::size_t i = 0; i < groups_.size(); ++i) members_.push_back({i});
  }
  for (const std::vector<std::size_t>& members : members_) {
    hl7::GroupSummary summary;
    summary.subject = groups_[members.front()].subject;
    for (const std::size_t member : members) {
      for (const hl7::Result& result : groups_[member].results) {
        if (summary.row_count++ == 0) summary.first_line = result.line;
        if (result.status_group == hl7::StatusGroup::kFinal ||
            result.status_group == hl7::StatusGroup::kUnverified) {
          ++summary.result_count;
        }
        if (result.status_group == hl7::StatusGroup::kUnverified) ++summary.unverified_count;
      }
    }
    reports_.push_back(ChooserGroupOf(summary));
  }
}

StoredDateReports::~StoredDateReports() = default;

std::vector<hl7::ResultGroup> StoredDateReports::GroupsOf(std::size_t report) const {
  std::vector<hl7::ResultGroup> groups;
  for (const std::size_t member : members_[report]) groups.push_back(groups_[member]);
  return groups;
}

JudgedPatient StoredDateReports::Convert(std::size_t report, Document& document, Dialogs& dialogs,
                                         const ConvertOptions& options, Progress& progress) const {
  // The results in the order of their messages' times (the order the
  // messages were read in), then of their lines.
  std::vector<const hl7::Result*> results;
  bool decoded = false;
  for (const std::size_t member : members_[report]) {
    for (const hl7::Result& result : groups_[member].results) {
      results.push_back(&result);
      decoded = decoded || result.character_set != hl7::CharacterSet::kAsIs;
    }
  }
  std::stable_sort(results.begin(), results.end(), [](const hl7::Result* a, const hl7::Result* b) {
    return a->file != b->file ? a->file < b->file : a->line < b->line;
  });

  const hl7::Subject& subject = groups_[members_[report].front()].subject;
  JudgedPatient judged = JudgedFor(subject, options.patient);
  ConvertOptions judging = options;
  judging.patient = judged.patient;
  const std::unique_ptr<IndexedNames> by_characters =
      decoded ? ByCharacters(database_) : std::unique_ptr<IndexedNames>();
  const std::unique_ptr<IndexedNames> as_is =
      by_characters ? std::unique_ptr<IndexedNames>() : std::make_unique<IndexedNames>(database_);
  MessageLines lines(by_characters ? *by_characters : *as_is, decoded, document, dialogs, judging);
  ProgressSteps steps(progress, results.size());
  std::uint64_t done = 0;
  for (const hl7::Result* result : results) {
    steps.Count(done++);
    lines.Add(*result);
  }
  lines.Finish(JudgementText(judged, options.separator));
  return judged;
}

// ---------------------------------------------------------------------------
// Commands

bool ImportMessageFile(const std::string& path, const ItemDatabase& database, Document& document,
                       Dialogs& dialogs, PatientChooser& chooser, const ConvertOptions& options,
                       Progress& progress, MessageFileBytes* read, JudgedPatient* judged) {
  if (!FileExists(path)) {
    dialogs.Information(texts::kFileNotFound);
    dialogs.Information(texts::kReadFailed);
    return false;
  }
  FileBytes bytes;
  {
    InputFile file(path);
    bytes = file.ReadAll();
  }
  return ImportMessages(path, bytes.view(), nullptr, &chooser, database, document, dialogs, options,
                        progress, read, judged);
}

bool ImportMessageBytes(const MessageFileBytes& file, const ItemDatabase& database,
                        Document& document, Dialogs& dialogs, const ConvertOptions& options,
                        Progress& progress, JudgedPatient* judged) {
  return ImportMessages(file.path, file.bytes, &file, nullptr, database, document, dialogs, options,
                        progress, nullptr, judged);
}

bool ImportStoredDate(const std::string& root, std::string_view patient_id, std::string_view date,
                      const ItemDatabase& database, Document& document, Dialogs& dialogs,
                      PatientChooser& chooser, const ConvertOptions& options, Progress& progress,
                      StoredDateResults* read, JudgedPatient* judged) {
  std::vector<hl7::ResultGroup> groups;
  try {
    groups = hl7::ReadStoredResults(hl7::StoredMessagesOf(root, patient_id, date), patient_id);
  } catch (const hl7::StorageRefusal& refusal) {
    dialogs.Information(refusal.message());
    return false;
  }
  const StoredDateReports reports(std::move(groups), database);
  if (reports.reports().empty()) {
    dialogs.Information(texts::kHl7NoResults);
    return false;
  }
  std::optional<std::size_t> report = 0;
  if (reports.reports().size() > 1) {
    report = chooser.ChoosePatient(reports.reports());
    progress.Waited();
    if (!report) return false;
  }
  document.Clear();
  JudgedPatient who = reports.Convert(*report, document, dialogs, options, progress);
  if (read) read->groups = reports.GroupsOf(*report);
  if (judged) *judged = std::move(who);
  return true;
}

bool ImportStoredResults(const StoredDateResults& results, const ItemDatabase& database,
                         Document& document, Dialogs& dialogs, const ConvertOptions& options,
                         Progress& progress, JudgedPatient* judged) {
  const StoredDateReports reports(results.groups, database);
  if (reports.reports().size() != 1) return false;
  document.Clear();
  JudgedPatient who = reports.Convert(0, document, dialogs, options, progress);
  if (judged) *judged = std::move(who);
  return true;
}

}  // namespace qv
