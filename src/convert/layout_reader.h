// Result files read by an import layout (layout.h): the file's bytes become
// Shift-JIS text (LayoutText), its records are cut into the fields of their
// roles and grouped by patient and sample date (LayoutResults), and a chosen
// group gives its rows in file order (GroupRows), each with its codes mapped.
// A record that cannot be used is never dropped silently: it is left out
// with a note naming its line and why (RecordNote); so are the doubts about
// the records kept (a code the layout does not map, a birth date that is not
// a date).
//
// With the 25-column layout of examples/lab25.edl (patient ID in column 2,
// sample date 3, name 4, sex 5, item code 14, item name 15, flag 16, result
// 18, unit 19), the text
//   L01,000123,20240501,ﾔﾏﾀﾞ ﾊﾅｺ,F,...,AST,H,...,45,U/L,...
//   L01,000123,20240501,ﾔﾏﾀﾞ ﾊﾅｺ,F,...,ALT,,...,22,U/L,...
//   L01,000456,20240501,ｽｽﾞｷ ｲﾁﾛｳ,M,...,AST,,...,28,U/L,...
// gives two groups, in the order of their first rows:
//   000123 ﾔﾏﾀﾞ ﾊﾅｺ female 2024-05-01, 2 results
//   000456 ｽｽﾞｷ ｲﾁﾛｳ male 2024-05-01, 1 result
// and Rows(0) the rows of lines 1 and 2: AST 45 U/L flag High, ALT 22 U/L.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "convert/layout.h"
#include "convert/record_splitter.h"
#include "convert/result_dates.h"
#include "database/item_database.h"
#include "database/patient.h"
#include "interaction/progress.h"
#include "text/sjis.h"

namespace qv {

// The Shift-JIS text that a layout reads from a result file's bytes: for a
// Shift-JIS layout the bytes themselves, up to the end-of-file byte 0x1A; for
// a UTF-8 layout, or any file that begins with the UTF-8 byte-order mark (as
// the CSV route takes it), the bytes after the mark converted by the strict
// conversion (Utf8ToSjisStrict), NEC and IBM pairs in their canonical codes,
// up to 0x1A. A Shift-JIS text views `bytes`, which must outlive it; a
// converted text lives in the LayoutText, which therefore neither copies nor
// moves: what views its text (LayoutResults, GroupRows) must not outlive it.
//   LayoutText text;
//   Utf8Refusal refusal;
//   if (!text.Read(layout, bytes, refusal)) {
//     dialogs.Information(Utf8RefusalMessage(path, Utf8ResultText(bytes), refusal));
//   }   // "lab.csv: 3行目 5文字目: U+1F600 はShift-JISで表せません。\r\n..."
class LayoutText {
 public:
  LayoutText() = default;
  LayoutText(const LayoutText&) = delete;
  LayoutText& operator=(const LayoutText&) = delete;

  // False when the UTF-8 cannot become Shift-JIS: `refusal` then gives the
  // place in Utf8ResultText(bytes), and text() is empty.
  bool Read(const Layout& layout, std::string_view bytes, Utf8Refusal& refusal);
  std::string_view text() const { return converted_ ? std::string_view(own_) : view_; }
  // Read as UTF-8: the item database's names then compare by the characters
  // they stand for (WithNamesByCharacters), as for UTF-8 CSV files.
  bool converted() const { return converted_; }

 private:
  std::string_view view_;
  std::string own_;
  bool converted_ = false;
};

// A doubt about one record of the file, or why it was left out.
struct RecordNote {
  enum class Kind : std::uint8_t {
    // The record is left out:
    kUnclosedQuote,   // a quote is not closed: the rest of the file is this record
    kTextAfterQuote,  // text after a closing quote
    kCutCharacter,    // a fixed width ends inside a double-byte character (`number`: the field)
    kTooFewFields,    // `number` fields, `needed` wanted
    kBadSampleDate,   // `value` is not a date
    kUnknownForm,     // `value` is not a result form code of the layout
    // The record is kept:
    kUnknownFlag,       // `value` is not a flag code of the layout: LabFlag::kUnknown
    kUnknownStatus,     // `value` is not a status code of the layout: ReportStatus::kUnknown
    kBadBirthDate,      // `value` is not a date: the age is not given
    kBirthAfterSample,  // the age is not given
    kBadAge,            // `value` is not an age from 0 to 150: the age is not given
    kSexDiffers,        // from an earlier row of the group: the group's sex is not given
    kAgeDiffers,        // the group's age is not given
    kNameDiffers,       // the group keeps the name of its first row
  };
  static constexpr std::size_t kNoGroup = SIZE_MAX;

