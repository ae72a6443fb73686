/*
 * Drives manual entry of values from an item database to the finished result lines, with a
 * scripted dialog standing in for the user. Rows are made from the database, the input loops ask
 * for values and store them in those rows, and confirming replaces the document's text with the
 * lines built from them. The rows are the only state passed between these steps, so a value typed
 * in one loop is the starting text of the next. The tables check both what was asked and what was
 * left in the rows.
 */
#include "convert/manual_input.h"

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interaction/error_messages.h"
#include "text/number.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv {
namespace {

using Lines = std::vector<std::string>;
using Rows = std::vector<ManualInputRow>;
using Selection = std::vector<std::size_t>;

std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }

// Items are appended in the order given, which later fixes the order of the rows and of the lines.
// Repeated names are kept as separate items.
ItemDatabase Database(const std::vector<Item>& items) {
  ItemDatabase database;
  for (const Item& item : items) database.Append(item);
  return database;
}

// What the dialog was shown with, each time it was asked.
struct Offered {
  std::string caption;  // the row's caption
  std::string value;    // the row's value, the dialog's starting text
  std::string ok;
  std::string cancel;

  friend bool operator==(const Offered&, const Offered&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Offered& o) {
    return out << o.caption << "[" << o.value << "] " << o.ok << "/" << o.cancel;
  }
};

// Answers from a script; a question beyond the script fails the test.
class ScriptedValueDialog : public ValueDialog {
 public:
  explicit ScriptedValueDialog(std::deque<ValueAnswer> answers) : answers_(std::move(answers)) {}

  // The question is recorded before an answer is looked for, so one beyond the script shows up in
  // offered as well. It is then answered with Cancel, which ends a run instead of letting it go on
  // asking.
  ValueAnswer Ask(const ManualInputRow& row, const ValueButtons& buttons) override {
    offered.push_back(
        {row.Caption, row.Value, std::string(buttons.ok), std::string(buttons.cancel)});
    if (answers_.empty()) {
      ADD_FAILURE() << "the value dialog was shown once more than expected, for " << row.Caption;
      return {ModalResult::Cancel, ""};
    }
    ValueAnswer answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
  }

  // Catches the opposite error to the failure in Ask: a loop that asked fewer questions than the
  // script has answers for.
  std::size_t unused() const { return answers_.size(); }
  std::vector<Offered> offered;

 private:
  std::deque<ValueAnswer> answers_;
};

ValueAnswer Ok(std::string text) { return {ModalResult::Ok, std::move(text)}; }
// The text typed does not count with these two.
const ValueAnswer kSkip{ModalResult::No, "typed"};
// In a run the two differ: No leaves the row alone and goes on to the next, Cancel ends the run.
// Values stored before the Cancel stay.
const ValueAnswer kClose{ModalResult::Cancel, "typed"};

TEST(ManualInputRows, AreTheItemsInListOrderWithEmptyValues) {
  // The rows take over the item's fields with an empty value put in third place, and the last
  // field repeats the item's first. The second TP keeps its own data instead of being merged with
  // the first.
  const ItemDatabase database = Database({
      {"TP", Sjis("総蛋白"), "1", "g/dl", "6.5", "8.3"},
      {"ALB", "Alb", "", "", "", ""},
      {"TP", "TP2", "10", "u", "", "9"},  // a duplicate name after an edit
  });
  EXPECT_EQ(MakeManualInputRows(database),
            (Rows{{"TP", Sjis("総蛋白"), "", "1", "g/dl", "6.5", "8.3", {}, "TP"},
                  {"ALB", "Alb", "", "", "", "", "", {}, "ALB"},
                  {"TP", "TP2", "", "10", "u", "", "9", {}, "TP"}}));
  EXPECT_TRUE(MakeManualInputRows(ItemDatabase()).empty());
}

// Selects the function under test. The first two work on the selection; kAll takes no selection,
// so a case's selected list has no effect there.
enum class Loop { kOne, kSequence, kAll };

