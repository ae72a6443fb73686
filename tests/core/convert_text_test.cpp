/*
 * Checks the conversion of a document in place, line by line, against a table of hand-written
 * results. Check builds the database and the document of a case, runs the route it is given and
 * compares the lines, the messages and the error text left behind. The table is run twice, through
 * the shipped ConvertDocument and through the reference route, so both are held to the same
 * expectations. Two separate tests cover a document without lines and one whose lines come from a
 * callback.
 */
#include "convert/convert_text.h"

#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interaction/error_messages.h"
#include "support/case_name.h"
#include "support/fake_dialogs.h"
#include "support/reference_routes.h"
#include "text/number.h"
#include "text/texts.h"

namespace qv {
namespace {

using qv::testing::FakeDialogs;
using qv::testing::Info;
using qv::testing::Shown;
using Items = std::vector<Item>;
using Lines = std::vector<std::string>;
using Messages = std::vector<Shown>;

// Kept as std::string so that the tables can join it to literals with +.
const std::string kNotIn(texts::kNotInDataBase);
const std::string kDuplicate(texts::kDuplicateInDataBase);
const std::string kDown(texts::kLowMark);
const std::string kOverflow = ErrorMessage(OverflowError());

// An item lists its name, new name, order, unit, low and high limit. For " TP 7.2 g/dl" the value
// ends at the space after 7.2; the unit in the text is dropped and the item's own is written,
// giving "TP 7.2 g/dl, ".
const Items kTp = {{"TP", "TP", "1", "g/dl", "", ""}};
const Items kTpAlb = {{"TP", "TP", "1", "g/dl", "6.5", "8.3"},
                      {"ALB", "Alb", "1", "g/dl", "3.8", "5.3"}};

// Takes the list by value, so the shared constant passed in stays as it is. The added items go to
// the end and are therefore tried last.
Items With(Items items, const std::vector<Item>& more) {
  items.insert(items.end(), more.begin(), more.end());
  return items;
}

// `after` holds the whole document, one line for each line of `before`. In an error case the
// failing line and those below it are expected unchanged.
struct Case {
  const char* what;
  Items items;
  bool high_low;
  Lines before;
  Lines after;
  Messages messages;  // in order
  std::string error;  // the error's message, or empty
};

// Longer than 4096 bytes on its own, so a line that holds it passes that length wherever the text
// is put.
const std::string kLong(5000, 'x');

const std::vector<Case>& Cases() {
  // Some results are worked out across items. With two TP items, " TP 7.2 TP 3 " gives 7.2 to the
  // first; the second searches "7.2 TP 3 ", finds 3 and multiplies it by its order 10, hence "TP2
  // 30". The 4100 digits of 1 come back as 1.11111111111111E4099, with 15 significant digits. In
  // the limit case " TP x " passes because x is not a number to compare; " TP 1 " does need the
  // limit "abc", and that raises the error.
  static const std::vector<Case> cases = {
      // One item TP, option off.
      {"value and unit after the name", kTp, false, {" TP 7.2 g/dl"}, {"TP 7.2 g/dl, "}, {}, ""},
      {"spaces after the name are skipped", kTp, false, {" TP   7.2 "}, {"TP 7.2 g/dl, "}, {}, ""},
      // A value at the end of the line is read to its end; a name with
      // nothing after its spaces has an empty value.
      {"a value at the end of the line",
       kTp,
       false,
       {" TP 7.2", " TP   7.2", " TP ", " TP   ", " TP <0.1"},
       {"TP 7.2 g/dl, ", "TP 7.2 g/dl, ", "TP  g/dl, ", "TP  g/dl, ", "TP <0.1 g/dl, "},
       {},
       ""},
      {"a name at the end of the line: no match",
       kTp,
       false,
       {"7.2 TP"},
       {"7.2 TP" + kNotIn},
       {},
       ""},
      {"a name at the start of the line: no match",
       kTp,
       false,
       {"TP 7.2 "},
       {"TP 7.2 " + kNotIn},
       {},
       ""},
      {"a byte after the name", kTp, false, {" TPX 7.2 "}, {" TPX 7.2 " + kNotIn}, {}, ""},
      {"a byte before the name", kTp, false, {" XTP 7.2 "}, {" XTP 7.2 " + kNotIn}, {}, ""},
      {"tabs and full-width spaces do not delimit",
       kTp,
       false,
       {"\tTP\t7.2\t", "\x81@TP\x81@7.2\x81@", "\tTP 7.2 "},
       {"\tTP\t7.2\t" + kNotIn, "\x81@TP\x81@7.2\x81@" + kNotIn, "\tTP 7.2 " + kNotIn},
       {},
       ""},
      {"only the first occurrence is examined",
       kTp,
       false,
       {" TPX 1 TP 7.2 "},
       {" TPX 1 TP 7.2 " + kNotIn},
       {},
       ""},
      {"the value runs to the next space",
       kTp,
       false,
       {"a TP 7.2,H b", "a TP <0.1 b"},
       {"TP 7.2,H g/dl, ", "TP <0.1 g/dl, "},
       {},
       ""},
      {"empty lines and an empty document line",
       kTp,
       false,
       {"", " "},
       {kNotIn, " " + kNotIn},
       {},
       ""},
      {"every line gets one line",
       kTp,
       false,
       {" TP 1 ", "x", " TP 2 "},
       {"TP 1 g/dl, ", "x" + kNotIn, "TP 2 g/dl, "},
       {},
       ""},
      {"an empty database",
       {},
       false,
       {" TP 7.2 ", "b"},
       {" TP 7.2 " + kNotIn, "b" + kNotIn},
       {},
       ""},
      {"an empty name is never found",
       {{"", "E", "1", "u", "", ""}},
       false,
       {"  7 "},
       {"  7 " + kNotIn},
       {},
       ""},
      // The byte before a name at the start of the line is the name's own first byte.
      {"a name that starts with a space, at the start",
       {{" TP", "TP", "1", "g/dl", "", ""}},
       false,
       {" TP 7.2 ", "x TP 7.2 "},
       {"TP 7.2 g/dl, ", "x TP 7.2 " + kNotIn},
       {},
       ""},
      {"a name that ends with a space",
       {{"TP ", "TP", "1", "g/dl", "", ""}},
       false,
       {" TP  7.2 ", " TP 7.2 "},
       {"TP 7.2 g/dl, ", " TP 7.2 " + kNotIn},
       {},
       ""},
      // Two items: the earlier in the database is tried first.
      {"the second item after the first",
       kTpAlb,
       true,
       {" TP 7.2 ALB 3.1 "},
       {"Alb 3.1 g/dl" + kDown + ", "},
       {Info("ALB" + kDuplicate)},
       ""},
      {"the second item before the first is not found",
       kTpAlb,
       true,
       {" ALB 3.1 TP 7.2 "},
       {"TP 7.2 g/dl, "},
       {},
       ""},
      // After a match the working text starts with the value, so a name there
      // is checked against its own first byte and never matches.
      {"a name right after the first match is its value",
       kTpAlb,
       false,
       {" TP ALB 3 "},
       {"TP ALB g/dl, "},
       {},
       ""},
      {"a name inside another name",
       {{"TP", "TP", "1", "u", "", ""}, {"P", "P", "1", "u", "", ""}},
       false,
       {" TP 1 P 2 ", " TP 1 ", " xP 1 P 2 "},
       {"P 2 u, ", "TP 1 u, ", " xP 1 P 2 " + kNotIn},
       {Info("P" + kDuplicate)},
       ""},
      {"the same name twice: the later item searches after the cut",
       {{"TP", "TP1", "1", "g/dl", "", ""}, {"TP", "TP2", "10", "g/dl", "", ""}},
       false,
       {" TP 7.2 TP 3 ", " TP 7.2 "},
       {"TP2 30 g/dl, ", "TP1 7.2 g/dl, "},
       {Info("TP" + kDuplicate)},
       ""},
      // Double-byte text: the search compares bytes, the space checks keep boundaries.
      {"a name inside a double-byte character",
       {{"A", "A", "1", "u", "", ""}},
       false,
       {" \x83"
        "A 1 A 2 ",
        " \x83"
        "A 1 "},
       {" \x83"
        "A 1 A 2 " +
            kNotIn,
        " \x83"
        "A 1 " +
            kNotIn},
       {},
       ""},
      {"a double-byte name",
       {{"\x83"
         "A",
         "\x83"
         "A",
         "1", "u", "", ""}},
       false,
       {" \x83"
        "A 7 ",
        "\x82\xA0\x83"
        "A 7 "},
       {"\x83"
        "A 7 u, ",
        "\x82\xA0\x83"
        "A 7 " +
            kNotIn},
       {},
       ""},
      // Lines are read whole, however long: a name, a value or a double-byte
      // character past byte 4096 is read as any other.
      {"a long line is read whole",
       kTp,
       false,
       {" TP 7.2 " + kLong, std::string(4100, 'y')},
       {"TP 7.2 g/dl, ", std::string(4100, 'y') + kNotIn},
       {},
       ""},
      {"a name past byte 4096 is found",
       kTp,
       false,
       {std::string(4095, ' ') + "TP 1 ", std::string(5000, ' ') + "TP 2 "},
       {"TP 1 g/dl, ", "TP 2 g/dl, "},
       {},
       ""},
      {"a value past byte 4096 is read",
       kTp,
       false,
       {std::string(4093, ' ') + " TP 9 "},
       {"TP 9 g/dl, "},
       {},
       ""},
      {"a value ending a line past byte 4096 is read",
       kTp,
       false,
       {std::string(5000, ' ') + " TP 9", " TP " + std::string(4100, '1')},
       {"TP 9 g/dl, ", "TP 1.11111111111111E4099 g/dl, "},
       {},
       ""},
      {"a double-byte character across byte 4096 stays whole",
       kTp,
       false,
       {std::string(4095, 'x') + "\x82\xA0\x82\xA2\x82\xA4"},
       {std::string(4095, 'x') + "\x82\xA0\x82\xA2\x82\xA4" + kNotIn},
       {},
       ""},
      // Converting twice.
      {"a report line converted again",
       kTp,
       false,
       {"TP 7.2 g/dl, "},
       {"TP 7.2 g/dl, " + kNotIn},
       {},
       ""},
      // Errors: the lines already replaced stay replaced.
      {"overflow mid-way",
       With(kTp, {{"BIG", "BIG", "1e4000", "u", "", ""}}),
       false,
       {" TP 7.2 ", "x", " BIG 1e4000 ", " TP 7.3 "},
       {"TP 7.2 g/dl, ", "x" + kNotIn, " BIG 1e4000 ", " TP 7.3 "},
       {},
       kOverflow},
      {"the message comes before the failing line",
       {{"TP", "TP", "1", "g/dl", "", ""}, {"BIG", "BIG", "1e4000", "u", "", ""}},
       false,
       {" TP 1 BIG 1e4000 "},
       {" TP 1 BIG 1e4000 "},
       {Info("BIG" + kDuplicate)},
       kOverflow},
      {"a limit that is not a number, option on",
       {{"TP", "TP", "1", "g/dl", "abc", ""}},
       true,
       {" TP x ", " TP 1 "},
       {"TP x g/dl, ", " TP 1 "},
       {},
       ErrorMessage(NotANumberError("abc"))},
  };
  // The table is built on the first call and lives until the program ends, so the returned
  // reference stays valid.
  return cases;
}

// Adds no state of its own; it only carries the Case, which both tests below read with GetParam.
class ConvertTextTest : public ::testing::TestWithParam<Case> {};

// Route is whatever can be called with a database, a document, dialogs and options, so one body
// serves both routes. A new document and new dialogs are made for each run, as the route changes
// them.
template <class Route>
void Check(const Case& c, Route route) {
  const ItemDatabase database(c.items);
  LineDocument document(c.before);
  FakeDialogs dialogs;
  std::string error;
  // The error is kept as text so that the checks below still run after a failure; they then see
  // the lines replaced and the messages shown before it. Where nothing is thrown the text stays
  // empty and must equal an empty `error`.
  try {
    route(database, document, dialogs, ConvertOptions{c.high_low, '.'});
  } catch (const Error& e) {
    error = ErrorMessage(e);
  }
  // EXPECT lets all three comparisons report, so one run shows whether the lines, the messages or
  // the error went wrong.
  EXPECT_EQ(document.lines(), c.after);
  EXPECT_EQ(dialogs.shown, c.messages);
  EXPECT_EQ(error, c.error);
}

// The lambda spells out the parameter types and leaves the choice of function to the call inside
// it. A bare function name, as in the test below, works only where it names a single function,
// because Route is deduced from it.
TEST_P(ConvertTextTest, Shipped) {
  Check(GetParam(), [](const ItemDatabase& database, Document& document, Dialogs& dialogs,
                       const ConvertOptions& options) {
    ConvertDocument(database, document, dialogs, options);
  });
}

// Holds the reference itself to the written results. The generated comparisons in
// convert_diff_test.cpp only show that two routes agree, so they rest on this.
TEST_P(ConvertTextTest, Reference) { Check(GetParam(), testing::reference::ConvertDocument); }

// googletest requires the names that CaseName<Case> returns to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Cases, ConvertTextTest, ::testing::ValuesIn(Cases()),
                         testing::CaseName<Case>);

TEST(ConvertDocumentTest, EmptyDocumentDoesNothing) {
  // The database is not empty, so the missing output is due to the document. This differs from a
  // document with one empty line, which the table expects to become the not-found text.
  const ItemDatabase database(kTp);
  LineDocument document;
  FakeDialogs dialogs;
  ConvertDocument(database, document, dialogs, {});
  EXPECT_TRUE(document.lines().empty());
  EXPECT_TRUE(dialogs.shown.empty());
}

// The command reads lines through the document, cut, and writes them back
// whole: the staged document of the program sees the same.
TEST(ConvertDocumentTest, WorksThroughAStagedDocument) {
  const ItemDatabase database(kTp);
  // The callback supplies the lines. The first is 5008 bytes long, 8 for " TP 7.2 " and 5000 of
  // filler, and the whole of it must be replaced by the short result.
  StagedDocument document([] { return Lines{" TP 7.2 " + kLong, "no"}; });
  FakeDialogs dialogs;
  ConvertDocument(database, document, dialogs, {});
  // Also checks that the replaced lines mark the document as modified, not only that they read
  // back.
  EXPECT_TRUE(document.modified());
  EXPECT_EQ(document.lines(), (Lines{"TP 7.2 g/dl, ", "no" + kNotIn}));
}

}  // namespace
}  // namespace qv
