// The rows of an item's reference intervals as the user edits them: the item
// dialog's button opens the rows dialog over the item's rows; rows are added,
// changed and deleted there, refused as the item dialog refuses its limits,
// kept with the item only through both dialogs' OK, and they follow the
// item's name through renames and deletes in the editor.
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

#include "support/forms_fixture.h"
#include "text/sjis.h"
#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/ItemDialog.h"
#include "ui/RangeRowsModel.h"
#include "ui/RangesDialog.h"
#include "ui/ReportListView.h"

namespace qv {

void PrintTo(const RangeRow& row, std::ostream* out) {
  *out << "{";
  for (int column = 0; column < RangeRow::kFieldCount; ++column) {
    *out << (column ? ", " : "") << ::testing::PrintToString(row.Field(column));
  }
  *out << "}";
}

namespace {

using testing::Action;
using testing::Child;
using testing::FindWindow;
using testing::FormsTest;
using testing::Info;
using testing::WhenModalOpens;
using ui::FromQString;
using ui::ToQString;
using Rows = std::vector<RangeRow>;
using Messages = std::vector<testing::Shown>;

std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }

const RangeRow kMale{"M", "", "", "13.7", "16.8", "7", ""};
const RangeRow kFemale{"F", "", "", "11.6", "14.8", "7", ""};
const RangeRow kK{"", "", "", "", "", "2.5", "6"};
const std::string kHeader = std::string(texts::kDataBaseHeader) + "\r\n";
const std::string kRangesHeader = std::string(texts::kRangesHeader) + "\r\n";

// The rows dialog's boxes by column of RangeRow (the sex has the choice box).
const char* const kBoxes[RangeRow::kFieldCount] = {
    nullptr, "edAgeFrom", "edAgeTo", "edLow", "edHigh", "edCriticalLow", "edCriticalHigh"};

class RangesDialogTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    testing::WriteBytes(dir / "default.edb",
                        kHeader +
                            "Hb,Hb,1,g/dL,11.6,16.8\r\n"
                            "K,K,1,mmol/L,3.6,4.8\r\nTP,TP,1,g/dL,6.6,8.1\r\n");
    testing::WriteBytes(dir / "default.edr", kRangesHeader +
                                                 "Hb,M,,,13.7,16.8,7,\r\n"
                                                 "Hb,F,,,11.6,14.8,7,\r\nK,,,,,,2.5,6\r\n");
    Start();
    ASSERT_TRUE(dialogs.shown.empty());
    ASSERT_EQ(RowsOf("Hb"), (Rows{kMale, kFemale}));
    fmMain->miEditDataBaseClick();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fmDataBase));
  }

  // The rows of `name` in the item database.
  Rows RowsOf(std::string_view name) {
    const std::span<const RangeRow> rows = Items().ranges().Rows(name);
    return {rows.begin(), rows.end()};
  }

  static TfmRanges* Dialog() { return FindWindow<TfmRanges>("fmRanges"); }
  static ui::ReportListView* List() { return Child<ui::ReportListView>(Dialog(), "lvRanges"); }
  static ui::RangeRowsModel* Model() { return static_cast<ui::RangeRowsModel*>(List()->model()); }
  static QComboBox* SexBox() { return Child<QComboBox>(Dialog(), "cbSex"); }
  static QLineEdit* Box(int column) { return Child<QLineEdit>(Dialog(), kBoxes[column]); }
  static void Click(const char* button) {
    QTest::mouseClick(Child<QPushButton>(Dialog(), button), Qt::LeftButton);
  }
  // A key typed in the rows dialog, to its control with the focus.
  static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = Dialog()->focusWidget();
    QTest::keyClick(focus ? focus : Dialog(), key, modifiers);
  }
  // A button's accelerator: the button is pressed at once and released, which
  // clicks it, a moment later.
  static void PressButtonKey(Qt::Key key) {
    Key(key, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([] {
      for (const QPushButton* button : Dialog()->findChildren<QPushButton*>()) {
        if (button->isDown()) return false;
      }
      return true;
    }));
  }
  // The rows as the list shows them, each cell's text.
  static std::vector<std::vector<std::string>> Shown() {
    std::vector<std::vector<std::string>> shown;
    for (int row = 0; row < Model()->rowCount(); ++row) {
      std::vector<std::string> cells;
      for (int column = 0; column < Model()->columnCount(); ++column) {
        cells.push_back(FromQString(Model()->index(row, column).data().toString()));
      }
      shown.push_back(cells);
    }
    return shown;
  }
  static std::optional<int> SelectedRow() {
    const QModelIndexList rows = List()->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    return rows.front().row();
  }
  static void Select(int row) { List()->setCurrentIndex(Model()->index(row, 0)); }
  // The editor as a row, and filling it.
  static RangeRow EditorRow() {
    const std::string_view sexes[] = {"", "M", "F"};
    RangeRow row;
    row.Sex = sexes[SexBox()->currentIndex()];
    for (int column = 1; column < RangeRow::kFieldCount; ++column) {
      row.Field(column) = FromQString(Box(column)->text());
    }
    return row;
  }
  static void Fill(const RangeRow& row) {
    SexBox()->setCurrentIndex(row.Sex.empty() ? 0 : row.Sex == "M" ? 1 : 2);
    for (int column = 1; column < RangeRow::kFieldCount; ++column) {
      Box(column)->setText(ToQString(row.Field(column)));
    }
  }

  // Selects the database row `row` and runs the change command, or the add
  // command without one; `act` works the item dialog once it is open, and
  // must close it.
  void WithItemDialog(std::optional<int> row, const std::function<void(TfmEditItem&)>& act) {
    bool acted = false;
    WhenModalOpens([&](QWidget* modal) {
      EXPECT_EQ(modal, fmEditItem);
      acted = true;
      act(*fmEditItem);
    });
    if (row) {
      auto* list = Child<ui::ReportListView>(fmDataBase, "lvDataBase");
      list->setCurrentIndex(list->model()->index(*row, 0));
      Action(fmDataBase, "miChange")->trigger();
    } else {
      Action(fmDataBase, "miAdd")->trigger();
    }
    EXPECT_TRUE(acted);
    EXPECT_FALSE(fmEditItem->isVisible());
  }
  // From the item dialog, opens the rows dialog with `open` (its button by
  // default); `act` works it once it is open, and must close it.
  static void WithRowsDialog(TfmEditItem& item_dialog, const std::function<void()>& act,
                             const std::function<void()>& open = {}) {
    bool acted = false;
    // Waits for the rows dialog itself, active (so that its accelerators
    // work): an accelerator opens it a moment after its key, while the item
    // dialog is still the modal window.
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (QApplication::activeModalWidget() == Dialog() &&
          QApplication::activeWindow() == Dialog()) {
        timer.stop();
        acted = true;
        act();
      }
    });
    timer.start();
    if (open) {
      open();
      // An accelerator presses its button and releases it a moment later.
      EXPECT_TRUE(QTest::qWaitFor([&] { return acted && !Dialog()->isVisible(); }));
    } else {
      QTest::mouseClick(Child<QPushButton>(&item_dialog, "btnRanges"), Qt::LeftButton);
    }
    EXPECT_TRUE(acted);
    EXPECT_FALSE(Dialog()->isVisible());
  }
  static void ItemOk(TfmEditItem& dialog) {
    QTest::mouseClick(Child<QPushButton>(&dialog, "btnOK"), Qt::LeftButton);
  }
};