TEST(ManualInputLoops, OfferTheRightRowsAndStoreOnlyOk) {
  // Three rows; B holds a value typed earlier.
  const Rows start = {{"A", "a", "", "1", "", "", ""},
                      {"B", "b", "5", "1", "", "", ""},
                      {"C", "c", "", "1", "", "", ""}};
  // The labels tell the two kinds of question apart: a single row is asked with OK and Cancel, a
  // run over several rows with the next and skip labels.
  const std::string ok(texts::kOkButton), cancel(texts::kCancelButton);
  const std::string next(texts::kOkNextButton), skip(texts::kSkipButton);
  struct Case {
    const char* what;
    Loop loop;
    Selection selected;
    std::deque<ValueAnswer> answers;
    std::vector<Offered> offered;
    std::vector<std::string> values;  // afterwards
    Selection stored;
  };
  // The order inside selected must not matter. With {2, 1} the single question goes to row 1, and
  // with {2, 0} the run asks A before C, so the first answer, "3", lands in A and "1" in C.
  const Case cases[] = {
      {"one row, nothing selected: nothing asked", Loop::kOne, {}, {}, {}, {"", "5", ""}, {}},
      {"one row: the first selected in list order, OK stores",
       Loop::kOne,
       {2, 1},
       {Ok("7.2")},
       {{"B", "5", ok, cancel}},
       {"", "7.2", ""},
       {1}},
      {"one row: Cancel leaves it",
       Loop::kOne,
       {0},
       {kSkip},
       {{"A", "", ok, cancel}},
       {"", "5", ""},
       {}},
      {"one row: the close box leaves it",
       Loop::kOne,
       {1},
       {kClose},
       {{"B", "5", ok, cancel}},
       {"", "5", ""},
       {}},
      {"one row: a value cleared to empty text",
       Loop::kOne,
       {1},
       {Ok("")},
       {{"B", "5", ok, cancel}},
       {"", "", ""},
       {1}},
      {"run: Skip on the second of three goes on to the third",
       Loop::kSequence,
       {0, 1, 2},
       {Ok("1"), kSkip, Ok("3")},
       {{"A", "", next, skip}, {"B", "5", next, skip}, {"C", "", next, skip}},
       {"1", "5", "3"},
       {0, 2}},
      {"run: the close box on the second of three stops, the third is never offered",
       Loop::kSequence,
       {0, 1, 2},
       {Ok("1"), kClose},
       {{"A", "", next, skip}, {"B", "5", next, skip}},
       {"1", "5", ""},
       {0}},
      {"run: selected rows only, in list order",
       Loop::kSequence,
       {2, 0},
       {Ok("3"), Ok("1")},
       {{"A", "", next, skip}, {"C", "", next, skip}},
       {"3", "5", "1"},
       {0, 2}},
      {"run: nothing selected", Loop::kSequence, {}, {}, {}, {"", "5", ""}, {}},
      {"all rows, selected or not",
       Loop::kAll,
       {1},
       {kSkip, Ok("6"), Ok("7")},
       {{"A", "", next, skip}, {"B", "5", next, skip}, {"C", "", next, skip}},
       {"", "6", "7"},
       {1, 2}},
      {"all rows: the close box on the first stops at once",
       Loop::kAll,
       {},
       {kClose},
       {{"A", "", next, skip}},
       {"", "5", ""},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case works on a fresh copy, since the loops write into the rows and start is needed
    // again for the comparison at the end.
    Rows rows = start;
    ScriptedValueDialog dialog(c.answers);
    Selection stored;
    // Called with the row's index after an OK. Comparing with the final value works because no
    // case stores the same row twice. Skipped and closed rows must not be reported, which the
    // stored list checks.
    const ValueStored note = [&](std::size_t i) {
      // The value is in place when the row is reported.
      EXPECT_EQ(rows[i].Value, c.values[i]);
      stored.push_back(i);
    };
    switch (c.loop) {
      case Loop::kOne:
        InputOne(rows, c.selected, dialog, note);
        break;
      case Loop::kSequence:
        InputSequence(rows, c.selected, dialog, note);
        break;
      case Loop::kAll:
        InputAll(rows, dialog, note);
        break;
    }
    EXPECT_EQ(dialog.offered, c.offered);
    EXPECT_EQ(dialog.unused(), 0u);
    std::vector<std::string> values;
    for (const ManualInputRow& row : rows) values.push_back(row.Value);
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(stored, c.stored);
    // Only the value ever changes.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Putting the old value back into a copy lets one comparison cover all the other fields.
      ManualInputRow row = rows[i];
      row.Value = start[i].Value;
      EXPECT_EQ(row, start[i]);
    }
  }
}

TEST(ManualInputLoops, WithoutRowsNothingIsAsked) {
  Rows rows;
  ScriptedValueDialog dialog({});
  // The callback may be left out. An index with no row behind it is passed over without a
  // question, so a selection may outlive the rows it was made for.
  InputOne(rows, {0}, dialog);  // a stale selection past the end
  InputSequence(rows, {0, 1}, dialog);
  InputAll(rows, dialog);
  EXPECT_TRUE(dialog.offered.empty());
}

