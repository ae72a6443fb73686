/*
 * One table of cases drives two ways to the same report line: the single call MakeReportLine and a
 * ReportFormatter built from the item and options. Each case holds an item, the options and a raw
 * value, and expects either an exact line or an error message. Since both tests read the same
 * table, a case added there checks both ways at once. A last test on its own lets the formatter
 * write over the string its value is read from.
 */
#include "convert/report_line.h"

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interaction/error_messages.h"
#include "text/number.h"
#include "text/texts.h"

namespace qv {
namespace {

// Both marks carry their own leading space, so the expected lines append them straight after the
// unit.
const std::string kDown(texts::kLowMark);  // " ↓"
const std::string kUp(texts::kHighMark);   // " ↑"

// Builds the expected message from the error itself, so a change of wording does not break the
// cases. The text is the refused limit as written, such as "8,3" when the separator is a point.
std::string NotANumber(std::string_view text) { return ErrorMessage(NotANumberError(text)); }
const std::string kOverflow = ErrorMessage(OverflowError());

// An empty error selects the line check; otherwise line is ignored and the call has to throw.
struct Case {
  const char* what;
  bool high_low;
  char separator;
  Item item;  // Name unused
  std::string value;
  std::string line;   // the expected line, when no error
  std::string error;  // the expected error's message, or empty
};

// The TP item of the examples: Unit g/dl, Low 6.5, High 8.3.
Item Tp(std::string order = "1", std::string low = "6.5", std::string high = "8.3") {
  // The members are filled by position: Name, NewName, Order, Unit, Low, High. Order is the
  // multiplier, so "10" turns 7.2 into 72.
  return {"TP", "TP", std::move(order), "g/dl", std::move(low), std::move(high)};
}

// The cases fix an order of steps. A value or Order that is not a number gives the raw value, with
// the limits not even read; then an overflowing product throws; then, with the option on, a bad
// limit throws. Limits are compared with the value before multiplying: 0.84 with Order 10 prints
// 8.4, above High 8.3, yet is marked low because 0.84 is below 6.5. A value equal to a limit gets
// no mark, and 7 with Low 9 and High 5 gets both.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // The worked examples, option on.
      {"in range", true, '.', Tp(), "7.2", "TP 7.2 g/dl, ", ""},
      {"multiplied", true, '.', Tp("10"), "7.2", "TP 72 g/dl, ", ""},
      {"low", true, '.', Tp(), "6.4", "TP 6.4 g/dl" + kDown + ", ", ""},
      {"high", true, '.', Tp(), "8.4", "TP 8.4 g/dl" + kUp + ", ", ""},
      {"equal to High", true, '.', Tp(), "8.3", "TP 8.3 g/dl, ", ""},
      {"equal to Low", true, '.', Tp(), "6.5", "TP 6.5 g/dl, ", ""},
      {"limits before the multiplier", true, '.', Tp("10"), "0.84", "TP 8.4 g/dl" + kDown + ", ",
       ""},
      {"not a number: raw, no mark", true, '.', Tp(), "<0.1", "TP <0.1 g/dl, ", ""},
      {"empty Order: raw, no mark", true, '.', Tp(""), "7.2", "TP 7.2 g/dl, ", ""},
      {"empty Order, value out of range", true, '.', Tp(""), "1", "TP 1 g/dl, ", ""},
      {"empty value", true, '.', Tp(), "", "TP  g/dl, ", ""},
      {"Order not a number", true, '.', Tp("x"), "1", "TP 1 g/dl, ", ""},
      // Option off: no marks whatever the limits.
      {"off, low", false, '.', Tp(), "6.4", "TP 6.4 g/dl, ", ""},
      {"off, high", false, '.', Tp(), "8.4", "TP 8.4 g/dl, ", ""},
      // Spaces around a number are dropped; a tab or full-width space keeps it raw.
      {"spaces around", true, '.', Tp(), "  7.2  ", "TP 7.2 g/dl, ", ""},
      {"spaces, low", true, '.', Tp(), " 6.4", "TP 6.4 g/dl" + kDown + ", ", ""},
      {"tab", true, '.', Tp(), "\t6.4", "TP \t6.4 g/dl, ", ""},
      {"full-width space", true, '.', Tp(), "\x81@6.4", "TP \x81@6.4 g/dl, ", ""},
      {"spaces in Order", true, '.', Tp(" 10 "), "7.2", "TP 72 g/dl, ", ""},
      // The multiplier.
      {"Order 0", false, '.', Tp("0"), "7.2", "TP 0 g/dl, ", ""},
      {"Order 0, limits on the value", true, '.', Tp("0"), "6.4", "TP 0 g/dl" + kDown + ", ", ""},
      {"negative Order", false, '.', Tp("-1"), "7.2", "TP -7.2 g/dl, ", ""},
      {"negative zero", false, '.', Tp("-1"), "0", "TP 0 g/dl, ", ""},
      {"0.1 x 3", false, '.', Tp("3"), "0.1", "TP 0.3 g/dl, ", ""},
      // 15 significant digits and the exponent form.
      {"16 digits", false, '.', Tp(), "1234567890123456", "TP 1.23456789012346E15 g/dl, ", ""},
      {"18 digits", false, '.', Tp(), "0.123456789012345678", "TP 0.123456789012346 g/dl, ", ""},
      {"exponent input", false, '.', Tp(), "5E-5", "TP 5E-5 g/dl, ", ""},
      {"below 0.0001", true, '.', Tp("1", "", ""), "0.00005", "TP 5E-5 g/dl, ", ""},
      {"0.0001 stays plain", false, '.', Tp(), "0.0001", "TP 0.0001 g/dl, ", ""},
      {"1E15", false, '.', Tp("1000"), "1e12", "TP 1E15 g/dl, ", ""},
      {"grammar: 1e and .", false, '.', Tp("1e"), ".", "TP 0 g/dl, ", ""},
      {"underflow gives 0", false, '.', Tp("1e-4000"), "1e-4000", "TP 0 g/dl, ", ""},
      // Empty name and unit: the spaces stay, so the line starts with a space,
      // or the value is followed by the space of the empty unit and ", ".
      {"empty NewName", false, '.', {"TP", "", "1", "g/dl", "", ""}, "7.2", " 7.2 g/dl, ", ""},
      {"empty Unit", false, '.', {"TP", "TP", "1", "", "", ""}, "7.2", "TP 7.2 , ", ""},
      {"Shift-JIS text",
       true,
       '.',
       {"x", "\x91\x8D\x92`\x94\x92", "1", "g/dl", "6.5", ""},
       "6",
       "\x91\x8D\x92`\x94\x92 6 g/dl" + kDown + ", ",
       ""},
      // Limits.
      {"Low above High", true, '.', Tp("1", "9", "5"), "7", "TP 7 g/dl" + kDown + kUp + ", ", ""},
      {"only Low", true, '.', Tp("1", "6.5", ""), "100", "TP 100 g/dl, ", ""},
      {"only High", true, '.', Tp("1", "", "8.3"), "-100", "TP -100 g/dl, ", ""},
      {"negative limits", true, '.', Tp("1", "-1", "-0.5"), "-2", "TP -2 g/dl" + kDown + ", ", ""},
      // The separator.
      {"comma separator", true, ',', Tp("10", "6,5", "8,3"), "0,84", "TP 8,4 g/dl" + kDown + ", ",
       ""},
      {"comma separator, point is raw", true, ',', Tp("1", "6,5", "8,3"), "6.4", "TP 6.4 g/dl, ",
       ""},
      // Errors.
      {"overflow", false, '.', Tp("1e4000"), "1e4000", "", kOverflow},
      {"overflow, negative", true, '.', Tp("-1e4000"), "1e4000", "", kOverflow},
      {"overflow before a bad limit", true, '.', Tp("1e4000", "x", ""), "1e4000", "", kOverflow},
      {"Low not a number", true, '.', Tp("1", "abc", "8.3"), "7.2", "", NotANumber("abc")},
      {"High not a number", true, '.', Tp("1", "6.5", "8,3"), "6.4", "", NotANumber("8,3")},
      {"Low not a number, option off", false, '.', Tp("1", "abc", "x"), "7.2", "TP 7.2 g/dl, ", ""},
      {"Low not a number, value raw", true, '.', Tp("1", "abc", "x"), "n", "TP n g/dl, ", ""},
      {"Low not a number, Order empty", true, '.', Tp("", "abc", "x"), "1", "TP 1 g/dl, ", ""},
  };
  return cases;
}

