// Report lines: one test result as one line of report text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "database/item_database.h"
#include "database/patient.h"
#include "database/ranges.h"

namespace qv {

// What every conversion command needs besides the item database.
struct ConvertOptions {
  bool high_low = false;  // append " ↓" / " ↑" for values outside the limits
  char separator = '.';   // the decimal separator
  // Whose results they are: chooses among the rows of the items' ranges
  // (ChooseLimits). Not known: the items' own limits, unless a row for any
  // patient (no sex, no age bound) says otherwise.
  Patient patient = {};
  // "不等号・定性結果も判定する(&J)": values written with a comparator, in
  // full-width digits or as qualitative grades are read (ReadQualifiedValue),
  // printed and judged; off, they are raw text.
  bool judge_qualified = false;
};

// What making a report line found besides the line.
struct FormatResult {
  // The value lies beyond a critical limit: it is a number (as received,
  // whatever the multiplier) strictly below a non-empty CriticalLow or
  // strictly above a non-empty CriticalHigh (with the qualified values,
  // certainly so). Found whether the High-Low option is on or not.
  bool critical = false;
  // Which limits it lies beyond (both only where CriticalLow > CriticalHigh).
  bool critical_low = false;
  bool critical_high = false;
  // With the High-Low option, the value lies below Low or above High (a
  // critical mark may stand in place of the mark).
  bool low = false;
  bool high = false;
  // How many of the line's first bytes are "NewName value Unit", the line
  // before its marks and ", ": the result as the critical notice lists it.
  std::size_t result_size = 0;
};

// MakeReportLine(NewName, Value, Order, Unit, Low, High):
//   NewName, a space, Value × Order formatted when both are numbers (else Value
//   as received, untrimmed; an empty Value or Order is not a number), a space,
//   Unit; with the High-Low option and a numeric Value, " ↓" when Value (before
//   the multiplication) is below a non-empty Low, then " ↑" when it is above a
//   non-empty High; then ", ".
// With the option on, NewName TP, Unit g/dl, Low 6.5, High 8.3:
//   Value 7.2,  Order 1    -> "TP 7.2 g/dl, "
//   Value 7.2,  Order 10   -> "TP 72 g/dl, "
//   Value 6.4,  Order 1    -> "TP 6.4 g/dl ↓, "
//   Value 0.84, Order 10   -> "TP 8.4 g/dl ↓, "   (the limits apply to the value as received)
//   Value <0.1, Order 1    -> "TP <0.1 g/dl, "
//   Value 7.2,  Order ""   -> "TP 7.2 g/dl, "
// Throws OverflowError when the product leaves the range, and NotANumberError
// for a non-empty limit that is not a number when it is compared.
std::string MakeReportLine(std::string_view NewName, std::string_view Value, std::string_view Order,
                           std::string_view Unit, std::string_view Low, std::string_view High,
                           const ConvertOptions& options);

// MakeReportLine with the limits chosen for the result (ChooseLimits): Low
// and High as above, and the critical limits. A value strictly below
// CriticalLow gets " ↓↓" in place of " ↓" (whatever Low says), strictly above
// CriticalHigh " ↑↑" in place of " ↑"; the low mark comes first. The critical
// marks come whether the High-Low option is on or not (off, they are the only
// marks), and also where Value is printed as received for want of a
// multiplier. `result`, when given, tells what was found.
// With the option on, NewName K, Unit mEq/L, Order 1, Low 3.6, High 4.8,
// CriticalLow 2.5, CriticalHigh 6:
//   Value 4     -> "K 4 mEq/L, "
//   Value 5.2   -> "K 5.2 mEq/L ↑, "
//   Value 6     -> "K 6 mEq/L ↑, "        (at the limit: not critical)
//   Value 6.8   -> "K 6.8 mEq/L ↑↑, "     critical, result "K 6.8 mEq/L"
//   Value 2.1   -> "K 2.1 mEq/L ↓↓, "     critical
//   Value 溶血  -> "K 溶血 mEq/L, "
// With the option off, Value 6.8 -> "K 6.8 mEq/L ↑↑, ", Value 5.2 -> "K 5.2 mEq/L, ".
//
// With options.judge_qualified, a Value the number parser refuses is read by
// ReadQualifiedValue. A number with a comparator is printed as the
// comparator as written and the number × Order formatted as a plain value is
// (Value as received without a numeric Order), and marked only when the
// mark is certain (CertainlyBelow, CertainlyAbove), the critical ones too. A
// grade is printed as received and judged as its number only when each given
// limit (Low, High and the critical ones) lies on the grade scale and one is
// given at least; else it stays raw text. K as above, High-Low on:
//   Value >500    -> "K >500 mEq/L ↑↑, "     (every result above 6)
//   Value >6      -> "K >6 mEq/L ↑↑, "       (beyond 6: every result above it)
//   Value >=6     -> "K >=6 mEq/L ↑, "       (6 itself is not critical)
//   Value <4      -> "K <4 mEq/L, "          (may lie within the range)
//   Value 2未満   -> "K 2未満 mEq/L ↓↓, "
//   Value ６．８  -> "K 6.8 mEq/L ↑↑, "
//   Value (+)     -> "K (+) mEq/L, "         (K's limits are no grades)
// Order 10: Value <0.1 -> "K <1 mEq/L ↓↓, ", Value 0.1未満 -> "K 1未満 mEq/L ↓↓, ".
// Urine protein, Unit "", no Low, High 0: Value (+) -> "尿蛋白 (+)  ↑, ";
// High 0.5: Value ± -> "尿蛋白 ± , ", Value (+) -> "尿蛋白 (+)  ↑, ".
std::string MakeReportLine(std::string_view NewName, std::string_view Value, std::string_view Order,
                           std::string_view Unit, const Limits& limits,
                           const ConvertOptions& options, FormatResult* result = nullptr);

// The limits a critical result lies beyond, as the critical notice shows them
// after the result: each scaled by Order (when Order is a number) and
// formatted as the value is, so that it reads in the printed unit.
//   CriticalHigh 6, Order 1     -> "（危険上限 6）"
//   CriticalLow 2000, Order 0.001 -> "（危険下限 2）"
//   both                        -> "（危険下限 5、危険上限 3）"
//   not critical                -> ""
// Throws OverflowError when the scaled limit leaves the range.
std::string CriticalLimitText(const FormatResult& result, std::string_view Order,
                              const Limits& limits, char separator);

// Appends a line's marks, each critical one in place of the other in its
// direction, the low first: " ↓↓" or " ↓", then " ↑↑" or " ↑".
void AppendLineMarks(std::string& line, bool critical_low, bool low, bool critical_high, bool high);
// The same marks written at `out` (room for two marks); gives their end.
char* WriteLineMarks(char* out, bool critical_low, bool low, bool critical_high, bool high);

// An item's report lines, with its Order and limits parsed once: the same
// lines as MakeReportLine, for every value of one command.
class ReportFormatter {
 public:
  // With the item's own Low and High and no critical limits.
  ReportFormatter(const Item& item, const ConvertOptions& options);
  // With the limits chosen for this item (ChooseLimits).
  ReportFormatter(const Item& item, const Limits& limits, const ConvertOptions& options);
  // Builds the line for `value` in `line`, replacing what it held.
  FormatResult Format(std::string_view value, std::string& line) const;
  // The most bytes Write writes for `value`.
  std::size_t MaxLineSize(std::string_view value) const {
    return head_.size() + value.size() + tail_.size() + kMostBesideValue;
  }
  // Format's line written at `out`, which has room for MaxLineSize(value)
  // bytes and does not overlap `value`; gives the line's end. So that a
  // caller can make the line where it is to stay.
  char* Write(std::string_view value, char* out, FormatResult& result) const;
  // CriticalLimitText for a result of this item.
  std::string CriticalLimitText(const FormatResult& result) const;
  // Format's line for a value that is not a number (nor, with the
  // option, a qualified value), which stands in it as
  // received, with no mark and never critical: the text before the value
  // ("NewName ") and after it (" Unit", then ", "); nothing otherwise.
  // So that a long value need not be copied into its line.
  //   "7.2\nALB,4" -> {"TP ", " g/dl"}: "TP 7.2\nALB,4 g/dl, "
  std::optional<std::pair<std::string_view, std::string_view>> AroundText(
      std::string_view value) const;
  // Whether a Low or a High applies to this item's results (empty: none).
  bool has_low() const { return Has(kLow) || (refused_ & 1 << kLow); }
  bool has_high() const { return Has(kHigh) || (refused_ & 1 << kHigh); }

