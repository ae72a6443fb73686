// Decimal numbers, held in 80-bit extended precision (long double on x86).
//
// The parser accepts, in order and nothing else:
//   spaces (0x20 only), an optional "+" or "-", digits with an optional
//   decimal separator and more digits (at least one digit or the separator),
//   an optional "E"/"e" with an optional sign and any number of digits, spaces.
//     "7.2"     -> 7.2          "  -1.5e3 " -> -1500
//     "1."      -> 1            ".5"        -> 0.5
//     "."       -> 0            "1e"        -> 1
//     ""        -> refused      "\t1"       -> refused (tab)
//     "1,000"   -> refused      "0x10"      -> refused
//     "inf"     -> refused      "1e5000"    -> refused (exponent of 5000 or more)
//     "1e4933"  -> refused (beyond the extended range)
//     "1e-4940" -> 0 (below the normal extended range)
// The value is the correctly rounded extended-precision number.
//
// The formatter writes at most 15 significant digits: the value is rounded to
// nearest at 18 significant digits, those are rounded to 15 with the 16th
// digit alone deciding (5 or more rounds away from zero), trailing zeros and a
// bare separator are dropped; 0.0001 <= |x| < 1E15 uses the plain form, other
// magnitudes the exponent form:
//     72 -> "72"        0.1L * 3 -> "0.3"     1234567890123456 -> "1.23456789012346E15"
//     0.0001 -> "0.0001"  0.00001 -> "1E-5"   1E20 -> "1E20"   -2.5 -> "-2.5"   -0.0 -> "0"
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/errors.h"

static_assert(LDBL_MANT_DIG == 64, "numbers need the 80-bit extended long double");

namespace qv {

// The product of a multiplication left the extended range:
// "浮動小数点数のオーバーフロー".
class OverflowError : public Error {
 public:
  OverflowError() : Error("numeric overflow") {}
};

// `text` was refused as a number where nobody catches the refusal:
// "'abc' は浮動小数点数ではありません".
class NotANumberError : public Error {
 public:
  explicit NotANumberError(std::string_view text) : Error("not a number"), text_(text) {}
  const std::string& text() const noexcept { return text_; }

 private:
  std::string text_;
};

// Parses `text` with `separator` as the decimal separator. Never throws.
std::optional<long double> ParseNumber(std::string_view text, char separator = '.');

// A parsed number that keeps the digits it was written with, so that
// formatting the value itself needs no conversion when those digits already
// are what the formatter would write (at most 15 significant digits).
//   "7.20"  -> value 7.2, formats as "7.2" straight from its digits
//   "-0.84" -> value -0.84, formats as "-0.84"
//   "1e2"   -> value 100, formats as "100"
struct Decimal {
  long double value = 0;
  std::uint64_t digits = 0;  // significant digits, when `known`
  int exponent = 0;          // value = digits * 10^exponent
  bool negative = false;
  bool known = false;
};
std::optional<Decimal> ParseDecimal(std::string_view text, char separator = '.');
// The same text as AppendNumber(out, decimal.value, separator).
void AppendNumber(std::string& out, const Decimal& decimal, char separator = '.');

// Parses `text`, throwing NotANumberError when it is refused.
long double StrToFloat(std::string_view text, char separator = '.');

// Appends the formatted `value`; FormatNumber returns it.
void AppendNumber(std::string& out, long double value, char separator = '.');
std::string FormatNumber(long double value, char separator = '.');

// AppendNumber's text written at `out`, which has room for kNumberRoom bytes
// (the writing may pass the text's end inside them); gives the text's end.
// The text itself has at most kMaxNumberText bytes ("-1.23456789012346E-4951").
inline constexpr std::size_t kNumberRoom = 48;
inline constexpr std::size_t kMaxNumberText = 24;
char* WriteNumber(char* out, long double value, char separator = '.');
char* WriteNumber(char* out, const Decimal& decimal, char separator = '.');

// a * b in extended precision; throws OverflowError when the product leaves
// the range; a product below the normal range gives 0.
long double Multiply(long double a, long double b);

// The first character of the user's locale setting for the decimal separator,
// or "." when the locale gives none (or a non-ASCII one).
char SystemDecimalSeparator();

// For measurements: with `exact`, the functions above take the exact paths
// only (same results, slower).
void UseExactNumberPaths(bool exact);

// The reference paths the fast ones above must agree with, exactly: the
// grammar check followed by strtold, and the C library's "%.17Le".
namespace exact {
std::optional<long double> ParseNumber(std::string_view text, char separator = '.');
void AppendNumber(std::string& out, long double value, char separator = '.');
}  // namespace exact

}  // namespace qv
