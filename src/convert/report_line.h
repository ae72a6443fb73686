// Report lines: one test result as one line of report text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "database/item_database.h"

namespace qv {

// What every conversion command needs besides the item database.
struct ConvertOptions {
  bool high_low = false;  // append " ↓" / " ↑" for values outside the limits
  char separator = '.';   // the decimal separator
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

// An item's report lines, with its Order, Low and High parsed once: the same
// lines as MakeReportLine, for every value of one command.
class ReportFormatter {
 public:
  ReportFormatter(const Item& item, const ConvertOptions& options);
  // Builds the line for `value` in `line`, replacing what it held.
  void Format(std::string_view value, std::string& line) const;

 private:
  const Item* item_;
  ConvertOptions options_;
  std::optional<long double> order_;
  std::optional<long double> low_;
  std::optional<long double> high_;
  // What Format needs of the item besides the numbers, so that a line never
  // reads the item itself: NewName and a space, a space and Unit, and whether
  // a non-empty limit is not a number (it throws when compared).
  std::string head_;
  std::string tail_;
  bool low_refused_ = false;
  bool high_refused_ = false;
};

}  // namespace qv
