#include "convert/report_line.h"

#include <cstring>
#include <functional>
#include <limits>

#include "convert/qualified_value.h"
#include "platform/errors.h"
#include "text/number.h"
#include "text/plain_decimal.h"
#include "text/short_bytes.h"
#include "text/texts.h"

namespace qv {

std::string MakeReportLine(std::string_view NewName, std::string_view Value, std::string_view Order,
                           std::string_view Unit, std::string_view Low, std::string_view High,
                           const ConvertOptions& options) {
  return MakeReportLine(NewName, Value, Order, Unit, Limits{Low, High, {}, {}}, options);
}

namespace {

// Whether each given limit lies on the grade scale, and one is given at least.
bool LimitsOnGradeScale(const Limits& limits, char separator) {
  bool given = false;
  for (const std::string_view text :
       {limits.Low, limits.High, limits.CriticalLow, limits.CriticalHigh}) {
    if (text.empty()) continue;
    const std::optional<long double> limit = ParseNumber(text, separator);
    if (!limit || !OnGradeScale(*limit)) return false;
    given = true;
  }
  return given;
}

char* Put(char* out, std::string_view text) { return CopyShort(out, text); }

// The marks, a critical one in place of the other: the low mark first.
char* PutLineMarks(char* o, bool critical_low, bool low, bool critical_high, bool high) {
  if (critical_low) {
    o = Put(o, texts::kCriticalLowMark);
  } else if (low) {
    o = Put(o, texts::kLowMark);
  }
  if (critical_high) {
    o = Put(o, texts::kCriticalHighMark);
  } else if (high) {
    o = Put(o, texts::kHighMark);
  }
  return o;
}

// "（危険下限 x、危険上限 y）" for the limits a result lies beyond, scaled by
// `order` when there is one.
void AppendCriticalLimits(std::string& text, bool low, bool high, long double low_limit,
                          long double high_limit, const std::optional<long double>& order,
                          char separator) {
  const auto scaled = [&](long double limit) { return order ? Multiply(limit, *order) : limit; };
  text.append(texts::kCriticalLimitOpen);
  if (low) {
    text.append(texts::kCriticalLowLimit);
    AppendNumber(text, scaled(low_limit), separator);
  }
  if (high) {
    if (low) text.append(texts::kCriticalLimitJoin);
    text.append(texts::kCriticalHighLimit);
    AppendNumber(text, scaled(high_limit), separator);
  }
  text.append(texts::kCriticalLimitClose);
}

}  // namespace

char* WriteLineMarks(char* out, bool critical_low, bool low, bool critical_high, bool high) {
  return PutLineMarks(out, critical_low, low, critical_high, high);
}

void AppendLineMarks(std::string& line, bool critical_low, bool low, bool critical_high,
                     bool high) {
  char marks[texts::kCriticalLowMark.size() + texts::kCriticalHighMark.size()];
  line.append(marks, PutLineMarks(marks, critical_low, low, critical_high, high));
}

std::string MakeReportLine(std::string_view NewName, std::string_view Value, std::string_view Order,
                           std::string_view Unit, const Limits& limits,
                           const ConvertOptions& options, FormatResult* result) {
  const char separator = options.separator;
  std::string line(NewName);

  // The value and then the multiplier; both must be numbers.
  const std::optional<long double> value = ParseNumber(Value, separator);
  const std::optional<long double> order = ParseNumber(Order, separator);
  // The value as it is judged: the number, or with the option a value the
  // parser refuses that is written with a comparator, in full-width
  // characters or as a grade (a grade only for limits on its scale).
  std::optional<QualifiedValue> judged;
  if (value) {
    judged = QualifiedValue{QualifiedValue::Kind::kNumber, Comparator::kEqual, *value};
  } else if (options.judge_qualified) {
    judged = ReadQualifiedValue(Value, separator);
    if (judged && judged->kind == QualifiedValue::Kind::kGrade &&
        !LimitsOnGradeScale(limits, separator)) {
      judged.reset();
    }
  }
  bool numeric = false;
  line += ' ';
  if (judged && order) {
    if (judged->kind == QualifiedValue::Kind::kNumber) {
      line.append(judged->before);
      AppendNumber(line, Multiply(judged->number, *order), separator);
      line.append(judged->after);
    } else {
      line.append(Value);  // a grade is printed as received
    }
    numeric = true;
  } else {
    line.append(Value);
  }

  line += ' ';
  line.append(Unit);
  const std::size_t result_size = line.size();

  // Beyond a critical limit: the value as received, whatever the multiplier.
  const bool critical_low = judged && !limits.CriticalLow.empty() &&
                            CertainlyBelow(*judged, StrToFloat(limits.CriticalLow, separator));
  const bool critical_high = judged && !limits.CriticalHigh.empty() &&
                             CertainlyAbove(*judged, StrToFloat(limits.CriticalHigh, separator));

  // With the High-Low option both limits are compared (a limit that is not a
  // number fails here); a critical mark takes the place of the mark.
  bool low = false;
  bool high = false;
  if (options.high_low && numeric) {
    low = !limits.Low.empty() && CertainlyBelow(*judged, StrToFloat(limits.Low, separator));
    high = !limits.High.empty() && CertainlyAbove(*judged, StrToFloat(limits.High, separator));
  }
  AppendLineMarks(line, critical_low, low, critical_high, high);

  line += ", ";
  if (result) {
    *result = {.critical = critical_low || critical_high,
               .critical_low = critical_low,
               .critical_high = critical_high,
               .low = low,
               .high = high,
               .result_size = result_size};
  }
  return line;
}

std::string CriticalLimitText(const FormatResult& result, std::string_view Order,
                              const Limits& limits, char separator) {
  std::string text;
  if (!result.critical) return text;
  const long double low = result.critical_low ? StrToFloat(limits.CriticalLow, separator) : 0;
  const long double high = result.critical_high ? StrToFloat(limits.CriticalHigh, separator) : 0;
  AppendCriticalLimits(text, result.critical_low, result.critical_high, low, high,
                       ParseNumber(Order, separator), separator);
  return text;
}

// The critical limits are left empty, so a formatter made this way never reports a critical
// result.
ReportFormatter::ReportFormatter(const Item& item, const ConvertOptions& options)
    : ReportFormatter(item, Limits{item.Low, item.High, {}, {}}, options) {}

ReportFormatter::ReportFormatter(const Item& item, const Limits& limits,
                                 const ConvertOptions& options)
    : high_low_(options.high_low),
      separator_(options.separator),
      judge_qualified_(options.judge_qualified) {
  if (const std::optional<long double> order = ParseNumber(item.Order, separator_)) {
    order_ = *order;
    set_ |= 1 << kOrder;
    if (const std::optional<int> shift = PowerOfTen(order_)) {
      power_of_ten_ = true;
      shift_ = static_cast<std::int8_t>(*shift);
    }
  }
  const std::string_view texts[4] = {limits.Low, limits.High, limits.CriticalLow,
                                     limits.CriticalHigh};
  constexpr long double kInfinity = std::numeric_limits<long double>::infinity();
  bool off_grade_scale = false;
  for (int i = 0; i < 4; ++i) {
    limits_[i] = i == kLow || i == kCriticalLow ? -kInfinity : kInfinity;
    if (texts[i].empty()) continue;
    if (const std::optional<long double> limit = ParseNumber(texts[i], separator_)) {
      limits_[i] = *limit;
      set_ |= static_cast<std::uint8_t>(1 << i);
      if (!OnGradeScale(*limit)) off_grade_scale = true;
    } else {
      if (!refused_texts_) refused_texts_ = std::make_unique<std::string[]>(4);
      refused_texts_[i] = texts[i];
      refused_ |= static_cast<std::uint8_t>(1 << i);
    }
  }
  grade_scale_ = (set_ & 0xF) != 0 && refused_ == 0 && !off_grade_scale;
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
  // The loop ends only at a refused limit, so callers must know that one of `limits` was refused.
  // When several were, the error carries the text of the lowest-numbered one.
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
  // Room for the value as received, unless a long one is printed as a
  // number: a line never holds more than it needs for long.
  std::size_t room = MaxLineSize(value);
  if (value.size() > kMostBesideValue && Has(kOrder) && ParseNumber(value, separator_)) {
    room -= value.size();
  }
  FormatResult result;
  line.resize(room);
  char* const end = Write(value, line.data(), result);
  line.resize(static_cast<std::size_t>(end - line.data()));
  return result;
}

char* ReportFormatter::Write(std::string_view value, char* const out, FormatResult& result) const {
  const char separator = separator_;
  char* o = Put(out, head_);

  // Without a multiplier the value is never parsed: the line is the same.
  bool numeric = false;
  long double number = 0;
  if (Has(kOrder)) {
    PlainDecimal plain;
    char* written = nullptr;
    if (power_of_ten_ && plain.Read(value, separator) &&
        (written = plain.Write(shift_, separator, o)) != nullptr) {
      // A value written plainly times a power of ten: its own digits, the
      // point moved. Its number is needed only where a limit looks at it.
      o = written;
      numeric = true;
      if (ending_ != Ending::kNone) number = plain.Value();
    } else if (order_ == 1.0L) {
      // value * 1 is the value itself, which often formats straight from its digits.
      if (const std::optional<Decimal> decimal = ParseDecimal(value, separator)) {
        numeric = true;
        number = decimal->value;
        o = WriteNumber(o, *decimal, separator);
      }
    } else if (const std::optional<long double> parsed = ParseNumber(value, separator)) {
      numeric = true;
      number = *parsed;
      o = WriteNumber(o, Multiply(number, order_), separator);
    }
  }
  if (!numeric) {
    if (judge_qualified_) return WriteQualified(value, out, o, result);
    o = Put(o, value);
  }
  o = Put(o, tail_);
  result = FormatResult{.result_size = static_cast<std::size_t>(o - out)};

  switch (ending_) {
    case Ending::kNone:
      break;
    case Ending::kMarks:
      if (numeric) {
        result.low = number < limits_[kLow];
        result.high = number > limits_[kHigh];
        if (result.low) o = Put(o, texts::kLowMark);
        if (result.high) o = Put(o, texts::kHighMark);
      }
      break;
    case Ending::kCritical:
      if (numeric) {
        // The critical marks whether the High-Low option is on or not.
        const bool low = number < limits_[kCriticalLow];
        const bool high = number > limits_[kCriticalHigh];
        result.critical = low || high;
        result.critical_low = low;
        result.critical_high = high;
        result.low = high_low_ && number < limits_[kLow];
        result.high = high_low_ && number > limits_[kHigh];
        o = PutLineMarks(o, low, result.low, high, result.high);
      } else if (!Has(kOrder)) {
        o = WriteCriticalAsReceived(value, o, result);
      }
      break;
    case Ending::kChecked:
      if (numeric) {
        const long double n = number;
        o = WriteMarks(
            true, [n](long double limit) { return n < limit; },
            [n](long double limit) { return n > limit; }, o, result);
      } else if (!Has(kOrder) && (set_ | refused_) & kCriticalBits) {
        o = WriteCriticalAsReceived(value, o, result);
      }
      break;
  }
  return Put(o, ", ");
}

char* ReportFormatter::WriteCriticalAsReceived(std::string_view value, char* o,
                                               FormatResult& result) const {
  // Critical limits look at the value as received, whatever the multiplier.
  if (const std::optional<long double> received = ParseNumber(value, separator_)) {
    const long double n = *received;
    o = WriteMarks(
        false, [n](long double limit) { return n < limit; },
        [n](long double limit) { return n > limit; }, o, result);
  }
  return o;
}

std::optional<std::pair<std::string_view, std::string_view>> ReportFormatter::AroundText(
    std::string_view value) const {
  // A value that is neither a number nor, with the option, a qualified value
  // is never parsed as one, whatever the item: Format appends it as it is,
  // and no mark or critical limit looks at it.
  if (ParseNumber(value, separator_)) return std::nullopt;
  if (judge_qualified_ && ReadQualifiedValue(value, separator_)) return std::nullopt;
  return std::pair<std::string_view, std::string_view>(head_, tail_);
}

char* ReportFormatter::WriteQualified(std::string_view value, char* const line, char* o,
                                      FormatResult& result) const {
  std::optional<QualifiedValue> qualified = ReadQualifiedValue(value, separator_);
  if (qualified && qualified->kind == QualifiedValue::Kind::kGrade && !grade_scale_) {
    qualified.reset();  // raw text for an item whose limits are no grades
  }
  // Marked only with a multiplier, as a plain number is; a grade is printed
  // as received.
  const bool marked = qualified && Has(kOrder);
  if (marked && qualified->kind == QualifiedValue::Kind::kNumber) {
    o = Put(o, qualified->before);
    o = WriteNumber(o, Multiply(qualified->number, order_), separator_);
    o = Put(o, qualified->after);
  } else {
    o = Put(o, value);
  }
  o = Put(o, tail_);
  result = FormatResult{.result_size = static_cast<std::size_t>(o - line)};
  if (qualified) {
    const QualifiedValue& q = *qualified;
    o = WriteMarks(
        marked, [&q](long double limit) { return CertainlyBelow(q, limit); },
        [&q](long double limit) { return CertainlyAbove(q, limit); }, o, result);
  }
  return Put(o, ", ");
}

template <class Below, class Above>
char* ReportFormatter::WriteMarks(bool marked, const Below& below, const Above& above, char* o,
                                  FormatResult& result) const {
  CheckLimits(kCriticalBits);
  const bool critical_low = Has(kCriticalLow) && below(limits_[kCriticalLow]);
  const bool critical_high = Has(kCriticalHigh) && above(limits_[kCriticalHigh]);
  result.critical = critical_low || critical_high;
  result.critical_low = critical_low;
  result.critical_high = critical_high;
  bool low = false;
  bool high = false;
  if (high_low_ && marked) {
    CheckLimits(1 << kLow | 1 << kHigh);
    low = Has(kLow) && below(limits_[kLow]);
    high = Has(kHigh) && above(limits_[kHigh]);
  }
  result.low = low;
  result.high = high;
  return PutLineMarks(o, critical_low, low, critical_high, high);
}

std::string ReportFormatter::CriticalLimitText(const FormatResult& result) const {
  std::string text;
  if (!result.critical) return text;
  AppendCriticalLimits(text, result.critical_low, result.critical_high, limits_[kCriticalLow],
                       limits_[kCriticalHigh],
                       Has(kOrder) ? std::optional<long double>(order_) : std::nullopt, separator_);
  return text;
}

}  // namespace qv
