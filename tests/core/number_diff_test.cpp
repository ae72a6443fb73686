// The fast number paths against the exact ones, on many generated values:
// every parse must give the same bits, every format the same 18 digits and
// the same text. Where a value's correct result is known independently
// (halfway points, round trips), it is checked too.
//
// QV_DIFF_SCALE multiplies the number of values (default 1, or 1/10 in the
// sanitizer build); QV_DIFF_SEED changes the generated values.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "text/number.h"
#include "text/number_detail.h"

#if defined(__SANITIZE_ADDRESS__)
#define QV_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_SANITIZED 1
#endif
#endif

namespace qv {
namespace {

using number_detail::Digits18;

__extension__ typedef unsigned __int128 Uint128;

double Scale() {
  if (const char* text = std::getenv("QV_DIFF_SCALE")) {
    const double scale = std::strtod(text, nullptr);
    if (scale > 0) return scale;
  }
#ifdef QV_SANITIZED
  return 1.0 / 10;
#else
  return 1.0;
#endif
}

std::size_t Count(double n) {
  const double scaled = n * Scale();
  return scaled < 1 ? 1 : static_cast<std::size_t>(scaled);
}

std::uint64_t Seed(std::uint64_t salt) {
  std::uint64_t seed = 0x5DEECE66Du;
  if (const char* text = std::getenv("QV_DIFF_SEED")) seed = std::strtoull(text, nullptr, 0);
  return seed * 0x9E3779B97F4A7C15u + salt;
}

std::string Hex(long double x) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%La (%.21Lg)", x, x);
  return buffer;
}

bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

long double FromBits(std::uint64_t significand, unsigned sign_exponent) {
  long double x = 0.0L;
  std::memcpy(&x, &significand, 8);
  const std::uint16_t se = static_cast<std::uint16_t>(sign_exponent);
  std::memcpy(reinterpret_cast<unsigned char*>(&x) + 8, &se, 2);
  return x;
}

// A canonical finite value with a biased exponent in [low, high] (0 gives a
// subnormal or zero) and random significand and sign.
long double RandomValue(std::mt19937_64& rng, unsigned low, unsigned high) {
  const unsigned exponent = std::uniform_int_distribution<unsigned>(low, high)(rng);
  std::uint64_t significand = rng();
  if (exponent == 0) {
    significand &= ~(std::uint64_t{1} << 63);
  } else {
    significand |= std::uint64_t{1} << 63;
  }
  return FromBits(significand, exponent | ((rng() & 1) << 15));
}

// Counts and reports differences; keeps quiet after the first few.
class Differ {
 public:
  ~Differ() {
    EXPECT_EQ(0u, failures_) << failures_ << " differences in " << formats_ << " formats and "
                             << parses_ << " parses";
  }

  // Formats `x` both ways. `text` false compares the 18 digits only (the text
  // follows from them through shared code; checked for a part of the values).
  void Format(long double x, bool text = true) {
    if (x != 0) ++formats_;  // zero is written without digits
    Digits18 fast{}, exact{};
    const bool has_exact = number_detail::ExactDigits18(x, exact);
    if (number_detail::FastDigits18(x, fast)) {
      ++fast_formats_;
      if (!has_exact || fast.digits != exact.digits || fast.exponent != exact.exponent) {
        Fail("digits of " + Hex(x) + ": fast " + std::to_string(fast.digits) + "e" +
             std::to_string(fast.exponent) + ", exact " + std::to_string(exact.digits) + "e" +
             std::to_string(exact.exponent));
      }
    }
    if (text) {
      const std::string fast_text = FormatNumber(x);
      std::string exact_text;
      exact::AppendNumber(exact_text, x);
      if (fast_text != exact_text)
        Fail("text of " + Hex(x) + ": " + fast_text + " vs " + exact_text);
    }
  }

