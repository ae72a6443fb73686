// The reader of qualified values and the formatters that judge them. The
// input: byte 0 the options (bit 0 High-Low, bit 1 "," as the separator,
// bit 2 the option to judge qualified values), then up to six LF-separated
// fields: the value, the multiplier, Low, High, CriticalLow, CriticalHigh.
// For example "\x05<0.1\n10\n0.5\n2\n\n" reads "<0.1" with multiplier 10.
//   - ReadQualifiedValue gives what an account written out on the decoded
//     characters gives: each character mapped to a letter of its kind, a
//     regular expression for comparators and numbers, a list of grades;
//   - MakeReportLine, the step-by-step formatter, and ReportFormatter, the
//     routes', make the same line, the same result and critical-limit text,
//     and fail with the same error.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "convert/qualified_value.h"
#include "convert/report_line.h"
#include "fuzz_support.h"
#include "interaction/error_messages.h"
#include "platform/errors.h"
#include "text/number.h"
#include "text/sjis.h"

namespace {

using qv::Comparator;
using qv::QualifiedValue;
using qv::fuzz::Fail;
using qv::fuzz::Quoted;

// A character of the value, as the account sees it: one ASCII letter of its
// kind, and where its bytes stand in the value.
struct Letter {
  char kind;
  std::size_t begin;
  std::size_t end;
};

// The value's characters, decoded by the codec, each mapped to a letter:
// " " a space (0x20 or U+3000), digits, "+", "-", ".", "e", "E" as
// themselves (full-width forms too), "," when it is the separator, "<", ">",
// "=" (and their full-width forms), "L" ≦, "G" ≧, "(", ")" (and full-width),
// "P" ±, the words "U" 未満, "D" 以下, "A" 以上, "K" 超過, "C" 超, "N" 陰性,
// "Y" 陽性, and "#" for anything else.
std::vector<Letter> Letters(std::string_view value, char separator) {
  const std::u32string text = qv::DecodeSjis(value);
  // Each character with the variation selectors after it, and its bytes.
  std::vector<std::u32string> groups;
  for (const char32_t c : text) {
    if (c >= 0xFE00 && c <= 0xFE0F && !groups.empty()) {
      groups.back() += c;
    } else {
      groups.push_back(std::u32string(1, c));
    }
  }
  std::vector<Letter> letters;
  std::size_t at = 0;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const std::size_t size = qv::EncodeSjis(groups[i]).size();
    const char32_t c = groups[i].size() == 1 ? groups[i][0] : 0;
    const char32_t next = i + 1 < groups.size() && groups[i + 1].size() == 1 ? groups[i + 1][0] : 0;
    char kind = '#';
    std::size_t span = 1;
    const auto word = [&](char32_t second, char letter) {
      if (next != second) return false;
      kind = letter;
      span = 2;
      return true;
    };
    if (c == U' ' || c == U'\u3000') {
      kind = ' ';
    } else if (c >= U'0' && c <= U'9') {
      kind = static_cast<char>(c);
    } else if (c >= U'\uFF10' && c <= U'\uFF19') {
      kind = static_cast<char>('0' + (c - U'\uFF10'));
    } else if (c == U'+' || c == U'\uFF0B') {
      kind = '+';
    } else if (c == U'-' || c == U'\uFF0D') {
      kind = '-';
    } else if (c == U'.' || c == U'\uFF0E') {
      kind = '.';
    } else if (c == U'e' || c == U'E') {
      kind = static_cast<char>(c);
    } else if (c == static_cast<char32_t>(separator)) {
      kind = ',';
    } else if (c == U'<' || c == U'\uFF1C') {
      kind = '<';
    } else if (c == U'>' || c == U'\uFF1E') {
      kind = '>';
    } else if (c == U'=' || c == U'\uFF1D') {
      kind = '=';
    } else if (c == U'\u2266') {
      kind = 'L';
    } else if (c == U'\u2267') {
      kind = 'G';
    } else if (c == U'(' || c == U'\uFF08') {
      kind = '(';
    } else if (c == U')' || c == U'\uFF09') {
      kind = ')';
    } else if (c == U'\u00B1') {
      kind = 'P';
    } else if (c == U'\u672A') {
      word(U'\u6E80', 'U');  // 未満
    } else if (c == U'\u4EE5') {
      if (!word(U'\u4E0B', 'D')) word(U'\u4E0A', 'A');  // 以下, 以上
    } else if (c == U'\u8D85') {
      if (!word(U'\u904E', 'K')) kind = 'C';  // 超過, 超
    } else if (c == U'\u9670') {
      word(U'\u6027', 'N');  // 陰性
    } else if (c == U'\u967D') {
      word(U'\u6027', 'Y');  // 陽性
    }
    std::size_t end = at + size;
    if (span == 2) end += qv::EncodeSjis(groups[++i]).size();
    letters.push_back({kind, at, end});
    at = end;
  }
  return letters;
}

