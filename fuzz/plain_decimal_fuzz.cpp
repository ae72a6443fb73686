// A value written plainly, times a power of ten, printed by moving the
// decimal point (PlainDecimal, ReportFormatter) against the literal way:
// the value parsed, multiplied and formatted on the exact number paths.
//
// Input: byte 0 the options (bit 0 the decimal comma, bit 1 the High-Low
// option, bit 2 the option to judge qualified values), byte 1 the
// multiplier (one of kOrders), byte 2 the four limits (two bits each, one of
// kLimits: Low, High, CriticalLow, CriticalHigh), then the value. Checks:
//   - PlainDecimal reads exactly the texts of its shape (an account of the
//     shape written out below), and its value is the exact parse's, bit for
//     bit;
//   - where the multiplier is a power of ten, Write gives the literal text,
//     or nothing exactly where that text is in the exponent form;
//   - the formatter's line, made (Format) and written into a buffer (Write),
//     is MakeReportLine's on the exact paths: the same bytes, result,
//     critical limits and error.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "convert/report_line.h"
#include "fuzz_support.h"
#include "interaction/error_messages.h"
#include "text/number.h"
#include "text/plain_decimal.h"

namespace {

using qv::fuzz::Quoted;

constexpr const char* kOrders[] = {"1",     "10",     "100",   "1000",  "1e6",    "1e15",
                                   "1e27",  "0.1",    "0.01",  "0.001", "0.0001", "1e-6",
                                   "1e-15", "1e-27",  "1e28",  "2",     "0.5",    "-1",
                                   "0",     "0.0010", "1e-28", "10.00", "",       "x"};
constexpr const char* kLimits[] = {"", "6.5", "0", "-1"};

bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The shape PlainDecimal reads, written out: at most 40 bytes; spaces, an
// optional sign, digits, an optional separator and digits (a digit or the
// separator at least), spaces; at most 19 digits, of which at most 15 from
// the first non-zero one to the last.
bool PlainShaped(std::string_view text, char separator) {
  if (text.size() > 40) return false;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::string digits;
  bool any = false;
  for (; i < text.size() && IsDigit(text[i]); ++i) digits += text[i], any = true;
  if (i < text.size() && text[i] == separator) {
    any = true;
    for (++i; i < text.size() && IsDigit(text[i]); ++i) digits += text[i];
  }
  while (i < text.size() && text[i] == ' ') ++i;
  if (!any || i != text.size() || digits.size() > 19) return false;
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return true;  // zero
  return digits.find_last_not_of('0') - first + 1 <= 15;
}

std::string WithSeparator(std::string text, char separator) {
  for (char& c : text) c = c == '.' ? separator : c;
  return text;
}

struct Line {
  std::string text;
  qv::FormatResult result;
  std::string critical;
  std::string error;
};

std::string Describe(const Line& line) {
  return line.error.empty()
             ? Quoted(line.text) + " result " + std::to_string(line.result.result_size) +
                   (line.result.critical ? " critical " : " ") + Quoted(line.critical)
             : "error " + Quoted(line.error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const char separator = (data[0] & 1) ? ',' : '.';
  qv::ConvertOptions options{(data[0] & 2) != 0, separator};
  options.judge_qualified = (data[0] & 4) != 0;
  const std::string order =
      WithSeparator(kOrders[data[1] % (sizeof kOrders / sizeof *kOrders)], separator);
  std::string limits[4];
  for (int i = 0; i < 4; ++i)
    limits[i] = WithSeparator(kLimits[(data[2] >> (2 * i)) & 3], separator);
  const std::string_view value(reinterpret_cast<const char*>(data) + 3, size - 3);
  const std::string where = Quoted(value) + " x " + Quoted(order) + ", separator '" + separator +
                            "', limits " + Quoted(limits[0]) + " " + Quoted(limits[1]) + " " +
                            Quoted(limits[2]) + " " + Quoted(limits[3]);

  // The reading and the value.
  qv::PlainDecimal plain;
  const bool read = plain.Read(value, separator);
  FUZZ_CHECK(read == PlainShaped(value, separator),
             std::string(read ? "read" : "not read") + ": " + where);
  const std::optional<long double> parsed = qv::exact::ParseNumber(value, separator);
  if (read) {
    FUZZ_CHECK(parsed.has_value(), "read but refused by the parse: " + where);
    FUZZ_CHECK(SameBits(plain.Value(), *parsed), "another value: " + where);
  }

  // The digits with the point moved.
  const std::optional<long double> multiplier = qv::exact::ParseNumber(order, separator);
  const std::optional<int> shift = multiplier ? qv::PowerOfTen(*multiplier) : std::nullopt;
  if (read && shift) {
    std::string literal;
    qv::exact::AppendNumber(literal, qv::Multiply(*parsed, *multiplier), separator);
    char out[qv::PlainDecimal::kMaxWritten];
    const char* const end = plain.Write(*shift, separator, out);
    if (end) {
      FUZZ_CHECK(std::string_view(out, static_cast<std::size_t>(end - out)) == literal,
                 "wrote " + Quoted(std::string_view(out, static_cast<std::size_t>(end - out))) +
                     ", the literal way " + Quoted(literal) + ": " + where);
    } else {
      FUZZ_CHECK(literal.find('E') != std::string::npos,
                 "wrote nothing, the literal way " + Quoted(literal) + ": " + where);
    }
  }

  // The formatter's line against MakeReportLine on the exact paths.
  const qv::Item item{"TP", "TP", order, "g/dl", limits[0], limits[1]};
  const qv::Limits chosen{limits[0], limits[1], limits[2], limits[3]};
  Line fast;
  Line written;
  try {
    const qv::ReportFormatter formatter(item, chosen, options);
    fast.result = formatter.Format(value, fast.text);
    fast.critical = formatter.CriticalLimitText(fast.result);
    std::string buffer(formatter.MaxLineSize(value), '\0');
    written.text.assign(buffer.data(), formatter.Write(value, buffer.data(), written.result));
    written.critical = formatter.CriticalLimitText(written.result);
  } catch (const qv::Error& e) {
    fast.error = written.error = qv::ErrorMessage(e);
  }
  Line literal;
  qv::UseExactNumberPaths(true);
  try {
    literal.text = qv::MakeReportLine(item.NewName, value, item.Order, item.Unit, chosen, options,
                                      &literal.result);
    literal.critical = qv::CriticalLimitText(literal.result, item.Order, chosen, separator);
  } catch (const qv::Error& e) {
    literal.error = qv::ErrorMessage(e);
  }
  qv::UseExactNumberPaths(false);
  const auto same = [](const Line& a, const Line& b) {
    return a.error == b.error &&
           (!a.error.empty() ||
            (a.text == b.text && a.result.result_size == b.result.result_size &&
             a.result.critical == b.result.critical &&
             a.result.critical_low == b.result.critical_low &&
             a.result.critical_high == b.result.critical_high && a.critical == b.critical));
  };
  FUZZ_CHECK(same(fast, literal), "Format gives " + Describe(fast) + ", the literal way " +
                                      Describe(literal) + ": " + where);
  FUZZ_CHECK(same(written, literal), "Write gives " + Describe(written) + ", the literal way " +
                                         Describe(literal) + ": " + where);
  return 0;
}