TEST_F(RangesDialogTest, TheItemDialogsButtonComesAfterOkAndCancelAndOpensTheRowsDialog) {
  auto* button = Child<QPushButton>(fmEditItem, "btnRanges");
  EXPECT_EQ(button->text(), ToQString(texts::kRangesButton));
  fmEditItem->layout()->activate();
  EXPECT_GT(button->y(), Child<QPushButton>(fmEditItem, "btnOK")->y());
  EXPECT_FALSE(button->isDefault());

  WithItemDialog(0, [&](TfmEditItem& dialog) {
    // The button fits in the dialog's size.
    EXPECT_EQ(dialog.size(), QSize(217, 330));
    EXPECT_LE(dialog.minimumSizeHint().height(), 330);
    // Tab: ... High, OK, Cancel, the rows button, and round to the name.
    Child<QLineEdit>(&dialog, "edHigh")->setFocus();
    std::vector<QString> order;
    for (int i = 0; i < 4; ++i) {
      QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
      order.push_back(dialog.focusWidget()->objectName());
    }
    EXPECT_EQ(order, (std::vector<QString>{"btnOK", "btnCancel", "btnRanges", "edName"}));
    // Alt+R opens the rows dialog over the item's rows.
    WithRowsDialog(
        dialog,
        [] {
          EXPECT_EQ(Model()->rows(), (Rows{kMale, kFemale}));
          Key(Qt::Key_Escape);
        },
        [&] {
          EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
          QTest::keyClick(&dialog, Qt::Key_R, Qt::AltModifier);
        });
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
  });
  EXPECT_EQ(RowsOf("Hb"), (Rows{kMale, kFemale}));
}