// What the reader must give, from the letters.
std::optional<QualifiedValue> Account(std::string_view value, char separator) {
  const std::vector<Letter> letters = Letters(value, separator);
  std::string kinds;
  for (const Letter& l : letters) kinds += l.kind;
  // Groups: 1 a comparator before, 2 the number, 3 a comparator after.
  static const std::regex number(" *(?:([<>]=?|L|G) *)?([0-9+.eE,-]+) *(?:([UDAKC]) *)?");
  std::smatch m;
  if (std::regex_match(kinds, m, number) && !(m[1].matched && m[3].matched)) {
    std::string digits;
    for (std::ptrdiff_t i = m.position(2); i < m.position(2) + m.length(2); ++i) {
      digits += letters[static_cast<std::size_t>(i)].kind == ',' ? separator : kinds[i];
    }
    if (const std::optional<long double> n = qv::ParseNumber(digits, separator)) {
      QualifiedValue v;
      v.number = *n;
      const auto bytes = [&](int group) {
        if (!m[group].matched) return std::string_view();
        const Letter& first = letters[static_cast<std::size_t>(m.position(group))];
        const Letter& last =
            letters[static_cast<std::size_t>(m.position(group) + m.length(group) - 1)];
        return value.substr(first.begin, last.end - first.begin);
      };
      v.before = bytes(1);
      v.after = bytes(3);
      const std::string before = m[1].str();
      const std::string after = m[3].str();
      v.comparator = before == "<"                     ? Comparator::kLess
                     : before == "<=" || before == "L" ? Comparator::kLessOrEqual
                     : before == ">"                   ? Comparator::kGreater
                     : before == ">=" || before == "G" ? Comparator::kGreaterOrEqual
                     : after == "U"                    ? Comparator::kLess
                     : after == "D"                    ? Comparator::kLessOrEqual
                     : after == "A"                    ? Comparator::kGreaterOrEqual
                     : after == "K" || after == "C"    ? Comparator::kGreater
                                                       : Comparator::kEqual;
      return v;
    }
  }
  // The grades, between spaces.
  static const std::regex grade(
      " *(N|Y|\\(-\\)|P|\\(P\\)|\\+-|\\(\\+-\\)|\\(\\+\\)|1\\+|\\(1\\+\\)|"
      "([234])\\+|\\(([234])\\+\\)|(\\+{2,4})|\\((\\+{2,4})\\)) *");
  if (std::regex_match(kinds, m, grade)) {
    QualifiedValue v;
    v.kind = QualifiedValue::Kind::kGrade;
    const std::string g = m[1].str();
    if (g == "N" || g == "(-)") {
      v.number = 0;
    } else if (g == "P" || g == "(P)" || g == "+-" || g == "(+-)") {
      v.number = 0.5L;
    } else if (m[2].matched || m[3].matched) {
      v.number = (m[2].matched ? m[2] : m[3]).str()[0] - '0';
    } else if (m[4].matched || m[5].matched) {
      v.number = static_cast<long double>((m[4].matched ? m[4] : m[5]).length());
    } else {
      v.number = 1;  // Y, (+), 1+, (1+)
    }
    return v;
  }
  return std::nullopt;
}

std::string Describe(const std::optional<QualifiedValue>& v) {
  if (!v) return "nothing";
  return std::string(v->kind == QualifiedValue::Kind::kGrade ? "grade " : "number ") +
         std::to_string(static_cast<int>(v->comparator)) + " " + qv::FormatNumber(v->number) +
         " before " + Quoted(v->before) + " after " + Quoted(v->after);
}

struct Made {
  std::string line;
  qv::FormatResult result;
  std::string limits;
  std::string error;
};

template <class F>
Made Run(F&& make) {
  Made made;
  try {
    make(made);
  } catch (const qv::Error& e) {
    made.error = qv::ErrorMessage(e);
  }
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto flags = static_cast<unsigned char>(input[0]);
  qv::ConvertOptions options;
  options.high_low = (flags & 1) != 0;
  options.separator = (flags & 2) != 0 ? ',' : '.';
  options.judge_qualified = (flags & 4) != 0;
  std::vector<std::string> fields = {"", "", "", "", "", ""};
  std::string_view rest = input.substr(1);
  for (std::size_t i = 0; i < fields.size() && !rest.empty(); ++i) {
    const std::size_t lf = i + 1 < fields.size() ? rest.find('\n') : std::string_view::npos;
    fields[i] = std::string(rest.substr(0, lf));
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
  }
  const std::string& value = fields[0];

  // The reader against the account.
  const std::optional<QualifiedValue> read = qv::ReadQualifiedValue(value, options.separator);
  const std::optional<QualifiedValue> expected = Account(value, options.separator);
  FUZZ_CHECK(read == expected, "read " + Quoted(value) + " as " + Describe(read) + ", expected " +
                                   Describe(expected));

  // The two formatters.
  const qv::Limits limits{fields[2], fields[3], fields[4], fields[5]};
  const qv::Item item{"N", "N", fields[1], "u", fields[2], fields[3]};
  const Made literal = Run([&](Made& m) {
    m.line = qv::MakeReportLine("N", value, fields[1], "u", limits, options, &m.result);
    m.limits = qv::CriticalLimitText(m.result, fields[1], limits, options.separator);
  });
  const Made fast = Run([&](Made& m) {
    const qv::ReportFormatter formatter(item, limits, options);
    m.result = formatter.Format(value, m.line);
    m.limits = formatter.CriticalLimitText(m.result);
  });
  const auto describe = [](const Made& m) {
    return Quoted(m.line) + " critical " + std::to_string(m.result.critical) +
           std::to_string(m.result.critical_low) + std::to_string(m.result.critical_high) +
           " result " + std::to_string(m.result.result_size) + " limits " + Quoted(m.limits) +
           " error " + Quoted(m.error);
  };
  const bool same =
      literal.error == fast.error &&
      (!literal.error.empty() || (literal.line == fast.line && literal.limits == fast.limits &&
                                  literal.result.critical == fast.result.critical &&
                                  literal.result.critical_low == fast.result.critical_low &&
                                  literal.result.critical_high == fast.result.critical_high &&
                                  literal.result.result_size == fast.result.result_size));
  FUZZ_CHECK(same, "the formatters differ on " + Quoted(input) +
                       "\nstep by step: " + describe(literal) + "\nroutes': " + describe(fast));
  return 0;
}