  std::uint64_t line = 0;  // the record's first line in the file, from 1
  Kind kind = Kind::kUnclosedQuote;
  std::size_t group = kNoGroup;  // the record's group; kNoGroup when left out
  std::string patient_id;        // the record's patient ID, when the layout has one and it was read
  std::string value;
  std::size_t number = 0;
  std::size_t needed = 0;

  bool left_out() const { return group == kNoGroup; }
};

// The note as one line of a message (Shift-JIS):
//   "12行目 患者ID 000123: 採取日「2024/13/01」は日付として読めません。この行は使いません。"
//   "7行目: 列が3列しかありません（18列目まで使います）。この行は使いません。"
//   "9行目 患者ID 000123: 検査センターの判定のコード「*」は取込形式にありません。"
//   "4行目 患者ID 000123: 性別が同じ患者ID・採取日のほかの行と異なります。性別は指定なしとします。"
std::string NoteText(const RecordNote& note);
// Notes as one message, a line each (CR LF between), at most `limit` of them
// and then "ほか3件" for the rest; empty for no note.
std::string NotesMessage(std::span<const RecordNote> notes, std::size_t limit = 10);

// One patient on one sample date: the rows of the file with the same patient
// ID and the same sample day (either part empty when the layout has no such
// column). The patient's name, sex and age are those of its first row: a
// sex code the layout does not map is Sex::Unspecified, never guessed; the
// age is AgeOnDate(birth date, sample date), or the age column's number.
// Where a later row of the group says otherwise, that part is not given
// (the name stays the first row's), with a note.
struct PatientGroup {
  std::string patient_id;
  std::string patient_name;
  Sex sex = Sex::Unspecified;
  std::optional<long double> age;
  std::optional<CalendarDate> sample_date;
  std::size_t results = 0;      // rows not cancelled
  std::size_t preliminary = 0;  // of them, preliminary
  std::size_t cancelled = 0;
  std::uint64_t first_line = 0;
};

// The patient who judges a group's conversion: the sex and the age from the
// file where the layout has their columns (given or not), else `fallback`'s
// (the menu's patient, or --sex and --age).
//   layout with Sex and BirthDate, group F 45, fallback M 30 -> F 45
//   layout with Sex, group Unspecified, fallback M 30       -> Unspecified 30
//   layout with neither, fallback M 30                      -> M 30
Patient PatientFor(const Layout& layout, const PatientGroup& group, const Patient& fallback);

// One row of a group, its fields as the file gives them (views, valid while
// the text and the GroupRows live) and its codes mapped.
struct ResultRow {
  std::uint64_t line = 0;  // the record's first line in the file, from 1
  std::string_view item_name;
  std::string_view item_code;
  std::string_view result;
  std::string_view unit;
  std::string_view flag_code;
  std::string_view status_code;
  ResultForm form = ResultForm::kAsWritten;    // an empty code not in the map: as written
  LabFlag flag = LabFlag::kNone;               // an empty code not in the map: not judged
  ReportStatus status = ReportStatus::kFinal;  // without a status column: final
};

class LayoutResults;

// A group's rows one at a time, in file order, none of them kept: the row
// Next() gives views the text, or the cursor's own buffer, until the next
// call. Valid while the LayoutResults it came from lives.
//   RowCursor cursor = results.Cursor(0);
//   while (const ResultRow* row = cursor.Next()) { ... }
class RowCursor {
 public:
  // The next row, or nullptr after the last.
  const ResultRow* Next();

