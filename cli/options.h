// The batch converter's command line.
//   csv in.csv                       -> command "csv", input "in.csv", database "default.edb"
//   -H -d my.edb convert pasted.txt  -> high_low, database "my.edb", command "convert"
//   -HJ csv in.csv                   -> high_low, judge_qualified
//   csv --from=utf-8 -o - -          -> input "-" (standard input), output "-" (standard output)
//   --data x.edb csv in.csv          -> database "x.edb" (a long option may be shortened)
//   --sex F --age 45 csv in.csv      -> patient female, 45 years
//   -x csv in.csv                    -> usage error: "unknown option '-x'"
//   --age 200 csv in.csv             -> usage error: "invalid age '200' ..."
//   --layout lab.edl --patient 000123 --date 20240501 csv lab.csv
//                                    -> that patient's results on that day, read by lab.edl
//   --layout lab.edl --each out csv lab.csv -> a report per patient and date in out/
//   --patient 000123 csv in.csv      -> usage error: "'--patient' goes with '--layout'"
//   hl7 msg.hl7                      -> the messages' one patient and collection time
//   --patient 0001234567 --date 20240115 hl7 msg.hl7 -> that patient's results of that day
//   ss-mix2 /srv/ssmix2 --patient 0001234567 --date - -> the stored results of no known date
//   --from utf-8 hl7 msg.hl7         -> usage error: the messages give their character set
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console.h"
#include "convert/result_dates.h"
#include "database/patient.h"

namespace qv::batch {

enum class Encoding { kShiftJis, kUtf8 };

struct Options {
  std::string database = "default.edb";
  bool high_low = false;
  bool judge_qualified = false;       // -J, --judge-qualified
  Patient patient;                    // --sex M|F, --age YEARS
  std::optional<std::string> output;  // "-": standard output, as without -o
  Encoding from = Encoding::kShiftJis;
  Encoding to = Encoding::kShiftJis;
  std::string command;  // "csv", "convert", "hl7" or "ss-mix2"
  std::string input;    // "-": standard input; for ss-mix2 the storage's root
  // A result file read by an import layout (csv only) or a file of HL7
  // messages, and which of its patients and sample dates: --patient
  // (Shift-JIS, as the file writes the ID) and --date choose one, --each
  // writes one report per group into a folder. For ss-mix2, the patient
  // and the date of the storage (--date - : the date not known).
  std::optional<std::string> layout;      // --layout FILE.edl
  std::optional<std::string> patient_id;  // --patient ID
  std::string patient_text;               // --patient ID as the command line gave it
  std::optional<CalendarDate> date;       // --date YYYYMMDD
  bool date_unknown = false;              // --date -
  std::optional<std::string> each;        // --each DIR
  bool sex_given = false;                 // --sex was given
  bool age_given = false;                 // --age was given
};

// Parses the command line (the program's name first), as getopt_long would:
// options may come before, between and after the command and its file,
// "-dFILE" and "--database=FILE" give the value in the same argument, a long
// option may be shortened to any beginning only it has, and "--" ends the
// options. Nothing when the run is to go on; otherwise the exit status, the
// help, version or usage error already written: 0 for --help and --version,
// 2 for a usage error.
// The help, version and usage errors go to `console`.
std::optional<int> ParseArguments(const std::vector<std::string>& arguments, Options& options,
                                  Console& console);

}  // namespace qv::batch