 private:
  // The four limits by index, and the multiplier.
  enum Number { kLow, kHigh, kCriticalLow, kCriticalHigh, kOrder };
  static constexpr std::uint8_t kCriticalBits = 1 << kCriticalLow | 1 << kCriticalHigh;
  bool Has(int number) const { return set_ >> number & 1; }
  // What follows the unit, decided once: nothing (no marks, no critical
  // limits), the marks of Low and High (numbers or empty), the marks and
  // critical limits (all numbers or empty), or the same where a limit is not
  // a number (it fails where it would be compared).
  enum class Ending : std::uint8_t { kNone, kMarks, kCritical, kChecked };
  // Besides NewName and a space, the value's text and a space and Unit: the
  // room of a number written in the value's place, two critical marks, ", ".
  static constexpr std::size_t kMostBesideValue = 64;
  // The critical marks of a value that is not printed as a number (no
  // multiplier) but is one as received, written at `o`; gives their end.
  char* WriteCriticalAsReceived(std::string_view value, char* o, FormatResult& result) const;
  // The line from the value on (at `o`, in the line at `line`) for a value
  // the number parser refuses, with the option to judge qualified values
  // (ReadQualifiedValue); gives the line's end.
  char* WriteQualified(std::string_view value, char* line, char* o, FormatResult& result) const;
  // The marks of a value judged by `below(limit)` and `above(limit)`: the
  // critical ones, then, with the High-Low option and `marked` (the value is
  // printed as a number), Low's and High's, each limit checked where it is
  // compared; written at `o`, and gives their end.
  template <class Below, class Above>
  char* WriteMarks(bool marked, const Below& below, const Above& above, char* o,
                   FormatResult& result) const;
  // Throws NotANumberError for the first of `limits` (bits) that is not empty
  // and not a number: a limit fails only where it would be compared.
  void CheckLimits(std::uint8_t limits) const {
    if (refused_ & limits) Refuse(limits);
  }
  [[noreturn]] void Refuse(std::uint8_t limits) const;

  // What Format needs of the item, so that a line never reads the item
  // itself: the numbers (a bit in set_ for each that is one), NewName and a
  // space, a space and Unit, and the text of each limit that is not empty
  // and not a number (a bit in refused_; none for most items). Kept small:
  // the routes prefetch a formatter whole.
  bool high_low_;
  char separator_;
  bool judge_qualified_;
  bool grade_scale_ = false;  // every given limit on the grade scale, one at least
  Ending ending_ = Ending::kNone;
  std::uint8_t set_ = 0;
  std::uint8_t refused_ = 0;
  // The multiplier is 10^shift_ (PowerOfTen): a value written plainly is
  // printed by moving its decimal point (PlainDecimal).
  bool power_of_ten_ = false;
  std::int8_t shift_ = 0;
  std::unique_ptr<std::string[]> refused_texts_;  // by limit, when refused_
  long double order_ = 0;
  // By limit: the number, or -infinity for an empty lower and +infinity for
  // an empty upper limit, which no value passes.
  long double limits_[4];
  std::string head_;
  std::string tail_;
};

}  // namespace qv
