#include "convert/hl7_import.h"

#include <algorithm>
#include <cstdint>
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
    switch (result.status_group) {
      case hl7::StatusGroup::kNeverUsed:
        lines_.NameStatus(GroupLines::Status::kWrongOrDeleted, id, shown);
        return;
      case hl7::StatusGroup::kNoResult:
        lines_.NameStatus(std::string_view(result.status) == "X" ? GroupLines::Status::kCancelled
                                                                 : GroupLines::Status::kNoResult,
                          id, shown);
        return;
      case hl7::StatusGroup::kUnverified:
        lines_.NameStatus(GroupLines::Status::kUnverified, id, shown);
        break;
      case hl7::StatusGroup::kFinal:
        break;
    }
    AssignValue(value_, result, separator_);
    const Flag flag = FlagOf(result);
    const std::string_view unit =
        std::string_view(result.unit_text).empty() ? result.unit_code : result.unit_text;
    lines_.Add({id, shown, value_, unit, flag.flag, flag.code});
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

MessageReports::MessageReports(std::string_view bytes, const ItemDatabase& database)
    : bytes_(bytes), database_(database), summaries_(hl7::ListResultGroups(bytes)) {
  groups_.reserve(summaries_.size());
  bool decoded = false;
  for (const hl7::GroupSummary& summary : summaries_) {
    groups_.push_back(ChooserGroupOf(summary));
    decoded = decoded || summary.decoded;
  }
  as_is_ = std::make_unique<Names>(database_);
  if (decoded) {
    if (std::optional<ItemDatabase> copy = WithNamesByCharacters(database_)) {
      by_characters_ = std::make_unique<Names>(std::move(*copy));
    }
  }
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

JudgedPatient MessageReports::Convert(std::size_t group, Document& document, Dialogs& dialogs,
                                      const ConvertOptions& options, Progress& progress) const {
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
