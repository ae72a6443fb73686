#include "convert/report_line.h"

#include <functional>

#include "platform/errors.h"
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
  order_ = ParseNumber(item.Order, options.separator);
  if (!item.Low.empty()) {
    low_ = ParseNumber(item.Low, options.separator);
    low_refused_ = !low_;
  }
  if (!item.High.empty()) {
    high_ = ParseNumber(item.High, options.separator);
    high_refused_ = !high_;
  }
  head_.reserve(item.NewName.size() + 1);
  head_.append(item.NewName).push_back(' ');
  tail_.reserve(item.Unit.size() + 1);
  tail_.append(1, ' ').append(item.Unit);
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
  line.assign(head_);

  // Without a multiplier the value is never parsed: the line is the same.
  std::optional<long double> number;
  if (order_ && *order_ == 1.0L) {
    // value * 1 is the value itself, which often formats straight from its digits.
    if (const std::optional<Decimal> decimal = ParseDecimal(value, separator)) {
      number = decimal->value;
      AppendNumber(line, *decimal, separator);
    }
  } else if (order_) {
    number = ParseNumber(value, separator);
    if (number) AppendNumber(line, Multiply(*number, *order_), separator);
  }
  if (!number) line.append(value);
  line.append(tail_);

  // A limit that is not a number fails only here, where it would be compared.
  if (options_.high_low && number) {
    if (low_refused_) throw NotANumberError(item_->Low);
    if (low_ && *number < *low_) line.append(texts::kLowMark);
    if (high_refused_) throw NotANumberError(item_->High);
    if (high_ && *number > *high_) line.append(texts::kHighMark);
  }

  line += ", ";
}

}  // namespace qv
