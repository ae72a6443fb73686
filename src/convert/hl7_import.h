// Results from hospital systems as reports: the groups (one patient, one
// collection time) of a file of HL7 result messages (hl7/results.h), and the
// current messages of one date of a patient in SS-MIX2 standardized storage
// (hl7/storage.h). Each result (OBX) becomes the line a CSV row with the
// same name and value gives, judged for the patient in the message, with the
// laboratory's flag heard (lab_flag.h). The window's 開く(&O)... converts
// here; the batch converter and the storage's dialog can do the same with no
// window (MessageReports, StoredDateReports, ImportStoredDate).
//
// A woman born 1979-06-01, results collected 2024-01-15 10:30 (44.62), in the
// item database TP (Name "3A015", Low 6.6, High 8.1), ALB (Name "ALB"), CRP
// (Name "5C070", High 0.3), High-Low on:
//   OBX|1|NM|3A015^総蛋白^JC10||6.2|g/dL^g/dL|6.6-8.1|L|||F   -> "TP 6.2 g/dL ↓, "
//   OBX|2|NM|3B035^アルブミン^JC10^ALB^ALB^99Z||4.1|...|||F  -> "ALB 4.1 g/dL, "   (its alternate
//   code) OBX|3|SN|5C070^CRP^JC10||<^0.1|mg/dL|...|||F            -> "CRP <0.1 mg/dL, "
//   OBX|4|NM|3H010^UA^JC10||5.0|...|||X                      -> no line: cancelled
//   OBX|5|NM|9Z999^謎^99Z||12|...|||P                        -> "9Z999はデータベースにありません。"
// then "取り消された結果は報告に入れていません: 3H010\r\n仮報告（未確定）の結果が
// 含まれています: 9Z999", and the bar
// "判定: 0001234567 山田　花子 女性 44.62歳（2024-01-15 採取）"; the name never goes
// into the report.
//
// Of each result:
//   - the item: the first of the OBX-3 code, the alternate code and the text
//     that is a Name in the item database (hl7::LookupNames); a result whose
//     names are none gives "CODEはデータベースにありません。" with the first of
//     them (the code as written). Texts decoded from ISO IR87 or UTF-8
//     compare by their characters (CanonicalSjis, WithNamesByCharacters), as
//     UTF-8 result files do: JIS rows 89 to 92 arrive as NEC-selected codes;
//   - the value (MessageValue): NM the number as written, SN its parts one
//     after the other ("<^0.1" -> "<0.1", "^1^:^2" -> "1:2"), printed as
//     written whether the qualified values are judged or not, and judged
//     only with that option ("不等号・定性結果も判定する(&J)") as the same text in a
//     CSV row is; CWE and CE their text; ST, TX, FT the text, its line
//     breaks spaces. A number's "." becomes the user's decimal separator, so
//     that "6.8" is read as 6.8 with "," too;
//   - OBX-11: W and D (wrong, deleted) never converted, X (cancelled), I, O
//     and N (no result yet, or none asked) left out, each named in the
//     statuses message after the command; P, R, S and every other status
//     (not yet verified) converted and named there as preliminary; F, C, U
//     converted;
//   - OBX-8 (hl7::AbnormalFlagOf), as a laboratory file's flag column
//     (JudgeWithLabFlag): H, L mark a line whose item has no limit of its own
//     in that direction, HH, LL mark it critical always (the critical notice
//     names it, "（検査センターの判定 HH）"); N agrees with no mark; A, AA
//     (abnormal, no direction) are only named where ours give no mark; <, >
//     (off the scale) and other flags give nothing. Of several flags, the
//     first that is one of these.
// The messages after the lines come as ConvertGroup's: the critical notice,
// the statuses, the items where ours and the laboratory's judgement differ,
// the notes on the items' limits.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/document.h"
#include "convert/file_patient.h"
#include "convert/layout_import.h"
#include "convert/layout_reader.h"
#include "convert/report_line.h"
#include "convert/result_dates.h"
#include "database/item_database.h"
#include "hl7/results.h"
#include "interaction/dialogs.h"
#include "interaction/progress.h"

