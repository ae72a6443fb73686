#include "convert/layout_import.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "convert/group_lines.h"
#include "convert/layout_file.h"
#include "convert/name_index.h"
#include "convert/utf8_import.h"
#include "convert/written_lines.h"
#include "interaction/error_messages.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "text/short_bytes.h"
#include "text/sjis.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace qv {

namespace {

// The messages of a command kept, a line each, to be shown later as one.
class KeptMessages : public Dialogs {
 public:
  void Information(std::string_view message) override { Keep(message); }
  ModalResult WarningConfirmation(std::string_view message) override {
    Keep(message);
    return ModalResult::No;
  }
  void ErrorReport(std::string_view message) override { Keep(message); }
  void CriticalNotice(std::string_view message) override { Keep(message); }
  std::optional<ChosenFile> ChooseOpenFile(const FileDialogSetup&) override { return {}; }
  std::optional<ChosenFile> ChooseSaveFile(const FileDialogSetup&) override { return {}; }

  std::string text;

 private:
  void Keep(std::string_view message) {
    if (!text.empty()) text += "\r\n";
    text += message;
  }
};

bool IsLayoutFileName(std::string_view name) {
  if (name.size() <= 4 || name[name.size() - 4] != '.') return false;
  const std::string_view extension = name.substr(name.size() - 3);
  return std::equal(extension.begin(), extension.end(), texts::kLayoutExtension.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; });
}

// A row's line and status through `lines`, its item found as the layout
// says (ResultOf): a cancelled row gives no line, a preliminary one its line;
// both are named after the command. `value` is room for the row's value.
void AddRow(GroupLines& lines, const ResultRow& row, const NameIndex& index, FindItem find,
            std::string& value) {
  std::uint32_t id = NameIndex::kNone;
  switch (find) {
    case FindItem::kByName:
      id = index.Find(row.item_name);
      break;
    case FindItem::kByCode:
      id = index.Find(row.item_code);
      break;
    case FindItem::kByCodeThenName:
      if (!row.item_code.empty()) id = index.Find(row.item_code);
      if (id == NameIndex::kNone) id = index.Find(row.item_name);
      break;
  }
  const std::string_view shown = row.item_name.empty() ? row.item_code : row.item_name;
  if (row.status == ReportStatus::kCancelled) {
    lines.NameStatus(GroupLines::Status::kCancelled, id, shown);
    return;
  }
  if (row.status == ReportStatus::kPreliminary) {
    lines.NameStatus(GroupLines::Status::kUnverified, id, shown);
  }
  value.assign(row.result);
  value += FormText(row.form);
  lines.Add({id, shown, value, row.unit, row.flag, row.flag_code});
}

// Reads `bytes` by `layout` and converts a group: the one of `again`, else
// the only one, else the one `chooser` chooses (ImportLayoutFile).
bool ImportLayout(const std::string& path, std::string_view bytes, const Layout& layout,
                  const LayoutFileBytes* again, PatientChooser* chooser,
                  const ItemDatabase& database, Document& document, Dialogs& dialogs,
                  const ConvertOptions& options, Progress& progress, LayoutFileBytes* read,
                  JudgedPatient* judged) {
  LayoutText text;
  Utf8Refusal refusal;
  if (!text.Read(layout, bytes, refusal)) {
    dialogs.Information(Utf8RefusalMessage(path, Utf8ResultText(bytes), refusal));
    return false;
  }
  const LayoutResults results(layout, text.text(), progress);
  std::optional<std::size_t> group;
  if (again) {
    if (!again->patient_id.empty() || again->sample_date || !results.groups().empty()) {
      group = results.FindGroup(again->patient_id, again->sample_date);
      if (!group) return false;
    }
  } else if (results.groups().size() == 1) {
    group = 0;
  } else if (results.groups().size() > 1) {
    group = chooser->ChoosePatient(results.groups());
    progress.Waited();
    if (!group) return false;
  }

  const std::optional<ItemDatabase> by_characters =
      text.converted() ? WithNamesByCharacters(database) : std::nullopt;
  document.Clear();
  JudgedPatient who{options.patient, std::nullopt};
  if (group) {
    who = ConvertGroup(results, *group, by_characters ? *by_characters : database, document,
                       dialogs, options, progress);
  } else if (!results.notes().empty()) {
    dialogs.Information(NotesMessage(results.notes()));
  }
  if (read) {
    read->path = path;
    read->bytes.assign(bytes);
    read->layout = layout;
    read->patient_id = group ? results.groups()[*group].patient_id : std::string();
    read->sample_date = group ? results.groups()[*group].sample_date : std::nullopt;
  }
  if (judged) *judged = std::move(who);
  return true;
}

}  // namespace

std::string LayoutFolder(std::string_view database_path) {
  for (std::size_t i = database_path.size(); i-- > 0;) {
    if (platform::IsPathSeparator(database_path[i])) {
      return std::string(database_path.substr(0, i + 1));
    }
  }
  return {};
}

