// 128-bit powers of ten for the fast number formatter (generated table).
#pragma once

#include <cstdint>

namespace qv::number_detail {

// 10^j is about c * 2^(floor(j * log2(10)) - 127), where c = hi * 2^64 + lo,
// 2^127 <= c < 2^128, rounded down (c <= the exact value < c + 1).
struct Pow10Entry {
  std::uint64_t hi;
  std::uint64_t lo;
};

inline constexpr int kPow10Min = -4915;
inline constexpr int kPow10Max = 4968;

// kPow10Table[j - kPow10Min] for kPow10Min <= j <= kPow10Max.
extern const Pow10Entry kPow10Table[kPow10Max - kPow10Min + 1];

// floor(j * log2(10)) for |j| <= 5000.
constexpr int FloorLog2Pow10(int j) { return static_cast<int>((std::int64_t{j} * 55732705) >> 24); }

// floor(e * log10(2)) for -16445 <= e <= 16383.
constexpr int FloorLog10Pow2(int e) { return static_cast<int>((std::int64_t{e} * 20201781) >> 26); }

}  // namespace qv::number_detail
