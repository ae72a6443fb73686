#include "text/number.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "text/number_detail.h"
#include "text/plain_decimal.h"

namespace qv {
namespace {

using number_detail::Digits18;
using number_detail::FloorLog10Pow2;
using number_detail::FloorLog2Pow10;
using number_detail::kPow10Max;
using number_detail::kPow10Min;
using number_detail::kPow10Table;

__extension__ typedef unsigned __int128 Uint128;

constexpr std::uint64_t kTen17 = 100000000000000000u;
constexpr std::uint64_t kTen18 = 1000000000000000000u;

// 10^0 .. 10^19, all that fit in 64 bits.
constexpr std::array<std::uint64_t, 20> kPow10U64 = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// The powers of ten that long double holds exactly (5^27 < 2^64 <= 5^28).
constexpr int kMaxExactPow10 = 27;
constexpr long double kExactPow10[kMaxExactPow10 + 1] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// ---------------------------------------------------------------------------
// Grammar

// A text the grammar accepts. value = digits * 10^exponent, where the digits
// are those of [int_begin, int_end) followed by those of [frac_begin,
// frac_end), read as one integer.
struct Scanned {
  bool negative = false;
  const char* int_begin = nullptr;
  const char* int_end = nullptr;
  const char* frac_begin = nullptr;
  const char* frac_end = nullptr;
  int written_exponent = 0;  // |written_exponent| < 5000
  // The first up to 19 significant digits as an integer; when no non-zero
  // digit was dropped, value = significand * 10^(scale + written_exponent).
  std::uint64_t significand = 0;
  std::int64_t scale = 0;
  bool dropped_nonzero = false;
};

// Checks the grammar and gathers the digits. False when the text is refused.
bool Scan(std::string_view text, char separator, Scanned& s) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && *p == ' ') ++p;
  if (p != end && (*p == '+' || *p == '-')) {
    s.negative = *p == '-';
    ++p;
  }
  std::uint64_t w = 0;
  int taken = 0;  // digits in w from the first non-zero one on
  std::int64_t scale = 0;
  bool dropped_nonzero = false;

  s.int_begin = p;
  for (; p != end && IsDigit(*p); ++p) {
    const unsigned d = static_cast<unsigned>(*p - '0');
    if (taken < 19) {
      w = w * 10 + d;
      if (w != 0) ++taken;
    } else {
      ++scale;
      dropped_nonzero |= d != 0;
    }
  }
  s.int_end = p;
  bool has_separator = false;
  s.frac_begin = s.frac_end = p;
  if (p != end && *p == separator) {
    has_separator = true;
    ++p;
    s.frac_begin = p;
    for (; p != end && IsDigit(*p); ++p) {
      const unsigned d = static_cast<unsigned>(*p - '0');
      if (taken < 19) {
        w = w * 10 + d;
        if (w != 0) ++taken;
        --scale;
      } else {
        dropped_nonzero |= d != 0;
      }
    }
    s.frac_end = p;
  }
  if (!has_separator && s.int_begin == s.int_end) return false;

  int exponent = 0;
  if (p != end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool exponent_negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
      exponent_negative = *p == '-';
      ++p;
    }
    for (; p != end && IsDigit(*p); ++p) {
      if (exponent < 5000) exponent = exponent * 10 + (*p - '0');
    }
    if (exponent >= 5000) return false;
    if (exponent_negative) exponent = -exponent;
  }
  while (p != end && *p == ' ') ++p;
  if (p != end) return false;

  s.written_exponent = exponent;
  s.significand = w;
  s.scale = scale;
  s.dropped_nonzero = dropped_nonzero;
  return true;
}

long double Signed(bool negative, long double magnitude) {
  return negative ? -magnitude : magnitude;
}

// ---------------------------------------------------------------------------
// Exact conversion: the significant digits, cut after the last one that can
// decide the rounding, with a sticky digit, handed to strtold without a radix
// character.

// Every boundary that decides the rounding of a normal extended value (a
// representable value, a halfway point between two, the overflow threshold)
// is M * 2^Q with M < 2^65 and Q >= -16446, so it has at most
// log10(2^65 * 5^16446) + 1 < 11516 significant digits. Digits past that
// only matter through whether one of them is non-zero.
constexpr std::size_t kMaxSignificantDigits = 11520;

