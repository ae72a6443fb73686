#include "convert/report_line.h"

#include <functional>

#include "platform/errors.h"
#include "text/number.h"
#include "text/texts.h"

namespace qv {

std::string MakeReportLine(std::string_view NewName, std::string_view Value, std::string_view Order,
                           std::string_view Unit, std::string_view Low, std::string_view High,
                           const ConvertOptions& options) {
  return MakeReportLine(NewName, Value, Order, Unit, Limits{Low, High, {}, {}}, options);
}

std::string MakeReportLine(std::string_view NewName, std::string_view Value, std::string_view Order,
                           std::string_view Unit, const Limits& limits,
                           const ConvertOptions& options, FormatResult* result) {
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
  const std::size_t result_size = line.size();

  // Beyond a critical limit: the value as received, whatever the multiplier.
  const bool critical_low =
      value && !limits.CriticalLow.empty() && *value < StrToFloat(limits.CriticalLow, separator);
  const bool critical_high =
      value && !limits.CriticalHigh.empty() && *value > StrToFloat(limits.CriticalHigh, separator);

  if (options.high_low && numeric) {
    if (critical_low) {
      line.append(texts::kCriticalLowMark);
    } else if (!limits.Low.empty()) {
      if (StrToFloat(Value, separator) < StrToFloat(limits.Low, separator)) {
        line.append(texts::kLowMark);
      }
    }
    if (critical_high) {
      line.append(texts::kCriticalHighMark);
    } else if (!limits.High.empty()) {
      if (StrToFloat(Value, separator) > StrToFloat(limits.High, separator)) {
        line.append(texts::kHighMark);
      }
    }
  }

  line += ", ";
  if (result) *result = {critical_low || critical_high, result_size};
  return line;
}

ReportFormatter::ReportFormatter(const Item& item, const ConvertOptions& options)
    : ReportFormatter(item, Limits{item.Low, item.High, {}, {}}, options) {}

ReportFormatter::ReportFormatter(const Item& item, const Limits& limits,
                                 const ConvertOptions& options)
    : high_low_(options.high_low), separator_(options.separator) {
  order_ = ParseNumber(item.Order, separator_);
  const std::string_view texts[4] = {limits.Low, limits.High, limits.CriticalLow,
                                     limits.CriticalHigh};
  for (int i = 0; i < 4; ++i) {
    if (texts[i].empty()) continue;
    if (const std::optional<long double> limit = ParseNumber(texts[i], separator_)) {
      limits_[i] = *limit;
      set_ |= static_cast<std::uint8_t>(1u << i);
    } else {
      if (refused_texts_.empty()) refused_texts_.resize(4);
      refused_texts_[i] = texts[i];
      refused_ |= static_cast<std::uint8_t>(1u << i);
    }
  }
  head_.reserve(item.NewName.size() + 1);
  head_.append(item.NewName).push_back(' ');
  tail_.reserve(item.Unit.size() + 1);
  tail_.append(1, ' ').append(item.Unit);
}

void ReportFormatter::CheckLimit(int limit) const {
  if (refused_ >> limit & 1) throw NotANumberError(refused_texts_[limit]);
}

FormatResult ReportFormatter::Format(std::string_view value, std::string& line) const {
  // `value` may point into `line`, which is about to be overwritten.
  const std::less<const char*> before;
  if (!value.empty() && !before(value.data(), line.data()) &&
      before(value.data(), line.data() + line.size())) {
    const std::string copy(value);
    return Format(copy, line);
  }

  const char separator = separator_;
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
  FormatResult result{false, line.size()};

  // Critical limits look at the value as received, whatever the multiplier.
  bool critical_low = false;
  bool critical_high = false;
  if ((set_ | refused_) >> kCriticalLow) {
    std::optional<long double> received = number;
    if (!order_) received = ParseNumber(value, separator);
    if (received) {
      CheckLimit(kCriticalLow);
      critical_low = Has(kCriticalLow) && *received < limits_[kCriticalLow];
      CheckLimit(kCriticalHigh);
      critical_high = Has(kCriticalHigh) && *received > limits_[kCriticalHigh];
      result.critical = critical_low || critical_high;
    }
  }

  // A limit that is not a number fails only here, where it would be compared.
  if (high_low_ && number) {
    if (critical_low) {
      line.append(texts::kCriticalLowMark);
    } else {
      CheckLimit(kLow);
      if (Has(kLow) && *number < limits_[kLow]) line.append(texts::kLowMark);
    }
    if (critical_high) {
      line.append(texts::kCriticalHighMark);
    } else {
      CheckLimit(kHigh);
      if (Has(kHigh) && *number > limits_[kHigh]) line.append(texts::kHighMark);
    }
  }

  line += ", ";
  return result;
}

}  // namespace qv
