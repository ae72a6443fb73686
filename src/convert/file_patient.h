// The patient a result file names for the results of one of its groups:
// whom a conversion of that group was judged for, shown so that staff
// confirm the patient on two identifiers (the ID and the name) before they
// use the report. The name is shown, never reported.
#pragma once

#include <optional>
#include <string>

#include "convert/result_dates.h"
#include "database/patient.h"

namespace qv {

struct FilePatient {
  std::string id;    // Shift-JIS, as the file writes it; empty without the column
  std::string name;  // the same
  std::optional<CalendarDate> sample_date;
  // The file's columns gave the sex, the age: those parts are the file's,
  // and no choice in the menu changes them.
  bool sex_from_file = false;
  bool age_from_file = false;

  friend bool operator==(const FilePatient&, const FilePatient&) = default;
};

// Whom a conversion judged its results for: the patient, and for a group of
// a result file, the file's patient.
struct JudgedPatient {
  Patient patient;
  std::optional<FilePatient> file;

  friend bool operator==(const JudgedPatient&, const JudgedPatient&) = default;
};

// The file's patient as judged for `patient`: the ID, the name, the sex, the
// age cut to two decimals (ShownAge) and the sample date, the parts the file
// lacks left out (Shift-JIS):
//   000123, ﾔﾏﾀﾞ ﾊﾅｺ, female 45, 2024-05-01 -> "000123 ﾔﾏﾀﾞ ﾊﾅｺ 女性 45歳（2024-05-01 採取）"
//   000789, ﾀﾅｶ ﾕｳﾄ, male 0.8333, no date   -> "000789 ﾀﾅｶ ﾕｳﾄ 男性 0.83歳"
//   no ID or name, sex not given, no age   -> "性別指定なし 年齢指定なし"
std::string FilePatientText(const FilePatient& file, const Patient& patient, char separator);

// Whom results were judged for, one line: JudgementText(patient), or with a
// file's patient "判定: " and FilePatientText.
//   "判定: 000123 ﾔﾏﾀﾞ ﾊﾅｺ 女性 45歳（2024-05-01 採取）"
std::string JudgementText(const JudgedPatient& judged, char separator);

// The patient a choice in the menu (`chosen`, a change of the judged
// patient) gives a group of a file that was judged for `judged`: the file's
// own sex and age where its columns gave them, `chosen`'s elsewhere.
//   sex from the file (F), judged F 45 (the age the menu's), chosen M 50 -> F 50
Patient ChoiceForFile(const FilePatient& file, const Patient& judged, const Patient& chosen);

}  // namespace qv
