// A value written plainly, times a power of ten, printed by moving the
// decimal point over its own digits (PlainDecimal, ReportFormatter): against
// the literal way, the value parsed, multiplied and formatted by the exact
// number paths, byte for byte, on examples and on generated values of every
// shape.
//
// QV_DIFF_SCALE multiplies the number of generated values (default 1).
#include "text/plain_decimal.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "convert/report_line.h"
#include "interaction/error_messages.h"
#include "support/case_name.h"
#include "text/number.h"
#include "text/texts.h"

namespace qv {
namespace {

std::size_t Count(double n) {
  double scale = 1.0;
  if (const char* text = std::getenv("QV_DIFF_SCALE")) {
    if (const double s = std::strtod(text, nullptr); s > 0) scale = s;
  }
  return static_cast<std::size_t>(n * scale) + 1;
}

bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// The literal way: the exact parse of the value and of the multiplier, the
// product, the exact formatter. Empty for a value that is not a number.
std::optional<std::string> Literal(std::string_view value, std::string_view order, char separator) {
  const std::optional<long double> v = exact::ParseNumber(value, separator);
  const std::optional<long double> o = exact::ParseNumber(order, separator);
  if (!v || !o) return std::nullopt;
  std::string text;
  exact::AppendNumber(text, Multiply(*v, *o), separator);
  return text;
}

// What PlainDecimal makes of `value` times `order`: the text, "(not read)"
// or "(exponent form)"; "(no power)" where `order` is no power of ten.
std::string Plain(std::string_view value, std::string_view order, char separator) {
  const std::optional<int> shift = PowerOfTen(StrToFloat(order, separator));
  if (!shift) return "(no power)";
  PlainDecimal plain;
  if (!plain.Read(value, separator)) return "(not read)";
  char out[PlainDecimal::kMaxWritten];
  const char* const end = plain.Write(*shift, separator, out);
  if (!end) return "(exponent form)";
  return std::string(out, static_cast<std::size_t>(end - out));
}

struct Case {
  const char* what;
  const char* value;
  const char* order;
  char separator;
  const char* plain;  // what Plain gives
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // Times 1: the digits trimmed.
      {"as written", "7.2", "1", '.', "7.2"},
      {"trailing zeros", "7.20", "1", '.', "7.2"},
      {"a bare separator", "7.", "1", '.', "7"},
      {"only zeros after it", "120.000", "1", '.', "120"},
      {"leading zeros", "007.5", "1", '.', "7.5"},
      {"plus sign", "+7", "1", '.', "7"},
      {"minus", "-0.84", "1", '.', "-0.84"},
      {"minus zero", "-0.0", "1", '.', "0"},
      {"the separator alone", ".", "1", '.', "0"},
      {"a fraction alone", ".5", "1", '.', "0.5"},
      {"spaces around", "  42 ", "1", '.', "42"},
      {"zeros inside", "100.0050", "1", '.', "100.005"},
      {"comma separator", "-0,840", "1", ',', "-0,84"},
      // The edges of the plain form and of 15 digits.
      {"0.0001", "0.0001", "1", '.', "0.0001"},
      {"below 0.0001", "0.00009", "1", '.', "(exponent form)"},
      {"15 nines", "999999999999999", "1", '.', "999999999999999"},
      {"1E15", "1000000000000000", "1", '.', "(exponent form)"},
      {"15 digits", "1.23456789012345", "1", '.', "1.23456789012345"},
      {"16 digits", "1.234567890123456", "1", '.', "(not read)"},
      {"16 digits, a tie", "0.1000000000000005", "1", '.', "(not read)"},
      {"15 digits and zeros", "1.234567890123450000", "1", '.', "1.23456789012345"},
      {"20 digits", "0.0000000000000000001", "1", '.', "(not read)"},
      // Powers of ten: the point moved.
      {"times 10", "0.84", "10", '.', "8.4"},
      {"times 10, a whole number", "7.2", "10", '.', "72"},
      {"times 100, zeros added", "7", "100", '.', "700"},
      {"times 0.001", "12.5", "0.001", '.', "0.0125"},
      {"times 0.001, to 1E-4", "0.1", "0.001", '.', "0.0001"},
      {"times 0.001, below 1E-4", "0.09", "0.001", '.', "(exponent form)"},
      {"times 1000, to 1E15", "999999999999.999", "1000", '.', "999999999999999"},
      {"times 1000, past it", "1000000000000", "1000", '.', "(exponent form)"},
      {"0.0010 is 0.001", "5", "0.0010", '.', "0.005"},
      {"1e-3 is 0.001", "5", "1e-3", '.', "0.005"},
      {"1e27", "0.000000000001", "1e27", '.', "(exponent form)"},
      {"1e-27", "1234567890123450000", "1e-27", '.', "(exponent form)"},
      {"1e-15", "1234567890123450", "1e-15", '.', "1.23456789012345"},
      {"minus zero times 10", "-0", "10", '.', "0"},
      {"comma, times 0.01", "1234,5", "0,01", ',', "12,345"},
      // What is left to the other way.
      {"an exponent", "1e2", "1", '.', "(not read)"},
      {"the other separator", "1,5", "1", '.', "(not read)"},
      {"a tab", "\t1", "1", '.', "(not read)"},
      {"not a number", "7.2H", "1", '.', "(not read)"},
      {"two signs", "+-1", "1", '.', "(not read)"},
      {"empty", "", "1", '.', "(not read)"},
      {"a sign alone", "-", "1", '.', "(not read)"},
      {"longer than 40 bytes", "1                                        ", "1", '.', "(not read)"},
      {"not a power: 2", "7.2", "2", '.', "(no power)"},
      {"not a power: 1e28", "7.2", "1e28", '.', "(no power)"},
      {"not a power: -10", "7.2", "-10", '.', "(no power)"},
      {"not a power: 0", "7.2", "0", '.', "(no power)"},
  };
  return cases;
}

class PlainDecimalTest : public ::testing::TestWithParam<Case> {};

TEST_P(PlainDecimalTest, WritesWhatTheLiteralWayWrites) {
  const Case& c = GetParam();
  const std::string plain = Plain(c.value, c.order, c.separator);
  EXPECT_EQ(plain, c.plain);
  if (plain.front() != '(') {
    EXPECT_EQ(plain, Literal(c.value, c.order, c.separator));
  } else if (plain == "(exponent form)") {
    EXPECT_NE(Literal(c.value, c.order, c.separator)->find('E'), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, PlainDecimalTest, ::testing::ValuesIn(Cases()),
                         testing::CaseName<Case>);

// The value for the limits: all the digits as one integer over a power of
// ten, rounded once, as the parse rounds it.
TEST(PlainDecimal, ValueIsTheParsedValue) {
  for (const char* text : {"7.2", "-0.84", "0", "-0", "123456789.123456", "0.1",
                           "0.000000000000000001", "9999999999999990000", "-.5"}) {
    PlainDecimal plain;
    ASSERT_TRUE(plain.Read(text, '.')) << text;
    EXPECT_TRUE(SameBits(plain.Value(), *exact::ParseNumber(text))) << text;
  }
}

TEST(PowerOfTen, IsNoneOnTheExactPaths) {
  EXPECT_EQ(PowerOfTen(1000.0L), 3);
  UseExactNumberPaths(true);
  EXPECT_EQ(PowerOfTen(1000.0L), std::nullopt);
  UseExactNumberPaths(false);
  // Every power it gives is what the text of that power reads as.
  for (int k = -27; k <= 27; ++k) {
    const long double order = StrToFloat("1e" + std::to_string(k));
    EXPECT_EQ(PowerOfTen(order), k) << k;
    EXPECT_EQ(PowerOfTen(std::nextafter(order, 0.0L)), std::nullopt) << k;
  }
}

// Values of every shape: random digits (up to 20, with runs of zeros at
// either end), a separator anywhere or none, signs, exponents now and then,
// spaces around, other characters; the 15-digit and 1E-4 / 1E15 edges.
class Values {
 public:
  explicit Values(std::uint64_t seed) : random_(seed) {}

  std::size_t Below(std::size_t n) { return random_() % n; }

  std::string Digits(std::size_t count) {
    std::string digits;
    for (std::size_t i = 0; i < count; ++i) digits += static_cast<char>('0' + Below(10));
    return digits;
  }

  std::string Value(char separator) {
    std::string digits;
    switch (Below(6)) {
      case 0:  // the 15-digit edge: 14 to 16 significant digits
        digits = std::string(1, static_cast<char>('1' + Below(9))) + Digits(13 + Below(3));
        break;
      case 1:  // a 16th digit of 5 or so: a tie at 15 digits
        digits = Digits(1 + Below(14)) + "5" + (Below(2) ? "" : Digits(Below(3)));
        break;
      case 2:  // nines that reach the next power
        digits = std::string(1 + Below(16), '9');
        break;
      default:
        digits = Digits(1 + Below(8));
    }
    if (Below(4) == 0) digits = std::string(Below(5), '0') + digits;
    if (Below(4) == 0) digits += std::string(Below(5), '0');
    std::string text = digits;
    if (Below(6) != 0) {  // the separator anywhere, near the edges of 1E-4 and 1E15 too
      const std::size_t at = Below(digits.size() + 1);
      text = digits.substr(0, at) + separator + digits.substr(at);
      if (Below(3) == 0)
        text = "0" + std::string(1, separator) + std::string(Below(6), '0') + digits;
    }
    if (Below(5) == 0) text = (Below(2) ? "-" : "+") + text;
    if (Below(12) == 0) text += (Below(2) ? "e" : "E") + std::to_string(int(Below(41)) - 20);
    if (Below(10) == 0) text = std::string(Below(3), ' ') + text + std::string(Below(3), ' ');
    if (Below(40) == 0) text.insert(Below(text.size() + 1), 1, "x\t,.+-e "[Below(8)]);
    if (Below(60) == 0) text = std::string(1 + Below(3), separator);
    return text;
  }

 private:
  std::mt19937_64 random_;
};

const std::vector<std::string>& Orders(char separator) {
  static const std::vector<std::string> point = {
      "1",    "10",    "100",  "1000",  "1e6",  "0.1", "0.01", "0.001", "0.0001",
      "1e-6", "1e-15", "1e15", "1e-27", "1e27", "2",   "0.5",  "-1",    "0.0010"};
  static const std::vector<std::string> comma = [] {
    std::vector<std::string> orders = point;
    for (std::string& order : orders) {
      for (char& c : order) c = c == '.' ? ',' : c;
    }
    return orders;
  }();
  return separator == '.' ? point : comma;
}

TEST(PlainDecimal, AgreesWithTheLiteralWayOnEveryShape) {
  Values values(20270103);
  std::size_t plain_shaped = 0;
  std::size_t written = 0;
  const std::size_t n = Count(400'000);
  for (std::size_t i = 0; i < n; ++i) {
    const char separator = i % 3 == 0 ? ',' : '.';
    const std::string value = values.Value(separator);
    const std::vector<std::string>& orders = Orders(separator);
    const std::string& order = orders[i % orders.size()];
    PlainDecimal plain;
    const bool read = plain.Read(value, separator);
    const std::optional<long double> parsed = exact::ParseNumber(value, separator);
    if (read) {
      ++plain_shaped;
      ASSERT_TRUE(parsed.has_value()) << "read, but not a number: '" << value << "'";
      ASSERT_TRUE(SameBits(plain.Value(), *parsed)) << "'" << value << "'";
    }
    const std::optional<int> shift = PowerOfTen(StrToFloat(order, separator));
    if (!read || !shift) continue;
    char out[PlainDecimal::kMaxWritten];
    const char* const end = plain.Write(*shift, separator, out);
    const std::optional<std::string> literal = Literal(value, order, separator);
    if (!end) {
      ASSERT_NE(literal->find('E'), std::string::npos) << "'" << value << "' x " << order;
      continue;
    }
    ++written;
    ASSERT_EQ(std::string(out, static_cast<std::size_t>(end - out)), *literal)
        << "'" << value << "' x " << order << " (separator '" << separator << "')";
  }
  // The shortcut is really taken, for most values.
  EXPECT_GT(plain_shaped, n / 2);
  EXPECT_GT(written, n / 4);
}

// The formatter's line for generated values and items, against
// MakeReportLine on the exact number paths: the same bytes, result, critical
// limits and error, also when the line is written into a buffer (Write).
TEST(ReportFormatter, PlainValuesGiveTheLiteralLine) {
  Values values(7);
  std::mt19937_64 random(11);
  const auto below = [&](std::size_t k) { return static_cast<std::size_t>(random() % k); };
  const std::vector<std::string> limits = {"", "", "6.5", "8.3", "0", "-1", "100", "1e3", "0.001"};
  const std::size_t n = Count(100'000);
  for (std::size_t i = 0; i < n; ++i) {
    const char separator = i % 4 == 0 ? ',' : '.';
    ConvertOptions options{below(2) == 0, separator};
    options.judge_qualified = below(4) == 0;
    const auto limit = [&] {
      std::string text = limits[below(limits.size())];
      for (char& c : text) c = c == '.' ? separator : c;
      return text;
    };
    const std::vector<std::string>& orders = Orders(separator);
    const Item item{"TP", "TP", orders[below(orders.size())], "g/dl", limit(), limit()};
    const std::string critical_low = limit();
    const std::string critical_high = limit();
    const Limits chosen{item.Low, item.High, critical_low, critical_high};
    const std::string value = values.Value(separator);
    const std::string where = "'" + value + "' x " + item.Order;

    std::string fast;
    FormatResult fast_result;
    std::string fast_error;
    std::string written;
    std::string critical;
    try {
      const ReportFormatter formatter(item, chosen, options);
      fast_result = formatter.Format(value, fast);
      std::string buffer(formatter.MaxLineSize(value), '\0');
      FormatResult result;
      written.assign(buffer.data(), formatter.Write(value, buffer.data(), result));
      ASSERT_EQ(result.result_size, fast_result.result_size) << where;
      critical = formatter.CriticalLimitText(fast_result);
    } catch (const Error& e) {
      fast_error = ErrorMessage(e);
    }
    UseExactNumberPaths(true);
    std::string literal;
    FormatResult literal_result;
    std::string literal_error;
    std::string literal_critical;
    try {
      literal = MakeReportLine(item.NewName, value, item.Order, item.Unit, chosen, options,
                               &literal_result);
      literal_critical = CriticalLimitText(literal_result, item.Order, chosen, separator);
    } catch (const Error& e) {
      literal_error = ErrorMessage(e);
    }
    UseExactNumberPaths(false);
    ASSERT_EQ(fast_error, literal_error) << where;
    if (!fast_error.empty()) continue;
    ASSERT_EQ(fast, literal) << where;
    ASSERT_EQ(written, literal) << where;
    ASSERT_EQ(fast_result.result_size, literal_result.result_size) << where;
    ASSERT_EQ(fast_result.critical, literal_result.critical) << where;
    ASSERT_EQ(critical, literal_critical) << where;
  }
}

}  // namespace
}  // namespace qv
