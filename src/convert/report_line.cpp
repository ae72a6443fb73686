#include "convert/report_line.h"

#include <functional>

#include "text/errors.h"
#include "text/number.h"
#include "text/texts.h"

namespace qv {

std::string MakeReportLine(std::string_view NewName, std::string_view Value, std::string_view Order,
                           std::string_view Unit, std::string_view Low, std::string_view High,
                           const ConvertOptions& options) {
  const char separator = options.separator;
  std::string line(NewName);

  // The value and then the multiplier; both must be numbers.
  const std::optional<long double> value = ParseNumber(Value, separator);
  const std::optional<long double> order = ParseNumber(Order, separator);
  bool numeric = false;
  if (value && order) {
    const long double product = Multiply(*value, *order);
    line += ' ';
    AppendNumber(line, product, separator);
    numeric = true;
  } else {
    line += ' ';
    line.append(Value);
  }

  line += ' ';
  line.append(Unit);

  if (options.high_low) {
    if (!Low.empty() && numeric) {
      if (StrToFloat(Value, separator) < StrToFloat(Low, separator)) line.append(texts::kLowMark);
    }
    if (!High.empty() && numeric) {
      if (StrToFloat(Value, separator) > StrToFloat(High, separator)) {
        line.append(texts::kHighMark);
      }
    }
  }

  line += ", ";
  return line;
}

ReportFormatter::ReportFormatter(const Item& item, const ConvertOptions& options)
    : item_(&item), options_(options) {
  // A limit that is not a number stays empty here; Format throws for it at the
  // moment it would be compared.
  order_ = ParseNumber(item.Order, options.separator);
  if (!item.Low.empty()) low_ = ParseNumber(item.Low, options.separator);
  if (!item.High.empty()) high_ = ParseNumber(item.High, options.separator);
}

void ReportFormatter::Format(std::string_view value, std::string& line) const {
  // `value` may point into `line`, which is about to be overwritten.
  const std::less<const char*> before;
  if (!value.empty() && !before(value.data(), line.data()) &&
      before(value.data(), line.data() + line.size())) {
    const std::string copy(value);
    Format(copy, line);
    return;
  }

  const char separator = options_.separator;
  const Item& item = *item_;
  line.assign(item.NewName);
  line += ' ';

  // Without a multiplier the value is never parsed: the line is the same.
  std::optional<long double> number;
  if (order_) number = ParseNumber(value, separator);
  if (number) {
    AppendNumber(line, Multiply(*number, *order_), separator);
  } else {
    line.append(value);
  }

  line += ' ';
  line.append(item.Unit);

  if (options_.high_low && number) {
    if (!item.Low.empty()) {
      if (!low_) throw NotANumberError(item.Low);
      if (*number < *low_) line.append(texts::kLowMark);
    }
    if (!item.High.empty()) {
      if (!high_) throw NotANumberError(item.High);
      if (*number > *high_) line.append(texts::kHighMark);
    }
  }

  line += ", ";
}

}  // namespace qv
