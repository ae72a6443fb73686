// Numbers written plainly, scaled by a power of ten without computing the
// product: the batch converter's common line, and every route's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "text/short_bytes.h"

namespace qv {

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
// None while the exact number paths are asked for (UseExactNumberPaths), so
// that the formatter then multiplies and formats every value.
//   1 -> 0   1000 -> 3   0.001L -> -3   2 -> none   1e-3 as a double -> none
std::optional<int> PowerOfTen(long double order);

namespace plain_decimal {

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// 10^0 .. 10^19, each held exactly.
inline constexpr long double kPow10[20] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                           1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                           1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L};

}  // namespace plain_decimal

// Why moving the point gives the formatter's text. Let the text's value be
// D = 0.d1...dn * 10^P exactly, n <= 15 significant digits, and S = D * 10^k
// the product wanted, in the plain range (1E-4 <= |S| < 1E15). What the
// multiplication path computes is p = fl(fl(D) * fl(10^k)), each fl() a
// rounding to the 64-bit significand (relative error at most u = 2^-64; the
// parse and the quotient 1 / 10^|k| are correctly rounded, and 10^k itself is
// exact for 0 <= k <= 27). So |p - S| <= ((1 + u)^3 - 1) |S| < 1.7e-19 |S|.
// S has at most 15 significant digits, so it lies on the grid of 18-digit
// numbers, whose spacing near S is 10^(E - 17) with 10^E <= |S| < 10^(E + 1):
// at least 10^-18 |S|, and 10^(E - 18) just below 10^E. p lies within a
// fifth of that spacing of S, on either side, so rounding p to 18
// significant digits (the formatter's first step, done exactly by both of its
// paths) gives S's own digits; their 16th to 18th digits are zeros, so the
// rounding to 15 keeps them, and the plain form writes S's digits with the
// point where S has it. The value itself for the limits is D = w / 10^j,
// w the text's digits as one integer (at most 19 of them, so exact) and j
// the number of fraction digits: one correct rounding, ParseNumber's value.

inline bool PlainDecimal::Read(std::string_view text, char separator) {
  if (text.size() > kMaxText) return false;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && *p == ' ') ++p;
  negative_ = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative_ = *p == '-';
    ++p;
  }
  // Every digit, as one integer: exact while there are at most 19.
  std::uint64_t w = 0;
  const char* const int_begin = p;
  for (; p != end && plain_decimal::IsDigit(*p); ++p) w = w * 10 + static_cast<unsigned>(*p - '0');
  const char* const int_end = p;
  const char* frac_begin = p;
  bool has_separator = false;
  if (p != end && *p == separator) {
    has_separator = true;
    frac_begin = ++p;
    for (; p != end && plain_decimal::IsDigit(*p); ++p)
      w = w * 10 + static_cast<unsigned>(*p - '0');
  }
  const char* const frac_end = p;
  if (int_begin == int_end && !has_separator) return false;
  if (p != end && (*p == 'E' || *p == 'e')) return false;  // the exponent form: not plain
  while (p != end && *p == ' ') ++p;
  if (p != end || (int_end - int_begin) + (frac_end - frac_begin) > 19) return false;
  value_digits_ = w;
  scale_ = static_cast<int>(frac_end - frac_begin);

  // The significant digits: from the first non-zero one to the last.
  const char* first = int_begin;
  while (first != int_end && *first == '0') ++first;
  const char* last = frac_end;
  while (last != frac_begin && last[-1] == '0') --last;
  int_ = first;
  int_end_ = int_end;
  frac_ = frac_begin;
  frac_end_ = last;
  if (first != int_end) {
    point_ = static_cast<int>(int_end - first);
    if (last != frac_begin) {
      count_ = static_cast<int>((int_end - first) + (last - frac_begin));
    } else {  // no fraction: the integer's own trailing zeros go too
      const char* sig_end = int_end;
      while (sig_end[-1] == '0') --sig_end;
      count_ = static_cast<int>(sig_end - first);
    }
  } else {
    const char* sig = frac_begin;
    while (sig != last && *sig == '0') ++sig;
    point_ = -static_cast<int>(sig - frac_begin);
    count_ = static_cast<int>(last - sig);
  }
  if (count_ == 0) point_ = 0;
  return count_ <= 15;
}

inline char* PlainDecimal::Write(int shift, char separator, char* out) const {
  if (count_ == 0) {  // zero, and minus zero
    *out = '0';
    return out + 1;
  }
  const int point = point_ + shift;
  if (point < -3 || point > 15) return nullptr;
  char* o = out;
  if (negative_) *o++ = '-';
  if (shift == 0) {
    // The text itself from the first significant digit (or the separator
    // after a zero) to the last, which holds the separator where it stands.
    const char* from = int_;
    const char* to = frac_end_ != frac_ ? frac_end_ : int_end_;
    if (int_ == int_end_) {
      *o++ = '0';
      from = int_end_;  // the separator
    }
    CopyShort(o, from, static_cast<std::size_t>(to - from));
    return o + (to - from);
  }
  // The significant digits without the separator, the point moved.
  char digits[16];
  int n = 0;
  if (int_ != int_end_) {
    const char* int_end = int_end_;
    if (frac_end_ == frac_) {
      while (int_end[-1] == '0') --int_end;
    }
    for (const char* p = int_; p != int_end && n < 16; ++p) digits[n++] = *p;
  }
  for (const char* p = frac_end_ - (count_ - n); p != frac_end_ && n < 16; ++p) digits[n++] = *p;
  int i = 0;
  if (point <= 0) {  // "0.000ddd"
    *o++ = '0';
    *o++ = separator;
    for (int zero = point; zero < 0; ++zero) *o++ = '0';
  } else {
    for (; i < point && i < n; ++i) *o++ = digits[i];  // "ddd", then "000" or ".ddd"
    for (int zero = n; zero < point; ++zero) *o++ = '0';
    if (i < n) *o++ = separator;
  }
  for (; i < n; ++i) *o++ = digits[i];
  return o;
}

inline long double PlainDecimal::Value() const {
  // Every digit, at most 19, exact; divided by a power of ten held exactly:
  // one rounding.
  const long double w = static_cast<long double>(value_digits_);
  const long double value = scale_ == 0 ? w : w / plain_decimal::kPow10[scale_];
  return negative_ ? -value : value;
}

}  // namespace qv
