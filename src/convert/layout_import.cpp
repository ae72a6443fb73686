#include "convert/layout_import.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "convert/command_notes.h"
#include "convert/critical_results.h"
#include "convert/lab_flag.h"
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

// "（検査センターの判定 HH）"
std::string LabCriticalText(std::string_view code) {
  std::string text(texts::kLabCriticalOpen);
  text += code;
  text += texts::kLabCriticalClose;
  return text;
}

// The report lines of one group's rows, made one at a time in file order,
// and what the messages after them name.
class GroupLines {
 public:
  GroupLines(const ItemDatabase& database, const NameIndex& index, Document& document,
             Dialogs& dialogs, const ConvertOptions& options, FindItem find)
      : database_(database),
        index_(index),
        formatters_(database, options),
        document_(document),
        dialogs_(dialogs),
        find_(find),
        high_low_(options.high_low),
        written_(document) {}

  void Add(const ResultRow& row) {
    const std::uint32_t id = Find(row);
    const std::string_view shown = row.item_name.empty() ? row.item_code : row.item_name;
    if (row.status == ReportStatus::kCancelled) {
      cancelled_.Add(texts::kCancelledLeftOut, NameOf(id, shown));
      return;
    }
    if (row.status == ReportStatus::kPreliminary) {
      preliminary_.Add(texts::kPreliminaryKept, NameOf(id, shown));
    }
    std::string_view value = row.result;
    if (row.form != ResultForm::kAsWritten) {
      value_.assign(row.result);
      value_ += FormText(row.form);
      value = value_;
    }
    if (id == NameIndex::kNone) {
      if (char* room = written_.Room(shown.size() + texts::kNotInDataBase.size())) {
        written_.Written(CopyShort(CopyShort(room, shown), texts::kNotInDataBase));
      } else {
        line_.assign(shown);
        line_ += texts::kNotInDataBase;
        document_.Append(line_);
      }
      // What the laboratory calls critical is listed, whether its item is
      // known or not.
      if (IsCritical(row.flag)) {
        std::string result(shown);
        result += ' ';
        result += value;
        result += ' ';
        result += row.unit;
        critical_.Add(result, LabCriticalText(row.flag_code));
      }
      return;
    }

    // One item: its line written where it stays (WrittenLines).
    if (index_.item_count(id) == 1) {
      const std::uint32_t item = index_.first_item(id);
      const ReportFormatter& made = formatters_.For(item);
      if (char* room = written_.Room(made.MaxLineSize(value))) {
        FormatResult result;
        char* end = made.Write(value, room, result);
        bool lab_critical = false;
        if (row.flag != LabFlag::kNone) {
          const FlaggedJudgement judged = HearLabFlag(row, made, result, item, lab_critical);
          if (judged.low != result.low || judged.high != result.high ||
              judged.critical_low != result.critical_low ||
              judged.critical_high != result.critical_high) {
            end = WriteLineMarks(room + result.result_size, judged.critical_low, judged.low,
                                 judged.critical_high, judged.high);
            end = CopyShort(end, ", ");
          }
        }
        written_.Written(end);  // the bytes stay where they are
        if (result.critical || lab_critical) {
          critical_.Add(std::string_view(room, result.result_size),
                        CriticalLimits(made, result, lab_critical, row.flag_code));
        }
        return;
      }
    }

    // Every matching item in list order, as the CSV route goes: each one
    // after the first is reported, the last gives the line.
    written_.Add();
    FormatResult result;
    const ReportFormatter* made = nullptr;
    std::uint32_t item = 0;
    for (const std::uint32_t candidate : index_.items(id)) {
      if (made) {
        std::string message(database_[candidate].Name);
        message.append(texts::kDuplicateInDataBase);
        dialogs_.Information(message);
      }
      item = candidate;
      made = &formatters_.For(candidate);
      result = made->Format(value, line_);
    }

    bool lab_critical = false;
    if (row.flag != LabFlag::kNone) {
      const FlaggedJudgement judged = HearLabFlag(row, *made, result, item, lab_critical);
      if (judged.low != result.low || judged.high != result.high ||
          judged.critical_low != result.critical_low ||
          judged.critical_high != result.critical_high) {
        line_.resize(result.result_size);
        AppendLineMarks(line_, judged.critical_low, judged.low, judged.critical_high, judged.high);
        line_ += ", ";
      }
    }
    document_.Append(line_);
    if (result.critical || lab_critical) {
      critical_.Add(std::string_view(line_).substr(0, result.result_size),
                    CriticalLimits(*made, result, lab_critical, row.flag_code));
    }
  }