std::vector<OfferedLayout> FindLayouts(const std::string& folder, Dialogs& dialogs) {
  std::optional<std::vector<platform::FolderEntry>> entries;
  try {
    entries = platform::ListFolder(folder);
  } catch (const IoError& e) {
    std::string message(texts::kLayoutFolderUnreadable);
    message += ErrorMessage(e);
    dialogs.Information(message);
    return {};
  }
  if (!entries) return {};
  std::vector<std::string> names;
  for (platform::FolderEntry& entry : *entries) {
    if (!entry.is_folder) names.push_back(std::move(entry.name));
  }
  std::sort(names.begin(), names.end());
  std::vector<OfferedLayout> offered;
  KeptMessages refused;
  for (const std::string& name : names) {
    if (!IsLayoutFileName(name)) continue;
    OfferedLayout layout{folder + name, {}, {}};
    KeptMessages kept;
    LayoutFileRead read;
    try {
      read = LoadLayoutFile(layout.path, layout.layout, kept);
    } catch (const Error& e) {
      refused.Information(Utf8ToSjis(name) + std::string(texts::kNoteColon) + ErrorMessage(e));
      continue;
    }
    if (read == LayoutFileRead::kMissing) continue;  // gone meanwhile
    if (read == LayoutFileRead::kRefused) {
      refused.Information(kept.text);
      continue;
    }
    if (const std::optional<std::string> refusal = LayoutRefusal(layout.layout)) {
      refused.Information(Utf8ToSjis(name) + std::string(texts::kNoteColon) + *refusal);
      continue;
    }
    // The name is what the open dialog shows: two layouts of one name
    // could not be told apart there.
    const auto same_name = std::find_if(offered.begin(), offered.end(), [&](const auto& other) {
      return other.layout.name == layout.layout.name;
    });
    if (same_name != offered.end()) {
      std::string message = Utf8ToSjis(name);
      message += texts::kNoteColon;
      message += texts::kLayoutNameRepeatedOpen;
      message += layout.layout.name;
      message += texts::kLayoutNameRepeatedMiddle;
      message += Utf8ToSjis(same_name->path.substr(folder.size()));
      message += texts::kLayoutNameRepeatedSuffix;
      refused.Information(message);
      continue;
    }
    layout.message = std::move(kept.text);
    offered.push_back(std::move(layout));
  }
  if (!refused.text.empty()) dialogs.Information(refused.text);
  return offered;
}

std::string OpenFilter(std::span<const OfferedLayout> layouts) {
  std::string filter(texts::kCsvFilter);
  for (const OfferedLayout& offered : layouts) {
    filter += '|';
    filter += texts::kLayoutFilterPrefix;
    filter += offered.layout.name;
    filter += texts::kLayoutFilterPattern;
  }
  return filter;
}

PatientListing ListingOf(const PatientGroup& group, char separator) {
  PatientListing listing;
  listing.id = group.patient_id;
  listing.name = group.patient_name;
  listing.sex = group.sex == Sex::Male     ? texts::kSexMale
                : group.sex == Sex::Female ? texts::kSexFemale
                                           : texts::kSexUnspecified;
  if (group.age) {
    listing.age = ShownAge(*group.age);
    std::replace(listing.age.begin(), listing.age.end(), '.', separator);
  }
  if (group.sample_date) listing.sample_date = DateText(*group.sample_date);
  listing.results = std::to_string(group.results);
  return listing;
}

GroupReports::GroupReports(const LayoutResults& results, const ItemDatabase& database)
    : results_(results), database_(database), index_(std::make_unique<NameIndex>(database)) {}

GroupReports::~GroupReports() = default;

JudgedPatient GroupReports::Convert(std::size_t group, Document& document, Dialogs& dialogs,
                                    const ConvertOptions& options, Progress& progress) const {
  const Layout& layout = results_.layout();
  const PatientGroup& patient = results_.groups()[group];
  JudgedPatient judged;
  judged.patient = PatientFor(layout, patient, options.patient);
  judged.file =
      FilePatient{patient.patient_id, patient.patient_name, patient.sample_date,
                  layout.has(Role::kSex), layout.has(Role::kBirthDate) || layout.has(Role::kAge)};
  ConvertOptions judging = options;
  judging.patient = judged.patient;

  GroupLines lines(database_, *index_, document, dialogs, judging);
  ProgressSteps steps(progress, patient.results + patient.cancelled);
  std::uint64_t done = 0;
  std::string value;
  RowCursor cursor = results_.Cursor(group);
  while (const ResultRow* row = cursor.Next()) {
    steps.Count(done++);
    AddRow(lines, *row, *index_, layout.find, value);
  }
  lines.Finish(JudgementText(judged, options.separator), results_.NotesFor(group));
  return judged;
}

JudgedPatient ConvertGroup(const LayoutResults& results, std::size_t group,
                           const ItemDatabase& database, Document& document, Dialogs& dialogs,
                           const ConvertOptions& options, Progress& progress) {
  return GroupReports(results, database).Convert(group, document, dialogs, options, progress);
}

bool ImportLayoutFile(const std::string& path, const OfferedLayout& offered,
                      const ItemDatabase& database, Document& document, Dialogs& dialogs,
                      PatientChooser& chooser, const ConvertOptions& options, Progress& progress,
                      LayoutFileBytes* read, JudgedPatient* judged) {
  if (!FileExists(path)) {
    dialogs.Information(texts::kFileNotFound);
    dialogs.Information(texts::kReadFailed);
    return false;
  }
  if (!offered.message.empty()) dialogs.Information(offered.message);
  FileBytes bytes;
  {
    InputFile file(path);
    bytes = file.ReadAll();
  }
  return ImportLayout(path, bytes.view(), offered.layout, nullptr, &chooser, database, document,
                      dialogs, options, progress, read, judged);
}

bool ImportLayoutBytes(const LayoutFileBytes& file, const ItemDatabase& database,
                       Document& document, Dialogs& dialogs, const ConvertOptions& options,
                       Progress& progress, JudgedPatient* judged) {
  return ImportLayout(file.path, file.bytes, file.layout, &file, nullptr, database, document,
                      dialogs, options, progress, nullptr, judged);
}

}  // namespace qv
