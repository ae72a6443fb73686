// The number parser on any text, with "." and with "," as the separator:
//   - it never throws, and it accepts exactly what the grammar below accepts,
//     written as a regular expression, with an exponent below 5000 as written,
//     except values beyond the extended range;
//   - its value is strtold's value of the digits the expression found (0 below
//     the normal range), and the fast paths equal the exact ones bit for bit;
//   - ParseDecimal and StrToFloat agree with it, and the number formats the same
//     from its digits as from its value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "interaction/error_messages.h"
#include "text/number.h"

namespace {

using qv::fuzz::Fail;
using qv::fuzz::Quoted;

// The grammar: spaces, an optional sign, digits alone or digits, the
// separator and digits, an optional E or e with an optional sign and digits,
// spaces. Groups: 1 sign, 2 digits without a separator, 3 integer digits,
// 4 fraction digits, 5 exponent sign, 6 exponent digits.
struct Grammar {
  explicit Grammar(char separator)
      : pattern(std::string(" *([+-]?)(?:([0-9]+)|([0-9]*)") + (separator == '.' ? "[.]" : "[,]") +
                "([0-9]*))(?:[Ee]([+-]?)([0-9]*))? *"),
        backtracking(pattern, std::regex::ECMAScript),
        automaton(pattern, std::regex::ECMAScript | kPolynomial) {}

  // The backtracking matcher is ten times faster but recurses once per byte;
  // long texts go to the automaton, which does not. Built with GCC under the
  // sanitizers (the replay of the corpus), a byte takes over a kilobyte of
  // stack, so there the limit is lower.
  bool Match(const std::string& text, std::smatch& m) const {
    return std::regex_match(text, m, text.size() <= kBacktrackingLimit ? backtracking : automaton);
  }

#if defined(__clang__)
  static constexpr std::size_t kBacktrackingLimit = 16384;
#else
  static constexpr std::size_t kBacktrackingLimit = 2048;
#endif

#if defined(__GLIBCXX__)
  static constexpr std::regex::flag_type kPolynomial = std::regex_constants::__polynomial;
#else
  static constexpr std::regex::flag_type kPolynomial = {};
#endif
  std::string pattern;
  std::regex backtracking;
  std::regex automaton;
};

// The 10 bytes of an extended value.
bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

std::string Show(long double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.21Lg", v);
  return buffer;
}

struct Expected {
  bool accepted = false;
  long double value = 0;
};

// What the grammar and strtold make of `text`.
Expected FromGrammar(const std::string& text, const Grammar& grammar) {
  std::smatch m;
  if (!grammar.Match(text, m)) return {};
  const std::string integer = m[2].matched ? m[2].str() : m[3].str();
  const std::string fraction = m[4].str();
  std::string exponent = m[6].str();
  exponent.erase(0, exponent.find_first_not_of('0'));
  if (exponent.size() > 4 || (!exponent.empty() && std::stoi(exponent) >= 5000)) return {};

  // strtold, in the C locale, reads "." as the radix character.
  const std::string c_text = m[1].str() + (integer.empty() ? "0" : integer) + "." + fraction + "e" +
                             m[5].str() + (exponent.empty() ? "0" : exponent);
  char* end = nullptr;
  const long double value = std::strtold(c_text.c_str(), &end);
  FUZZ_CHECK(end == c_text.c_str() + c_text.size(), "strtold stopped early on " + Quoted(c_text));
  if (std::isinf(value)) return {};  // beyond the extended range
  const bool negative = m[1].str() == "-";
  if (std::fabs(value) < LDBL_MIN) return {true, negative ? -0.0L : 0.0L};
  return {true, value};
}

void CheckText(const std::string& text, char separator, const Grammar& grammar) {
  const std::string where = Quoted(text) + " with separator '" + separator + "'";
  std::optional<long double> parsed;
  try {
    parsed = qv::ParseNumber(text, separator);
  } catch (...) {
    Fail("ParseNumber threw on " + where);
  }
  const Expected expected = FromGrammar(text, grammar);
  FUZZ_CHECK(parsed.has_value() == expected.accepted,
             "ParseNumber " + std::string(parsed ? "accepted " : "refused ") + where);
  const std::optional<long double> exact = qv::exact::ParseNumber(text, separator);
  FUZZ_CHECK(exact.has_value() == expected.accepted, "exact::ParseNumber disagrees on " + where);
  if (!parsed) {
    FUZZ_CHECK(!qv::ParseDecimal(text, separator), "ParseDecimal accepted " + where);
    try {
      qv::StrToFloat(text, separator);
      Fail("StrToFloat accepted " + where);
    } catch (const qv::Error& e) {
      FUZZ_CHECK(ErrorMessage(e) == ErrorMessage(qv::NotANumberError(text)),
                 "StrToFloat's message on " + where);
    }
    return;
  }
  FUZZ_CHECK(SameBits(*parsed, expected.value), "ParseNumber of " + where + " is " + Show(*parsed) +
                                                    ", expected " + Show(expected.value));
  FUZZ_CHECK(SameBits(*parsed, *exact), "fast and exact parses differ on " + where);
  FUZZ_CHECK(SameBits(qv::StrToFloat(text, separator), *parsed), "StrToFloat differs on " + where);

  const std::optional<qv::Decimal> decimal = qv::ParseDecimal(text, separator);
  FUZZ_CHECK(decimal.has_value(), "ParseDecimal refused " + where);
  FUZZ_CHECK(SameBits(decimal->value, *parsed), "ParseDecimal's value differs on " + where);
  std::string want;
  qv::exact::AppendNumber(want, *parsed, separator);
  std::string from_value;
  qv::AppendNumber(from_value, *parsed, separator);
  std::string from_digits;
  qv::AppendNumber(from_digits, *decimal, separator);
  FUZZ_CHECK(from_value == want,
             "AppendNumber of " + where + ": " + from_value + ", exact " + want);
  FUZZ_CHECK(from_digits == want,
             "AppendNumber(Decimal) of " + where + ": " + from_digits + ", exact " + want);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Grammar dot('.');
  static const Grammar comma(',');
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckText(text, '.', dot);
  CheckText(text, ',', comma);
  return 0;
}
