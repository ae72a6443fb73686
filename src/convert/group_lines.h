// The report of one group of a result file (one patient, one sample): its
// lines made one at a time in file order, as the CSV route makes each for
// its item and value, with the laboratory's flag heard (lab_flag.h), then
// the messages after them. The routes that read such files (import layouts,
// HL7 messages) find each result's item and value their own way and give
// them here.
//
// Low 3.6, High 4.8 for K, High-Low on:
//   Add({K's id, "K", "5.2", "", kHigh, "H"})   -> "K 5.2 mEq/L ↑, "
//   Add({kNone, "3A999", "12", "", ...})        -> "3A999はデータベースにありません。"
//   NameStatus(kCancelled, UA's id, "UA")       -> no line; UA named after the command
//   Finish("判定: 女性 45歳", {})               -> the critical notice, the notes, the
//                                                 statuses, the disagreements, the limits' notes
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "convert/command_notes.h"
#include "convert/critical_results.h"
#include "convert/document.h"
#include "convert/lab_flag.h"
#include "convert/layout_reader.h"
#include "convert/name_index.h"
#include "convert/report_line.h"
#include "convert/written_lines.h"
#include "database/item_database.h"
#include "interaction/dialogs.h"

namespace qv {

class GroupLines {
 public:
  // One result as its line needs it.
  struct Result {
    std::uint32_t id = NameIndex::kNone;  // its item's name in the index; kNone: no item
    std::string_view shown;               // the name a line without an item shows
    std::string_view value;               // as the line prints it (a written form after it)
    std::string_view unit;                // the file's unit, for a critical result without item
    LabFlag flag = LabFlag::kNone;
    std::string_view flag_code;  // the flag as the file writes it: "HH"
  };

  // What the statuses message says of a result, in this order, each a line:
  // left out as wrong or deleted, left out as cancelled, left out with no
  // result, kept but not verified (preliminary).
  enum class Status : std::uint8_t { kWrongOrDeleted, kCancelled, kNoResult, kUnverified };

  // `index` indexes `database`; both outlive the lines.
  GroupLines(const ItemDatabase& database, const NameIndex& index, Document& document,
             Dialogs& dialogs, const ConvertOptions& options);
  // The lines written in place are added when the lines end, a failure
  // included: the lines before it stay.
  ~GroupLines() { written_.Add(); }
  GroupLines(const GroupLines&) = delete;
  GroupLines& operator=(const GroupLines&) = delete;

  // The result's report line appended to the document: every matching item
  // in list order, as the CSV route goes, each after the first named as a
  // duplicate and the last giving the line; an item not in the database
  // gives "NAMEはデータベースにありません。" with `shown`. Where the document
  // keeps room for its lines (the batch converter's), the line of an item
  // that is the only one of its name, and of no item without the
  // laboratory's flag, is written there, as the CSV route writes its lines;
  // else it is made as AddMade makes it.
  void Add(const Result& result);
  // The same line, always made in a line of its own and then appended: the
  // plain form of Add.
  void AddMade(const Result& result);

  // Names the result (its item's NewName, else `shown`) in the statuses
  // message, under `status`; a result left out gets no line, one kept not
  // yet verified gets its line from Add as well.
  void NameStatus(Status status, std::uint32_t id, std::string_view shown);

  // The messages after the lines: the critical notice (ours, and the
  // results the laboratory calls critical, "（検査センターの判定 HH）") with
  // `judgement` at its end; `notes` (NotesMessage), when there are any; one
  // message naming the results by their statuses; one naming the items where
  // ours and the laboratory's judgement differ ("検査センターの判定と異なる項目が
  // あります: ALT (H)"); the notes on the items' limits.
  void Finish(std::string_view judgement, std::span<const RecordNote> notes);

 private:
  static bool IsCritical(LabFlag flag) {
    return flag == LabFlag::kCriticalHigh || flag == LabFlag::kCriticalLow ||
           flag == LabFlag::kCritical;
  }
  // The most bytes the laboratory's flag puts in place of a line's marks
  // and ", " (AppendLineMarks: " ↓↓ ↑↑, ").
  static constexpr std::size_t kMostMarks = 16;

  // The laboratory's flag heard on the line of `item` (`made`) that gave
  // `result`: the marks and ", " that take the place of the line's own after
  // its result, where they differ; a disagreement noted; whether the
  // laboratory calls it critical.
  std::optional<std::string_view> HearFlag(const Result& row, std::uint32_t item,
                                           const ReportFormatter& made, const FormatResult& result,
                                           bool& lab_critical);
  // Lists a line in the critical notice, as `listed`, when it is critical
  // by our limits or the laboratory's flag.
  void ListCritical(const Result& row, const ReportFormatter& made, const FormatResult& result,
                    std::string_view listed, bool lab_critical);

  const ItemDatabase& database_;
  const NameIndex& index_;
  ReportFormatters formatters_;
  Document& document_;
  Dialogs& dialogs_;
  const bool high_low_;
  CriticalResults critical_;
  CommandNotes statuses_[4];    // by Status: one message
  CommandNotes disagreements_;  // one message
  std::string line_;
  std::string ending_;    // HearFlag's marks
  WrittenLines written_;  // the lines written in place and not yet added
};

}  // namespace qv
