// The committed powers of ten against the full computation: each entry is
// 10^j scaled into [2^127, 2^128) and rounded down, checked with exact big
// integers; and the table reaches every power that the fast formatter asks
// for over the magnitudes it serves.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "text/number_detail.h"

namespace qv {
namespace {

using number_detail::FloorLog10Pow2;
using number_detail::FloorLog2Pow10;
using number_detail::kPow10Max;
using number_detail::kPow10Min;
using number_detail::kPow10Table;

// A non-negative integer of any size, 32 bits a limb, lowest limb first.
class BigUint {
 public:
  explicit BigUint(std::uint64_t value = 0) {
    limbs_ = {static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
  }
  static BigUint FromParts(std::uint64_t hi, std::uint64_t lo) {
    BigUint b(lo);
    b.limbs_.push_back(static_cast<std::uint32_t>(hi));
    b.limbs_.push_back(static_cast<std::uint32_t>(hi >> 32));
    return b;
  }

  BigUint& MultiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    return *this;
  }
  BigUint& MultiplyByPower(std::uint32_t base, int exponent) {
    for (int i = 0; i < exponent; ++i) MultiplyBy(base);
    return *this;
  }
  BigUint& Add(const BigUint& other) {
    if (other.limbs_.size() > limbs_.size()) limbs_.resize(other.limbs_.size(), 0);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::uint64_t sum =
          std::uint64_t{limbs_[i]} + (i < other.limbs_.size() ? other.limbs_[i] : 0) + carry;
      limbs_[i] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    return *this;
  }

  // -1, 0 or 1 as a is below, equal to or above b.
  friend int Compare(const BigUint& a, const BigUint& b) {
    const std::size_t size = std::max(a.limbs_.size(), b.limbs_.size());
    for (std::size_t i = size; i-- > 0;) {
      const std::uint32_t x = i < a.limbs_.size() ? a.limbs_[i] : 0;
      const std::uint32_t y = i < b.limbs_.size() ? b.limbs_[i] : 0;
      if (x != y) return x < y ? -1 : 1;
    }
    return 0;
  }

 private:
  std::vector<std::uint32_t> limbs_;
};

TEST(NumberPow10Table, EachEntryIsThePowerScaledAndRoundedDown) {
  const BigUint two127 = BigUint(1).MultiplyByPower(2, 127);
  for (int j = kPow10Min; j <= kPow10Max; ++j) {
    const number_detail::Pow10Entry& entry = kPow10Table[j - kPow10Min];
    const BigUint c = BigUint::FromParts(entry.hi, entry.lo);
    EXPECT_GE(entry.hi >> 63, 1u) << j;  // 2^127 <= c < 2^128
    EXPECT_GE(Compare(c, two127), 0) << j;

    // c <= 10^j * 2^s < c + 1 with s = 127 - FloorLog2Pow10(j), written as
    // c * left <= right < (c + 1) * left in integers: 10^j = 5^j * 2^j, and
    // each negative exponent moves to the other side.
    const int e2 = j + 127 - FloorLog2Pow10(j);  // the power of two
    BigUint left(1);
    BigUint right(1);
    if (j >= 0) {
      right.MultiplyByPower(5, j);
    } else {
      left.MultiplyByPower(5, -j);
    }
    if (e2 >= 0) {
      right.MultiplyByPower(2, e2);
    } else {
      left.MultiplyByPower(2, -e2);
    }
    BigUint scaled = c;  // c * left
    if (j < 0) scaled.MultiplyByPower(5, -j);
    if (e2 < 0) scaled.MultiplyByPower(2, -e2);
    EXPECT_LE(Compare(scaled, right), 0) << "1e" << j << " is rounded up";
    scaled.Add(left);
    EXPECT_GT(Compare(scaled, right), 0) << "1e" << j << " is more than one unit low";
  }
}

// For every binary exponent of the magnitudes the table serves, the powers
// the formatter may ask for (10^(17 - floor(e2 * log10 2)) and the next one
// down) are in the table, and the table is no wider than that.
TEST(NumberPow10Table, CoversTheMagnitudesOfRealValues) {
  // 2^-136 (about 1.1e-41) to below 2^237 (about 2.2e71).
  const int e2_min = -136;
  const int e2_max = 236;
  int lowest = kPow10Max;
  int highest = kPow10Min;
  for (int e2 = e2_min; e2 <= e2_max; ++e2) {
    const int j = 17 - FloorLog10Pow2(e2);
    EXPECT_GE(j - 1, kPow10Min) << e2;
    EXPECT_LE(j, kPow10Max) << e2;
    lowest = std::min(lowest, j - 1);
    highest = std::max(highest, j);
  }
  EXPECT_EQ(lowest, kPow10Min);
  EXPECT_EQ(highest, kPow10Max);
}

}  // namespace
}  // namespace qv
