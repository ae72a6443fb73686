// Internals of the number parser and formatter, open to their tests and
// benchmarks: the 128-bit powers of ten (a generated table) and the two ways
// to the 18 correctly rounded significant digits.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv::number_detail {

// 10^j is about c * 2^(FloorLog2Pow10(j) - 127), where c = hi * 2^64 + lo,
// 2^127 <= c < 2^128, rounded down (c <= the exact value < c + 1).
struct Pow10Entry {
  std::uint64_t hi;
  std::uint64_t lo;
};

// The powers the fast formatter needs for magnitudes from 2^-136 (about
// 1.1e-41) to below 2^237 (about 2.2e71), where real values lie; for other
// values it takes the exact path.
inline constexpr int kPow10Min = -55;
inline constexpr int kPow10Max = 58;

// kPow10Table[j - kPow10Min] for kPow10Min <= j <= kPow10Max.
extern const Pow10Entry kPow10Table[kPow10Max - kPow10Min + 1];

// floor(j * log2(10)) for |j| <= 5000.
constexpr int FloorLog2Pow10(int j) { return static_cast<int>((std::int64_t{j} * 55732705) >> 24); }

// floor(e * log10(2)) for -16445 <= e <= 16383.
constexpr int FloorLog10Pow2(int e) { return static_cast<int>((std::int64_t{e} * 20201781) >> 26); }

// |value| rounded to nearest (ties to even) at 18 significant digits:
// |value| is about digits * 10^(exponent - 17), 10^17 <= digits < 10^18.
//   1.0L    -> {100000000000000000, 0}
//   -2.5e-7 -> {250000000000000000, -7}
struct Digits18 {
  std::uint64_t digits;
  int exponent;
};

// Integer arithmetic on the significand. False when it cannot decide (too
// near a rounding boundary, or not a canonical finite non-zero value).
bool FastDigits18(long double value, Digits18& out);
// From the C library's "%.17Le". False for zero, infinities and NaNs.
bool ExactDigits18(long double value, Digits18& out);

// The parse through the single-rounding fast path alone. False when the text
// is refused or the fast path does not apply.
bool FastParse(std::string_view text, char separator, long double& value);

}  // namespace qv::number_detail