  // Parses `text` both ways; returns the exact result.
  std::optional<long double> Parse(const std::string& text, char separator = '.') {
    ++parses_;
    const std::optional<long double> fast = ParseNumber(text, separator);
    const std::optional<long double> exact = exact::ParseNumber(text, separator);
    long double direct;
    if (number_detail::FastParse(text, separator, direct)) {
      ++fast_parses_;
      if (!exact || !SameBits(direct, *exact)) Fail("fast path of '" + text + "'");
    }
    if (fast.has_value() != exact.has_value() || (fast && !SameBits(*fast, *exact))) {
      Fail("'" + text + "': " + (fast ? Hex(*fast) : "refused") + " vs " +
           (exact ? Hex(*exact) : "refused"));
    }
    return exact;
  }

  // Parses `text` both ways and checks the result against the known value.
  void ParseExpecting(const std::string& text, long double expected) {
    const std::optional<long double> value = Parse(text);
    if (!value || !SameBits(*value, expected)) {
      Fail("'" + text + "' should be " + Hex(expected) + ", is " +
           (value ? Hex(*value) : "refused"));
    }
  }

  std::size_t formats() const { return formats_; }
  std::size_t fast_formats() const { return fast_formats_; }
  std::size_t parses() const { return parses_; }
  std::size_t fast_parses() const { return fast_parses_; }

 private:
  void Fail(const std::string& what) {
    if (++failures_ <= 10) ADD_FAILURE() << what;
  }

  std::size_t failures_ = 0;
  std::size_t formats_ = 0;
  std::size_t fast_formats_ = 0;
  std::size_t parses_ = 0;
  std::size_t fast_parses_ = 0;
};

// The exact decimal digits of m * 2^q: value = digits * 10^exponent.
struct Decimal {
  std::string digits;
  int exponent;
};

Decimal ExactDecimal(Uint128 m, int q) {
  std::vector<std::uint32_t> limbs;  // base 10^9, least significant first
  while (m != 0) {
    limbs.push_back(static_cast<std::uint32_t>(m % 1000000000u));
    m /= 1000000000u;
  }
  auto multiply = [&limbs](std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product % 1000000000u);
      carry = product / 1000000000u;
    }
    while (carry != 0) {
      limbs.push_back(static_cast<std::uint32_t>(carry % 1000000000u));
      carry /= 1000000000u;
    }
  };
  // m * 2^q = m * 5^-q * 10^q for q < 0.
  for (int left = q < 0 ? -q : q; left > 0; left -= 13) {
    const int step = left < 13 ? left : 13;
    std::uint32_t factor = 1;
    for (int i = 0; i < step; ++i) factor *= q < 0 ? 5 : 2;
    multiply(factor);
  }
  std::string digits = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    char part[16];
    std::snprintf(part, sizeof part, "%09u", limbs[i]);
    digits += part;
  }
  return {digits, q < 0 ? q : 0};
}

std::string WithExponent(const std::string& digits, long long exponent) {
  return digits + "e" + std::to_string(exponent);
}

// The digits with the separator moved `shift` places from the end, and the
// exponent adjusted so that the value stays the same.
std::string WithSeparator(const std::string& digits, long long exponent, std::size_t shift) {
  if (shift > digits.size()) shift = digits.size();
  const std::size_t split = digits.size() - shift;
  return digits.substr(0, split) + "." + digits.substr(split) + "e" +
         std::to_string(exponent + static_cast<long long>(shift));
}

// Adds one to the last digit of a digit string (no carry out of the first).
std::string PlusOne(std::string digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return digits;
    }
    digits[i] = '0';
  }
  return "1" + digits;
}

std::string MinusOne(std::string digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '0') {
      --digits[i];
      return digits;
    }
    digits[i] = '9';
  }
  return digits;
}

std::string RandomDigits(std::mt19937_64& rng, int count, bool nonzero_first) {
  std::string digits;
  for (int i = 0; i < count; ++i) {
    char d = static_cast<char>('0' + rng() % 10);
    if (i == 0 && nonzero_first && d == '0') d = static_cast<char>('1' + rng() % 9);
    digits += d;
  }
  return digits;
}

