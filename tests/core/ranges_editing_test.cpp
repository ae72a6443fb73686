// The editing commands keep the rows of the reference intervals with the
// items' names: the item dialog's rows, renames and deletes.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/item_editing.h"
#include "support/fake_dialogs.h"

namespace qv {
namespace {

using testing::FakeDialogs;
using Rows = std::vector<RangeRow>;

RangeRow Low(std::string low) { return {"", "", "", std::move(low), "", "", ""}; }

// What the item dialog answers: OK with its texts and rows, or Cancel.
struct Answer {
  std::optional<Item> item;  // nothing: Cancel
  std::optional<Rows> rows;  // nothing: the rows as they came
};

// The item dialog with its rows dialog, answering from a script and
// recording the rows it was given.
class RowsItemDialog : public ItemDialog {
 public:
  std::deque<Answer> answers;
  std::vector<Rows> given;

  std::optional<Item> Edit(EditMode, const Item&) override {
    ADD_FAILURE() << "the commands open the dialog with its rows";
    return std::nullopt;
  }
  std::optional<EditedItem> EditWithRanges(EditMode, const Item&, const Rows& ranges) override {
    given.push_back(ranges);
    const Answer answer = answers.front();
    answers.pop_front();
    if (!answer.item) return std::nullopt;
    return EditedItem{*answer.item, answer.rows.value_or(ranges)};
  }
};

// Only the six texts, as a dialog without a rows dialog gives them.
class PlainItemDialog : public ItemDialog {
 public:
  Item answer;
  std::optional<Item> Edit(EditMode, const Item&) override { return answer; }
};

Item Named(std::string name) { return {std::move(name), "X", "1", "", "", ""}; }

// The database: TP, ALB, TP (two items of one name); rows for TP and ALB,
// and rows waiting for an item named GLU.
class RangesEditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    database.Append({Named("TP"), Named("ALB"), Named("TP")});
    database.ranges().SetRows("TP", {Low("tp")});
    database.ranges().SetRows("ALB", {Low("alb")});
    database.ranges().SetRows("GLU", {Low("glu")});
  }
  std::vector<std::string> LowsOf(std::string_view name) const {
    std::vector<std::string> lows;
    for (const RangeRow& row : database.ranges().Rows(name)) lows.push_back(row.Low);
    return lows;
  }
  using Lows = std::vector<std::string>;

  ItemDatabase database;
  FakeDialogs dialogs;
  RowsItemDialog dialog;
};

TEST_F(RangesEditingTest, TheDialogShowsTheNamesRowsAndItsOkKeepsThem) {
  dialog.answers = {{Named("ALB"), Rows{Low("new"), Low("two")}}};
  ChangeItemCommand(database, 1, dialog);
  EXPECT_EQ(dialog.given, std::vector<Rows>{{Low("alb")}});
  EXPECT_EQ(LowsOf("ALB"), (Lows{"new", "two"}));

  dialog.answers = {{std::nullopt, Rows{}}};  // Cancel drops what the rows dialog did
  ChangeItemCommand(database, 1, dialog);
  EXPECT_EQ(LowsOf("ALB"), (Lows{"new", "two"}));

  dialog.answers = {{Named("ALB"), Rows{}}};  // every row deleted
  ChangeItemCommand(database, 1, dialog);
  EXPECT_TRUE(LowsOf("ALB").empty());
}

TEST_F(RangesEditingTest, RowsFollowARenameInTheDialog) {
  struct Case {
    const char* what;
    std::size_t row;
    Answer answer;
    Lows old_after, new_after;
    std::string new_name;
  };
  const Case cases[] = {
      {"the last ALB renamed: its rows go with it", 1, {Named("AL"), {}}, {}, {"alb"}, "AL"},
      {"a TP renamed, another TP left: a copy", 0, {Named("T"), {}}, {"tp"}, {"tp"}, "T"},
      {"onto GLU, which has rows: they stay", 1, {Named("GLU"), {}}, {}, {"glu"}, "GLU"},
      {"onto GLU with rows edited: the edited rows",
       1,
       {Named("GLU"), Rows{Low("e")}},
       {},
       {"e"},
       "GLU"},
      {"renamed with rows edited", 1, {Named("AL"), Rows{Low("e")}}, {}, {"e"}, "AL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    database.Clear();
    SetUp();
    const std::string old_name = database[c.row].Name;
    dialog.answers = {c.answer};
    ChangeItemCommand(database, c.row, dialog);
    EXPECT_EQ(LowsOf(old_name), c.old_after);
    EXPECT_EQ(LowsOf(c.new_name), c.new_after);
  }
}

TEST_F(RangesEditingTest, AddGivesNoRowsAndKeepsThoseMade) {
  dialog.answers = {{Named("K"), Rows{Low("k")}}, {Named("GLU"), std::nullopt}};
  AddItemCommand(database, dialog);
  AddItemCommand(database, dialog);
  EXPECT_EQ(dialog.given, (std::vector<Rows>{{}, {}}));
  EXPECT_EQ(LowsOf("K"), Lows{"k"});
  EXPECT_EQ(LowsOf("GLU"), Lows{"glu"});  // rows that waited for the name apply now
}

TEST_F(RangesEditingTest, DeletingTheLastItemOfANameDeletesItsRows) {
  dialogs.confirmations = {ModalResult::No, ModalResult::Yes, ModalResult::Yes, ModalResult::Yes};
  DeleteItemCommand(database, 1, dialogs);  // No
  EXPECT_EQ(LowsOf("ALB"), Lows{"alb"});
  DeleteItemCommand(database, 1, dialogs);  // ALB, the last of its name
  EXPECT_TRUE(LowsOf("ALB").empty());
  DeleteItemCommand(database, 0, dialogs);  // a TP: another is left
  EXPECT_EQ(LowsOf("TP"), Lows{"tp"});
  DeleteItemCommand(database, 0, dialogs);
  EXPECT_TRUE(LowsOf("TP").empty());
  EXPECT_EQ(LowsOf("GLU"), Lows{"glu"});  // no item ever had it
}

TEST_F(RangesEditingTest, RowsFollowARenameInPlace) {
  RenameItem(database, 1, "Alb");
  EXPECT_TRUE(LowsOf("ALB").empty());
  EXPECT_EQ(LowsOf("Alb"), Lows{"alb"});
  RenameItem(database, 0, "TP1");
  EXPECT_EQ(LowsOf("TP"), Lows{"tp"});
  EXPECT_EQ(LowsOf("TP1"), Lows{"tp"});
}

TEST_F(RangesEditingTest, ADialogWithoutRowsLeavesThemAsTheyWere) {
  PlainItemDialog plain;
  plain.answer = Named("TP");
  ChangeItemCommand(database, 0, plain);
  EXPECT_EQ(LowsOf("TP"), Lows{"tp"});
  plain.answer = Named("AL");
  ChangeItemCommand(database, 1, plain);
  EXPECT_EQ(LowsOf("AL"), Lows{"alb"});
}

}  // namespace
}  // namespace qv
