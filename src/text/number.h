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

// A number written plainly, with at most 15 significant digits: its value
// times a power of ten is written by moving the decimal point over its own
// digits, which gives the text that parsing, multiplying by the power (as
// ParseNumber reads it) and AppendNumber give, without computing the product.
// The shape, with nothing else allowed: spaces, an optional "+" or "-",
// digits with an optional separator and more digits (at least one digit or
// the separator), spaces; at most kMaxText bytes in all.
//   "7.20"   x 1     -> "7.2"        "+007"  x 1     -> "7"
//   "-0.0"   x 1     -> "0"          ".5"    x 1     -> "0.5"
//   "0.84"   x 10    -> "8.4"        "12.5"  x 0.001 -> "0.0125"
//   "0.00001" x 1    -> no plain text (1E-5): Write gives null
//   "1e2", "1234567890.1234567", "7.2H"  -> not read: AppendNumber's way
class PlainDecimal {
 public:
  static constexpr std::size_t kMaxText = 40;
  // The most Write writes: "-0.000" and 15 digits, or 15 digits and zeros.
  static constexpr std::size_t kMaxWritten = 24;

  // False, for a text of any other shape (which may still be a number).
  bool Read(std::string_view text, char separator);
  // Writes the value times 10^shift (|shift| <= 27) at `out` as AppendNumber
  // writes the product, and gives the end; null, with nothing written, where
  // the product needs the exponent form (its magnitude is below 1E-4, or 1E15
  // or more).
  char* Write(int shift, char separator, char* out) const;
  // The value, as ParseNumber gives it. Write and Value read the text, which
  // must outlive them.
  long double Value() const;

 private:
  // The significant digits (from the first non-zero one to the last) as
  // they stand in the text: the integer's from int_ to int_end_ (int_end_
  // when there are none; the separator stands there), the fraction's from
  // frac_ to frac_end_ (frac_ when none).
  const char* int_ = nullptr;
  const char* int_end_ = nullptr;
  const char* frac_ = nullptr;
  const char* frac_end_ = nullptr;
  int count_ = 0;  // how many; 0 for zero
  int point_ = 0;  // the value is 0.digits * 10^point_
  // The value is value_digits_ / 10^scale_: every digit as one integer.
  std::uint64_t value_digits_ = 0;
  int scale_ = 0;
  bool negative_ = false;
};

// The power of ten that `order` is, where it is one that PlainDecimal::Write
// can move the point by: 10^k read as ParseNumber reads it, for |k| <= 27.
//   1 -> 0   1000 -> 3   0.001L -> -3   2 -> none   1e-3 as a double -> none
std::optional<int> PowerOfTen(long double order);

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
