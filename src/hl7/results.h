// Laboratory results in HL7 messages: whose they are, when the specimen was
// taken, and one result per OBX segment, in file order. Result messages have
// two shapes, and a file may hold several messages of either:
//   OUL^R22 (SS-MIX2's OML-11): MSH, PID, PV1, then per specimen SPM and per
//           order OBR, ORC and its OBX segments;
//   ORU^R01: MSH, then per patient PID and PV1, then per order ORC, OBR and
//           its OBX segments.
// Every other segment (NTE, TQ1, Z segments, ...) is passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/patient.h"
#include "hl7/message.h"

namespace qv::hl7 {

// A calendar date, checked: the year from 1000, the month from 1 to 12, the day
// within the month.
struct Date {
  int year = 0;
  int month = 0;
  int day = 0;
  friend auto operator<=>(const Date&, const Date&) = default;
};

// The date at the start of an HL7 date and time, which may end with hours,
// minutes, seconds, a fraction of up to four digits and a time zone:
// YYYYMMDD[HH[MM[SS[.S[S[S[S]]]]]]][+-ZZZZ].
//   "20240115", "202401151030", "20240115103000.25+0900" -> 2024-01-15
//   "2024", "202401" (no day), "20240230", "2024011525", "20240115 1030" -> nothing
std::optional<Date> ParseDate(std::string_view timestamp);

// The exact age in years on `on` of one born on `birth`, in hundredths of a
// year, rounded down so that no one is older than they are: the completed
// years, plus the completed months since the last birthday and the days
// since the last monthly anniversary, as a part of that month's days, in
// twelfths. An anniversary on a day a month does not have (the 29th to 31st)
// falls on its last day. Nothing when `on` is before `birth`.
//   born 2023-03-15: on 2024-01-15 -> 0.83 (ten months)   2023-04-14 -> 0.08
//                    on 2023-03-15 -> 0                   2024-03-14 -> 0.99
//   born 1979-06-01: on 2024-06-01 -> 45                  2024-12-01 -> 45.5
//   born 2000-01-31: on 2000-02-29 -> 0.08 (a month: February has no 31st)
//   born 2020-02-29: on 2021-02-28 -> 1                   2021-02-27 -> 0.99
// The value is the one the number parser gives the text "0.83", as the age
// dialog would take it.
std::optional<long double> AgeInYears(Date birth, Date on);

// Whose results they are, from the PID segment.
struct PatientIdentity {
  std::string id;              // PID-3: the first repetition's first component
  std::string family_name;     // PID-5: of the first repetition that has a name, component 1
  std::string given_name;      //   and component 2
  std::string birth_date;      // PID-7's date, YYYYMMDD; "" when not given
  std::string sex_code;        // PID-8 as written
  Sex sex = Sex::Unspecified;  // M: male, F: female; O, U, A, N and "" not given

  // The name as a list shows it: the family and given names with a
  // full-width space between ("山田　太郎"), or whichever is given.
  std::string DisplayName() const;

  friend bool operator==(const PatientIdentity&, const PatientIdentity&) = default;
};

// Whose results, taken when: what each result of a group shares.
struct Subject {
  PatientIdentity patient;
  // SPM-17's start (the last SPM's, when it has one), else OBR-7, as
  // written; "" when neither is given.
  std::string collection_time;
  // The age on the collection date (AgeInYears); nothing without both dates.
  std::optional<long double> age;