std::optional<long double> ConvertExact(const Scanned& s) {
  // digits, a sticky digit, "e", sign, up to 20 exponent digits, NUL
  char buffer[kMaxSignificantDigits + 32];
  std::size_t count = 0;  // significant digits kept
  std::int64_t exponent = s.written_exponent - (s.frac_end - s.frac_begin);
  bool sticky = false;
  bool seen_nonzero = false;
  std::size_t zeros = 0;  // zeros after the last non-zero digit kept, not yet written
  auto take = [&](const char* begin, const char* end) {
    for (const char* p = begin; p != end; ++p) {
      const char c = *p;
      if (!seen_nonzero) {
        if (c == '0') continue;
        seen_nonzero = true;
      }
      if (count + zeros >= kMaxSignificantDigits) {
        // Past the digits that can matter: they scale the value and may be
        // non-zero.
        ++exponent;
        sticky |= c != '0';
        continue;
      }
      if (c == '0') {
        ++zeros;
      } else {
        std::memset(buffer + count, '0', zeros);
        count += zeros;
        zeros = 0;
        buffer[count++] = c;
      }
    }
  };
  take(s.int_begin, s.int_end);
  take(s.frac_begin, s.frac_end);
  if (count == 0) return Signed(s.negative, 0.0L);
  if (sticky) {
    // A non-zero digit just past the last position kept stands for them all.
    std::memset(buffer + count, '0', zeros);
    count += zeros;
    buffer[count++] = '1';
    --exponent;
  } else {
    exponent += static_cast<std::int64_t>(zeros);  // trailing zeros dropped
  }
  // The value lies in [10^(exponent + count - 1), 10^(exponent + count)).
  const std::int64_t magnitude = exponent + static_cast<std::int64_t>(count);
  if (magnitude - 1 > LDBL_MAX_10_EXP) return std::nullopt;               // at least 1e4933
  if (magnitude < LDBL_MIN_10_EXP - 25) return Signed(s.negative, 0.0L);  // below 1e-4956
  const int written = std::snprintf(buffer + count, 32, "e%lld", static_cast<long long>(exponent));
  if (written <= 0) return std::nullopt;
  const int saved_errno = errno;
  char* parsed_end = nullptr;
  const long double value = std::strtold(buffer, &parsed_end);
  errno = saved_errno;
  if (parsed_end != buffer + count + static_cast<std::size_t>(written)) return std::nullopt;
  if (std::isinf(value) || std::isnan(value)) return std::nullopt;
  if (value < LDBL_MIN) return Signed(s.negative, 0.0L);
  return Signed(s.negative, value);
}

// Clinger's fast path: the significand and the power of ten are exact long
// doubles, so one multiplication or division, rounded once, is the correctly
// rounded value. False when it does not apply.
bool ConvertFast(const Scanned& s, long double& value) {
  if (s.dropped_nonzero) return false;
  std::uint64_t w = s.significand;
  if (w == 0) {
    value = Signed(s.negative, 0.0L);
    return true;
  }
  std::int64_t e10 = s.scale + s.written_exponent;
  if (e10 < -kMaxExactPow10) return false;
  if (e10 > kMaxExactPow10) {
    // Move the surplus into the significand while it stays exact.
    const std::int64_t surplus = e10 - kMaxExactPow10;
    if (surplus > 19 || __builtin_mul_overflow(w, kPow10U64[static_cast<std::size_t>(surplus)], &w))
      return false;
    e10 = kMaxExactPow10;
  }
  const long double x = static_cast<long double>(w);
  const long double magnitude = e10 >= 0 ? x * kExactPow10[e10] : x / kExactPow10[-e10];
  value = Signed(s.negative, magnitude);
  return true;
}

// ---------------------------------------------------------------------------
// Formatting

// From the C library's exact "%.17Le". False for a value it does not print as digits.
bool ExactDigits(long double value, Digits18& out) {
  if (value == 0 || !std::isfinite(value)) return false;
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, "%.17Le", std::fabs(value));
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return false;
  // d<radix>ddddddddddddddddde<sign>dd; the radix character follows the
  // C library's locale and may be anything but a digit or "e".
  std::uint64_t digits = 0;
  int count = 0;
  const char* p = buffer;
  for (; *p != '\0' && *p != 'e'; ++p) {
    if (IsDigit(*p)) {
      if (++count > 18) return false;
      digits = digits * 10 + static_cast<unsigned>(*p - '0');
    }
  }
  if (*p != 'e' || count != 18) return false;
  ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int exponent = 0;
  int exponent_digits = 0;
  for (; IsDigit(*p); ++p, ++exponent_digits) exponent = exponent * 10 + (*p - '0');
  if (*p != '\0' || exponent_digits == 0 || exponent_digits > 5) return false;
  out.digits = digits;
  out.exponent = negative ? -exponent : exponent;
  return true;
}

