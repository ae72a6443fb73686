/*
 * Turns a layout's result file into groups and reports, and picks which groups are reported.
 * RunLayout loads and checks the layout, decodes the input and hands its groups to RunGroups,
 * which works on ResultGroups alone and so serves other sources of groups too. RunGroups writes
 * one report, one per group through WriteEach, or lists the groups. Report drives one conversion
 * into a sink and closes it only when the run has not failed. That flag,
 * TranscriptDialogs::failed, is shared by the whole run, so a failure in one report also ends a
 * loop over several.
 */
#include "layout_run.h"

#include <cstdio>
#include <memory>
#include <tuple>
#include <utility>

#include "convert/layout_file.h"
#include "convert/layout_import.h"
#include "convert/utf8_import.h"
#include "platform/platform.h"
#include "report_sinks.h"
#include "stream_document.h"
#include "text/number.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv::batch {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// The names Windows keeps for its devices, whatever follows the dot.
bool IsDeviceName(std::string_view name) {
  for (const std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
    if (SameIgnoringCase(name, device)) return true;
  }
  // The digit must be 1 to 9 and the last character: "com1" is a device name, "COM0" and "COM10"
  // are not.
  return name.size() == 4 &&
         (SameIgnoringCase(name.substr(0, 3), "COM") ||
          SameIgnoringCase(name.substr(0, 3), "LPT")) &&
         name[3] >= '1' && name[3] <= '9';
}

// Dialogs that say, before the first message of one group's report, which
// report it is about.
class HeadedDialogs : public Dialogs {
 public:
  HeadedDialogs(TranscriptDialogs& to, Transcript& transcript, std::string heading)
      : to_(to), transcript_(transcript), heading_(std::move(heading)) {}

  void Information(std::string_view message) override {
    Head();
    to_.Information(message);
  }
  ModalResult WarningConfirmation(std::string_view message) override {
    Head();
    return to_.WarningConfirmation(message);
  }
  void ErrorReport(std::string_view message) override {
    Head();
    to_.ErrorReport(message);
  }
  void CriticalNotice(std::string_view message) override {
    Head();
    to_.CriticalNotice(message);
  }
  std::optional<ChosenFile> ChooseOpenFile(const FileDialogSetup&) override { return {}; }
  std::optional<ChosenFile> ChooseSaveFile(const FileDialogSetup&) override { return {}; }

 private:
  void Head() {
    // A report without messages gets no heading, and one with several gets it once.
    if (said_) return;
    said_ = true;
    transcript_.AddMessage(heading_ + ":\n");
  }

  TranscriptDialogs& to_;
  Transcript& transcript_;
  std::string heading_;
  bool said_ = false;
};

// The report of group `group` through `sink`; nothing is closed when the
// conversion failed.
void Report(const ResultGroups& groups, std::size_t group, ReportSink& sink, Dialogs& dialogs,
            const TranscriptDialogs& run, const ConvertOptions& convert) {
  NoLines none;
  StreamDocument document(none, sink);
  groups.Convert(group, document, dialogs, convert);
  // `dialogs` may be a HeadedDialogs, which has no failed flag of its own, so the flag is read
  // from `run`, to which it passes the messages. Returning here leaves the sink unclosed, and the
  // caller drops it without Close().
  if (run.failed) return;
  document.Finish();
  sink.Close();
}

// A layout's result file and its groups' reports.
class LayoutGroups : public ResultGroups {
 public:
  // `layout` and `results` are kept by reference and must live as long as the object; in RunLayout
  // they are locals that last until RunGroups has returned.
  LayoutGroups(const Layout& layout, const LayoutResults& results, const ItemDatabase& database)
      : layout_(layout), results_(results), reports_(results, database) {}

  const std::vector<PatientGroup>& groups() const override { return results_.groups(); }
  bool has_patient_id() const override { return layout_.has(Role::kPatientId); }
  void Convert(std::size_t group, Document& document, Dialogs& dialogs,
               const ConvertOptions& options) const override {
    reports_.Convert(group, document, dialogs, options);
  }
  // An empty report, and the notes on its records.
  void NoGroup(ReportSink* sink, TranscriptDialogs& dialogs) const override {
    if (!results_.notes().empty()) dialogs.Information(NotesMessage(results_.notes()));
    if (sink) sink->Close();
  }

 private:
  const Layout& layout_;
  const LayoutResults& results_;
  const GroupReports reports_;
};

std::string GroupList(const ResultGroups& groups, const std::vector<std::size_t>& chosen) {
  std::string list;
  for (const std::size_t g : chosen) {
    if (!list.empty()) list += '\n';
    list += "  " + GroupChoiceText(groups.groups()[g], groups.has_patient_id());
  }
  return list;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && platform::IsPathSeparator(folder.back())) return folder + name;
  return folder + "/" + name;
}

