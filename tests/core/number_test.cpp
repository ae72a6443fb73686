#include "text/number.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "interaction/error_messages.h"

namespace qv {
namespace {

// Bit-for-bit equality of two long doubles (the sign of zero included).
::testing::AssertionResult SameBits(long double expected, long double actual) {
  if (std::memcmp(&expected, &actual, 10) == 0) return ::testing::AssertionSuccess();
  char e[64], a[64];
  std::snprintf(e, sizeof e, "%.25Lg", expected);
  std::snprintf(a, sizeof a, "%.25Lg", actual);
  return ::testing::AssertionFailure() << "expected " << e << ", got " << a;
}

struct Accepted {
  std::string text;
  long double value;
  char separator = '.';
};

std::string Printable(const std::string& text) {
  if (text.size() > 60)
    return text.substr(0, 40) + "... (" + std::to_string(text.size()) + " bytes)";
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// The compiler's conversion of a long double literal is correctly rounded, so
// the literals here are an independent reference.
TEST(ParseNumber, AcceptsTheGrammarWithCorrectlyRoundedValues) {
  const std::vector<Accepted> cases = {
      {"7.2", 7.2L},
      {"  -1.5e3 ", -1500.0L},
      {"1.", 1.0L},
      {".5", 0.5L},
      {".", 0.0L},
      {"1e", 1.0L},
      {"1e+", 1.0L},
      {"1E-", 1.0L},
      {"+3", 3.0L},
      {"-0", -0.0L},
      {"-.", -0.0L},
      {" .e5 ", 0.0L},
      {"0012.50", 12.5L},
      {"0.84", 0.84L},
      {"123.45", 123.45L},
      {"0.1", 0.1L},
      {"1E-2", 0.01L},
      {"2.5e-3", 2.5e-3L},
      {"1e0000000000000000000000000000003", 1000.0L},
      {"1e-00000000000000000000000000004999", 0.0L},
      {"0e4999", 0.0L},
      {"-0e-4999", -0.0L},
      {"1234567890123456789", 1234567890123456789.0L},
      {"12345678901234567891", 12345678901234567891.0L},
      {"0.000000000000000000000000000012345", 0.000000000000000000000000000012345L},
      {"123456789012345678901234567890e-10", 123456789012345678901234567890e-10L},
      {"1234567890123456789e27", 1234567890123456789e27L},
      {"5e40", 5e40L},
      {"3.14159265358979323846264338327950288", 3.14159265358979323846264338327950288L},
      // 2^64 + 1 and 2^64 + 3 lie halfway between neighbours: ties go to the
      // even significand.
      {"18446744073709551617", 18446744073709551616.0L},
      {"18446744073709551619", 18446744073709551620.0L},
      {"18446744073709551617.000000000000000000001", 18446744073709551618.0L},
      {"9223372036854775809", 9223372036854775809.0L},
      // The ends of the range.
      {"1e4932", 1e4932L},
      {"-1e4932", -1e4932L},
      {"1.18973149535723176502e4932", LDBL_MAX},
      {"3.3621031431120935063e-4932", LDBL_MIN},
      {"4e-4932", 4e-4932L},
      // Below the normal range: 0, whatever a subnormal would have been.
      {"3.36e-4932", 0.0L},
      {"1e-4940", 0.0L},
      {"-1e-4940", -0.0L},
      {"1e-4951", 0.0L},
      // Another separator.
      {"1,5", 1.5L, ','},
      {",5", 0.5L, ','},
      {"-2,", -2.0L, ','},
      {"1,5e2", 150.0L, ','},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(Printable(c.text));
    const std::optional<long double> fast = ParseNumber(c.text, c.separator);
    const std::optional<long double> exact = exact::ParseNumber(c.text, c.separator);
    ASSERT_TRUE(fast.has_value());
    ASSERT_TRUE(exact.has_value());
    EXPECT_TRUE(SameBits(c.value, *fast));
    EXPECT_TRUE(SameBits(c.value, *exact));
  }
}

TEST(ParseNumber, RefusesEverythingElse) {
  const std::vector<std::pair<std::string, char>> cases = {
      {"", '.'},
      {" ", '.'},
      {"+", '.'},
      {"-", '.'},
      {"e5", '.'},
      {"+e", '.'},
      {"\t1", '.'},
      {"1\t", '.'},
      {"\x81\x40"
       "1",
       '.'},               // full-width space
      {"1\x81\x40", '.'},  // full-width space after
      {"\x82\x50", '.'},   // full-width digit one
      {"1,000", '.'},
      {"1 000", '.'},
      {"0x10", '.'},
      {"0X1p3", '.'},
      {"inf", '.'},
      {"INF", '.'},
      {"infinity", '.'},
      {"nan", '.'},
      {"NAN", '.'},
      {"1 e5", '.'},
      {"1e 5", '.'},
      {"- 1", '.'},
      {"1.2.3", '.'},
      {"..", '.'},
      {"1e5.", '.'},
      {"1e+-5", '.'},
      {"++1", '.'},
      {"1d5", '.'},
      {"1f", '.'},
      {"1L", '.'},
      {std::string("1\0", 2), '.'},
      {std::string("\0"
                   "1",
                   2),
       '.'},
      {"\n1", '.'},
      {"1\r", '.'},
      {"1.5", ','},
      {"1,5", '.'},
      // Exponents of 5000 or more in magnitude, whatever the digits.
      {"1e5000", '.'},
      {"1e-5000", '.'},
      {"-1e5000", '.'},
      {"0e5000", '.'},
      {"0.000001e5000", '.'},
      {"1e00000000000000000000000005000", '.'},
      {"1e99999999999999999999999999999999999999", '.'},
      {"1e-99999999999999999999999999999999999999", '.'},
      // Beyond the extended range.
      {"1e4933", '.'},
      {"-1e4933", '.'},
      {"1.18973149535723177e4932", '.'},
      {"99999999999999999999e4913", '.'},
  };
  for (const auto& [text, separator] : cases) {
    SCOPED_TRACE(Printable(text));
    EXPECT_FALSE(ParseNumber(text, separator).has_value());
    EXPECT_FALSE(exact::ParseNumber(text, separator).has_value());
  }
}

TEST(ParseNumber, HandlesMegabyteDigitStrings) {
  const std::string zeros(1 << 20, '0');
  const std::string threes(1 << 20, '3');
  const std::vector<Accepted> cases = {
      {"1." + zeros, 1.0L},
      {zeros + "7.25", 7.25L},
      {"0." + zeros + "1", 0.0L},
      {"1." + zeros + "1", 1.0L},
      {"0." + threes, 1.0L / 3.0L},
      {threes.substr(0, 1000) + "." + threes + "e-1000", 1.0L / 3.0L},
      {"0.000" + zeros + "1e4", 0.0L},
      {"-3." + threes, -(10.0L / 3.0L)},
      // Halfway between 2^64 and 2^64 + 2 rounds to even; anything above it,
      // however far down the digits, rounds up.
      {"18446744073709551617." + zeros, 18446744073709551616.0L},
      {"18446744073709551617." + zeros + "1", 18446744073709551618.0L},
      {"184467440737095516.17" + zeros + "1e2", 18446744073709551618.0L},
      {"18446744073709551616." + std::string(200000, '9'), 18446744073709551616.0L},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(Printable(c.text));
    const std::optional<long double> fast = ParseNumber(c.text, c.separator);
    const std::optional<long double> exact = exact::ParseNumber(c.text, c.separator);
    ASSERT_TRUE(fast.has_value());
    ASSERT_TRUE(exact.has_value());
    EXPECT_TRUE(SameBits(c.value, *fast));
    EXPECT_TRUE(SameBits(c.value, *exact));
  }
  EXPECT_FALSE(ParseNumber("1" + zeros).has_value());
  EXPECT_FALSE(ParseNumber(threes + "x").has_value());
  EXPECT_FALSE(ParseNumber("1e" + zeros + "5000").has_value());
  EXPECT_TRUE(SameBits(100000.0L, ParseNumber("1e" + zeros + "5").value()));
}

struct Formatted {
  long double value;
  std::string text;
  char separator = '.';
};

TEST(FormatNumber, WritesAtMostFifteenSignificantDigits) {
  const std::vector<Formatted> cases = {
      {72.0L, "72"},
      {0.1L * 3, "0.3"},
      {1234567890123456.0L, "1.23456789012346E15"},
      {0.0001L, "0.0001"},
      {0.00001L, "1E-5"},
      {1E20L, "1E20"},
      {-2.5L, "-2.5"},
      {0.0L, "0"},
      {-0.0L, "0"},
      {7.2L, "7.2"},
      {0.84L, "0.84"},
      {123.45L, "123.45"},
      {100.0L, "100"},
      {0.1L, "0.1"},
      {1.0L / 3.0L, "0.333333333333333"},
      {2.0L / 3.0L, "0.666666666666667"},
      {-2.0L / 3.0L, "-0.666666666666667"},
      {123456.789L, "123456.789"},
      {0.000123L, "0.000123"},
      {-0.000123L, "-0.000123"},
      {1e14L, "100000000000000"},
      {123456789012345678.0L, "1.23456789012346E17"},
      {1.5e-7L, "1.5E-7"},
      {-1.5e-7L, "-1.5E-7"},
      {1e100L, "1E100"},
      {1e-100L, "1E-100"},
      // The 16th digit alone decides, after rounding to 18 digits.
      {1.234567890123454L, "1.23456789012345"},
      {1.2345678901234549L, "1.23456789012345"},
      {1.2345678901234549999L, "1.23456789012346"},
      {1.234567890123455L, "1.23456789012346"},
      {1.2345678901234550001L, "1.23456789012346"},
      {-1.234567890123455L, "-1.23456789012346"},
      {-1.2345678901234549L, "-1.23456789012345"},
      {9.999999999999999L, "10"},
      {-9.999999999999999L, "-10"},
      {9.9999999999999949L, "9.99999999999999"},
      {0.99999999999999951L, "1"},
      {99999.999999999995L, "100000"},
      // The borders of the plain form, judged on the rounded value.
      {0.0001L, "0.0001"},
      {-0.0001L, "-0.0001"},
      {9.9999999999999951e-5L, "0.0001"},
      {9.9999999999999949e-5L, "9.99999999999999E-5"},
      {9.99999999999999e-5L, "9.99999999999999E-5"},
      {999999999999999.0L, "999999999999999"},
      {-999999999999999.0L, "-999999999999999"},
      {999999999999999.4L, "999999999999999"},
      {999999999999999.5L, "1E15"},
      {1e15L, "1E15"},
      {1.5e15L, "1.5E15"},
      {-1e15L, "-1E15"},
      // The ends of the range.
      {LDBL_MAX, "1.18973149535723E4932"},
      {-LDBL_MAX, "-1.18973149535723E4932"},
      {LDBL_MIN, "3.36210314311209E-4932"},
      {std::numeric_limits<long double>::denorm_min(), "3.64519953188247E-4951"},
      // Another separator.
      {2.5L, "2,5", ','},
      {-0.001L, "-0,001", ','},
      {1.5e20L, "1,5E20", ','},
  };
  for (const Formatted& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, FormatNumber(c.value, c.separator));
    std::string exact_text;
    exact::AppendNumber(exact_text, c.value, c.separator);
    EXPECT_EQ(c.text, exact_text);
  }
}

TEST(FormatNumber, AppendsToWhatIsThere) {
  std::string out = "Na ";
  AppendNumber(out, 140.0L);
  out += " mmol/L";
  EXPECT_EQ("Na 140 mmol/L", out);
}

TEST(FormatNumber, SurvivesWhatNoParseOrProductYields) {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  const long double inf = std::numeric_limits<long double>::infinity();
  EXPECT_EQ("NAN", FormatNumber(nan));
  EXPECT_EQ("INF", FormatNumber(inf));
  EXPECT_EQ("-INF", FormatNumber(-inf));
  // An unnormal (exponent set, integer bit clear) and a pseudo-denormal.
  for (const auto& [significand, exponent] :
       {std::pair<std::uint64_t, std::uint16_t>{1, 0x3FFF}, {0x8000000000000001u, 0}}) {
    long double odd = 0.0L;
    std::memcpy(&odd, &significand, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&odd) + 8, &exponent, 2);
    std::string exact_text;
    exact::AppendNumber(exact_text, odd);
    EXPECT_EQ(exact_text, FormatNumber(odd));
    EXPECT_FALSE(exact_text.empty());
  }
}

TEST(Multiply, MultipliesInExtendedPrecision) {
  EXPECT_TRUE(SameBits(6.0L, Multiply(2.0L, 3.0L)));
  EXPECT_TRUE(SameBits(-7200.0L, Multiply(-7.2L, 1000.0L)));
  EXPECT_EQ("7200", FormatNumber(Multiply(ParseNumber("7.2").value(), 1000.0L)));
  // (1 + 2^-63)^2 = 1 + 2^-62 + 2^-126 needs the 64-bit significand.
  const long double one_plus = 1.0L + std::ldexp(1.0L, -63);
  EXPECT_TRUE(SameBits(1.0L + std::ldexp(1.0L, -62), Multiply(one_plus, one_plus)));
  EXPECT_TRUE(SameBits(LDBL_MAX, Multiply(LDBL_MAX, 1.0L)));
  EXPECT_TRUE(SameBits(LDBL_MIN, Multiply(LDBL_MIN, 1.0L)));
  EXPECT_TRUE(SameBits(LDBL_MIN, Multiply(LDBL_MIN * 2, 0.5L)));
}

TEST(Multiply, GivesZeroBelowTheNormalRange) {
  EXPECT_TRUE(SameBits(0.0L, Multiply(LDBL_MIN, 0.5L)));
  EXPECT_TRUE(SameBits(-0.0L, Multiply(-LDBL_MIN, 0.5L)));
  EXPECT_TRUE(SameBits(0.0L, Multiply(1e-4000L, 1e-4000L)));
  EXPECT_TRUE(SameBits(0.0L, Multiply(LDBL_MIN, 1.0L - std::ldexp(1.0L, -20))));
  EXPECT_TRUE(SameBits(0.0L, Multiply(0.0L, 5.0L)));
}

TEST(Multiply, ThrowsOverflowErrorBeyondTheRange) {
  const std::string overflow =
      "\x95\x82\x93\xAE\x8F\xAC\x90\x94\x93_\x90\x94\x82\xCC\x83I\x81[\x83o\x81[\x83t\x83\x8D\x81[";
  for (const auto& [a, b] : {std::pair{LDBL_MAX, 2.0L}, std::pair{-LDBL_MAX, 2.0L},
                             std::pair{1e4000L, -1e4000L}, std::pair{1e2466L, 1e2467L}}) {
    try {
      Multiply(a, b);
      ADD_FAILURE() << "no overflow for " << static_cast<double>(a);
    } catch (const Error& e) {
      EXPECT_EQ(overflow, ErrorMessage(e));
    }
  }
}

TEST(StrToFloat, ReturnsTheValueOrThrowsNotANumber) {
  EXPECT_TRUE(SameBits(7.2L, StrToFloat(" 7.2 ")));
  EXPECT_TRUE(SameBits(7.2L, StrToFloat("7,2", ',')));
  const std::string suffix =
      " \x82\xCD\x95\x82\x93\xAE\x8F\xAC\x90\x94\x93_"
      "\x90\x94\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC"
      "\x82\xB9\x82\xF1";
  const std::vector<std::string> refused = {
      "abc", "", "1,5", "\x82\x50\x82\x51", "1e5000", std::string("1\0", 2)};
  for (const std::string& text : refused) {
    SCOPED_TRACE(Printable(text));
    try {
      StrToFloat(text);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ("'" + text + "'" + suffix, ErrorMessage(e));
    }
  }
}

TEST(SystemDecimalSeparator, FallsBackToPointWhenTheLocaleFails) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX locales; the user's regional setting on Windows has its own test";
#else
  // Read once per process: check it in a fresh child whose locale is broken.
  EXPECT_EXIT(
      {
        setenv("LC_ALL", "xx_NOWHERE.bogus", 1);
        std::exit(SystemDecimalSeparator() == '.' ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        setenv("LC_ALL", "C", 1);
        std::exit(SystemDecimalSeparator() == '.' && SystemDecimalSeparator() == '.' ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

// A user locale with a decimal comma, built for the test (glibc reads
// locales from LOCPATH). Skipped where localedef or its sources are missing.
TEST(SystemDecimalSeparator, ReadsTheUserLocale) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX locales built with localedef; the user's regional setting on Windows has "
                  "its own test";
#else
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qv_number_locale_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string command =
      "localedef -c -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  (void)status;  // warnings give a non-zero status; what counts is the result
  if (!std::filesystem::exists(dir / "de_DE.UTF-8" / "LC_NUMERIC")) {
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "localedef could not build de_DE.UTF-8";
  }
  EXPECT_EXIT(
      {
        setenv("LOCPATH", dir.c_str(), 1);
        setenv("LC_ALL", "de_DE.UTF-8", 1);
        // The C library's own formatting now uses the comma too; neither
        // path may depend on it.
        std::setlocale(LC_ALL, "");
        const char separator = SystemDecimalSeparator();
        std::string exact_text;
        exact::AppendNumber(exact_text, 2.5L);
        const bool ok = separator == ',' && FormatNumber(2.5L, separator) == "2,5" &&
                        exact_text == "2.5" && ParseNumber("2,5", separator) == 2.5L &&
                        exact::ParseNumber("1234.5") == 1234.5L &&
                        exact::ParseNumber("1,5e-3", ',') == 1.5e-3L;
        // _Exit: the C library keeps what it allocated for LOCPATH, which the
        // leak checker would report at a normal exit.
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  std::filesystem::remove_all(dir);
#endif
}

}  // namespace
}  // namespace qv