namespace qv {

// The value a result's report line is made from (Shift-JIS), as a CSV row
// would hold it, for the decimal separator `separator`:
//   NM "6.8", separator ','            -> "6,8"   ('.': "6.8")
//   NM "6.8 " (not an HL7 number)      -> "6.8 "  (as written)
//   SN "<^0.1", separator ','          -> "<0,1"
//   SN "^10^-^20", "^1^:^2", "^2^+"    -> "10-20", "1:2", "2+"
//   CWE "NEG^陰性^99Z01"                -> "陰性"
//   TX "1+~溶血" (two repetitions)      -> "1+ 溶血"
template <class Text>
std::string MessageValue(const hl7::BasicResult<Text>& result, char separator);

// The patient a group is judged for: the sex from PID-8 always (O, U, A, N
// or empty: not given), the exact age from PID-7 and the collection date,
// or where the message lacks either of them, `fallback`'s age (the menu's
// patient, or the batch converter's --age).
//   F, born 1979-06-01, collected 2024-01-15; fallback M 30 -> F 44.62
//   U, no birth date;                          fallback M 30 -> not given, 30
Patient PatientOfSubject(const hl7::Subject& subject, const Patient& fallback);

// The file's patient of a group, as the bar and the critical notice name it:
// PID-3, the name (family, a full-width space, given), the collection date;
// the sex always the message's, the age the message's when it gives one.
FilePatient FilePatientOfSubject(const hl7::Subject& subject);

// A group as the patient chooser lists it: PID-3, the name, the sex, the
// exact age, the collection date, the rows with a result (of them the
// unverified as preliminary), the rows left out as cancelled.
PatientGroup ChooserGroupOf(const hl7::GroupSummary& summary);

class NameIndex;

// The groups of a file of messages and the report of each, the database's
// names indexed once for all of them (the window's 開く(&O)..., the batch
// converter's hl7 command and its --each):
//   MessageReports reports(bytes, database);       // throws hl7::MessageRefusal
//   reports.groups()                               // for PatientChooser, EachFileName
//   reports.FindGroups("0001234567", date)         // --patient, --date
//   reports.Convert(i, document, dialogs, options) // group i's report
// `bytes` and `database` must outlive it.
class MessageReports {
 public:
  // Reads every message of `bytes` once, keeping what each group is
  // (hl7::ListResultGroups) and, up to a few tens of megabytes, what its
  // results' lines need (each result's item found, its value, flag and
  // status), so that Convert need not read the file again; beyond that, and
  // for a group whose messages mix Shift-JIS with a decoded character set,
  // Convert reads it again. Throws hl7::MessageRefusal, naming the line, the
  // segment and the field (hl7::RefusalMessage makes the message).
  MessageReports(std::string_view bytes, const ItemDatabase& database);
  ~MessageReports();
  MessageReports(const MessageReports&) = delete;
  MessageReports& operator=(const MessageReports&) = delete;

  // The groups in the order their first results come: one per patient and
  // collection time (to the second). Empty for messages without an OBX.
  const std::vector<PatientGroup>& groups() const { return groups_; }
  // The same groups as the messages give them (whose, when, how many).
  const std::vector<hl7::GroupSummary>& summaries() const { return summaries_; }

  // The groups of `patient_id` (PID-3, Shift-JIS) collected on `day` (any
  // day, when not given; a group without collection time only then), in
  // order: more than one where the patient has several collection times.
  std::vector<std::size_t> FindGroups(std::string_view patient_id,
                                      const std::optional<CalendarDate>& day) const;

  // Group `group`'s report appended to `document`, one line per OBX in file
  // order as above, judged for PatientOfSubject(its subject,
  // options.patient); then the messages. Steps `progress` by its rows. Gives
  // whom it judged (with the file's patient, FilePatientOfSubject).
  JudgedPatient Convert(std::size_t group, Document& document, Dialogs& dialogs,
                        const ConvertOptions& options, Progress& progress = Progress::None()) const;
  // The same report made by reading the file again, each result as
  // hl7::ResultReader gives it: what Convert does where it kept nothing, and
  // the plain form that the kept results must give byte for byte.
  JudgedPatient ConvertByReading(std::size_t group, Document& document, Dialogs& dialogs,
                                 const ConvertOptions& options,
                                 Progress& progress = Progress::None()) const;
  // Whether Convert makes group `group`'s report from what the constructor
  // kept (else by reading the file again).
  bool kept(std::size_t group) const;

 private:
  struct Names;
  struct Kept;
  const Names& NamesFor(bool decoded) const;
  // What group `group`'s line of `result` needs, kept for Convert.
  void Keep(std::size_t group, const hl7::ResultView& result);

