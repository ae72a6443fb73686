#include "convert/report_line.h"

#include <functional>
#include <limits>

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
    // Both limits are compared (a limit that is not a number fails here),
    // then a critical mark takes the place of the mark.
    const bool low =
        !limits.Low.empty() && StrToFloat(Value, separator) < StrToFloat(limits.Low, separator);
    const bool high =
        !limits.High.empty() && StrToFloat(Value, separator) > StrToFloat(limits.High, separator);
    if (critical_low) {
      line.append(texts::kCriticalLowMark);
    } else if (low) {
      line.append(texts::kLowMark);
    }
    if (critical_high) {
      line.append(texts::kCriticalHighMark);
    } else if (high) {
      line.append(texts::kHighMark);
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
  if (const std::optional<long double> order = ParseNumber(item.Order, separator_)) {
    order_ = *order;
    set_ |= 1 << kOrder;
  }
  const std::string_view texts[4] = {limits.Low, limits.High, limits.CriticalLow,
                                     limits.CriticalHigh};
  constexpr long double kInfinity = std::numeric_limits<long double>::infinity();
  for (int i = 0; i < 4; ++i) {
    limits_[i] = i == kLow || i == kCriticalLow ? -kInfinity : kInfinity;
    if (texts[i].empty()) continue;
    if (const std::optional<long double> limit = ParseNumber(texts[i], separator_)) {
      limits_[i] = *limit;
      set_ |= static_cast<std::uint8_t>(1 << i);
    } else {
      if (!refused_texts_) refused_texts_ = std::make_unique<std::string[]>(4);
      refused_texts_[i] = texts[i];
      refused_ |= static_cast<std::uint8_t>(1 << i);
    }
  }
  if (refused_) {
    ending_ = Ending::kChecked;
  } else if (set_ & kCriticalBits) {
    ending_ = Ending::kCritical;
  } else if (high_low_) {
    ending_ = Ending::kMarks;
  }
  head_.reserve(item.NewName.size() + 1);
  head_.append(item.NewName).push_back(' ');
  tail_.reserve(item.Unit.size() + 1);
  tail_.append(1, ' ').append(item.Unit);
}

void ReportFormatter::Refuse(std::uint8_t limits) const {
  int i = 0;
  while (!(refused_ & limits & (1 << i))) ++i;
  throw NotANumberError(refused_texts_[i]);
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
  if (Has(kOrder)) {
    if (order_ == 1.0L) {
      // value * 1 is the value itself, which often formats straight from its digits.
      if (const std::optional<Decimal> decimal = ParseDecimal(value, separator)) {
        number = decimal->value;
        AppendNumber(line, *decimal, separator);
      }
    } else {
      number = ParseNumber(value, separator);
      if (number) AppendNumber(line, Multiply(*number, order_), separator);
    }
  }
  if (!number) line.append(value);
  line.append(tail_);
  FormatResult result{false, line.size()};

  switch (ending_) {
    case Ending::kNone:
      break;
    case Ending::kMarks:
      if (number) {
        if (*number < limits_[kLow]) line.append(texts::kLowMark);
        if (*number > limits_[kHigh]) line.append(texts::kHighMark);
      }
      break;
    case Ending::kCritical:
      if (number) {
        const bool low = *number < limits_[kCriticalLow];
        const bool high = *number > limits_[kCriticalHigh];
        result.critical = low || high;
        if (high_low_) {
          if (low) {
            line.append(texts::kCriticalLowMark);
          } else if (*number < limits_[kLow]) {
            line.append(texts::kLowMark);
          }
          if (high) {
            line.append(texts::kCriticalHighMark);
          } else if (*number > limits_[kHigh]) {
            line.append(texts::kHighMark);
          }
        }
      } else if (!Has(kOrder)) {
        result.critical = CriticalAsReceived(value);
      }
      break;
    case Ending::kChecked:
      AppendCheckedMarks(value, number, line, result);
      break;
  }

  line += ", ";
  return result;
}

std::optional<std::pair<std::string_view, std::string_view>> ReportFormatter::AroundText(
    std::string_view value) const {
  // A value that is not a number is never parsed as one, whatever the item:
  // Format appends it as it is, and no mark or critical limit looks at it.
  if (ParseNumber(value, separator_)) return std::nullopt;
  return std::pair<std::string_view, std::string_view>(head_, tail_);
}

bool ReportFormatter::CriticalAsReceived(std::string_view value) const {
  const std::optional<long double> received = ParseNumber(value, separator_);
  return received && (*received < limits_[kCriticalLow] || *received > limits_[kCriticalHigh]);
}

void ReportFormatter::AppendCheckedMarks(std::string_view value,
                                         const std::optional<long double>& number,
                                         std::string& line, FormatResult& result) const {
  // Critical limits look at the value as received, whatever the multiplier.
  std::optional<long double> received = number;
  if (!Has(kOrder) && (set_ | refused_) & kCriticalBits) received = ParseNumber(value, separator_);
  if (!received) return;
  CheckLimits(kCriticalBits);
  const bool critical_low = Has(kCriticalLow) && *received < limits_[kCriticalLow];
  const bool critical_high = Has(kCriticalHigh) && *received > limits_[kCriticalHigh];
  result.critical = critical_low || critical_high;
  if (!high_low_ || !number) return;
  CheckLimits(1 << kLow | 1 << kHigh);
  if (critical_low) {
    line.append(texts::kCriticalLowMark);
  } else if (Has(kLow) && *number < limits_[kLow]) {
    line.append(texts::kLowMark);
  }
  if (critical_high) {
    line.append(texts::kCriticalHighMark);
  } else if (Has(kHigh) && *number > limits_[kHigh]) {
    line.append(texts::kHighMark);
  }
}

}  // namespace qv
