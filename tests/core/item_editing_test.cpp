/*
 * Checks the commands that add, change, delete and rename items in an ItemDatabase, and the text
 * checks behind the item dialog's OK. A scripted dialog stands in for the real one: a test queues
 * presses, a command opens the dialog, and each OK goes through CheckItemTexts against the same
 * database until one passes or a Cancel ends it. The accepted texts go back to the command, which
 * writes them to the list. Messages collect in FakeDialogs, so a test compares the messages, the
 * rows and the name lookup after each command. The table tests share one fixture across their
 * cases and must rebuild the rows and clear the logs before each.
 */
#include "database/item_editing.h"

#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_dialogs.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv {

// Has to sit in qv itself, not in the unnamed namespace below: the test library finds it by
// argument-dependent lookup on Item, and that lookup does not look into nested unnamed namespaces.
void PrintTo(const Item& item, std::ostream* out) {
  *out << "{";
  for (int column = 0; column < Item::kFieldCount; ++column) {
    *out << (column ? ", " : "") << ::testing::PrintToString(item.Field(column));
  }
  *out << "}";
}

namespace {

using testing::FakeDialogs;
using testing::Info;
using testing::Shown;
using testing::Warning;
using Items = std::vector<Item>;
using Messages = std::vector<Shown>;

// Item texts hold Shift-JIS bytes while the literals here are UTF-8, so a Japanese literal goes
// through this before it is compared or stored.
std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }

// One press of a button in the item dialog, with the six texts the boxes hold
// at that moment.
struct Press {
  Item texts;
  // True by default, so a script entry that gives only the texts, such as {{glu}}, is a press of
  // OK.
  bool ok = true;
};
// The texts stay empty because Edit returns on a Cancel before it looks at them.
const Press kCancel{{}, false};

// The item dialog driven by a script of presses. OK runs the dialog's checks
// against the database (through its name index), as the real dialog's OK
// handler does; a refused OK leaves the dialog open for the next press.
class ScriptedItemDialog : public ItemDialog {
 public:
  // Keeps references to the database and the dialogs, so both must outlive this object.
  ScriptedItemDialog(const ItemDatabase& database, Dialogs& dialogs, char separator = '.')
      : database_(database), dialogs_(dialogs), separator_(separator) {}

  // Edit takes these from the front. Any left after a command mean the dialog closed sooner than
  // the script expected, which the tests check for.
  std::deque<Press> presses;
  // The mode and the box contents of each showing.
  std::vector<std::pair<EditMode, Item>> opened;

  // Plays one showing of the dialog. A refused OK goes round the loop to the next press, an
  // accepted one returns its texts, and a Cancel returns nothing.
  std::optional<Item> Edit(EditMode mode, const Item& item) override {
    // Recorded once per showing, before any press, so a cancelled showing counts too and refused
    // OKs add no further entries.
    opened.emplace_back(mode, item);
    while (!presses.empty()) {
      // A copy, since pop_front destroys the element that front refers to.
      const Press press = presses.front();
      presses.pop_front();
      if (!press.ok) return std::nullopt;
      const auto is_duplicate = [&](std::string_view name) { return database_.ContainsName(name); };
      if (CheckItemTexts(mode, press.texts, is_duplicate, dialogs_, separator_)) {
        return press.texts;
      }
    }
    // A script that ends on a refused OK fails the test, and returning nothing then lets the
    // command finish instead of waiting for more presses.
    ADD_FAILURE() << "the item dialog is still open at the end of the script";
    return std::nullopt;
  }

 private:
  const ItemDatabase& database_;
  Dialogs& dialogs_;
  char separator_;
};

const Item kTp{"TP", Sjis("総蛋白"), "1", "g/dl", "6.5", "8.3"};
const Item kAlb{"ALB", "Alb", "1", "g/dl", "3.8", "5.3"};

class ItemEditingTest : public ::testing::Test {
 protected:
  // Row 0 is TP and row 1 is ALB; the selected indexes in the tests below rely on this order. The
  // tables also call it by hand after Clear, because the framework runs it once per test, not once
  // per case.
  void SetUp() override {
    database.Append(kTp);
    database.Append(kAlb);
  }
  Items Rows() const { return database.items(); }