TEST(ManualInputLoops, TheDialogShowsTheCaptionAsEditedInPlace) {
  Rows rows = MakeManualInputRows(Database({{"TP", "TP", "1", "g/dl", "", ""}}));
  // The edit is made after the rows were built, so the dialog has to read the caption from the row
  // and not from the database.
  rows[0].Caption = "total protein";
  ScriptedValueDialog dialog({Ok("7.2")});
  InputOne(rows, {0}, dialog);
  ASSERT_EQ(dialog.offered.size(), 1u);
  EXPECT_EQ(dialog.offered[0].caption, "total protein");
}

TEST(ManualInputSequence, IsEnabledExactlyWhenMoreThanOneRowIsSelected) {
  const std::pair<std::size_t, bool> cases[] = {{0, false}, {1, false}, {2, true}, {10000, true}};
  for (const auto& [count, enabled] : cases) EXPECT_EQ(SequenceEnabled(count), enabled) << count;
}

// The rows of a database with the values typed for them.
Rows Typed(const std::vector<Item>& items, const std::vector<std::string>& values) {
  // Rows beyond the end of values keep their empty value. There must not be more values than
  // items, because the index is not checked.
  Rows rows = MakeManualInputRows(Database(items));
  for (std::size_t i = 0; i < values.size(); ++i) rows[i].Value = values[i];
  return rows;
}

TEST(ManualInputConfirm, ClearsTheDocumentAndWritesOneLinePerRowWithAValue) {
  const std::vector<Item> two = {{"TP", "TP", "1", "g/dl", "6.5", "8.3"},
                                 {"ALB", "Alb", "1", "g/dl", "3.8", "5.3"}};
  const std::string down(texts::kLowMark), up(texts::kHighMark);
  struct Case {
    const char* what;
    Rows rows;
    bool high_low;
    Lines lines;
  };
  // A line is the item's second field, the value, the unit, an optional mark and then a comma and
  // a space. With the option on, 8.4 lies above 8.3 and gets the high mark, and 3.1 lies below 3.8
  // and gets the low one; with it off the same 3.1 has none. A number is multiplied by the item's
  // factor, so 7.2 with factor 10 is written as 72.
  const Case cases[] = {
      {"nothing typed", Typed(two, {}), false, {}},
      {"an empty database", Typed({}, {}), false, {}},
      {"values in database order",
       Typed(two, {"7.2", "3.1"}),
       false,
       {"TP 7.2 g/dl, ", "Alb 3.1 g/dl, "}},
      {"the High-Low option",
       Typed(two, {"8.4", "3.1"}),
       true,
       {"TP 8.4 g/dl" + up + ", ", "Alb 3.1 g/dl" + down + ", "}},
      {"a value cleared to empty gives no line",
       Typed(two, {"", "3.1"}),
       false,
       {"Alb 3.1 g/dl, "}},
      {"not a number: raw, without marks",
       Typed(two, {Sjis("陰性")}),
       true,
       {Sjis("TP 陰性 g/dl, ")}},
      {"duplicate names give a line each",
       Typed({{"TP", "TP", "1", "g/dl", "", ""}, {"TP", "TP", "10", "mg/l", "", ""}},
             {"7.2", "7.2"}),
       false,
       {"TP 7.2 g/dl, ", "TP 72 mg/l, "}},
  };
  for (const Case& c : cases) {
    // The document starts with text in every case, so the cases without lines also show that it is
    // cleared when there is nothing to write.
    LineDocument document({"earlier text", "more"});
    ConfirmManualInput(c.rows, document, {c.high_low, '.'});
    EXPECT_EQ(document.lines(), c.lines) << c.what;
  }
}

TEST(ManualInputConfirm, LinesComeInDatabaseOrderNotTypingOrder) {
  Rows rows = MakeManualInputRows(Database(
      {{"A", "a", "1", "u", "", ""}, {"B", "b", "1", "u", "", ""}, {"C", "c", "1", "u", "", ""}}));
  // The third row is answered first and the first row second. The middle row is never asked, keeps
  // its empty value and gives no line.
  ScriptedValueDialog dialog({Ok("3"), Ok("1")});
  InputOne(rows, {2}, dialog);
  InputOne(rows, {0}, dialog);
  LineDocument document;
  ConfirmManualInput(rows, document, {});
  EXPECT_EQ(document.lines(), (Lines{"a 1 u, ", "c 3 u, "}));
}