  std::string_view bytes_;
  const ItemDatabase& database_;
  std::vector<hl7::GroupSummary> summaries_;
  std::vector<PatientGroup> groups_;
  std::unique_ptr<Names> as_is_;
  std::unique_ptr<Names> by_characters_;  // for decoded groups; null when none
  std::unique_ptr<Kept> kept_;            // what the groups' lines need; null when dropped
};

// The results of one date of a patient's SS-MIX2 storage (ReadStoredResults)
// as the reports they make: one report of every group, their results in the
// order of the messages' times and then of their lines, when every group is
// judged for the same patient (the same sex and exact age: the usual case,
// one patient's results of one day); else one report per group, to choose
// from as a file's groups are.
//   StoredDateReports reports(ReadStoredResults(date, id), database);
//   reports.reports().size() == 1 -> reports.Convert(0, document, dialogs, options)
class StoredDateReports {
 public:
  // `database` must outlive it.
  StoredDateReports(std::vector<hl7::ResultGroup> groups, const ItemDatabase& database);
  ~StoredDateReports();
  StoredDateReports(const StoredDateReports&) = delete;
  StoredDateReports& operator=(const StoredDateReports&) = delete;

  // The reports, as the patient chooser lists them: a merged report shows
  // the first group's patient and collection date and the results of all.
  const std::vector<PatientGroup>& reports() const { return reports_; }

  // Report `report` appended to `document`, as MessageReports::Convert
  // converts a group, judged for PatientOfSubject(its first group's subject,
  // options.patient).
  JudgedPatient Convert(std::size_t report, Document& document, Dialogs& dialogs,
                        const ConvertOptions& options, Progress& progress = Progress::None()) const;

  // The groups of report `report`, to convert it again (StoredDateResults).
  std::vector<hl7::ResultGroup> GroupsOf(std::size_t report) const;

 private:
  const ItemDatabase& database_;
  std::vector<hl7::ResultGroup> groups_;
  std::vector<std::vector<std::size_t>> members_;  // each report's groups
  std::vector<PatientGroup> reports_;
};

// What a conversion of a message file read, to make it again for another
// patient: the file's path and bytes and the group chosen.
struct MessageFileBytes {
  std::string path;
  std::string bytes;
  std::size_t group = 0;
};

// Imports the message file `path` as 開く(&O)... does with the HL7 filter: a
// missing file shows its two messages; messages the reader refuses show
// hl7::RefusalMessage ("a.hl7: 5行目 PID-7: 19701301 は日付として読めません。\r\n
// データの読み込みに失敗しました。"), messages without a result
// "検査結果(OBX)がありません。". A file of one group converts at once; of
// several, `chooser` asks which. Then the document is cleared and the
// group's report appended (MessageReports::Convert). False when the document
// was left as it was (a missing or refused file, no result, no choice made).
// `read` and `judged`, when given, receive what was read and whom it was
// judged for.
bool ImportMessageFile(const std::string& path, const ItemDatabase& database, Document& document,
                       Dialogs& dialogs, PatientChooser& chooser, const ConvertOptions& options,
                       Progress& progress = Progress::None(), MessageFileBytes* read = nullptr,
                       JudgedPatient* judged = nullptr);

// The same conversion made again from what it read, for options.patient
// (the message's own sex and age still the message's).
bool ImportMessageBytes(const MessageFileBytes& file, const ItemDatabase& database,
                        Document& document, Dialogs& dialogs, const ConvertOptions& options,
                        Progress& progress = Progress::None(), JudgedPatient* judged = nullptr);

// What a conversion of a storage date read, to make it again: the groups of
// the report converted.
struct StoredDateResults {
  std::vector<hl7::ResultGroup> groups;
};

// Converts the current messages of `date` ("20240115", or "-") of the patient
// `patient_id` in the storage at `root` (StoredMessagesOf, ReadStoredResults)
// as one report (StoredDateReports; `chooser` asks which report where the
// groups are judged for different patients). A wrong root, an ID that names
// no folder, a date without results, or a damaged message or another
// patient's shows its one message (hl7::StorageRefusal's) and leaves the
// document as it was: false. Else the document is cleared and the report
// appended. `read` and `judged` as ImportMessageFile's. Reading a file
// throws IoError.
bool ImportStoredDate(const std::string& root, std::string_view patient_id, std::string_view date,
                      const ItemDatabase& database, Document& document, Dialogs& dialogs,
                      PatientChooser& chooser, const ConvertOptions& options,
                      Progress& progress = Progress::None(), StoredDateResults* read = nullptr,
                      JudgedPatient* judged = nullptr);

// The same conversion made again from what it read, for options.patient.
bool ImportStoredResults(const StoredDateResults& results, const ItemDatabase& database,
                         Document& document, Dialogs& dialogs, const ConvertOptions& options,
                         Progress& progress = Progress::None(), JudgedPatient* judged = nullptr);

}  // namespace qv