// --each: a report per group, once every group's file name is known to be
// one the folder can hold.
LayoutRunEnd WriteEach(const Options& options, const ResultGroups& groups,
                       TranscriptDialogs& dialogs, Transcript& transcript,
                       const ConvertOptions& convert) {
  const std::string& folder = *options.each;
  if (!platform::ListFolder(folder)) {
    dialogs.Refuse("the folder '" + folder + "' does not exist");
    return LayoutRunEnd::kFailed;
  }
  std::vector<std::string> names;
  std::string refused;
  for (const PatientGroup& group : groups.groups()) {
    std::optional<std::string> name = EachFileName(group.patient_id, group.sample_date);
    if (!name) {
      refused += "\n  '" + SjisToUtf8(group.patient_id) + "'";
      // An empty name holds the place, so that names[g] stays the name of group g. It equals no
      // real name in the comparison below, and the run is refused before it could be used.
      names.emplace_back();
      continue;
    }
    // IDs "ab" and "AB" of 2024-01-15 give ab_20240115.txt and AB_20240115.txt, one file where
    // case is ignored, so the second report would replace the first. Two groups of the same ID and
    // date are caught here as well.
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (SameIgnoringCase(names[k], *name)) {
        dialogs.Refuse("the reports '" + names[k] + "' and '" + *name +
                       "' would be one file where names ignore case; nothing was written");
        return LayoutRunEnd::kFailed;
      }
    }
    names.push_back(std::move(*name));
  }
  if (!refused.empty()) {
    dialogs.Refuse(
        "no report file can be named after these patient IDs (letters, digits, '-' and '_' "
        "only, a name of at most 255 characters); nothing was written:" +
        refused);
    return LayoutRunEnd::kFailed;
  }
  // With a null sink the notes are still said, but no file is made, as there is no group to name
  // it after.
  if (groups.groups().empty()) {
    groups.NoGroup(nullptr, dialogs);
    return LayoutRunEnd::kDone;
  }
  for (std::size_t g = 0; g < names.size(); ++g) {
    // The copy differs only in its output, so the sink opens as for -o with this path. Each sink
    // is gone before the next is opened, and a failure stops the loop with the earlier reports
    // already closed.
    Options one = options;
    one.output = JoinPath(folder, names[g]);
    const std::unique_ptr<ReportSink> sink = OpenReportSink(one, transcript);
    HeadedDialogs headed(dialogs, transcript, names[g]);
    Report(groups, g, *sink, headed, dialogs, convert);
    if (dialogs.failed) return LayoutRunEnd::kFailed;
  }
  return LayoutRunEnd::kDone;
}

}  // namespace

std::string DateDigits(const CalendarDate& date) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d%02d%02d", date.year, date.month, date.day);
  return digits;
}

std::optional<std::string> EachFileName(std::string_view patient_id,
                                        const std::optional<CalendarDate>& sample_date) {
  if (patient_id.empty()) return std::nullopt;
  // A two-byte Shift-JIS character is refused at its first byte, which lies outside these ranges,
  // even where its second byte is a plain letter.
  for (const char c : patient_id) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    if (!plain) return std::nullopt;
  }
  // With a date the name is no longer the device's: CON becomes CON_20240115.txt.
  if (!sample_date && IsDeviceName(patient_id)) return std::nullopt;
  std::string name(patient_id);
  // A date adds 9 characters and the ending 4, so an ID of 242 gives 255 and still passes; without
  // a date 251 + 4 does.
  if (sample_date) name += "_" + DateDigits(*sample_date);
  name += ".txt";
  // No system here takes a file name of more than 255 characters.
  if (name.size() > 255) return std::nullopt;
  return name;
}

std::string GroupChoiceText(const PatientGroup& group, bool with_patient_id) {
  std::string text;
  if (with_patient_id) text += "--patient " + SjisToUtf8(group.patient_id);
  if (group.sample_date) {
    if (!text.empty()) text += ' ';
    text += "--date " + DateDigits(*group.sample_date);
  }
  return text + "  " + GroupAboutText(group);
}

std::string GroupAboutText(const PatientGroup& group) {
  const PatientListing listing = ListingOf(group, SystemDecimalSeparator());
  std::string about;
  // Takes Shift-JIS, skips what is empty and puts the comma only between parts, so a group with no
  // name, sex or age gives "(11 results)".
  const auto part = [&](const std::string& sjis) {
    if (sjis.empty()) return;
    if (!about.empty()) about += ", ";
    about += SjisToUtf8(sjis);
  };
  part(listing.name);
  part(listing.sex);
  if (!listing.age.empty()) part(listing.age + std::string(texts::kYearsOfAge));
  about +=
      (about.empty() ? "" : ", ") + listing.results + (group.results == 1 ? " result" : " results");
  return "(" + about + ")";
}