void Report(const char* what, const Differ& d) {
  std::printf("  %s: %zu formats (%.4f%% fast), %zu parses (%.4f%% fast)\n", what, d.formats(),
              d.formats() ? 100.0 * static_cast<double>(d.fast_formats()) / d.formats() : 0.0,
              d.parses(),
              d.parses() ? 100.0 * static_cast<double>(d.fast_parses()) / d.parses() : 0.0);
}

// Random bit patterns over the whole range. The formatted values are parsed
// back from their exact 21 digits, which must give them again.
TEST(NumberDiff, RandomBitsOverTheWholeRange) {
  std::mt19937_64 rng(Seed(1));
  Differ d;
  const std::size_t n = Count(1'000'000);
  std::size_t in_table = 0;  // values whose powers of ten the fast formatter has
  std::size_t fast_in_table = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const long double x = RandomValue(rng, 0, 0x7FFE);
    d.Format(x, i % 8 == 0);
    if (x != 0) {
      const int j = 17 - number_detail::FloorLog10Pow2(std::ilogb(x));
      if (j - 1 >= number_detail::kPow10Min && j <= number_detail::kPow10Max) {
        Digits18 digits;
        ++in_table;
        fast_in_table += number_detail::FastDigits18(x, digits);
      }
    }
    if (i % 8 == 1 && std::fabs(x) >= LDBL_MIN) {
      char text[64];
      std::snprintf(text, sizeof text, "%.20Le", x);
      d.ParseExpecting(text, x);
      std::snprintf(text, sizeof text, "%.18Le", x);  // 19 digits: the fast path's limit
      d.Parse(text);
    }
  }
  Report("random bits", d);
  // Inside the table's range the fast path answers all but the rare values
  // on or next to a tie (about 0.07% of them); outside it the exact path
  // answers (compared above).
  ASSERT_GT(in_table, 0u);
  EXPECT_GE(fast_in_table * 200, in_table * 199);  // at least 99.5%
}

// Random bit patterns of the magnitudes numbers usually have.
TEST(NumberDiff, RandomBitsOfUsualMagnitudes) {
  std::mt19937_64 rng(Seed(2));
  Differ d;
  const std::size_t n = Count(6'000'000);
  for (std::size_t i = 0; i < n; ++i) {
    const long double x = RandomValue(rng, 16383 - 120, 16383 + 120);
    d.Format(x, i % 2 == 0);
    if (i % 4 == 1) {
      char text[64];
      std::snprintf(text, sizeof text, "%.18Le", x);
      d.Parse(text);
      std::snprintf(text, sizeof text, "%.20Le", x);
      d.ParseExpecting(text, x);
    }
  }
  Report("usual magnitudes", d);
  // Integers of 19 or more digits ending in 5, 50, ... are exact ties, which
  // the fast path leaves to the exact one.
  EXPECT_GT(d.fast_formats(), d.formats() - d.formats() / 100);
}

// Short decimals like laboratory values, multiplied by typical multipliers.
TEST(NumberDiff, LabValuesAndProducts) {
  std::mt19937_64 rng(Seed(3));
  Differ d;
  std::vector<long double> multipliers;
  for (const char* text :
       {"1",      "10",   "100", "1000",     "0.1", "0.01", "0.001",  "2.54", "0.0555",
        "18.0",   "88.4", "1e3", "1E-3",     "0.5", "3.6",  "1.8",    "0.2",  "7.2",
        "0.0113", "17.1", "1e6", "0.000001", "60",  "0.06", "1.23456"}) {
    multipliers.push_back(*d.Parse(text));
  }
  const std::size_t n = Count(5'000'000);
  for (std::size_t i = 0; i < n; ++i) {
    const int integer_digits = static_cast<int>(rng() % 5);
    const int fraction_digits =
        static_cast<int>(rng() % (integer_digits == 0 ? 4 : 5)) + (integer_digits == 0 ? 1 : 0);
    std::string text = (rng() % 16 == 0) ? "-" : "";
    text += integer_digits == 0 ? "0" : RandomDigits(rng, integer_digits, true);
    if (fraction_digits > 0) text.append(".").append(RandomDigits(rng, fraction_digits, false));
    const long double value = *d.Parse(text);
    d.Format(value, i % 2 == 0);
    const long double product = Multiply(value, multipliers[rng() % multipliers.size()]);
    d.Format(product, i % 2 == 1);
    if (i % 4 == 0) {
      // A random multiplier of the same kind.
      const long double other =
          *d.Parse(RandomDigits(rng, 1 + static_cast<int>(rng() % 3), true) + "." +
                   RandomDigits(rng, static_cast<int>(rng() % 4), false));
      d.Format(Multiply(value, other));
    }
  }
  Report("lab values", d);
  EXPECT_EQ(d.parses(), d.fast_parses());
  EXPECT_GT(d.fast_formats(), d.formats() - d.formats() / 1000);
}