 private:
  friend class LayoutResults;
  RowCursor(const LayoutResults& results, std::uint32_t first) : results_(&results), next_(first) {}
  const LayoutResults* results_;
  std::uint32_t next_;
  ResultRow row_;
  std::array<std::string_view, kRoleCount> fields_;
  std::string scratch_;              // fields with doubled quotes, written out
  std::optional<FieldMarks> marks_;  // the text's, from the first row on
};

// A group's rows in file order.
class GroupRows {
 public:
  GroupRows() = default;
  GroupRows(GroupRows&&) = default;
  GroupRows& operator=(GroupRows&&) = default;
  GroupRows(const GroupRows&) = delete;
  GroupRows& operator=(const GroupRows&) = delete;

  const std::vector<ResultRow>& rows() const { return rows_; }

 private:
  friend class LayoutResults;
  std::vector<ResultRow> rows_;
  std::deque<std::string> written_out_;  // fields with doubled quotes, as the rows view them
};

// What a row gives the report: the Name its item is looked up by, the name a
// line for an item not in the database shows, and the value as written.
//   find by code then name, code "3A0150000023271" not a Name, item name AST:
//     name "AST", shown "AST"
//   find by code, code "00101", no item name column: name "00101", shown "00101"
//   result "0.1", form kAtMost -> value "0.1以下";  result "45", as written -> "45"
struct RowResult {
  std::string_view name;
  std::string_view shown;
  std::string value;
};
RowResult ResultOf(const ResultRow& row, FindItem find, const ItemDatabase& database);

// A result file's records read by a layout and grouped by patient and
// sample date, in the order of each group's first row. Lines before the
// layout's header lines are skipped, and empty lines; every other record is
// in one group, or left out with a note. Views into `text`, which must
// outlive it. Steps `progress` every few thousand records by the bytes done.
// Throws Error with LayoutRefusal's message for a layout that cannot read,
// and NotEnoughMemoryError past 4,294,967,294 records, groups or lines.
class LayoutResults {
 public:
  LayoutResults(const Layout& layout, std::string_view text, Progress& progress = Progress::None());

  const Layout& layout() const { return layout_; }
  const std::vector<PatientGroup>& groups() const { return groups_; }
  // In file order.
  const std::vector<RecordNote>& notes() const { return notes_; }
  // The notes of group `group`'s rows and of the records left out, in file order.
  std::vector<RecordNote> NotesFor(std::size_t group) const;

  // The rows of group `group` (an index into groups()), in file order.
  GroupRows Rows(std::size_t group) const;
  // The same rows one at a time, none of them kept.
  RowCursor Cursor(std::size_t group) const { return RowCursor(*this, states_[group].first); }

  // The group of `patient_id` on `day` (ignored when the layout has no
  // sample date), or nothing.
  std::optional<std::size_t> FindGroup(std::string_view patient_id,
                                       const std::optional<CalendarDate>& day) const;

 private:
  friend class RowCursor;
  // 24 bytes a record, in pieces that never move (Records), so that the
  // index of a million records takes 24 MB and never twice that as it grows.
  struct Record {
    // Bits 0-39: where the record starts in the text. Bits 40-47: how far
    // after that its first field of a row's role starts, plus 1 (0: not
    // known, or further than 254 bytes), so that the row is cut from there.
    // Bits 48-63: the row's codes (kCodeEntries), when `row` holds its fields.
    std::uint64_t place;
    std::uint32_t line;
    std::uint32_t next;  // the group's next record, or kEnd
    // Where the row's item name, item code, result and unit start after
    // its first field (at most 255 bytes) and their sizes (at most 255), so
    // that a row is not cut again.
    std::array<std::uint8_t, 8> row;
  };
  static constexpr std::size_t kRowFields = 7;  // the roles of a row (ResultRow)
  static constexpr int kSkipShift = 40;
  static constexpr int kCodesShift = 48;
  static constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kSkipShift) - 1;
  // The records in pieces that never move: the first, of up to 65,536
  // records, grows as it fills; each later one, of 262,144 (6 MB), is asked
  // of the system whole (platform::AllocateLarge), which may back it with
  // huge pages, so that a large file's index costs few page faults.
  class Records {
   public:
    Records() = default;
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;
    ~Records();

    std::size_t size() const { return size_; }
    Record& operator[](std::size_t i) {
      return i < kFirst ? first_[i] : rest_[(i - kFirst) / kPiece][(i - kFirst) % kPiece];
    }
    const Record& operator[](std::size_t i) const {
      return i < kFirst ? first_[i] : rest_[(i - kFirst) / kPiece][(i - kFirst) % kPiece];
    }
    // A new last record, its fields not set.
    Record& Add() {
      if (size_ < kFirst) {
        ++size_;
        return first_.emplace_back();
      }
      if ((size_ - kFirst) % kPiece == 0) AddPiece();
      return (*this)[size_++];
    }