// Adds nothing of its own; it lets the two parameterized tests below share one instantiation.
class ReportLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReportLineTest, MakeReportLine) {
  const Case& c = GetParam();
  const ConvertOptions options{c.high_low, c.separator};
  const Item& i = c.item;
  if (c.error.empty()) {
    // All six leading arguments are text, and the value stands second, between NewName and Order,
    // unlike the order of the members in Item.
    EXPECT_EQ(MakeReportLine(i.NewName, c.value, i.Order, i.Unit, i.Low, i.High, options), c.line);
  } else {
    // Caught by hand because the message is compared, not just the type; ADD_FAILURE covers a call
    // that returns normally.
    try {
      MakeReportLine(i.NewName, c.value, i.Order, i.Unit, i.Low, i.High, options);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(ErrorMessage(e), c.error);
    }
  }
}

TEST_P(ReportLineTest, FormatterGivesTheSameLine) {
  const Case& c = GetParam();
  // Built outside the try block, so a bad limit must not throw here but only in Format. It could
  // not be refused earlier anyway: with Low "abc" the value "n" still gives the line "TP n g/dl,
  // ".
  const ReportFormatter formatter(c.item, {c.high_low, c.separator});
  // Starts non-empty to show that Format replaces the string instead of appending to it.
  std::string line = "earlier content";
  if (c.error.empty()) {
    formatter.Format(c.value, line);
    EXPECT_EQ(line, c.line);
    // Again, into the line just made: nothing of it stays.
    formatter.Format(c.value, line);
    EXPECT_EQ(line, c.line);
  } else {
    try {
      // Only the message is checked; what the line holds after a throw is left open.
      formatter.Format(c.value, line);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(ErrorMessage(e), c.error);
    }
  }
}

// GoogleTest wants unique names of letters, digits and underscores. Other characters become
// underscores, which could make two names equal, so the index goes in front: "in range" becomes
// "0_in_range".
INSTANTIATE_TEST_SUITE_P(Cases, ReportLineTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char ch : std::string(info.param.what)) {
                             // The cast matters because isalnum is undefined for negative char
                             // values other than EOF.
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return std::to_string(info.index) + "_" + name;
                         });

// The value may be a view into the output string, so Format must be done reading it before it
// overwrites that string. Here 0.84 is below Low 6.5 and is multiplied by 10, giving 8.4 with the
// low mark.
TEST(ReportFormatterTest, ValueMayComeFromTheLineItself) {
  const Item item = Tp("10");
  const ReportFormatter formatter(item, {true, '.'});
  std::string line = "0.84";
  formatter.Format(line, line);
  EXPECT_EQ(line, "TP 8.4 g/dl" + kDown + ", ");
  line = "<0.1";
  // The view now starts inside the buffer, at "0.1" after the "<", so handling only a view of the
  // whole string would not be enough.
  formatter.Format(std::string_view(line).substr(1), line);
  EXPECT_EQ(line, "TP 1 g/dl" + kDown + ", ");
}

}  // namespace
}  // namespace qv