  // The order of these members matters: dialog is built from references to the two above it, and
  // is destroyed before them.
  ItemDatabase database;
  FakeDialogs dialogs;
  ScriptedItemDialog dialog{database, dialogs};
};

TEST_F(ItemEditingTest, AddOpensSixEmptyBoxesInAddingModeAndKeepsTheDialogOpenUntilTheChecksPass) {
  const Item glu{"GLU", "Glu", "1.0", "mg/dl", "70", "110"};
  struct Case {
    const char* what;
    std::vector<Press> presses;
    Messages messages;
    Items after;
  };
  const Case cases[] = {
      {"a new item is appended with its texts as typed", {{glu}}, {}, {kTp, kAlb, glu}},
      {"Cancel appends nothing", {kCancel}, {}, {kTp, kAlb}},
      {"a duplicate Name keeps the dialog open; Cancel then leaves the list",
       {{{"TP", "x", "1", "", "", ""}}, kCancel},
       {Info(texts::kDuplicateItem)},
       {kTp, kAlb}},
      {"a duplicate Name keeps the dialog open; a new name then goes in",
       {{{"TP", "x", "1", "", "", ""}}, {{"TP2", "x", "1", "", "", ""}}},
       {Info(texts::kDuplicateItem)},
       {kTp, kAlb, {"TP2", "x", "1", "", "", ""}}},
      {"names compare case-sensitively",
       {{{"tp", "", "1", "", "", ""}}},
       {},
       {kTp, kAlb, {"tp", "", "1", "", "", ""}}},
      {"names compare byte for byte, blanks included",
       {{{"TP ", "", "1", "", "", ""}}},
       {},
       {kTp, kAlb, {"TP ", "", "1", "", "", ""}}},
      {"an empty multiplier is refused",
       {{{"X", "", "", "", "", ""}}, kCancel},
       {Info(texts::kOrderNotANumber)},
       {kTp, kAlb}},
      {"empty limits, an empty Name, NewName and Unit are accepted",
       {{{"", "", "2", "", "", ""}}},
       {},
       {kTp, kAlb, {"", "", "2", "", "", ""}}},
      {"one message per refused OK, in check order, until all pass",
       {{{"TP", "", "", "", "a", "b"}},
        {{"N", "", "", "", "a", "b"}},
        {{"N", "", "1", "", "a", "b"}},
        {{"N", "", "1", "", "1", "b"}},
        {{"N", "", "1", "", "1", "2"}}},
       {Info(texts::kDuplicateItem), Info(texts::kOrderNotANumber), Info(texts::kLowNotANumber),
        Info(texts::kHighNotANumber)},
       {kTp, kAlb, {"N", "", "1", "", "1", "2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without the rebuild, a row appended by one case would still be there in the next and could
    // turn its name into a duplicate.
    database.Clear();
    SetUp();
    dialogs.shown.clear();
    dialog.opened.clear();
    dialog.presses.assign(c.presses.begin(), c.presses.end());
    AddItemCommand(database, dialog);
    // An empty script shows that every press was needed. In the five-press case, the first four
    // OKs are each refused and only the fifth closes the dialog.
    EXPECT_TRUE(dialog.presses.empty());
    ASSERT_EQ(dialog.opened.size(), 1u);
    EXPECT_EQ(dialog.opened[0].first, EditMode::Adding);
    EXPECT_EQ(dialog.opened[0].second, Item{});
    EXPECT_EQ(dialogs.messages(), c.messages);
    EXPECT_EQ(Rows(), c.after);
    // Looks the names up as well as comparing the rows, so an append that left the name index
    // behind would show.
    for (const Item& item : c.after) EXPECT_TRUE(database.ContainsName(item.Name));
  }
}

TEST_F(ItemEditingTest,
       ChangeFillsTheBoxesFromTheSelectedRowAndWritesBackInPlaceWithoutTheNameCheck) {
  struct Case {
    const char* what;
    // With two rows, 2 is the first index past the end; such a selection must act like no
    // selection at all.
    std::optional<std::size_t> selected;
    std::vector<Press> presses;
    Messages messages;
    Items after;
  };
  const Item alb2{"ALB", "Alb", "1.0", "g/dl", "", ""};
  const Item renamed{"TP", "Alb", "1", "g/dl", "3.8", "5.3"};
  const Case cases[] = {
      {"no selection: nothing", std::nullopt, {}, {}, {kTp, kAlb}},
      {"a row past the end: nothing", 2, {}, {}, {kTp, kAlb}},
      {"Cancel leaves the row", 1, {kCancel}, {}, {kTp, kAlb}},
      {"OK writes the six texts back in place, as typed", 1, {{alb2}}, {}, {kTp, alb2}},
      {"renaming to a name that is present is accepted", 1, {{renamed}}, {}, {kTp, renamed}},
      {"an empty multiplier is refused and the dialog stays open",
       0,
       {{{"TP", "", "", "", "", ""}}, kCancel},
       {Info(texts::kOrderNotANumber)},
       {kTp, kAlb}},
      {"limits are checked after the multiplier",
       0,
       {{{"TP", "", "1", "", "x", "y"}}, {{"TP", "", "1", "", "1", "y"}}, kCancel},
       {Info(texts::kLowNotANumber), Info(texts::kHighNotANumber)},
       {kTp, kAlb}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    database.Clear();
    SetUp();
    dialogs.shown.clear();
    dialog.opened.clear();
    dialog.presses.assign(c.presses.begin(), c.presses.end());
    ChangeItemCommand(database, c.selected, dialog);
    EXPECT_TRUE(dialog.presses.empty());
    // A case without presses expects the command to return before it opens the dialog. Had it
    // opened, Edit would also fail on the empty script.
    if (c.presses.empty()) {
      EXPECT_TRUE(dialog.opened.empty());
    } else {
      ASSERT_EQ(dialog.opened.size(), 1u);
      EXPECT_EQ(dialog.opened[0].first, EditMode::Changing);
      // Reading the selection is fine here: each case with presses also selects row 0 or 1.
      EXPECT_EQ(dialog.opened[0].second, (Items{kTp, kAlb}[*c.selected]));
    }
    EXPECT_EQ(dialogs.messages(), c.messages);
    EXPECT_EQ(Rows(), c.after);
  }
}

TEST_F(ItemEditingTest, ARenameToAPresentNameKeepsTheNameIndexRight) {
  // Through the dialog's change and through the in-place edit alike.
  dialog.presses = {{{"TP", "Alb", "1", "g/dl", "", ""}}};
  // Row 1 goes from ALB to TP, so both rows now carry TP and none carries ALB.
  ChangeItemCommand(database, 1, dialog);
  EXPECT_FALSE(database.ContainsName("ALB"));
  EXPECT_TRUE(database.ContainsName("TP"));

  // Only row 0 moves to ALB. TP must still be found through row 1, so a rename may drop just one
  // carrier of the old name.
  RenameItem(database, 0, "ALB");
  EXPECT_EQ(database[0], (Item{"ALB", kTp.NewName, "1", "g/dl", "6.5", "8.3"}));
  EXPECT_TRUE(database.ContainsName("ALB"));
  EXPECT_TRUE(database.ContainsName("TP"));

  RenameItem(database, 1, "ALB");  // two items named ALB, and none TP
  EXPECT_EQ(database[1].Name, "ALB");
  EXPECT_FALSE(database.ContainsName("TP"));
  // The remaining ALB item moves from row 1 to row 0, which is why the next rename uses index 0.
  database.Remove(0);
  EXPECT_TRUE(database.ContainsName("ALB"));  // the other one still carries it
  RenameItem(database, 0, "");
  EXPECT_FALSE(database.ContainsName("ALB"));
  EXPECT_TRUE(database.ContainsName(""));

  RenameItem(database, 5, "X");  // past the end: ignored
  EXPECT_EQ(Rows(), (Items{{"", "Alb", "1", "g/dl", "", ""}}));

  // The adding check sees the renamed names at once.
  dialog.presses = {{{"", "", "1", "", "", ""}}, kCancel};
  // The one remaining item has an empty name by now, so adding another empty name is refused as a
  // duplicate.
  AddItemCommand(database, dialog);
  EXPECT_EQ(dialogs.messages(), Messages{Info(texts::kDuplicateItem)});
}

TEST_F(ItemEditingTest, DeleteAsksWithTheRowsNameAndDeletesOnlyOnYes) {
  struct Case {
    const char* what;
    std::optional<std::size_t> selected;
    std::optional<ModalResult> answer;  // nothing: no question expected
    Items after;
  };
  const Case cases[] = {
      {"no selection: no question, nothing deleted", std::nullopt, std::nullopt, {kTp, kAlb}},
      {"a row past the end: nothing", 2, std::nullopt, {kTp, kAlb}},
      {"No keeps the row", 0, ModalResult::No, {kTp, kAlb}},
      {"Cancel from the close box keeps the row", 0, ModalResult::Cancel, {kTp, kAlb}},
      {"Yes deletes the first row", 0, ModalResult::Yes, {kAlb}},
      {"Yes deletes the last row", 1, ModalResult::Yes, {kTp}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    database.Clear();
    SetUp();
    dialogs.shown.clear();
    // An answer is queued only where a question is expected, so none is left over for a later
    // case.
    if (c.answer) dialogs.confirmations = {*c.answer};
    DeleteItemCommand(database, c.selected, dialogs);
    Messages expected;
    if (c.answer) {
      // The question is the row's name directly followed by the suffix, built from the original
      // rows because the row itself may be gone by now.
      expected.push_back(
          Warning(Items{kTp, kAlb}[*c.selected].Name + std::string(texts::kConfirmDeleteSuffix)));
    }
    EXPECT_EQ(dialogs.messages(), expected);
    EXPECT_EQ(Rows(), c.after);
    // Every case leaves at least one row, so front and back exist. TP can only be first and ALB
    // only last, so these comparisons tell which names remain.
    EXPECT_EQ(database.ContainsName("TP"), c.after.front() == kTp || c.after.back() == kTp);
    EXPECT_EQ(database.ContainsName("ALB"), c.after.back() == kAlb);
  }
  // The last item deleted leaves an empty list.
  dialogs.shown.clear();
  // The last case left only TP, so row 0 is the final item.
  dialogs.confirmations = {ModalResult::Yes};
  DeleteItemCommand(database, 0, dialogs);
  EXPECT_TRUE(database.empty());
  EXPECT_FALSE(database.ContainsName("TP"));
}

// Each row goes through both modes with a name check that finds no duplicate, so only the number
// texts can decide the result.
TEST(CheckItemTexts, AnyTextInTheNumberBoxesIsCheckedAsTheParserSays) {
  struct Case {
    std::string order, low, high;
    char separator;
    std::optional<std::string_view> refusal;  // the message, or nothing when accepted
  };
  // Long enough to show that length alone is no ground for refusal: this one is refused for its
  // size, while the equally long tiny value below passes as 0.
  const std::string digits(100000, '9');                           // beyond the extended range
  const std::string tiny = "0." + std::string(100000, '0') + "1";  // below it: 0
  const std::string full_width_one = Sjis("１");
  const std::string full_width_space = Sjis("　") + "1";
  const Case cases[] = {
      {"1", "", "", '.', std::nullopt},
      {"1.0", "6.5", "8.3", '.', std::nullopt},
      {" 1 ", "  -2e3", "+.5", '.', std::nullopt},
      {".", "1.", "1e", '.', std::nullopt},
      {tiny, "", "", '.', std::nullopt},
      {"", "", "", '.', texts::kOrderNotANumber},
      {" ", "", "", '.', texts::kOrderNotANumber},
      {"\t1", "", "", '.', texts::kOrderNotANumber},
      {full_width_one, "", "", '.', texts::kOrderNotANumber},
      {full_width_space, "", "", '.', texts::kOrderNotANumber},
      {"1,5", "", "", '.', texts::kOrderNotANumber},
      {"1,5", "", "", ',', std::nullopt},
      {"1.5", "", "", ',', texts::kOrderNotANumber},
      {"?", "", "", '.', texts::kOrderNotANumber},  // what a character Shift-JIS lacks becomes
      {digits, "", "", '.', texts::kOrderNotANumber},
      {"1e5000", "", "", '.', texts::kOrderNotANumber},
      {"1", " ", "", '.', texts::kLowNotANumber},  // a blank is not empty
      {"1", "\t", "", '.', texts::kLowNotANumber},
      {"1", full_width_one, "", '.', texts::kLowNotANumber},
      {"1", "0x10", "inf", '.', texts::kLowNotANumber},
      {"1", "1", "1 000", '.', texts::kHighNotANumber},
      {"1", "", "NaN", '.', texts::kHighNotANumber},
      {"1", "", digits, '.', texts::kHighNotANumber},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.order) + " " + ::testing::PrintToString(c.low) + " " +
                 ::testing::PrintToString(c.high) + " separator " + c.separator);
    for (EditMode mode : {EditMode::Adding, EditMode::Changing}) {
      FakeDialogs dialogs;
      const Item texts{"N", "", c.order, "", c.low, c.high};
      const bool accepted = CheckItemTexts(
          mode, texts, [](std::string_view) { return false; }, dialogs, c.separator);
      EXPECT_EQ(accepted, !c.refusal);
      // At most one message per OK, from the first check that fails: with 0x10 and inf in the two
      // limits, only the low one is reported.
      EXPECT_EQ(dialogs.messages(), c.refusal ? Messages{Info(*c.refusal)} : Messages{});
    }
  }
}

// The name check answers yes to everything, so Adding must refuse each name, and Changing can only
// accept it by never asking.
TEST(CheckItemTexts, TheNameCheckRunsOnlyWhenAddingAndTakesTheNameAsItIs) {
  const std::string long_name(70000, 'N');
  const std::string odd_names[] = {"", " TP", "TP,1", "?", long_name, Sjis("総蛋白"), "\x81"};
  for (const std::string& name : odd_names) {
    std::vector<std::string> asked;
    const auto is_duplicate = [&](std::string_view n) {
      // Stored as a string of its own, since the view need not stay valid after the call.
      asked.emplace_back(n);
      return true;
    };
    FakeDialogs dialogs;
    // The multiplier is valid and the limits are empty, so nothing but the name can cause a
    // refusal. The same odd text in NewName and Unit shows that those two are not checked.
    const Item texts{name, name, "1", name, "", ""};
    EXPECT_FALSE(CheckItemTexts(EditMode::Adding, texts, is_duplicate, dialogs, '.'));
    // One entry, equal to the full name: the check is asked once, with nothing trimmed, cut or
    // converted, even for 70000 bytes or a lone lead byte.
    EXPECT_EQ(asked, std::vector<std::string>{name});
    EXPECT_EQ(dialogs.messages(), Messages{Info(texts::kDuplicateItem)});
    asked.clear();
    dialogs.shown.clear();
    EXPECT_TRUE(CheckItemTexts(EditMode::Changing, texts, is_duplicate, dialogs, '.'));
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(dialogs.shown.empty());
  }
}

TEST_F(ItemEditingTest, TextsWithCommasAndLongTextsAreStoredAsTyped) {
  // The blanks around 2 and the unfinished exponent in 1e pass the number check, and must be
  // stored as typed, not rewritten from the parsed value.
  const Item odd{"A,B", std::string(70000, 'x'), " 2 ", "g,dl", "", "1e"};
  dialog.presses = {{odd}};
  AddItemCommand(database, dialog);
  // Stops the test here if nothing was appended, since the next line reads row 2.
  ASSERT_EQ(database.size(), 3u);
  EXPECT_EQ(database[2], odd);
  EXPECT_TRUE(database.ContainsName("A,B"));
}

}  // namespace
}  // namespace qv