  // "20240115" from "202401151030"; "" when the time is not known.
  std::string_view collection_date() const {
    return std::string_view(collection_time).substr(0, collection_time.empty() ? 0 : 8);
  }
  // The patient the limits are chosen for: the sex and the age.
  Patient AsPatient() const { return {patient.sex, age}; }
};

// Whether two subjects are one group: the same patient in every detail, and
// the same moment, compared to the second with what is not written taken as
// 0 ("2024011510" is "20240115100000", "202401151000+0900" too).
bool SameGroup(const Subject& a, const Subject& b);

// What a result's OBX-11 status means for it:
//   F C U        kFinal         (U: made final with no new value)
//   P R S        kUnverified    (not yet verified: kept, and named to the user)
//   X I O N      kNoResult      (cancelled, pending, ordered, not asked: no value)
//   W D          kNeverUsed     (wrong, e.g. another patient's, or deleted)
//   "" and others kUnverified   (never taken as final)
enum class StatusGroup { kFinal, kUnverified, kNoResult, kNeverUsed };
StatusGroup StatusGroupOf(std::string_view status);

// What OBX-2 says the value is:
//   NM          kNumber
//   SN          kStructuredNumber
//   ST TX FT    kText
//   CWE CE CNE  kCoded
//   others      kOther (a date, a time, encapsulated data, ...), "" included
enum class ValueKind { kNumber, kStructuredNumber, kText, kCoded, kOther };
ValueKind ValueKindOf(std::string_view value_type);

// One OBX segment's result, text in Shift-JIS with escapes resolved. The
// texts are std::string in a Result, which holds its own, and
// std::string_view in the ResultView that the reader gives, which look into
// the file and the reader and last until its next result.
template <class Text>
struct BasicResult {
  std::size_t line = 0;  // the OBX's line in the file
  // Which of the files a ResultGrouper read holds it, from 0 (0 for one file).
  std::size_t file = 0;
  // How its message's text was encoded: decoded texts (kIso2022Jp, kUtf8)
  // take the NEC-selected code of a character that also has an IBM one,
  // and compare by their characters (CanonicalSjis).
  CharacterSet character_set = CharacterSet::kAsIs;
  Text value_type;  // OBX-2 as written: "NM"
  ValueKind kind = ValueKind::kOther;
  // OBX-3: code^text^coding system^alternate code^alternate text^alternate system
  Text code, text, coding_system;  // "3A015000002327101", "総蛋白", "JC10"
  Text alternate_code, alternate_text, alternate_system;  // "0001", "TP", "99Z01"
  // OBX-5 as a report prints it:
  //   NM   the number as written                        "7.2"
  //   SN   the parts one after the other                "<^0.1" -> "<0.1", "^1^:^2" -> "1:2",
  //                                                     "^10^-^20" -> "10-20", "^2^+" -> "2+"
  //   ST TX FT  the text                                "> 100", "陰性"
  //   CWE CE CNE  the text, else the alternate text, the original text (9), the code,
  //               the alternate code                    "NEG^陰性^99Z01" -> "陰性"
  //   others  the field as written, escapes resolved
  // Repetitions of a text or coded value are lines; lines (kLineBreak) stay
  // in the value (ReportValue puts spaces for them).
  Text value;
  // SN with one number, as judged: the comparator ("<", ">", "<=", ">=",
  // "=", "<>" or "") and the number as written. Both empty otherwise: a
  // ratio or a range ("1:2", "10-20"), a grade ("2+"), and every other kind.
  Text comparator, number;
  Text unit_code, unit_text;         // OBX-6 components 1 and 2: "mg/dL", "mg/dL"
  Text reference_range;              // OBX-7: "6.6-8.1"
  std::vector<Text> abnormal_flags;  // OBX-8, each repetition that is not empty
  Text status;                       // OBX-11 as written: "F"
  StatusGroup status_group = StatusGroup::kUnverified;
};
using Result = BasicResult<std::string>;
using ResultView = BasicResult<std::string_view>;

// A result that holds its own texts.
Result ToResult(const ResultView& view);

// The results of every message of a file, one at a time, in file order,
// each with its subject:
//   ResultReader reader(bytes);
//   while (const ResultView* result = reader.Next()) { reader.subject() ... }
// Each result and subject is overwritten by the next call, so a file of any
// size is read with little memory and nothing is copied that needs no
// copy; the bytes must outlive the reader.
// Throws MessageRefusal for what the message reader refuses
// (MessageReader::Next) and for:
//   - an MSH-9 other than OUL^R22 and ORU^R01 ("ADT^A08 は検査結果のメッセージではありません。"),
//     and an MSH without MSH-9 ("セグメントが途中で切れています。");
//   - a PID-7, SPM-17 or OBR-7 that does not begin with a date
//     (ParseDate: "19701301 は日付として読めません。"), a collection date
//     before the birth date ("採取日が生年月日より前です。") or over 150
//     years after it ("採取日の年齢が150歳を超えます。"), named at the
//     field that makes the two dates meet;
//   - an OBX with no PID before it in its message ("患者(PID)のない検査結果です。"),
//     an OBX without OBX-11 ("セグメントが途中で切れています。"),
//     an NM or SN value with more than one repetition ("数値の結果が繰り返されています。"),
//     and an SN that is not [comparator]^number[^separator[^number]] with
//     numbers as HL7 writes them, a comparator of < > <= >= = <> and a
//     separator of - + / . : ("<^abc は構造化数値(SN)として読めません。").
class ResultReader {
 public:
  explicit ResultReader(std::string_view bytes);

