// A file of HL7 messages as reports (MessageReports), against what the
// results read on their own say (hl7::ReadResultGroups): the same refusal,
// the same groups, and for each group, for both decimal separators and with
// the High-Low option off and on:
//   - the report of the file read again (MessageReports::Convert) is the
//     report of the group's results as read (StoredDateReports of that one
//     group): the same lines and messages;
//   - one line per result with a value (status final or unverified), none
//     for the others;
//   - a result without a flag whose names hold no comma and no line end
//     gives the line a CSV row of its found name (else its first name) and
//     its value (MessageValue) gives.
// The input is the file; the items are fixed, named as the seeds' codes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/csv_import.h"
#include "convert/document.h"
#include "convert/hl7_import.h"
#include "fuzz_support.h"
#include "hl7/message.h"
#include "hl7/results.h"

namespace {

using qv::fuzz::Quoted;

class Recorded : public qv::Dialogs {
 public:
  void Information(std::string_view m) override { Keep("i", m); }
  qv::ModalResult WarningConfirmation(std::string_view m) override {
    Keep("w", m);
    return qv::ModalResult::No;
  }
  void ErrorReport(std::string_view m) override { Keep("e", m); }
  void CriticalNotice(std::string_view m) override { Keep("c", m); }
  std::optional<qv::ChosenFile> ChooseOpenFile(const qv::FileDialogSetup&) override { return {}; }
  std::optional<qv::ChosenFile> ChooseSaveFile(const qv::FileDialogSetup&) override { return {}; }
  std::string text;

 private:
  void Keep(std::string_view kind, std::string_view m) {
    text += kind;
    text += m;
    text += '\n';
  }
};

const qv::ItemDatabase& Items(char separator) {
  static const auto make = [](char s) {
    const std::string p = s == '.' ? "." : ",";
    return qv::ItemDatabase(std::vector<qv::Item>{
        {"3A015000002327101", "TP", "1", "g/dL", "6" + p + "6", "8" + p + "1"},
        {"CRP", "CRP", "1", "mg/dL", "", "0" + p + "14"},
        {"TP", "TP2", "10", "g/L", "66", ""},
        {"0001", "TP3", "", "", "6", "8"},
        {"TG", "TG", "1", "mg/dL", "", ""},
        {"X", "X", "1", "u", "1", "2"},
        {"X", "X2", "1", "u", "", "3"},
    });
  };
  static const qv::ItemDatabase point = make('.');
  static const qv::ItemDatabase comma = make(',');
  return separator == '.' ? point : comma;
}

struct Report {
  std::vector<std::string> lines;
  std::string messages;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<qv::hl7::ResultGroup> groups;
  std::string refused;
  try {
    groups = qv::hl7::ReadResultGroups(bytes);
  } catch (const qv::hl7::MessageRefusal& refusal) {
    refused = refusal.message();
  }
  std::unique_ptr<qv::MessageReports> reports;
  for (const char separator : {'.', ','}) {
    try {
      reports = std::make_unique<qv::MessageReports>(bytes, Items(separator));
      FUZZ_CHECK(refused.empty(), "read what the results refuse: " + Quoted(refused));
    } catch (const qv::hl7::MessageRefusal& refusal) {
      FUZZ_CHECK(refusal.message() == refused,
                 "refused " + Quoted(refusal.message()) + ", the results " + Quoted(refused));
      return 0;
    }
    FUZZ_CHECK(reports->groups().size() == groups.size(), "a different number of groups");
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const qv::hl7::ResultGroup& group = groups[g];
      FUZZ_CHECK(reports->groups()[g].patient_id == group.subject.patient.id,
                 "group " + std::to_string(g) + " of another patient");
      for (const bool high_low : {false, true}) {
        const qv::ConvertOptions options{high_low, separator, {qv::Sex::Male, 30}};
        Report file;
        {
          qv::LineDocument document;
          Recorded dialogs;
          reports->Convert(g, document, dialogs, options);
          file = {document.Lines(), dialogs.text};
        }
        Report read;
        {
          const qv::StoredDateReports stored({group}, Items(separator));
          FUZZ_CHECK(stored.reports().size() == 1, "one group made several reports");
          qv::LineDocument document;
          Recorded dialogs;
          stored.Convert(0, document, dialogs, options);
          read = {document.Lines(), dialogs.text};
        }
        FUZZ_CHECK(file.lines == read.lines && file.messages == read.messages,
                   "the file read again gave another report of group " + std::to_string(g));

        std::size_t line = 0;
        for (const qv::hl7::Result& result : group.results) {
          if (result.status_group == qv::hl7::StatusGroup::kNoResult ||
              result.status_group == qv::hl7::StatusGroup::kNeverUsed) {
            continue;
          }
          FUZZ_CHECK(line < file.lines.size(), "a result without its line");
          const std::string& made = file.lines[line++];
          if (!result.abnormal_flags.empty()) continue;
          const std::vector<std::string_view> names = qv::hl7::LookupNames(result);
          std::string name;
          for (const std::string_view n : names) {
            bool found = false;
            for (std::size_t i = 0; i < Items(separator).size() && !found; ++i) {
              found = Items(separator)[i].Name == n;
            }
            if (found || name.empty()) name.assign(n);
            if (found) break;
          }
          if (name.find_first_of(",\r\n") != std::string::npos) continue;
          if (result.character_set != qv::hl7::CharacterSet::kAsIs) continue;  // canonical names
          const std::string value = qv::MessageValue(result, separator);
          if (value.find_first_of("\r\n") != std::string::npos) continue;
          qv::LineDocument document;
          Recorded dialogs;
          qv::CsvImporter csv(Items(separator), document, dialogs, options);
          const std::string row = name + "," + value;
          csv.ImportLines({std::string_view(row)});
          FUZZ_CHECK(document.Lines().size() == 1 && document.Lines()[0] == made,
                     "line " + Quoted(made) + ", a CSV row of " + Quoted(name) + " and " +
                         Quoted(value) + " gives another");
        }
        FUZZ_CHECK(line == file.lines.size(), "more lines than results");
      }
    }
  }
  return 0;
}