// The bits of an x87 extended value.
struct ExtendedBits {
  std::uint64_t significand;  // with its explicit integer bit
  unsigned biased_exponent;   // 0 .. 0x7FFF
  bool negative;
};

ExtendedBits BitsOf(const long double& value) {
  // Copied straight from the value's bytes: significand, then sign and exponent.
  const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(&value);
  ExtendedBits bits;
  std::memcpy(&bits.significand, bytes, 8);
  std::uint16_t sign_exponent;
  std::memcpy(&sign_exponent, bytes + 8, 2);
  bits.biased_exponent = sign_exponent & 0x7FFFu;
  bits.negative = (sign_exponent & 0x8000u) != 0;
  return bits;
}

// Integer arithmetic on the significand with a 128-bit power of ten. False
// when the value is not a canonical finite non-zero number, the power is
// outside the table, or the result lies too near a rounding boundary for the
// approximation to decide it.
bool FastDigits(const ExtendedBits& bits, Digits18& out) {
  std::uint64_t m = bits.significand;
  int e2;  // |value| = m * 2^(e2 - 63), 2^63 <= m < 2^64
  if (bits.biased_exponent == 0) {
    if (m == 0 || (m >> 63) != 0) return false;  // zero or pseudo-denormal
    const int shift = __builtin_clzll(m);
    m <<= shift;
    e2 = -16382 - shift;
  } else {
    if (bits.biased_exponent == 0x7FFF || (m >> 63) == 0) return false;  // inf, NaN, unnormal
    e2 = static_cast<int>(bits.biased_exponent) - 16383;
  }
  // 10^floor(e2 * log10(2)) <= |value|, so y = |value| * 10^(17 - that)
  // lies in [10^17, 2 * 10^18); if it reaches 10^18, the next power is used.
  int k = FloorLog10Pow2(e2) - 17;
  for (int attempt = 0; attempt < 2; ++attempt, ++k) {
    const int j = -k;
    if (j < kPow10Min || j > kPow10Max) return false;
    const number_detail::Pow10Entry& c = kPow10Table[j - kPow10Min];
    // y = m * c * 2^(e2 - 63 + FloorLog2Pow10(j) - 127) = (m * c) >> shift
    const int shift = 63 - e2 - (FloorLog2Pow10(j) - 127);
    const int r = shift - 128;
    if (r < 1 || r > 63) return false;
    const Uint128 low = static_cast<Uint128>(m) * c.lo;
    const Uint128 high = static_cast<Uint128>(m) * c.hi + (low >> 64);
    const std::uint64_t p2 = static_cast<std::uint64_t>(high >> 64);
    const std::uint64_t p1 = static_cast<std::uint64_t>(high);
    const std::uint64_t integer = p2 >> r;
    if (integer >= kTen18) continue;
    // The top 64 bits of the fraction. The table entry is rounded down (off
    // by less than m / 2^shift <= 2^-67 in y) and the fraction is cut to 64
    // bits (less than 2^-64), so the computed y is below the true one by
    // less than 2 units of `fraction`.
    const std::uint64_t fraction = (p2 << (64 - r)) | (p1 >> r);
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    constexpr std::uint64_t kMargin = 64;
    if (fraction - (kHalf - kMargin) <= 2 * kMargin) return false;  // near a tie
    std::uint64_t digits = integer + (fraction > kHalf ? 1 : 0);
    int exponent = k + 17;
    if (digits == kTen18) {
      digits = kTen17;
      ++exponent;
    }
    if (digits < kTen17) return false;  // cannot happen: y >= 10^17
    out.digits = digits;
    out.exponent = exponent;
    return true;
  }
  return false;
}

// The 8 ASCII digits of n < 10^8, the first in the lowest byte: both halves
// of 4 digits at once, then their pairs, then single digits.
std::uint64_t EightDigits(std::uint32_t n) {
  const std::uint64_t merged = (n / 10000) | (std::uint64_t{n % 10000} << 32);
  const std::uint64_t high_pairs = ((merged * 10486) >> 20) & 0x0000007F0000007Fu;  // / 100
  const std::uint64_t pairs = ((merged - 100 * high_pairs) << 16) + high_pairs;
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Fu;  // / 10
  const std::uint64_t digits = tens + ((pairs - 10 * tens) << 8);
  return digits + 0x3030303030303030u;
}

