// Reference intervals by sex and age, and critical limits: rows kept per item
// Name beside the item database, and the one choice of the limits that a
// result line is checked against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/name_table.h"
#include "database/patient.h"
#include "interaction/dialogs.h"

namespace qv {

// One row for an item's Name: whom it is for and its limits. All seven fields
// are text, as typed or read; a row is used only when every field is right
// (CheckRangeRow).
struct RangeRow {
  std::string Sex = {};           // "" (any), "M" or "F"
  std::string AgeFrom = {};       // "" (open) or a number of years; the row holds AgeFrom <= age
  std::string AgeTo = {};         // "" (open) or a number of years; the row holds age < AgeTo
  std::string Low = {};           // "": the item's own Low
  std::string High = {};          // "": the item's own High
  std::string CriticalLow = {};   // "": none
  std::string CriticalHigh = {};  // "": none

  static constexpr int kFieldCount = 7;
  // Fields by column, as the ranges file and the rows dialog order them:
  // 0 Sex, 1 AgeFrom, 2 AgeTo, 3 Low, 4 High, 5 CriticalLow, 6 CriticalHigh.
  const std::string& Field(int column) const;
  std::string& Field(int column);

  friend bool operator==(const RangeRow&, const RangeRow&) = default;
};

// Whether a row can be used, without a message: Sex is "", "M" or "F", each
// other field is empty or a number by the number parser, and the row makes
// sense on its own: ages from 0 to 150 with AgeTo above AgeFrom, Low not
// above High, CriticalLow below Low and CriticalHigh above High (where the
// row gives both). RangeFault names the first field at fault.
//   {"F", "", "", "11.6", "14.8", "", ""}  -> true
//   {"m", ...}                             -> false (M or F, case-sensitive)
//   {"", "18", "abc", ...}                 -> false
//   {"", "", "", "400", "100", "", ""}     -> false (Low above High)
//   {"", "", "", "3.5", "", "4", ""}       -> false (the critical low at or above Low)
bool IsUsableRangeRow(const RangeRow& row, char separator);
// The column of the first field that keeps a row from being used
// (IsUsableRangeRow), -1 for a usable row.
//   {"X", "x", ...}           -> 0 (Sex)      {"", "200", ...} -> 1 (AgeFrom)
//   {"", "18", "18", ...}     -> 2 (AgeTo)    {.., Low 400, High 100, ..} -> 4 (High)
int RangeFault(const RangeRow& row, char separator);

// The rows dialog's check of one row on OK, in this order; the first that
// fails shows its information box and gives false (the row stays as typed).
// Where the row's Low or High is empty the item's own (`item_low`,
// `item_high`, when numbers) takes its place, as it does when results are
// judged:
//   1. Sex not "", "M" or "F"        -> "性別には指定なし、男性または女性を指定してください。"
//   2. AgeFrom not empty and refused -> "年齢からには数値を指定してください。"
//   3. AgeTo not empty and refused   -> "年齢までには数値を指定してください。"
//   4. Low not empty and refused     -> "Lowには数値を指定してください。"
//   5. High not empty and refused    -> "Highには数値を指定してください。"
//   6. CriticalLow ... refused       -> "危険Lowには数値を指定してください。"
//   7. CriticalHigh ... refused      -> "危険Highには数値を指定してください。"
//   8. AgeFrom outside 0 to 150      -> "年齢からには0から150までの数値を指定してください。"
//   9. AgeTo outside 0 to 150        -> "年齢までには0から150までの数値を指定してください。"
//  10. both ages given and AgeTo <= AgeFrom
//                                    -> "年齢までには年齢からより大きい数値を指定してください。"
//  11. Low above High                -> "LowにはHigh以下の数値を指定してください。"
//  12. CriticalLow at or above Low   -> "危険LowにはLowより小さい数値を指定してください。"
//  13. CriticalHigh at or below High -> "危険HighにはHighより大きい数値を指定してください。"
// Then, when the row's age band overlaps the band of another of the item's
// rows (`others`) with the same Sex, the warning confirmation
// "年齢の範囲が同じ性別の別の行と重なっています。この行を登録しますか？":
// only Yes keeps the row.
// "Refused" is the number parser's refusal, as in the item dialog ("\t1",
// "1,5" with '.' as separator, "１" are refused; " 1 " and "1." are not).
//   {"M", "18", "65", "3.8", "", "2.5", ""}, item 3.6-4.8 -> true, nothing shown
//   {"", "", "", "x", "y", "", ""}          -> false, the Low message only
//   {"", "65", "18", "", "", "", ""}        -> false, the age order message
//   {"", "", "", "", "", "3.7", ""}, item 3.6-4.8 -> false (3.7 is not below the item's Low)
//   {"M", "0", "18", ...}, others {"M", "15", "", ...} -> the warning; its answer decides
bool CheckRangeRow(const RangeRow& row, std::string_view item_low, std::string_view item_high,
                   std::span<const RangeRow> others, Dialogs& dialogs, char separator);

// The limits one result is checked against: texts (empty: none), viewing the
// item or the row they came from, so valid while those are.
struct Limits {
  std::string_view Low = {};
  std::string_view High = {};
  std::string_view CriticalLow = {};
  std::string_view CriticalHigh = {};