  // The next OBX's result, or null after the last; valid until the next call.
  const ResultView* Next();
  // Whose the result is: valid after Next() gave one.
  const Subject& subject() const { return subject_; }
  // Changes whenever subject() may have: a new message, patient, specimen or order.
  std::uint64_t subject_version() const { return subject_version_; }

 private:
  void ReadHeader(const Segment& segment);
  void ReadPatient(const Segment& segment);
  void ReadCollectionTime(const Segment& segment, int field, bool specimen);
  void ReadResult(const Segment& segment);
  void ReadValue(const Segment& segment);
  // TextOf, into text_.
  std::string_view Text(const Segment& segment, std::string_view raw, int field);

  MessageReader messages_;
  bool has_patient_ = false;
  std::optional<Date> birth_;
  std::string specimen_time_;  // the last SPM-17 of this patient
  std::string order_time_;     // the last OBR-7 since that SPM
  Subject subject_;
  std::uint64_t subject_version_ = 0;
  ResultView result_;
  std::string text_;  // the result's texts that are not the file's bytes as they are
  std::vector<std::string_view> lines_;  // a value's repetitions
  std::string scratch_;
};

// A subject's results, in file order.
struct ResultGroup {
  Subject subject;
  std::vector<Result> results;
};

// Every result of a file, grouped by SameGroup, the groups in the order
// their first results come. Throws MessageRefusal.
std::vector<ResultGroup> ReadResultGroups(std::string_view bytes);

// The same for several files, as one: the results of all of them, grouped
// across the files (a storage date's messages), each result knowing its
// file (BasicResult::file: the first added is 0).
class ResultGrouper {
 public:
  void Add(std::string_view bytes);
  std::vector<ResultGroup>& groups() { return groups_; }

 private:
  std::vector<ResultGroup> groups_;
  std::size_t files_ = 0;
};

// What a list to choose from shows of a group: whose, when, and how many
// rows carry a result (StatusGroup kFinal or kUnverified) of how many, how
// many of them are not yet verified.
struct GroupSummary {
  Subject subject;
  std::size_t result_count = 0;
  std::size_t row_count = 0;
  std::size_t unverified_count = 0;  // of the results, kUnverified
  std::size_t first_line = 0;        // the line of its first OBX
  // Some of its results were decoded (BasicResult::character_set not kAsIs).
  bool decoded = false;
};

// The groups of ReadResultGroups, without their results. Throws MessageRefusal.
std::vector<GroupSummary> ListResultGroups(std::string_view bytes);

// Whether `text` is a number as HL7 writes one: an optional sign, digits,
// and a fraction after a "." (never a ","), one digit at least.
//   "7", "-0.5", "+.5", "10." -> true   "", ".", "1e3", " 1", "1,5", "1.2.3" -> false
bool IsHl7Number(std::string_view text);

// The names to find a result's item by in the item database, in order: the
// OBX-3 code, the alternate code, the text; each once, none empty.
//   "3A015^総蛋白^JC10^TP^総蛋白^99Z01" -> {"3A015", "TP", "総蛋白"}
template <class Text>
std::vector<std::string_view> LookupNames(const BasicResult<Text>& result) {
  std::vector<std::string_view> names;
  for (const std::string_view name :
       {std::string_view(result.code), std::string_view(result.alternate_code),
        std::string_view(result.text)}) {
    bool seen = false;
    for (const std::string_view earlier : names) seen = seen || earlier == name;
    if (!name.empty() && !seen) names.push_back(name);
  }
  return names;
}

// The value as one line of a report: every line break a space.
//   "1\n2" -> "1 2"
template <class Text>
std::string ReportValue(const BasicResult<Text>& result) {
  std::string value(result.value);
  for (char& c : value) c = c == kLineBreak ? ' ' : c;
  return value;
}

// What an OBX-8 flag says:
//   L H          kLow, kHigh
//   LL HH        kCriticalLow, kCriticalHigh
//   < >          kBelowScale, kAboveScale (off the scale: no direction of the limits)
//   A AA         kAbnormal, kCriticalAbnormal (no direction)
//   N            kNormal
//   others       kOther (U, D, B, W, S, R, I, MS, VS, ...)
enum class AbnormalFlag {
  kNormal,
  kLow,
  kHigh,
  kCriticalLow,
  kCriticalHigh,
  kBelowScale,
  kAboveScale,
  kAbnormal,
  kCriticalAbnormal,
  kOther
};
AbnormalFlag AbnormalFlagOf(std::string_view flag);

}  // namespace qv::hl7