void Store16(char* at, Uint128 bytes) { std::memcpy(at, &bytes, 16); }

// The 18 digits rounded to 15 (the 16th digit alone deciding), trailing
// zeros dropped, in plain or exponent form, written at `p` (kNumberRoom
// bytes, of which the 16-byte stores may pass what is kept); gives the end.
char* WriteDigits(char* p, bool negative, Digits18 d, char separator) {
  static_assert(std::endian::native == std::endian::little);
  const std::uint64_t hundreds = d.digits / 100;
  std::uint64_t digits15 = hundreds / 10;
  int exponent = d.exponent;
  if (hundreds % 10 >= 5) {
    if (++digits15 == 1000000000000000u) {
      digits15 = 100000000000000u;
      ++exponent;
    }
  }
  // The 15 digits as bytes 0 to 14 (first digit lowest), byte 15 zero.
  const Uint128 ascii =
      ((Uint128{EightDigits(static_cast<std::uint32_t>(digits15 % 100000000))} << 64) |
       EightDigits(static_cast<std::uint32_t>(digits15 / 100000000))) >>
      8;
  // The digits up to the last non-zero one (the first digit is not 0).
  constexpr Uint128 kZeros = (Uint128{0x30303030303030u} << 64) | 0x3030303030303030u;
  const Uint128 nonzero = ascii ^ kZeros;
  const std::uint64_t nonzero_high = static_cast<std::uint64_t>(nonzero >> 64);
  const int last_bit = nonzero_high != 0
                           ? 127 - __builtin_clzll(nonzero_high)
                           : 63 - __builtin_clzll(static_cast<std::uint64_t>(nonzero));
  const int count = last_bit / 8 + 1;

  // Each 16-byte store may run past what is kept; `p` moves only over that.
  if (negative) *p++ = '-';
  if (exponent >= 0 && exponent < 15) {
    const int integer_digits = exponent + 1;  // any past `count` are zeros
    Store16(p, ascii);
    p += integer_digits;
    if (count > integer_digits) {
      *p++ = separator;
      Store16(p, ascii >> (8 * integer_digits));
      p += count - integer_digits;
    }
  } else if (exponent < 0 && exponent >= -4) {
    *p++ = '0';
    *p++ = separator;
    std::memcpy(p, "0000", 4);
    p += -exponent - 1;
    Store16(p, ascii);
    p += count;
  } else {
    *p++ = static_cast<char>(ascii & 0xFF);
    if (count > 1) {
      *p++ = separator;
      Store16(p, ascii >> 8);
      p += count - 1;
    }
    *p++ = 'E';
    unsigned magnitude = static_cast<unsigned>(exponent);
    if (exponent < 0) {
      *p++ = '-';
      magnitude = 0u - magnitude;
    }
    const int length = magnitude < 10 ? 1 : magnitude < 100 ? 2 : magnitude < 1000 ? 3 : 4;
    for (int i = length - 1; i >= 0; --i) {
      p[i] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    }
    p += length;
  }
  return p;
}

char* Put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// Zero, and what no parse or product yields: infinities, NaNs and the
// non-canonical encodings. The end of what was written, or null.
char* WriteSpecial(char* out, long double value, const ExtendedBits& bits) {
  if (bits.biased_exponent == 0 && bits.significand == 0) return Put(out, "0");
  if (std::isnan(value)) return Put(out, "NAN");
  if (std::isinf(value)) return Put(out, bits.negative ? "-INF" : "INF");
  return nullptr;
}

[[gnu::noinline]] char* WriteExact(char* out, const long double& value, const ExtendedBits& bits,
                                   char separator) {
  if (char* end = WriteSpecial(out, value, bits)) return end;
  Digits18 d;
  if (!ExactDigits(value, d)) return Put(out, "NAN");
  return WriteDigits(out, bits.negative, d, separator);
}

void AppendWritten(std::string& out, const char* begin, const char* end) {
  out.append(begin, static_cast<std::size_t>(end - begin));
}

bool IsAcceptableSeparator(char c) {
  return c > ' ' && c < 0x7F && !IsDigit(c) && c != '+' && c != '-' && c != 'E' && c != 'e';
}

bool exact_paths_only = false;

}  // namespace

void UseExactNumberPaths(bool exact) { exact_paths_only = exact; }

std::optional<long double> ParseNumber(std::string_view text, char separator) {
  Scanned s;
  if (!Scan(text, separator, s)) return std::nullopt;
  long double value;
  if (!exact_paths_only && ConvertFast(s, value)) return value;
  return ConvertExact(s);
}