// Up to 19 significant digits with small exponents: the parse's fast path
// and the edges of its reach.
TEST(NumberDiff, ShortDecimalsWithSmallExponents) {
  std::mt19937_64 rng(Seed(4));
  Differ d;
  const std::size_t n = Count(2'000'000);
  for (std::size_t i = 0; i < n; ++i) {
    const int count = 1 + static_cast<int>(rng() % 20);
    const std::string digits = RandomDigits(rng, count, true);
    const long long exponent = static_cast<long long>(rng() % 101) - 50;
    const std::string text = rng() % 2 ? WithExponent(digits, exponent)
                                       : WithSeparator(digits, exponent, rng() % (count + 3));
    const std::optional<long double> value = d.Parse(text);
    if (value) d.Format(*value, i % 4 == 0);
  }
  Report("short decimals", d);
}

// A value formatted straight from the digits it was written with gives the
// same text as the value formatted by the exact path.
TEST(NumberDiff, FormattingFromWrittenDigits) {
  std::mt19937_64 rng(Seed(9));
  const std::size_t n = Count(2'000'000);
  std::size_t from_digits = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const int count = 1 + static_cast<int>(rng() % 18);
    std::string digits = RandomDigits(rng, count, rng() % 4 != 0);
    if (rng() % 8 == 0) digits = "000" + digits;  // leading zeros
    if (rng() % 8 == 0) digits += "000";          // trailing zeros
    const long long exponent = rng() % 16 == 0 ? static_cast<long long>(rng() % 9800) - 4900
                                               : static_cast<long long>(rng() % 41) - 20;
    std::string text;
    switch (rng() % 3) {
      case 0:
        text = WithExponent(digits, exponent);
        break;
      case 1:
        text = WithSeparator(digits, exponent, rng() % (count + 3));
        break;
      default: {  // plain, as lab values are written: "7.20", "0.84", "120"
        const std::size_t split = rng() % (digits.size() + 1);
        text = digits.substr(0, split) + "." + digits.substr(split);
        if (split == digits.size() && rng() % 2) text.pop_back();
      }
    }
    if (rng() % 4 == 0) text = (rng() % 2 ? "-" : "+") + text;
    if (rng() % 8 == 0) text = "  " + text + " ";
    const std::optional<qv::Decimal> decimal = ParseDecimal(text);
    const std::optional<long double> exact = exact::ParseNumber(text);
    ASSERT_EQ(decimal.has_value(), exact.has_value()) << text;
    if (!decimal) continue;
    ASSERT_TRUE(SameBits(decimal->value, *exact)) << text;
    std::string shortcut, reference;
    AppendNumber(shortcut, *decimal);
    exact::AppendNumber(reference, *exact);
    ASSERT_EQ(shortcut, reference) << text;
    from_digits += decimal->known;
  }
  EXPECT_GT(from_digits, n / 2);  // the shortcut is really taken
}