   private:
    static constexpr std::size_t kFirst = std::size_t{1} << 16;
    static constexpr std::size_t kPiece = std::size_t{1} << 18;
    void AddPiece();
    std::vector<Record> first_;
    std::vector<Record*> rest_;
    std::size_t size_ = 0;
  };
  static constexpr std::uint32_t kEnd = UINT32_MAX;
  // What a group's first row said, to compare the later rows with.
  struct GroupState {
    std::uint32_t first = kEnd;
    std::uint32_t last = kEnd;
    std::string sex_code;
    std::string age_text;  // the birth date or the age as written
    std::optional<long double> age;
    bool sex_differs = false;
    bool age_differs = false;
    bool name_differs = false;
  };

  void Read(Progress& progress);
  // Reads the records from `at` on that start with the `prefix_size` bytes
  // at `prefix_begin`, those of a record of group `group` (see Read), as
  // long as they are of the usual shape; gives how many it read.
  std::size_t ReadAlike(std::size_t& at, std::uint64_t& line, ProgressSteps& steps,
                        std::size_t prefix_begin, std::size_t prefix_size, std::size_t group);
  // `marked`: where the record's first field of a row's role starts, or
  // SIZE_MAX. Gives the record's group, or RecordNote::kNoGroup when it was
  // left out; `clean`: a record that starts with the same bytes up to
  // `marked` is of the same group and says nothing new of its patient
  // (AddRow takes it).
  std::size_t AddRecord(std::uint64_t begin, std::size_t marked, std::uint64_t line,
                        std::span<const std::string_view> fields, bool& clean);
  // The rest of AddRecord, for a record of group `group`: its row's codes
  // checked and mapped, the group's counts, the record kept.
  void AddRow(std::uint64_t begin, std::size_t marked, std::uint64_t line,
              std::span<const std::string_view> fields, std::size_t group);
  // The age a row's birth date or age column gives, with the note on a value
  // that gives none.
  std::optional<long double> AgeOf(std::string_view text, const std::optional<CalendarDate>& sample,
                                   std::uint64_t line, std::size_t group,
                                   std::span<const std::string_view> fields);
  void Note(RecordNote::Kind kind, std::uint64_t line, std::size_t group,
            std::span<const std::string_view> fields, std::string_view value = {},
            std::size_t number = 0, std::size_t needed = 0);
  static std::string_view Field(std::span<const std::string_view> fields, Role role) {
    return fields[static_cast<std::size_t>(role)];
  }
  // A group's key: the sample day in four bytes (when there is one) and the patient ID.
  static void AppendKey(std::string& key, const std::optional<CalendarDate>& day,
                        std::string_view patient_id);

  Layout layout_;
  std::string_view text_;
  RecordSplitter splitter_;
  // A row's fields alone (its item, result, unit, form, flag and status),
  // cut from the first of them (row_first_, a column from 1).
  RecordSplitter row_splitter_;
  std::size_t row_first_ = 1;
  // Every column of the patient (ID, name, sex, age, sample date) comes
  // before the first of a row's.
  bool patient_first_ = false;
  // By row role (as kRowRoles in the reader): its column after the row's
  // first, from 0, or -1; and the last of them.
  std::array<int, kRowFields> row_fields_;
  int row_last_ = -1;
  std::vector<PatientGroup> groups_;
  std::vector<GroupState> states_;
  std::vector<RecordNote> notes_;
  Records records_;
  std::unordered_map<std::string, std::uint32_t> group_of_key_;
  // The sample date read last, so that the rows of one date parse it once.
  std::string last_date_text_;
  std::optional<CalendarDate> last_date_;
  bool have_last_date_ = false;
  // The group of the row read last, so that the rows of one group find it at once.
  std::string last_id_;
  std::optional<CalendarDate> last_day_;
  std::size_t last_group_ = RecordNote::kNoGroup;
  std::string key_;  // scratch
};

}  // namespace qv