  // Adds the lines written in place: before the messages, and when a line fails.
  WrittenLines& written() { return written_; }

  // The critical notice and the messages after the lines.
  void Finish(std::string_view judgement, std::span<const RecordNote> notes) {
    written_.Add();
    critical_.ShowNotice(dialogs_, judgement);
    if (!notes.empty()) dialogs_.Information(NotesMessage(notes));
    // The cancelled results, then the preliminary ones, in one message.
    std::string status;
    for (const CommandNotes* notes : {&cancelled_, &preliminary_}) {
      for (const std::string& part : notes->Messages()) {
        if (!status.empty()) status += "\r\n";
        status += part;
      }
    }
    if (!status.empty()) dialogs_.Information(status);
    disagreements_.Show(dialogs_);
    formatters_.notes().Show(dialogs_);
  }

 private:
  // Our judgement of a row's result with the laboratory's flag heard
  // (JudgeWithLabFlag); where the two differ, the item is named for the
  // message after the command.
  FlaggedJudgement HearLabFlag(const ResultRow& row, const ReportFormatter& made,
                               const FormatResult& result, std::uint32_t item, bool& lab_critical) {
    const OwnJudgement ours{made.has_low(), made.has_high(),     result.low,
                            result.high,    result.critical_low, result.critical_high};
    const FlaggedJudgement judged = JudgeWithLabFlag(row.flag, ours, high_low_);
    if (judged.disagrees) {
      name_.assign(database_[item].NewName);
      name_ += " (";
      name_ += row.flag_code;
      name_ += ')';
      disagreements_.Add(texts::kLabDisagrees, name_);
    }
    lab_critical = judged.lab_critical;
    return judged;
  }

  // What the critical notice gives after a critical result: our limits, and
  // the laboratory's flag when it calls it critical.
  static std::string CriticalLimits(const ReportFormatter& made, const FormatResult& result,
                                    bool lab_critical, std::string_view flag_code) {
    std::string limits = result.critical ? made.CriticalLimitText(result) : std::string();
    if (lab_critical) limits += LabCriticalText(flag_code);
    return limits;
  }

  static bool IsCritical(LabFlag flag) {
    return flag == LabFlag::kCriticalHigh || flag == LabFlag::kCriticalLow ||
           flag == LabFlag::kCritical;
  }

  // The row's item, as the layout finds it (ResultOf).
  std::uint32_t Find(const ResultRow& row) const {
    switch (find_) {
      case FindItem::kByName:
        return index_.Find(row.item_name);
      case FindItem::kByCode:
        return index_.Find(row.item_code);
      case FindItem::kByCodeThenName:
        break;
    }
    if (!row.item_code.empty()) {
      if (const std::uint32_t id = index_.FindIfAny(row.item_code); id != NameIndex::kNone) {
        return id;
      }
    }
    return index_.Find(row.item_name);
  }

  // The name a message gives a row: its item's NewName, else the row's name.
  std::string_view NameOf(std::uint32_t id, std::string_view shown) const {
    return id == NameIndex::kNone ? shown
                                  : std::string_view(database_[index_.first_item(id)].NewName);
  }

  const ItemDatabase& database_;
  const NameIndex& index_;
  ReportFormatters formatters_;
  Document& document_;
  Dialogs& dialogs_;
  const FindItem find_;
  const bool high_low_;
  CriticalResults critical_;
  CommandNotes cancelled_;  // the cancelled results and the preliminary ones: one message
  CommandNotes preliminary_;
  CommandNotes disagreements_;  // one message
  std::string value_;
  std::string line_;
  std::string name_;
  WrittenLines written_;  // the lines written in place and not yet added
};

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
  std::optional<std::vector<std::string>> names;
  try {
    names = platform::FilesInFolder(folder);
  } catch (const IoError& e) {
    std::string message(texts::kLayoutFolderUnreadable);
    message += ErrorMessage(e);
    dialogs.Information(message);
    return {};
  }
  if (!names) return {};
  std::sort(names->begin(), names->end());
  std::vector<OfferedLayout> offered;
  KeptMessages refused;
  for (const std::string& name : *names) {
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

  GroupLines lines(database_, *index_, document, dialogs, judging, layout.find);
  ProgressSteps steps(progress, patient.results + patient.cancelled);
  std::uint64_t done = 0;
  RowCursor cursor = results_.Cursor(group);
  {
    const AddWrittenLines add{lines.written()};
    while (const ResultRow* row = cursor.Next()) {
      steps.Count(done++);
      lines.Add(*row);
    }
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