  friend bool operator==(const Limits&, const Limits&) = default;
};

// Whether a row applies to the patient: its Sex is empty or the patient's,
// and each age bound is empty or holds the patient's age (AgeFrom <= age <
// AgeTo); a row with a sex needs the patient's sex known, one with an age
// bound the age known; a Sex other than "", "M" or "F" or an age bound that
// is not a number never applies.
bool RowApplies(const Patient& patient, const RangeRow& row, char separator);

// How narrowly a row fits, the most specific first: 3 a sex and an age band,
// 2 an age band, 1 a sex, 0 neither.
int RowRank(const RangeRow& row);

// The choice of limits for one result of an item, from the patient, the
// item's own Low and High and the rows of the item's Name, limit by limit,
// so that one population's bounds are never mixed with another's:
//   - Low and High together from the most specific applying row that gives
//     either (RowRank, then file order); an empty one in that row is the
//     item's own; no such row: the item's Low and High;
//   - CriticalLow and CriticalHigh each from the most specific applying row
//     that gives it; none from the item.
// The limits of the rows are not read here: a RangeTable holds only rows
// that IsUsableRangeRow accepts (the loader keeps the others aside, the rows
// dialog refuses them), and a limit that is not a number fails where it is
// compared, as an item's own does.
// Item Low 11.6, High 16.8; rows 1 {M, "", "", 13.7, 16.8, "", ""},
// 2 {F, "", "", 11.6, 14.8, "", ""}, 3 {"", "", "15", 12, "", "", ""},
// 4 {"", "", "", "", "", 6, ""}:
//   male, 45     -> 13.7-16.8 (row 1), critical low 6 (row 4)
//   female, none -> 11.6-14.8 (row 2), critical low 6
//   none, 10     -> 12-16.8 (row 3, the item's High), critical low 6
//   male, 10     -> 12-16.8: an age band outranks a sex
//   none, none   -> 11.6-16.8 (the item's own), critical low 6
// K item 3.6-4.8; rows {"", "", "", "", "", 2.5, 6}, {"", 0, 15, 3.6, 5.2, "", ""},
// {F, "", "", 3.5, 4.9, "", ""}:
//   female, 10   -> 3.6-5.2 (the child row), critical 2.5 and 6 (the general row)
//   female, 45   -> 3.5-4.9, critical 2.5 and 6
struct LimitChoice {
  Limits limits;
  // The patient's age is given and lies below every age band of the item's
  // rows for the patient's sex (or for any sex) or in a gap between them (a
  // child where the rows start at 18): the result is judged with the rows
  // without an age band and the item's own. Above every band is no gap: the
  // rows without a band are for the rest.
  bool no_band_for_age = false;
};
LimitChoice ChooseLimitsFor(const Patient& patient, std::string_view Low, std::string_view High,
                            std::span<const RangeRow> rows, char separator);
// ChooseLimitsFor's limits.
Limits ChooseLimits(const Patient& patient, std::string_view Low, std::string_view High,
                    std::span<const RangeRow> rows, char separator);

// The rows of the ranges file beside the item database, by Name, and the
// lines of that file that could not be read, all in file order. Names need
// no item: a row waits for the item that takes its Name.
//
// Rows follow their name through the item database's editing commands
// (item_editing.h). A name's rows are kept together: setting a name's rows
// puts them where its first row was (at the end for a name that had none).
class RangeTable {
 public:
  // One line of the ranges file after its header: a row of a name, or a line
  // that could not be read, kept as it is.
  struct Line {
    bool readable;
    std::string_view name;  // readable: the row's Name
    const RangeRow* row;    // readable: the row
    std::string_view text;  // not readable: the line as read
  };

