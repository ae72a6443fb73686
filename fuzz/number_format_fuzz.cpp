// The number formatter on any canonical finite 80-bit value (the first 10
// input bytes, little-endian as in memory): the fast path writes what the
// exact one writes, in the shape the formatter promises, and the text parses
// back to a value that formats the same, unless the text lies below the normal
// range and so parses as 0.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "text/number.h"

namespace {

std::string Show(long double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.21Lg", v);
  return buffer;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The shape of a formatted number: "0"; or "-"?, the digits, with "." and
// fraction digits not ending in 0, for 0.0001 <= |x| < 1E15; or "-"?, one
// non-zero digit, "." and digits not ending in 0, "E", "-"? and an exponent
// without leading zeros, outside that range. At most 15 significant digits.
bool WellFormed(std::string_view s) {
  if (s == "0") return true;
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  const std::size_t e = s.find('E');
  const std::string_view mantissa = s.substr(0, e);
  const std::size_t point = mantissa.find('.');
  const std::string_view integer = mantissa.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
  if (integer.empty() || (point != std::string_view::npos && fraction.empty())) return false;
  for (const char c : integer) {
    if (!IsDigit(c)) return false;
  }
  for (const char c : fraction) {
    if (!IsDigit(c)) return false;
  }
  if (!fraction.empty() && fraction.back() == '0') return false;
  std::string digits = std::string(integer) + std::string(fraction);
  digits.erase(0, digits.find_first_not_of('0'));
  if (digits.empty() || digits.size() > 15) return false;
  if (e == std::string_view::npos) {
    if (integer.size() > 1 && integer.front() == '0') return false;
    if (integer.size() > 15) return false;                                    // below 1E15
    if (integer == "0" && fraction.find_first_not_of('0') > 3) return false;  // 0.0001 or more
    return true;
  }
  if (integer.size() != 1 || integer == "0") return false;
  std::string_view exponent = s.substr(e + 1);
  const bool negative = !exponent.empty() && exponent.front() == '-';
  if (negative) exponent.remove_prefix(1);
  if (exponent.empty() || exponent.size() > 4 || exponent.front() == '0') return false;
  for (const char c : exponent) {
    if (!IsDigit(c)) return false;
  }
  const int magnitude = std::stoi(std::string(exponent));
  return negative ? magnitude >= 5 : magnitude >= 15;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 10) return 0;
  // Only the canonical encodings of finite values: a normal value has the
  // explicit integer bit set, a zero or subnormal one has it clear.
  std::uint64_t significand;
  std::uint16_t sign_exponent;
  std::memcpy(&significand, data, 8);
  std::memcpy(&sign_exponent, data + 8, 2);
  const unsigned biased = sign_exponent & 0x7FFFu;
  const bool integer_bit = (significand >> 63) != 0;
  if (biased == 0x7FFF) return 0;                          // infinities and NaNs
  if (biased == 0 ? integer_bit : !integer_bit) return 0;  // pseudo-denormal, unnormal
  long double value = 0;
  std::memcpy(&value, data, 10);
  FUZZ_CHECK(std::isfinite(value), "not finite: " + Show(value));
  const std::string where = Show(value);

  const std::string text = qv::FormatNumber(value);
  std::string exact;
  qv::exact::AppendNumber(exact, value);
  FUZZ_CHECK(text == exact, "AppendNumber of " + where + ": " + text + ", exact " + exact);
  FUZZ_CHECK(WellFormed(text), "badly formed: " + text + " for " + where);
  FUZZ_CHECK(value != 0 || text == "0", "zero formats as " + text);
  FUZZ_CHECK(value == 0 || (text.front() == '-') == std::signbit(value), "sign lost: " + text);

  std::string comma_text = text;
  for (char& c : comma_text) c = c == '.' ? ',' : c;
  FUZZ_CHECK(qv::FormatNumber(value, ',') == comma_text,
             "with ',': " + qv::FormatNumber(value, ','));

  const std::optional<long double> back = qv::ParseNumber(text);
  FUZZ_CHECK(back.has_value(), "the formatted " + text + " is refused");
  // Only a text below the normal range (the smallest normal values round down
  // to one at 15 digits) parses back as 0.
  const bool below_range = std::fabs(std::strtold(text.c_str(), nullptr)) < LDBL_MIN;
  FUZZ_CHECK((*back == 0) == below_range, text + " parses back as " + Show(*back));
  FUZZ_CHECK(
      below_range || qv::FormatNumber(*back) == text,
      text + " parses back as " + Show(*back) + ", which formats as " + qv::FormatNumber(*back));
  const std::optional<qv::Decimal> decimal = qv::ParseDecimal(text);
  FUZZ_CHECK(decimal.has_value(), "ParseDecimal refused " + text);
  std::string from_digits;
  qv::AppendNumber(from_digits, *decimal);
  FUZZ_CHECK(from_digits == text || (*back == 0 && from_digits == "0"),
             text + " formats from its digits as " + from_digits);
  return 0;
}