LayoutRunEnd RunLayout(const Options& options, const Input& input, const ItemDatabase& database,
                       TranscriptDialogs& dialogs, Transcript& transcript) {
  Layout layout;
  const LayoutFileRead read = LoadLayoutFile(*options.layout, layout, dialogs);
  if (read == LayoutFileRead::kMissing) {
    dialogs.Refuse("the layout file '" + *options.layout + "' does not exist");
    return LayoutRunEnd::kFailed;
  }
  if (read == LayoutFileRead::kRefused) {
    dialogs.failed = true;
    return LayoutRunEnd::kFailed;
  }
  if (const std::optional<std::string> refusal = LayoutRefusal(layout)) {
    dialogs.Refuse("the layout '" + *options.layout +
                   "' cannot read a file: " + SjisToUtf8(*refusal));
    return LayoutRunEnd::kFailed;
  }
  const bool has_age = layout.has(Role::kBirthDate) || layout.has(Role::kAge);
  // These options only stand in for a missing column, so the run goes on after the message. Either
  // a birth date or an age column makes --age unused.
  for (const auto& [given, column, option] :
       {std::tuple{options.sex_given, layout.has(Role::kSex), "--sex"},
        std::tuple{options.age_given, has_age, "--age"}}) {
    if (given && column) {
      transcript.AddMessage(std::string("quorvantil-batch: ") + option +
                            " is not used: the layout takes it from the file\n");
    }
  }
  for (const auto& [given, role, option] :
       {std::tuple{options.patient_id.has_value(), Role::kPatientId, "--patient"},
        std::tuple{options.date.has_value(), Role::kSampleDate, "--date"}}) {
    if (given && !layout.has(role)) {
      dialogs.Refuse(std::string("'") + option + "' cannot choose: the layout has no " +
                     SjisToUtf8(RoleName(role)) + " column");
      return LayoutRunEnd::kChoose;
    }
  }

  LayoutText text;
  Utf8Refusal refusal;
  if (!text.Read(layout, input.text(), refusal)) {
    // The offset counts in the text that Utf8ResultText gives, so the line and column are counted
    // in that same text.
    RefuseUtf8(dialogs, options.input, Utf8ResultText(input.text()), refusal.offset,
               refusal.character);
    return LayoutRunEnd::kFailed;
  }
  const LayoutResults results(layout, text.text());
  // Names are matched by characters only when the text was converted; else the database is used as
  // it is. `items` may refer into by_characters, which therefore has to stay until the run ends.
  const std::optional<ItemDatabase> by_characters =
      text.converted() ? WithNamesByCharacters(database) : std::nullopt;
  const ItemDatabase& items = by_characters ? *by_characters : database;
  const ConvertOptions convert{options.high_low, SystemDecimalSeparator(), options.patient,
                               options.judge_qualified};
  return RunGroups(options, LayoutGroups(layout, results, items), dialogs, transcript, convert);
}

LayoutRunEnd RunGroups(const Options& options, const ResultGroups& groups,
                       TranscriptDialogs& dialogs, Transcript& transcript,
                       const ConvertOptions& convert) {
  if (options.each) return WriteEach(options, groups, dialogs, transcript, convert);

  const std::vector<PatientGroup>& all_groups = groups.groups();
  std::vector<std::size_t> matching;
  for (std::size_t g = 0; g < all_groups.size(); ++g) {
    const PatientGroup& group = all_groups[g];
    if (options.patient_id && group.patient_id != *options.patient_id) continue;
    // A group without a sample date differs from any date asked for, so --date leaves it out.
    if (options.date && group.sample_date != *options.date) continue;
    matching.push_back(g);
  }
  // Comes before the test for no match: a file of no groups leaves `matching` empty too, but goes
  // through NoGroup instead of being refused.
  if (all_groups.empty()) {
    const std::unique_ptr<ReportSink> sink = OpenReportSink(options, transcript);
    groups.NoGroup(sink.get(), dialogs);
    return dialogs.failed ? LayoutRunEnd::kFailed : LayoutRunEnd::kDone;
  }
  if (matching.size() == 1) {
    // The output is opened only once a single group is certain, so a run that is refused or has to
    // ask for a choice does not open it.
    const std::unique_ptr<ReportSink> sink = OpenReportSink(options, transcript);
    Report(groups, matching.front(), *sink, dialogs, dialogs, convert);
    return dialogs.failed ? LayoutRunEnd::kFailed : LayoutRunEnd::kDone;
  }
  std::vector<std::size_t> all(all_groups.size());
  for (std::size_t g = 0; g < all.size(); ++g) all[g] = g;
  if (matching.empty()) {
    dialogs.Refuse(options.input +
                   " holds no results of the patient and date asked for; it holds:\n" +
                   GroupList(groups, all));
    return LayoutRunEnd::kFailed;
  }
  // Lists the groups still left, not the whole file: with two dates of patient 22 and --patient
  // 22, the other patients are not named.
  transcript.AddMessage("quorvantil-batch: " + options.input + " holds " +
                        std::to_string(matching.size()) +
                        " patients and sample dates; choose one with --patient and --date, or "
                        "write a report for each with --each DIR:\n" +
                        GroupList(groups, matching) + "\n");
  dialogs.failed = true;
  return LayoutRunEnd::kChoose;
}

}  // namespace qv::batch