TEST(ManualInputConfirm, TheCaptionEditedInPlaceDoesNotChangeTheLine) {
  Rows rows = Typed({{"TP", "TP", "1", "g/dl", "", ""}}, {"7.2"});
  // The line begins with the item's second field, which the row holds separately from the caption,
  // so renaming the caption leaves it as it was.
  rows[0].Caption = "renamed";
  LineDocument document;
  ConfirmManualInput(rows, document, {});
  EXPECT_EQ(document.lines(), Lines{"TP 7.2 g/dl, "});
}

TEST(ManualInputConfirm, AnyTypedTextGivesALineOrNone) {
  const std::vector<Item> tp = {{"TP", "TP", "1", "g/dl", "6.5", "8.3"}};
  const std::string long_digits(10000, '1');  // beyond the extended range: not a number
  const std::string long_text(10000, 'x');
  struct Case {
    const char* what;
    std::string value;
    Lines lines;
  };
  // Only an empty value gives no line; three spaces are text and are written between the two
  // separating spaces. Spaces around a number are dropped because the number is written anew,
  // whereas a tab or a full-width space makes the text no number, and it goes out byte for byte.
  const Case cases[] = {
      {"empty", "", {}},
      {"spaces around a number", "  7.2 ", {"TP 7.2 g/dl, "}},
      {"spaces only", "   ", {"TP     g/dl, "}},
      {"a tab before a number", "\t7.2", {"TP \t7.2 g/dl, "}},
      {"full-width digits", Sjis("７．２"), {Sjis("TP ７．２ g/dl, ")}},
      {"a full-width space", Sjis("　7.2"), {Sjis("TP 　7.2 g/dl, ")}},
      {"ten thousand digits", long_digits, {"TP " + long_digits + " g/dl, "}},
      {"ten thousand letters", long_text, {"TP " + long_text + " g/dl, "}},
      {"what the widget makes of characters Shift-JIS cannot hold", "?", {"TP ? g/dl, "}},
      {"a stray lead byte", "\x82", {"TP \x82 g/dl, "}},
  };
  for (const Case& c : cases) {
    LineDocument document;
    // Marks are switched on to show that none appears: 7.2 lies within 6.5 to 8.3, and the other
    // texts are not numbers to compare.
    ConfirmManualInput(Typed(tp, {c.value}), document, {true, '.'});
    EXPECT_EQ(document.lines(), c.lines) << c.what;
  }
}

TEST(ManualInputConfirm, AnOverflowThrowsAndTheLinesSoFarStay) {
  // Value and factor of B are each within the extended range, but their product, 1e8000, is not,
  // so the error comes from the multiplication. A value that is too large by itself is treated as
  // text and does not throw.
  const Rows rows = Typed({{"A", "A", "1", "u", "", ""},
                           {"B", "B", "1e4000", "u", "", ""},
                           {"C", "C", "1", "u", "", ""}},
                          {"1", "1e4000", "3"});
  LineDocument document({"earlier"});
  // The error is caught by hand so that its message can be compared with that of an overflow; an
  // exception of another type would still fail the test.
  try {
    ConfirmManualInput(rows, document, {});
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(ErrorMessage(e), ErrorMessage(OverflowError()));
  }
  // The earlier text is already gone and A's line is written when B throws. C is never reached.
  EXPECT_EQ(document.lines(), Lines{"A 1 u, "});
}

TEST(ManualInput, AWholeRunFromTheDatabaseToTheLines) {
  const ItemDatabase database = Database({{"TP", "TP", "1", "g/dl", "6.5", "8.3"},
                                          {"ALB", "Alb", "1", "g/dl", "3.8", "5.3"},
                                          {"GLU", "Glu", "1", "mg/dl", "70", "109"}});
  Rows rows = MakeManualInputRows(database);
  // All rows: TP typed, ALB skipped; then ALB alone; then a run over TP and GLU
  // that retypes TP and is closed at GLU.
  ScriptedValueDialog dialog({Ok("7.2"), kSkip, Ok("95"), Ok("3.1"), Ok("8.4"), kClose});
  InputAll(rows, dialog);
  InputOne(rows, {1}, dialog);
  InputSequence(rows, {0, 2}, dialog);
  EXPECT_EQ(dialog.unused(), 0u);
  LineDocument document;
  ConfirmManualInput(rows, document, {true, '.'});
  EXPECT_EQ(document.lines(),
            (Lines{"TP 8.4 g/dl" + std::string(texts::kHighMark) + ", ",
                   "Alb 3.1 g/dl" + std::string(texts::kLowMark) + ", ", "Glu 95 mg/dl, "}));
}

}  // namespace
}  // namespace qv
