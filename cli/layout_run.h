// The batch converter's "--layout FILE.edl csv RESULTS": a result file read
// by an import layout, and the report of one of its patients and sample
// dates (--patient, --date), or of each into a folder (--each).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/document.h"
#include "convert/layout_reader.h"
#include "convert/report_line.h"
#include "database/item_database.h"
#include "input.h"
#include "options.h"
#include "report_sinks.h"
#include "transcript.h"

namespace qv::batch {

// How a layout run ended.
enum class LayoutRunEnd {
  kDone,    // the report (or every report) was made
  kFailed,  // it could not do its job: the messages say why
  kChoose,  // several patients or dates and none chosen: they are listed
};

// The groups of a file (one patient, one sample date or collection time
// each) and the report of each: a result file read by a layout, a file of
// HL7 messages.
class ResultGroups {
 public:
  virtual ~ResultGroups() = default;
  virtual const std::vector<PatientGroup>& groups() const = 0;
  // Whether the file gives patient IDs, so that --patient can choose.
  virtual bool has_patient_id() const = 0;
  // Group `group`'s report appended to `document`, its messages to `dialogs`.
  virtual void Convert(std::size_t group, Document& document, Dialogs& dialogs,
                       const ConvertOptions& options) const = 0;
  // A file of no group: what it says, and its report (empty) through `sink`
  // when there is one.
  virtual void NoGroup(ReportSink* sink, TranscriptDialogs& dialogs) const = 0;
};

// The report the options ask for of `groups`, as for a layout: the one
// group, or the one --patient and --date leave, through the report sink;
// with --each, one file per group in its folder; else the groups listed
// (kChoose), or, where none is left, refused.
LayoutRunEnd RunGroups(const Options& options, const ResultGroups& groups,
                       TranscriptDialogs& dialogs, Transcript& transcript,
                       const ConvertOptions& convert);

// Reads `input` by the layout file options.layout and makes the report the
// options ask for with `database` (loaded, names as they are). Messages go
// to `dialogs`.
LayoutRunEnd RunLayout(const Options& options, const Input& input, const ItemDatabase& database,
                       TranscriptDialogs& dialogs, Transcript& transcript);

// The file name --each gives a group's report: "ID_YYYYMMDD.txt", "ID.txt"
// without a sample date. Nothing when the ID is not one a file may be
// named by on every system: empty, or anything but ASCII letters, digits,
// '-' and '_', or (without a date) a name Windows keeps for a device (CON,
// PRN, AUX, NUL, COM1-9, LPT1-9, any case), or a file name of more than
// 255 characters (an ID of more than 242 with a date, 251 without).
//   "000123", 2024-05-01 -> "000123_20240501.txt"    "A-1_b", none -> "A-1_b.txt"
//   "../x", "", "12 3", "ＡＢ" -> nothing              "con", none -> nothing
std::optional<std::string> EachFileName(std::string_view patient_id,
                                        const std::optional<CalendarDate>& sample_date);

// How the exit-2 list names a group, as the options that choose it (the
// patient ID only `with_patient_id`, when the file has that column):
//   "--patient 000123 --date 20240501  (ﾔﾏﾀﾞ ﾊﾅｺ, 女性, 45歳, 11 results)" (UTF-8)
std::string GroupChoiceText(const PatientGroup& group, bool with_patient_id);

// What the list says of a group after its options (UTF-8):
//   "(ﾔﾏﾀﾞ ﾊﾅｺ, 女性, 45歳, 11 results)"
std::string GroupAboutText(const PatientGroup& group);

// A date as the options give it: 2024-05-01 -> "20240501".
std::string DateDigits(const CalendarDate& date);

}  // namespace qv::batch