TEST_F(RangesDialogTest, TheRowsDialogHasItsListEditorAndButtonsEachReachedByTabAndAccelerator) {
  EXPECT_EQ(Dialog()->windowTitle(), ToQString(texts::kRangesCaption));
  EXPECT_FALSE(Dialog()->isVisible());
  const std::string_view headers[] = {
      texts::kColumnSex,  texts::kColumnAgeFrom,     texts::kColumnAgeTo,       texts::kColumnLow,
      texts::kColumnHigh, texts::kColumnCriticalLow, texts::kColumnCriticalHigh};
  ASSERT_EQ(Model()->columnCount(), RangeRow::kFieldCount);
  for (int column = 0; column < RangeRow::kFieldCount; ++column) {
    EXPECT_EQ(Model()->headerData(column, Qt::Horizontal).toString(), ToQString(headers[column]));
    EXPECT_FALSE(List()->isColumnHidden(column));
  }
  std::vector<QString> sexes;
  for (int i = 0; i < SexBox()->count(); ++i) sexes.push_back(SexBox()->itemText(i));
  EXPECT_EQ(sexes,
            (std::vector<QString>{ToQString(texts::kSexUnspecified), ToQString(texts::kSexMale),
                                  ToQString(texts::kSexFemale)}));
  EXPECT_FALSE(SexBox()->isEditable());
  const std::pair<const char*, std::string_view> buttons[] = {
      {"btnAdd", texts::kMenuAdd},
      {"btnChange", texts::kMenuChange},
      {"btnDelete", texts::kMenuDelete},
      {"btnOK", texts::kOkButton},
      {"btnCancel", texts::kCancelButtonJapanese}};
  for (const auto& [name, caption] : buttons) {
    auto* button = Child<QPushButton>(Dialog(), name);
    EXPECT_EQ(button->text(), ToQString(caption)) << name;
    EXPECT_EQ(button->isDefault(), std::string_view(name) == "btnOK") << name;
  }

  // Each label names its control and takes it there with Alt and its letter.
  struct Label {
    const char* name;
    std::string_view caption;
    Qt::Key key;
    const char* buddy;
  };
  const Label labels[] = {
      {"lbRanges", texts::kLabelRangeList, Qt::Key_V, "lvRanges"},
      {"lbSex", texts::kLabelSex, Qt::Key_S, "cbSex"},
      {"lbAgeFrom", texts::kLabelAgeFrom, Qt::Key_F, "edAgeFrom"},
      {"lbAgeTo", texts::kLabelAgeTo, Qt::Key_T, "edAgeTo"},
      {"lbLow", texts::kLabelLow, Qt::Key_L, "edLow"},
      {"lbHigh", texts::kLabelHigh, Qt::Key_H, "edHigh"},
      {"lbCriticalLow", texts::kLabelCriticalLow, Qt::Key_W, "edCriticalLow"},
      {"lbCriticalHigh", texts::kLabelCriticalHigh, Qt::Key_I, "edCriticalHigh"},
  };
  WithItemDialog(0, [&](TfmEditItem& dialog) {
    WithRowsDialog(dialog, [&] {
      // The item's rows, the sex by its name; the first is selected and in
      // the editor, and the list has the focus.
      EXPECT_EQ(Shown(), (std::vector<std::vector<std::string>>{
                             {Sjis("男性"), "", "", "13.7", "16.8", "7", ""},
                             {Sjis("女性"), "", "", "11.6", "14.8", "7", ""}}));
      EXPECT_EQ(SelectedRow(), std::optional<int>(0));
      EXPECT_EQ(EditorRow(), kMale);
      EXPECT_EQ(Dialog()->focusWidget(), List());

      std::vector<QString> order;
      for (int i = 0; i < 13; ++i) {
        Key(Qt::Key_Tab);
        order.push_back(Dialog()->focusWidget()->objectName());
      }
      EXPECT_EQ(order,
                (std::vector<QString>{"cbSex", "edAgeFrom", "edAgeTo", "edLow", "edHigh",
                                      "edCriticalLow", "edCriticalHigh", "btnAdd", "btnChange",
                                      "btnDelete", "btnOK", "btnCancel", "lvRanges"}));
      for (const Label& label : labels) {
        SCOPED_TRACE(label.name);
        auto* shown = Child<QLabel>(Dialog(), label.name);
        EXPECT_EQ(shown->text(), ToQString(label.caption));
        EXPECT_EQ(shown->buddy(), Child<QWidget>(Dialog(), label.buddy));
        Child<QPushButton>(Dialog(), "btnOK")->setFocus();
        Key(label.key, Qt::AltModifier);
        EXPECT_EQ(Dialog()->focusWidget(), shown->buddy());
      }
      EXPECT_EQ(Model()->rows(), (Rows{kMale, kFemale}));  // no key changed a row
      Key(Qt::Key_Escape);
    });
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
  });
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(RangesDialogTest, RowsAddedChangedAndDeletedAreKeptWithTheItemByBothOks) {
  const RangeRow child{"", "0", "15", "10.5", "", "", ""};
  const RangeRow female{"F", "", "", "11.0", "14.8", "6.5", "20"};
  WithItemDialog(0, [&](TfmEditItem& dialog) {
    WithRowsDialog(dialog, [&] {
      // Added by the keyboard: a child of either sex, under 15.
      Key(Qt::Key_S, Qt::AltModifier);
      Key(Qt::Key_Home);  // 指定なし
      Key(Qt::Key_F, Qt::AltModifier);
      QTest::keyClicks(Box(1), "0");
      Key(Qt::Key_T, Qt::AltModifier);
      QTest::keyClicks(Box(2), "15");
      Key(Qt::Key_L, Qt::AltModifier);
      QTest::keyClicks(Box(3), "10.5");
      for (int column : {4, 5, 6}) Box(column)->clear();
      PressButtonKey(Qt::Key_A);
      EXPECT_EQ(Model()->rows(), (Rows{kMale, kFemale, child}));
      EXPECT_EQ(SelectedRow(), std::optional<int>(2));
      EXPECT_EQ(Shown()[2],
                (std::vector<std::string>{Sjis("指定なし"), "0", "15", "10.5", "", "", ""}));

      // Changed: the selected row takes the editor's; the sex chosen by keys.
      Select(1);
      EXPECT_EQ(EditorRow(), kFemale);
      Fill(female);
      SexBox()->setCurrentIndex(0);
      SexBox()->setFocus();
      Key(Qt::Key_Down);
      Key(Qt::Key_Down);  // 女性
      PressButtonKey(Qt::Key_C);
      EXPECT_EQ(Model()->rows(), (Rows{kMale, female, child}));
      EXPECT_EQ(SelectedRow(), std::optional<int>(1));

      // Deleted: the selected row goes, and no other is selected.
      Select(0);
      PressButtonKey(Qt::Key_D);
      EXPECT_EQ(Model()->rows(), (Rows{female, child}));
      EXPECT_EQ(SelectedRow(), std::nullopt);
      // Enter in a box is OK, the default button.
      Box(1)->setFocus();
      Key(Qt::Key_Return);
    });
    // Not the database's yet: only the item dialog's OK gives them.
    EXPECT_EQ(RowsOf("Hb"), (Rows{kMale, kFemale}));
    // The rows dialog opens again on the rows this showing kept.
    WithRowsDialog(dialog, [&] {
      EXPECT_EQ(Model()->rows(), (Rows{female, child}));
      Click("btnOK");
    });
    ItemOk(dialog);
  });
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(RowsOf("Hb"), (Rows{female, child}));
  EXPECT_EQ(RowsOf("K"), Rows{kK});

  // The next showing of the item starts from the database's rows.
  WithItemDialog(0, [&](TfmEditItem& dialog) {
    WithRowsDialog(dialog, [&] {
      EXPECT_EQ(Model()->rows(), (Rows{female, child}));
      Key(Qt::Key_Escape);
    });
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
  });
}

TEST_F(RangesDialogTest, CancelDropsTheRowsDialogsEditsAndTheItemDialogsCancelDropsWhatItKept) {
  const std::function<void()> cancels[] = {
      [] { Click("btnCancel"); },
      [] { Key(Qt::Key_Escape); },
      [] { Dialog()->close(); },
  };
  WithItemDialog(0, [&](TfmEditItem& dialog) {
    for (const auto& cancel : cancels) {
      WithRowsDialog(dialog, [&] {
        Select(0);
        Click("btnDelete");
        Fill({"", "", "", "1", "2", "", ""});
        Click("btnAdd");
        ASSERT_EQ(Model()->rows().size(), 2u);
        cancel();
      });
      EXPECT_EQ(Dialog()->result(), QDialog::Rejected);
    }
    // Nothing was kept: the rows dialog shows the item's rows.
    WithRowsDialog(dialog, [&] {
      EXPECT_EQ(Model()->rows(), (Rows{kMale, kFemale}));
      Select(0);
      Click("btnDelete");
      Click("btnOK");
    });
    // Kept by the rows dialog, dropped by the item dialog's Cancel, even
    // with the item's texts changed.
    Child<QLineEdit>(&dialog, "edNewName")->setText("HGB");
    QTest::mouseClick(Child<QPushButton>(&dialog, "btnCancel"), Qt::LeftButton);
  });
  EXPECT_EQ(RowsOf("Hb"), (Rows{kMale, kFemale}));
  EXPECT_EQ(Items()[0].NewName, "Hb");
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(RangesDialogTest, ARowThatIsNotNumbersShowsItsMessageAndStaysAsTyped) {
  struct Case {
    RangeRow row;
    std::string_view message;
  };
  const Case cases[] = {
      {{"", "abc", "", "", "", "", ""}, texts::kAgeFromNotANumber},
      {{"M", "18", "x", "", "", "", ""}, texts::kAgeToNotANumber},
      {{"", "", "", " ", "", "", ""}, texts::kLowNotANumber},
      {{"F", "", "", "1", Sjis("１１０"), "", ""}, texts::kHighNotANumber},
      {{"", "", "", "", "", "\t1", ""}, texts::kCriticalLowNotANumber},
      {{"", "", "", "", "", "", "1,5"}, texts::kCriticalHighNotANumber},
      // The first refusal only.
      {{"", "", "", "x", "y", "", ""}, texts::kLowNotANumber},
      {{"", "65", "18", "", "", "", ""}, texts::kAgeToNotAboveAgeFrom},
      {{"", "18", "18", "", "", "", ""}, texts::kAgeToNotAboveAgeFrom},
  };
  WithItemDialog(0, [&](TfmEditItem& dialog) {
    WithRowsDialog(dialog, [&] {
      for (const Case& c : cases) {
        for (const char* button : {"btnAdd", "btnChange"}) {
          SCOPED_TRACE(std::string(button) + " " + std::string(c.message));
          dialogs.shown.clear();
          Select(1);
          Fill(c.row);
          Click(button);
          EXPECT_EQ(dialogs.messages(), Messages{Info(c.message)});
          EXPECT_TRUE(Dialog()->isVisible());
          EXPECT_EQ(EditorRow(), c.row);
          EXPECT_EQ(Model()->rows(), (Rows{kMale, kFemale}));
        }
      }
      // A row that passes is taken as typed, spaces and all.
      dialogs.shown.clear();
      const RangeRow spaced{"", " 1 ", "2.", "", "", "", ""};
      Fill(spaced);
      Click("btnAdd");
      EXPECT_TRUE(dialogs.shown.empty());
      EXPECT_EQ(Model()->rows(), (Rows{kMale, kFemale, spaced}));
      Key(Qt::Key_Escape);
    });
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
  });
  EXPECT_EQ(RowsOf("Hb"), (Rows{kMale, kFemale}));
}

// Rows that make no sense are refused, each with its message: against the
// item's own limits as its dialog holds them where the row leaves one empty;
// a band that overlaps another of the same sex is kept only on Yes.
TEST_F(RangesDialogTest, ARowThatMakesNoSenseIsRefusedAndAnOverlapIsAskedAbout) {
  struct Case {
    RangeRow row;
    std::string_view message;
  };
  const Case cases[] = {
      {{"", "", "", "400", "100", "", ""}, texts::kLowAboveHigh},
      {{"", "", "", "20", "", "", ""}, texts::kLowAboveHigh},  // above the item's High, 16.8
      {{"", "-5", "", "", "", "", ""}, texts::kAgeFromOutOfRange},
      {{"", "", "200", "", "", "", ""}, texts::kAgeToOutOfRange},
      {{"", "", "", "", "", "12", ""}, texts::kCriticalLowNotBelowLow},  // the item's Low, 11.6
      {{"", "", "", "", "", "", "16"}, texts::kCriticalHighNotAboveHigh},
      {{"M", "", "", "13.7", "16.8", "13.7", ""}, texts::kCriticalLowNotBelowLow},
  };
  WithItemDialog(0, [&](TfmEditItem& dialog) {
    WithRowsDialog(dialog, [&] {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message));
        dialogs.shown.clear();
        Fill(c.row);
        Click("btnAdd");
        EXPECT_EQ(dialogs.messages(), Messages{Info(c.message)});
        EXPECT_EQ(EditorRow(), c.row);
        EXPECT_EQ(Model()->rows(), (Rows{kMale, kFemale}));
      }
      // A band for boys, then one for men that overlaps it: asked, kept on Yes.
      dialogs.shown.clear();
      const RangeRow boys{"M", "0", "15", "10", "15", "", ""};
      const RangeRow men{"M", "12", "", "13.7", "16.8", "", ""};
      Fill(boys);
      Click("btnAdd");
      EXPECT_TRUE(dialogs.shown.empty());
      dialogs.confirmations = {ModalResult::No};
      Fill(men);
      Click("btnAdd");
      EXPECT_EQ(dialogs.messages(), Messages{testing::Warning(texts::kOverlappingAgeBands)});
      EXPECT_EQ(Model()->rows(), (Rows{kMale, kFemale, boys}));
      dialogs.confirmations = {ModalResult::Yes};
      Click("btnAdd");
      EXPECT_EQ(Model()->rows(), (Rows{kMale, kFemale, boys, men}));
      // Changing a row is checked against the others, not against itself.
      dialogs.shown.clear();
      Select(3);
      Fill({"M", "15", "", "13.7", "16.8", "", ""});
      Click("btnChange");
      EXPECT_TRUE(dialogs.shown.empty());
      Key(Qt::Key_Escape);
    });
    // The item's own limits as its dialog holds them now: a critical low of
    // 6 is refused once the item's Low is 5.
    Child<QLineEdit>(&dialog, "edLow")->setText("5");
    WithRowsDialog(dialog, [&] {
      dialogs.shown.clear();
      Fill({"", "", "", "", "", "6", ""});
      Click("btnAdd");
      EXPECT_EQ(dialogs.messages(), Messages{Info(texts::kCriticalLowNotBelowLow)});
      Key(Qt::Key_Escape);
    });
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
  });
}

