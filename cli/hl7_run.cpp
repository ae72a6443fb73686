#include "hl7_run.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/hl7_import.h"
#include "hl7/message.h"
#include "hl7/storage.h"
#include "report_sinks.h"
#include "stream_document.h"
#include "text/number.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv::batch {

namespace {

// A file's message groups and their reports.
class MessageGroups : public ResultGroups {
 public:
  explicit MessageGroups(const MessageReports& reports) : reports_(reports) {}

  const std::vector<PatientGroup>& groups() const override { return reports_.groups(); }
  bool has_patient_id() const override { return true; }  // PID-3
  void Convert(std::size_t group, Document& document, Dialogs& dialogs,
               const ConvertOptions& options) const override {
    reports_.Convert(group, document, dialogs, options);
  }
  void NoGroup(ReportSink*, TranscriptDialogs& dialogs) const override {
    dialogs.Information(texts::kHl7NoResults);
    dialogs.failed = true;
  }

 private:
  const MessageReports& reports_;
};

// A message says the patient's sex always (PID-8, empty: not given), and
// the age where it gives the birth date: --sex and --age stand in for
// neither.
void SayWhatIsNotUsed(const Options& options, const std::vector<const PatientGroup*>& groups,
                      Transcript& transcript) {
  if (options.sex_given) {
    transcript.AddMessage("quorvantil-batch: --sex is not used: the message gives it (PID-8)\n");
  }
  if (!options.age_given) return;
  for (const PatientGroup* group : groups) {
    if (group->age) {
      transcript.AddMessage(
          "quorvantil-batch: --age is not used where the message gives the birth date "
          "(PID-7)\n");
      return;
    }
  }
}

// The groups the run converts: all with --each, else those --patient and
// --date leave.
std::vector<const PatientGroup*> GroupsConverted(const Options& options,
                                                 const std::vector<PatientGroup>& groups) {
  std::vector<const PatientGroup*> converted;
  for (const PatientGroup& group : groups) {
    if (!options.each) {
      if (options.patient_id && group.patient_id != *options.patient_id) continue;
      if (options.date && group.sample_date != *options.date) continue;
    }
    converted.push_back(&group);
  }
  return converted;
}

ConvertOptions ConvertOptionsOf(const Options& options) {
  return {options.high_low, SystemDecimalSeparator(), options.patient, options.judge_qualified};
}

// The storage's refusals and the reader's carry the user's message.
void RefuseWith(TranscriptDialogs& dialogs, std::string_view sjis) {
  dialogs.Information(sjis);
  dialogs.failed = true;
}

}  // namespace

LayoutRunEnd RunMessages(const Options& options, const Input& input, const ItemDatabase& database,
                         TranscriptDialogs& dialogs, Transcript& transcript) {
  std::unique_ptr<MessageReports> reports;
  try {
    reports = std::make_unique<MessageReports>(input.text(), database);
  } catch (const hl7::MessageRefusal& refusal) {
    RefuseWith(dialogs, hl7::RefusalMessage(options.input, refusal));
    return LayoutRunEnd::kFailed;
  }
  const MessageGroups groups(*reports);
  if (groups.groups().empty()) {
    groups.NoGroup(nullptr, dialogs);
    return LayoutRunEnd::kFailed;
  }
  SayWhatIsNotUsed(options, GroupsConverted(options, groups.groups()), transcript);
  return RunGroups(options, groups, dialogs, transcript, ConvertOptionsOf(options));
}

LayoutRunEnd RunStorage(const Options& options, const ItemDatabase& database,
                        TranscriptDialogs& dialogs, Transcript& transcript) {
  // Only an ID of the storage's own characters names a folder: no other
  // ever becomes part of a path.
  const std::string& id = options.patient_text;
  if (!hl7::IsStoragePatientId(id)) {
    RefuseWith(dialogs, texts::kStoragePatientId);
    return LayoutRunEnd::kFailed;
  }
  const std::string& root = options.input;
  std::vector<hl7::ResultGroup> read;
  std::string date = options.date_unknown ? "-" : options.date ? DateDigits(*options.date) : "";
  try {
    if (date.empty()) {
      const std::vector<std::string> dates = hl7::StoredResultDates(root, id);
      if (!dates.empty()) date = dates.front();  // the newest; "-" only when alone
    }
    read = hl7::ReadStoredResults(hl7::StoredMessagesOf(root, id, date), id);
  } catch (const hl7::StorageRefusal& refusal) {
    RefuseWith(dialogs, refusal.message());
    return LayoutRunEnd::kFailed;
  }
  const StoredDateReports reports(std::move(read), database);
  const std::vector<PatientGroup>& listed = reports.reports();
  if (listed.empty()) {
    RefuseWith(dialogs, texts::kHl7NoResults);
    return LayoutRunEnd::kFailed;
  }
  if (listed.size() > 1) {
    std::string list;
    for (const PatientGroup& group : listed) list += "\n  " + GroupAboutText(group);
    dialogs.Refuse("the messages of " + id + " on " + date +
                   " do not agree on the patient's sex or birth date (PID-7, PID-8); "
                   "nothing was converted:" +
                   list);
    return LayoutRunEnd::kFailed;
  }
  SayWhatIsNotUsed(options, {&listed.front()}, transcript);
  const std::unique_ptr<ReportSink> sink = OpenReportSink(options, transcript);
  NoLines none;
  StreamDocument document(none, *sink);
  reports.Convert(0, document, dialogs, ConvertOptionsOf(options));
  if (dialogs.failed) return LayoutRunEnd::kFailed;
  document.Finish();
  sink->Close();
  return LayoutRunEnd::kDone;
}

}  // namespace qv::batch