std::optional<Decimal> ParseDecimal(std::string_view text, char separator) {
  Scanned s;
  if (!Scan(text, separator, s)) return std::nullopt;
  Decimal d;
  if (exact_paths_only || !ConvertFast(s, d.value)) {
    const std::optional<long double> value = ConvertExact(s);
    if (!value) return std::nullopt;
    d.value = *value;
  }
  // Up to 15 significant digits, well inside the range: the value rounds back
  // to exactly these digits at 18 and at 15 significant digits.
  const std::int64_t exponent = s.scale + s.written_exponent;
  if (!s.dropped_nonzero && s.significand < 1000000000000000u && exponent > -4800 &&
      exponent < 4800) {
    d.digits = s.significand;
    d.exponent = static_cast<int>(exponent);
    d.negative = s.negative;
    d.known = true;
  }
  return d;
}

void AppendNumber(std::string& out, const Decimal& decimal, char separator) {
  char buffer[kNumberRoom];
  AppendWritten(out, buffer, WriteNumber(buffer, decimal, separator));
}

char* WriteNumber(char* out, const Decimal& decimal, char separator) {
  if (!decimal.known || exact_paths_only) return WriteNumber(out, decimal.value, separator);
  if (decimal.digits == 0) return Put(out, "0");
  // Scale the digits to 18: {digits * 10^(18 - n), first digit's exponent}.
  std::uint64_t digits = decimal.digits;
  int exponent = decimal.exponent + 17;
  while (digits < 100000000000000000u) {
    digits *= 10;
    --exponent;
  }
  return WriteDigits(out, decimal.negative, Digits18{digits, exponent}, separator);
}

std::optional<int> PowerOfTen(long double order) {
  if (exact_paths_only || !(order > 0)) return std::nullopt;
  if (order >= 1) {
    for (int k = 0; k <= kMaxExactPow10; ++k) {
      if (order == kExactPow10[k]) return k;
      if (order < kExactPow10[k]) break;
    }
    return std::nullopt;
  }
  for (int k = 1; k <= kMaxExactPow10; ++k) {
    // The correctly rounded 10^-k, which is what parsing "0.001" gives.
    const long double power = 1.0L / kExactPow10[k];
    if (order == power) return -k;
    if (order > power) break;
  }
  return std::nullopt;
}

long double StrToFloat(std::string_view text, char separator) {
  const std::optional<long double> value = ParseNumber(text, separator);
  if (!value) throw NotANumberError(text);
  return *value;
}

void AppendNumber(std::string& out, long double value, char separator) {
  char buffer[kNumberRoom];
  AppendWritten(out, buffer, WriteNumber(buffer, value, separator));
}

char* WriteNumber(char* out, long double value, char separator) {
  const ExtendedBits bits = BitsOf(value);
  Digits18 d;
  if (!exact_paths_only && FastDigits(bits, d))
    return WriteDigits(out, bits.negative, d, separator);
  return WriteExact(out, value, bits, separator);
}

std::string FormatNumber(long double value, char separator) {
  std::string out;
  AppendNumber(out, value, separator);
  return out;
}

long double Multiply(long double a, long double b) {
  const long double product = a * b;
  if (std::isinf(product)) throw OverflowError();
  if (std::fabs(product) < LDBL_MIN) return std::signbit(product) ? -0.0L : 0.0L;
  return product;
}

char SystemDecimalSeparator() {
  static const char separator = [] {
    const char c = platform::UserDecimalSeparator();
    return IsAcceptableSeparator(c) ? c : '.';
  }();
  return separator;
}

namespace exact {

std::optional<long double> ParseNumber(std::string_view text, char separator) {
  Scanned s;
  if (!Scan(text, separator, s)) return std::nullopt;
  return ConvertExact(s);
}

void AppendNumber(std::string& out, long double value, char separator) {
  char buffer[kNumberRoom];
  AppendWritten(out, buffer, WriteExact(buffer, value, BitsOf(value), separator));
}

}  // namespace exact

namespace number_detail {

bool FastDigits18(long double value, Digits18& out) { return FastDigits(BitsOf(value), out); }

bool ExactDigits18(long double value, Digits18& out) { return ExactDigits(value, out); }

bool FastParse(std::string_view text, char separator, long double& value) {
  Scanned s;
  return Scan(text, separator, s) && ConvertFast(s, value);
}

}  // namespace number_detail

}  // namespace qv