TEST_F(RangesDialogTest, ChangeAndDeleteWithoutASelectedRowDoNothing) {
  WithItemDialog(0, [&](TfmEditItem& dialog) {
    WithRowsDialog(dialog, [&] {
      List()->clearSelection();
      Fill({"", "", "", "1", "2", "", ""});
      Click("btnChange");
      Click("btnDelete");
      EXPECT_EQ(Model()->rows(), (Rows{kMale, kFemale}));
      Click("btnOK");
    });
    ItemOk(dialog);
  });
  EXPECT_EQ(RowsOf("Hb"), (Rows{kMale, kFemale}));
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(RangesDialogTest, ANewItemTakesTheRowsMadeForItAndAnItemWithoutRowsStartsEmpty) {
  const RangeRow row{"", "", "", "", "", "", "10"};
  WithItemDialog(std::nullopt, [&](TfmEditItem& dialog) {
    Child<QLineEdit>(&dialog, "edName")->setText("CRP");
    Child<QLineEdit>(&dialog, "edNewName")->setText("CRP");
    Child<QLineEdit>(&dialog, "edOrder")->setText("1");
    WithRowsDialog(dialog, [&] {
      // No rows: the editor is empty and starts at the sex.
      EXPECT_EQ(Model()->rowCount(), 0);
      EXPECT_EQ(EditorRow(), RangeRow{});
      EXPECT_EQ(Dialog()->focusWidget(), SexBox());
      QTest::keyClicks(Box(6), "10");
      Click("btnAdd");
      Click("btnOK");
    });
    ItemOk(dialog);
  });
  EXPECT_EQ(Items().size(), 4u);
  EXPECT_EQ(RowsOf("CRP"), Rows{row});

  // TP has no rows.
  WithItemDialog(2, [&](TfmEditItem& dialog) {
    WithRowsDialog(dialog, [] {
      EXPECT_EQ(Model()->rowCount(), 0);
      EXPECT_EQ(EditorRow(), RangeRow{});
      Click("btnOK");
    });
    ItemOk(dialog);
  });
  EXPECT_FALSE(Items().ranges().HasRows("TP"));
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(RangesDialogTest, RowsFollowTheirItemThroughRenamesAndDeletesInTheEditor) {
  auto* list = Child<ui::ReportListView>(fmDataBase, "lvDataBase");
  // In place: the list's Name cell.
  list->model()->setData(list->model()->index(0, 0), QStringLiteral("HGB"));
  EXPECT_EQ(Items()[0].Name, "HGB");
  EXPECT_EQ(RowsOf("HGB"), (Rows{kMale, kFemale}));
  EXPECT_FALSE(Items().ranges().HasRows("Hb"));

  // Through the item dialog, with the rows dialog left alone.
  WithItemDialog(1, [&](TfmEditItem& dialog) {
    Child<QLineEdit>(&dialog, "edName")->setText("KK");
    ItemOk(dialog);
  });
  EXPECT_EQ(RowsOf("KK"), Rows{kK});
  EXPECT_FALSE(Items().ranges().HasRows("K"));

  // Renamed with rows edited in the same showing: the new name takes them.
  const RangeRow edited{"", "", "", "", "", "2", "7"};
  WithItemDialog(1, [&](TfmEditItem& dialog) {
    Child<QLineEdit>(&dialog, "edName")->setText("K");
    WithRowsDialog(dialog, [&] {
      Fill(edited);
      Click("btnChange");
      Click("btnOK");
    });
    ItemOk(dialog);
  });
  EXPECT_EQ(RowsOf("K"), Rows{edited});
  EXPECT_FALSE(Items().ranges().HasRows("KK"));

  // Deleting the item deletes its name's rows; No keeps both.
  list->setCurrentIndex(list->model()->index(1, 0));
  dialogs.confirmations = {ModalResult::No, ModalResult::Yes};
  Action(fmDataBase, "miDelete")->trigger();
  EXPECT_EQ(RowsOf("K"), Rows{edited});
  Action(fmDataBase, "miDelete")->trigger();
  EXPECT_EQ(Items().size(), 2u);
  EXPECT_FALSE(Items().ranges().HasRows("K"));
  EXPECT_EQ(RowsOf("HGB"), (Rows{kMale, kFemale}));
}

TEST_F(RangesDialogTest, RowsEditedInTheDialogsAreSavedBesideTheDatabase) {
  WithItemDialog(1, [&](TfmEditItem& dialog) {
    WithRowsDialog(dialog, [&] {
      Fill({"M", "", "65", "", "", "2.8", "5.8"});
      Click("btnAdd");
      Click("btnOK");
    });
    ItemOk(dialog);
  });
  dialogs.save_files = {dir / "saved.edb"};
  Action(fmMain, "miSaveDataBase")->trigger();
  EXPECT_EQ(testing::ReadBytes(dir / "saved.edr"),
            kRangesHeader +
                "Hb,M,,,13.7,16.8,7,\r\nHb,F,,,11.6,14.8,7,\r\nK,,,,,,2.5,6\r\n"
                "K,M,,65,,,2.8,5.8\r\n");
}

}  // namespace
}  // namespace qv