// The 18-digit rounding at and next to its ties: x = u * 2^-k whose 19th
// significant digit is a final 5, and the values a few steps away.
TEST(NumberDiff, EighteenDigitTiesAndNeighbours) {
  std::mt19937_64 rng(Seed(5));
  Differ d;
  const std::size_t n = Count(1'000'000);
  for (std::size_t i = 0; i < n; ++i) {
    // T has 19 digits and ends in 5; x = T * 10 or T or T / 10^k, exactly.
    const int k = static_cast<int>(rng() % 29) - 1;
    long double x;
    if (k <= 0) {
      const std::uint64_t high = k < 0 ? 0xFFFFFFFFFFFFFFFFu / 5 : 9999999999999999999u;
      const std::uint64_t t =
          (1000000000000000000u + rng() % (high - 1000000000000000000u)) / 10 * 10 + 5;
      x = k < 0 ? std::ldexp(static_cast<long double>(t * 5), 1) : static_cast<long double>(t);
    } else {
      // T = u * 5^k with u odd, x = u * 2^-k.
      std::uint64_t pow5 = 1;
      for (int j = 0; j < k; ++j) pow5 *= 5;
      const std::uint64_t low = (1000000000000000000u + pow5 - 1) / pow5;
      const std::uint64_t high = 9999999999999999999u / pow5;
      const std::uint64_t u = (low + rng() % (high - low + 1)) | 1;
      if (u > high) continue;
      x = std::ldexp(static_cast<long double>(u), -k);
    }
    d.Format(x);
    d.Format(-x);
    long double up = x, down = x;
    for (int step = 0; step < 2; ++step) {
      up = std::nextafter(up, LDBL_MAX);
      down = std::nextafter(down, 0.0L);
      d.Format(up, step == 0);
      d.Format(down, step == 0);
    }
  }
  Report("18-digit ties", d);
}

// Values next to 18-digit ties anywhere in the range: 19 digits ending in 5
// parsed; and the 15-digit step: a 16th digit of 4 or 5 with what follows it
// just below or above the tie.
TEST(NumberDiff, NearTiesOfBothRoundings) {
  std::mt19937_64 rng(Seed(6));
  Differ d;
  const char* const tails[] = {"9",  "99",  "999", "9999",   "0",     "00",  "000",
                               "01", "001", "49",  "499",    "50",    "500", "501",
                               "51", "5",   "4",   "999999", "000001"};
  const std::size_t n = Count(1'000'000);
  for (std::size_t i = 0; i < n; ++i) {
    const bool wide = i % 16 == 0;
    const long long exponent = wide ? static_cast<long long>(rng() % 9800) - 4940
                                    : static_cast<long long>(rng() % 81) - 40;
    const std::string tie = RandomDigits(rng, 18, true) + "5";
    std::optional<long double> value = d.Parse(WithSeparator(tie, exponent, rng() % 20));
    if (value) d.Format(*value, !wide);
    const std::string digits = RandomDigits(rng, 15, true) + (rng() % 2 ? "4" : "5") +
                               tails[rng() % (sizeof tails / sizeof *tails)];
    value = d.Parse(std::string(rng() % 4 == 0 ? "-" : "").append(WithExponent(digits, exponent)));
    if (value) d.Format(*value, !wide);
  }
  Report("near ties", d);
}