  // True when there are neither rows nor kept lines.
  bool empty() const { return order_.empty(); }
  // The number of rows (kept lines not counted).
  std::size_t row_count() const { return row_count_; }

  // The rows of `name`, in file order; empty when it has none. Valid until
  // the table next changes.
  std::span<const RangeRow> Rows(std::string_view name) const;
  bool HasRows(std::string_view name) const { return !Rows(name).empty(); }
  // The rows that belong to an item named `name`, as the conversions judge
  // it: the rows of every name with the same characters (CanonicalSjis), in
  // file order, so that an item finds the same rows whichever of the NEC and
  // IBM codes of a character its name and the rows' names hold (the most
  // specific row wins, and of two as specific the first in the file).
  // Where they come from more than one name they are copied into `scratch`.
  //   "\xFA\x54A": a; "\x81\xCAA": b; "\xFA\x54A": c
  //     -> ItemRows("\xFA\x54A") = ItemRows("\x81\xCAA") = a, b, c
  //   "TP": a -> ItemRows("TP") = a (no copy), ItemRows("tp") = none
  std::span<const RangeRow> ItemRows(std::string_view name, std::vector<RangeRow>& scratch) const;

  // Replaces the rows of `name`; no rows removes the name's rows.
  //   rows TP: a, b; ALB: c  -> SetRows("TP", {d}) -> TP: d; ALB: c (file order d, c)
  void SetRows(std::string_view name, std::vector<RangeRow> rows);
  void RemoveRows(std::string_view name) { SetRows(name, {}); }
  // An item renamed from `from` to `to`: when `to` has no rows it takes a
  // copy of the rows of `from`; `from` keeps its rows only when
  // `from_still_used` (another item still carries that name). A `to` that
  // has rows keeps its own.
  //   TP: a; rename TP -> TP2, not still used -> TP2: a
  //   TP: a; rename TP -> TP2, still used     -> TP: a; TP2: a
  //   TP: a; ALB: b; rename TP -> ALB, not still used -> ALB: b
  void FollowRename(std::string_view from, std::string_view to, bool from_still_used);

  // Adds a row or a line that could not be read as the last line, as a load does.
  void AddRow(std::string_view name, RangeRow row);
  void AddUnreadable(std::string_view text);
  // The rows of `other` for every name that has none here yet, and its kept
  // lines that are not here yet, after the lines here, in other's order.
  //   here TP: a; other TP: b, ALB: c, "x,y" -> TP: a; ALB: c; "x,y"
  void Merge(const RangeTable& other);
  // Forgets every row and kept line.
  void Clear();
  // Gives the rows and kept lines, as Clear forgets them; the refused files
  // stay known in both tables.
  RangeTable TakeRows();

  // Every line in file order; `f(const Line&)`.
  template <class F>
  void ForEachLine(F&& f) const {
    for (const Place& place : order_) {
      if (place.name == kUnreadable) {
        f(Line{false, {}, nullptr, unreadable_[place.index]});
      } else {
        f(Line{true, names_.name(place.name), &groups_[place.name][place.index], {}});
      }
    }
  }

  // The ranges files that were refused in this run for their header, by
  // their path as opened: a database save asks before it replaces one.
  // Clear and the loads keep them.
  void RememberRefusedFile(const std::string& path);
  bool WasRefused(const std::string& path) const;

  friend bool operator==(const RangeTable& a, const RangeTable& b);

 private:
  static constexpr std::uint32_t kUnreadable = NameTable::kNone;
  // A line of the file: row `index` of name `name`, or kept line `index`.
  struct Place {
    std::uint32_t name;
    std::uint32_t index;
  };

  // Adds `name` to names_ (when new), noting a name with NEC or IBM pairs.
  std::uint32_t AddName(std::string_view name);

  NameTable names_;                            // every name that had rows
  std::vector<std::uint32_t> paired_names_;    // the ids of names with NEC or IBM pairs
  std::vector<std::vector<RangeRow>> groups_;  // per name id, file order
  std::vector<std::string> unreadable_;
  std::vector<Place> order_;
  std::size_t row_count_ = 0;
  std::vector<std::string> refused_files_;
};

}  // namespace qv