// Exact halfway points between neighbouring values (ties go to the even
// significand) and points just beside them, written in full; and their
// first 19 digits, which the fast path takes.
TEST(NumberDiff, ParseHalfwayPoints) {
  std::mt19937_64 rng(Seed(7));
  Differ d;
  const std::size_t n = Count(500'000);
  for (std::size_t i = 0; i < n; ++i) {
    // x = m * 2^(e2 - 63); its upper neighbour's midpoint (2m + 1) * 2^(e2 - 64).
    const int e2 = static_cast<int>(rng() % 321) - 160;
    const std::uint64_t m = rng() | (std::uint64_t{1} << 63);
    const long double x = std::ldexp(static_cast<long double>(m), e2 - 63);
    const long double next = std::nextafter(x, LDBL_MAX);
    const long double even = m % 2 == 0 ? x : next;
    const Decimal mid = ExactDecimal((Uint128{m} << 1) | 1, e2 - 64);
    const std::string sign = rng() % 2 ? "-" : "";
    const long double s = sign.empty() ? 1.0L : -1.0L;
    d.ParseExpecting(sign + WithExponent(mid.digits, mid.exponent), s * even);
    d.ParseExpecting(sign + WithSeparator(mid.digits, mid.exponent, rng() % 40), s * even);
    d.ParseExpecting(
        sign + WithExponent(mid.digits + "000000000000000000000000001", mid.exponent - 27),
        s * next);
    d.ParseExpecting(sign + WithExponent(MinusOne(mid.digits) + "999999999999999999999999999",
                                         mid.exponent - 27),
                     s * x);
    // The nearest 19-digit decimals.
    const std::string head = mid.digits.substr(0, 19);
    const long long head_exponent = mid.exponent + static_cast<long long>(mid.digits.size()) - 19;
    d.Parse(sign + WithExponent(head, head_exponent));
    d.Parse(sign + WithExponent(PlusOne(head), head_exponent));
  }
  // Halfway points with at most 19 significant digits: H = t * 10^z with
  // H = M * 2^e, M odd and of 65 bits; the fast path's multiplication must
  // round them to even.
  const std::size_t ties = Count(500'000);
  for (std::size_t i = 0; i < ties; ++i) {
    const int z = 1 + static_cast<int>(rng() % 27);
    Uint128 pow5 = 1;
    for (int j = 0; j < z; ++j) pow5 *= 5;
    const Uint128 low = ((Uint128{1} << 64) + pow5 - 1) / pow5;
    const Uint128 high = ((Uint128{1} << 65) - 1) / pow5;
    if (high < low) continue;
    Uint128 u = low + static_cast<Uint128>(rng()) % (high - low + 1);
    if (u % 2 == 0) u = u + 1 <= high ? u + 1 : u - 1;
    const Uint128 big_m = u * pow5;  // odd, 2^64 <= M < 2^65
    // H = M * 2^e with e = z + s; t = u * 2^s < 10^19.
    int s = 0;
    while (s < 3 && (u << (s + 1)) < Uint128{10000000000000000000u}) ++s;
    s = static_cast<int>(rng() % (s + 1));
    const Uint128 t = u << s;
    if (t >= Uint128{10000000000000000000u}) continue;
    const int e = z + s;
    const std::uint64_t below = static_cast<std::uint64_t>(big_m >> 1);  // (M - 1) / 2
    const std::uint64_t even = below % 2 == 0 ? below : below + 1;       // may wrap to 2^64
    const long double expected =
        even == 0 ? std::ldexp(1.0L, 65 + e) : std::ldexp(static_cast<long double>(even), e + 1);
    const std::string t_digits = std::to_string(static_cast<std::uint64_t>(t));
    d.ParseExpecting(WithExponent(t_digits, z), expected);
    d.ParseExpecting(WithSeparator(t_digits, z, rng() % 22), expected);
    d.Parse(WithExponent(PlusOne(t_digits), z));
    d.Parse(WithExponent(MinusOne(t_digits), z));
  }
  Report("halfway points", d);
}

// Every power of ten in range and beyond its ends, and the values beside them.
TEST(NumberDiff, EveryPowerOfTen) {
  Differ d;
  for (int e = -4960; e <= 4940; ++e) {
    const std::optional<long double> value = d.Parse("1e" + std::to_string(e));
    if (!value || *value == 0) continue;
    long double up = *value, down = *value;
    d.Format(*value);
    for (int step = 0; step < 3; ++step) {
      up = std::nextafter(up, LDBL_MAX);
      down = std::nextafter(down, 0.0L);
      d.Format(up, step == 0);
      d.Format(down, step == 0);
    }
  }
  for (int k = 0; k <= 60; ++k) {
    d.Parse(std::string("1").append(k, '0'));
    d.Parse("0." + std::string(k, '0') + "1");
    d.Parse(std::string("9").append(k, '9'));
    d.Parse("0." + std::string(k, '9'));
  }
  Report("powers of ten", d);
}

}  // namespace
}  // namespace qv
