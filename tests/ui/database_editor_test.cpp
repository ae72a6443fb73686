// The database editor and the item dialog as the user works them: the list
// is the item database itself, the dialog checks on OK and stays open on a
// failure, and edits reach the next import and conversion without saving.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleHints>
#include <iostream>

#include "support/forms_fixture.h"
#include "text/sjis.h"
#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/ItemDialog.h"
#include "ui/ReportListView.h"

namespace qv {

void PrintTo(const Item& item, std::ostream* out) {
  *out << "{";
  for (int column = 0; column < Item::kFieldCount; ++column) {
    *out << (column ? ", " : "") << ::testing::PrintToString(item.Field(column));
  }
  *out << "}";
}

namespace {

using testing::Action;
using testing::Child;
using testing::FormsTest;
using testing::Info;
using testing::Shown;
using testing::WhenModalOpens;
using testing::WriteBytes;
using ui::FromQString;
using ui::ToQString;
using ItemList = std::vector<Item>;
using Messages = std::vector<Shown>;
using Lines = std::vector<std::string>;

std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }

const Item kTp{"TP", "TP", "1", "g/dl", "6.5", "8.3"};
const Item kAlb{"ALB", "Alb", "1", "g/dl", "3.8", "5.3"};
const std::string kHeader = std::string(texts::kDataBaseHeader) + "\r\n";

// The item dialog's boxes and buttons, and the six texts its boxes hold.
QLineEdit* Box(TfmEditItem& dialog, const char* name) { return Child<QLineEdit>(&dialog, name); }
QPushButton* Button(TfmEditItem& dialog, const char* name) {
  return Child<QPushButton>(&dialog, name);
}
Item BoxTexts(TfmEditItem& dialog) {
  const char* const names[Item::kFieldCount] = {"edName", "edNewName", "edOrder",
                                                "edUnit", "edLow",     "edHigh"};
  Item item;
  for (int column = 0; column < Item::kFieldCount; ++column) {
    item.Field(column) = FromQString(Box(dialog, names[column])->text());
  }
  return item;
}

// Counts the modal windows that open while it lives and closes each with
// Cancel, for commands that must not show one.
class ModalWatch {
 public:
  ModalWatch() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ++opened;
        dialog->reject();
      }
    });
    timer_.start();
  }
  int opened = 0;

 private:
  QTimer timer_;
};

class DatabaseEditorTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    WriteBytes(dir / "default.edb", kHeader + "TP,TP,1,g/dl,6.5,8.3\r\nALB,Alb,1,g/dl,3.8,5.3\r\n");
    Start();
    ASSERT_TRUE(dialogs.shown.empty());
    fmMain->miEditDataBaseClick();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fmDataBase));
  }

  ui::ReportListView* List() { return Child<ui::ReportListView>(fmDataBase, "lvDataBase"); }
  QAbstractItemModel* Model() { return List()->model(); }
  // The selected row, if any.
  std::optional<std::size_t> SelectedRow() {
    const QModelIndexList rows = List()->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    return static_cast<std::size_t>(rows.front().row());
  }
  // The rows as the list shows them.
  ItemList Rows() {
    ItemList rows;
    for (int row = 0; row < Model()->rowCount(); ++row) {
      Item item;
      for (int column = 0; column < Item::kFieldCount; ++column) {
        item.Field(column) = FromQString(Model()->index(row, column).data().toString());
      }
      rows.push_back(item);
    }
    return rows;
  }
  // The list and the database agree, and the name check sees every name.
  void ExpectRows(const ItemList& expected) {
    EXPECT_EQ(Items().items(), expected);
    EXPECT_EQ(Rows(), expected);
    for (const Item& item : expected) EXPECT_TRUE(Items().ContainsName(item.Name));
  }
  void Select(int row) {
    List()->setCurrentIndex(Model()->index(row, 0));
    ASSERT_EQ(SelectedRow(), std::optional<std::size_t>(row));
  }
  // Where a row's cell stands in the list's viewport.
  QPoint CellCenter(int row, int column = 0) {
    return List()->visualRect(Model()->index(row, column)).center();
  }
  QPoint BelowTheRows() {
    QWidget* viewport = List()->viewport();
    return {20, viewport->height() - 5};
  }
  // A real double click (press, release, press, double click, release) at a
  // point of the viewport.
  void DoubleClick(QPoint in_viewport) {
    QWidget* viewport = List()->viewport();
    QTest::mouseDClick(fmDataBase->windowHandle(), Qt::LeftButton, {},
                       viewport->mapTo(fmDataBase, in_viewport));
  }

  // Runs `command`, which shows the item dialog; `act` works the real dialog
  // once it is open, and must close it.
  void WithItemDialog(const std::function<void()>& command,
                      const std::function<void(TfmEditItem&)>& act) {
    bool acted = false;
    WhenModalOpens([&](QWidget* modal) {
      EXPECT_EQ(modal, fmEditItem);
      acted = true;
      act(*fmEditItem);
    });
    command();
    EXPECT_TRUE(acted);
    EXPECT_FALSE(fmEditItem->isVisible());
  }
  static void Fill(TfmEditItem& dialog, const Item& item) {
    QLineEdit* boxes[] = {Box(dialog, "edName"), Box(dialog, "edNewName"), Box(dialog, "edOrder"),
                          Box(dialog, "edUnit"), Box(dialog, "edLow"),     Box(dialog, "edHigh")};
    for (int column = 0; column < Item::kFieldCount; ++column) {
      boxes[column]->setText(ToQString(item.Field(column)));
    }
  }
  static void Press(QWidget* widget, int key) {
    QTest::keyClick(widget, static_cast<Qt::Key>(key));
  }
};

TEST_F(DatabaseEditorTest, EditorWindowHasItsMenuAndAListOfSixColumnsOverTheDatabase) {
  EXPECT_EQ(fmDataBase->windowTitle(), ToQString(texts::kDataBaseCaption));
  EXPECT_EQ(fmDataBase->pos(), QPoint(231, 173));
  EXPECT_EQ(fmDataBase->size(), QSize(696, 480));

  EXPECT_EQ(fmDataBase->menuBar(), Child<QMenuBar>(fmDataBase, "mmDataBase"));
  EXPECT_EQ(Child<QMenuBar>(fmDataBase, "mmDataBase")->objectName(), QLatin1String("mmDataBase"));
  const QList<QAction*> menus = Child<QMenuBar>(fmDataBase, "mmDataBase")->actions();
  ASSERT_EQ(menus.size(), 1);
  EXPECT_EQ(menus[0]->text(), ToQString(texts::kMenuEdit));
  const std::pair<const char*, std::string_view> items[] = {{"miAdd", texts::kMenuAdd},
                                                            {"miChange", texts::kMenuChange},
                                                            {"miDelete", texts::kMenuDelete}};
  const QList<QAction*> actions = menus[0]->menu()->actions();
  ASSERT_EQ(actions.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(actions[i]->objectName(), QLatin1String(items[i].first));
    EXPECT_EQ(actions[i]->text(), ToQString(items[i].second));
    EXPECT_TRUE(actions[i]->shortcut().isEmpty());
  }

  ui::ReportListView* list = List();
  EXPECT_EQ(list->objectName(), QLatin1String("lvDataBase"));
  EXPECT_EQ(fmDataBase->centralWidget(), list);
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_FALSE(list->isSortingEnabled());
  EXPECT_FALSE(list->rootIsDecorated());
  const std::string_view captions[] = {texts::kColumnName,  texts::kColumnNewName,
                                       texts::kColumnOrder, texts::kColumnUnit,
                                       texts::kColumnLow,   texts::kColumnHigh};
  ASSERT_EQ(Model()->columnCount(), 6);
  for (int column = 0; column < 6; ++column) {
    EXPECT_EQ(Model()->headerData(column, Qt::Horizontal).toString(), ToQString(captions[column]));
    EXPECT_EQ(list->header()->sectionSize(column), 100) << column;
    EXPECT_EQ(list->header()->visualIndex(column), column);
    // Only the Name is edited in place.
    EXPECT_EQ(Model()->flags(Model()->index(0, column)).testFlag(Qt::ItemIsEditable), column == 0);
  }
  ExpectRows({kTp, kAlb});
  // Showing the editor leaves the main window usable beside it.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(fmMain->isVisible());
  EXPECT_TRUE(fmMain->isEnabled());
}

TEST_F(DatabaseEditorTest, TheListFollowsLoadsMergesAndClearsMadeByTheMainWindow) {
  QAbstractItemModelTester tester(Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  WriteBytes(dir / "a.edb", kHeader + "GLU,Glu,1,mg/dl,70,110\r\n");
  WriteBytes(dir / "b.edb", kHeader + "GLU,X,1,,,\r\nNA,Na,1,mmol/l,135,145\r\n");
  const Item glu{"GLU", "Glu", "1", "mg/dl", "70", "110"};
  const Item na{"NA", "Na", "1", "mmol/l", "135", "145"};

  dialogs.open_files = {dir / "a.edb", dir / "b.edb", dir / "missing.edb"};
  fmMain->miLoadDataBaseClick();
  ExpectRows({glu});
  Select(0);
  fmMain->miAddDataBaseClick();
  ExpectRows({glu, na});
  EXPECT_EQ(SelectedRow(), std::optional<std::size_t>(0));
  fmMain->miLoadDataBaseClick();  // a missing file: the list stays, and its selection
  ExpectRows({glu, na});
  EXPECT_EQ(SelectedRow(), std::optional<std::size_t>(0));
  dialogs.open_files = {dir / "a.edb"};
  fmMain->miLoadDataBaseClick();
  ExpectRows({glu});
  EXPECT_EQ(SelectedRow(), std::nullopt);
  Items().Clear();
  ExpectRows({});
  QApplication::processEvents();
  EXPECT_FALSE(List()->indexAt(QPoint(5, 5)).isValid());
}

TEST_F(DatabaseEditorTest, ClosingTheEditorOnlyHidesItAndTheMenuBringsItBack) {
  Select(1);
  fmDataBase->close();
  EXPECT_FALSE(fmDataBase->isVisible());
  EXPECT_TRUE(fmMain->isVisible());
  ExpectRows({kTp, kAlb});
  Action(fmMain, "miEditDataBase")->trigger();
  EXPECT_TRUE(fmDataBase->isVisible());
  ExpectRows({kTp, kAlb});
  EXPECT_EQ(SelectedRow(), std::optional<std::size_t>(1));
}

// Whatever state the editor was left in, the menu brings it back shown, not
// minimised, in front; a maximised editor that was minimised comes back
// maximised.
TEST_F(DatabaseEditorTest, TheMenuBringsAMinimisedEditorBackRestoredAndRaised) {
  struct Case {
    const char* what;
    std::function<void()> leave;
    bool maximised;
  };
  const Case cases[] = {
      {"open", [] {}, false},
      {"closed", [this] { fmDataBase->close(); }, false},
      {"minimised", [this] { fmDataBase->showMinimized(); }, false},
      {"maximised, then minimised",
       [this] {
         fmDataBase->showMaximized();
         fmDataBase->setWindowState(fmDataBase->windowState() | Qt::WindowMinimized);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fmDataBase->showNormal();
    c.leave();
    QApplication::processEvents();
    fmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fmMain));
    Action(fmMain, "miEditDataBase")->trigger();
    EXPECT_TRUE(fmDataBase->isVisible());
    EXPECT_FALSE(fmDataBase->isMinimized());
    EXPECT_EQ(fmDataBase->isMaximized(), c.maximised);
    EXPECT_TRUE(QTest::qWaitForWindowActive(fmDataBase));
  }
  fmDataBase->showNormal();
  ExpectRows({kTp, kAlb});
}

TEST_F(DatabaseEditorTest, ItemDialogHasItsBoxesInTabOrderWithTheFocusOnTheNameWhenShown) {
  EXPECT_EQ(fmEditItem->windowTitle(), ToQString(texts::kEditItemCaption));
  EXPECT_EQ(fmEditItem->pos(), QPoint(750, 249));
  EXPECT_EQ(fmEditItem->size(), QSize(217, 330));
  EXPECT_TRUE(
      fmEditItem->windowFlags().testFlags(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
  const std::pair<QLabel*, std::string_view> labels[] = {
      {Child<QLabel>(fmEditItem, "lbName"), texts::kColumnName},
      {Child<QLabel>(fmEditItem, "lbNewName"), texts::kColumnNewName},
      {Child<QLabel>(fmEditItem, "lbOrder"), texts::kColumnOrder},
      {Child<QLabel>(fmEditItem, "lbUnit"), texts::kColumnUnit},
      {Child<QLabel>(fmEditItem, "lbLow"), texts::kColumnLow},
      {Child<QLabel>(fmEditItem, "lbHigh"), texts::kColumnHigh}};
  fmEditItem->layout()->activate();
  int previous_top = -1;
  for (const auto& [label, caption] : labels) {
    EXPECT_EQ(label->text(), ToQString(caption));
    ASSERT_NE(label->buddy(), nullptr);
    EXPECT_GT(label->y(), previous_top);  // top to bottom, each label over its box
    EXPECT_GT(label->buddy()->y(), label->y());
    previous_top = label->buddy()->y();
  }
  EXPECT_EQ(Child<QPushButton>(fmEditItem, "btnOK")->text(), ToQString(texts::kOkButton));
  EXPECT_EQ(Child<QPushButton>(fmEditItem, "btnCancel")->text(), ToQString(texts::kCancelButton));
  EXPECT_TRUE(Child<QPushButton>(fmEditItem, "btnOK")->isDefault());
  EXPECT_FALSE(Child<QPushButton>(fmEditItem, "btnCancel")->isDefault());

  // Tab goes through the six boxes, then OK and Cancel; each showing starts on
  // the name, even after the last one ended on another control.
  for (int showing = 0; showing < 2; ++showing) {
    WithItemDialog([this] { fmDataBase->miAddClick(); },
                   [&](TfmEditItem& dialog) {
                     EXPECT_EQ(dialog.focusWidget(), Box(dialog, "edName")) << showing;
                     std::vector<QString> order;
                     for (int i = 0; i < 7; ++i) {
                       Press(dialog.focusWidget(), Qt::Key_Tab);
                       order.push_back(dialog.focusWidget()->objectName());
                     }
                     EXPECT_EQ(order,
                               (std::vector<QString>{"edNewName", "edOrder", "edUnit", "edLow",
                                                     "edHigh", "btnOK", "btnCancel"}));
                     Press(dialog.focusWidget(), Qt::Key_Escape);
                   });
  }
  ExpectRows({kTp, kAlb});
}

TEST_F(DatabaseEditorTest, CancelEscAndTheCloseBoxLeaveTheListUnchanged) {
  struct Way {
    const char* what;
    std::function<void(TfmEditItem&)> close;
  };
  const Way ways[] = {
      {"Cancel", [](TfmEditItem& d) { QTest::mouseClick(Button(d, "btnCancel"), Qt::LeftButton); }},
      {"Esc", [](TfmEditItem& d) { Press(d.focusWidget(), Qt::Key_Escape); }},
      {"close box", [](TfmEditItem& d) { d.close(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    for (bool adding : {true, false}) {
      Select(1);
      WithItemDialog(
          [&] {
            adding ? Action(fmDataBase, "miAdd")->trigger()
                   : Action(fmDataBase, "miChange")->trigger();
          },
          [&](TfmEditItem& dialog) {
            EXPECT_EQ(dialog.mode(), adding ? EditMode::Adding : EditMode::Changing);
            QTest::keyClicks(Box(dialog, "edName"), "GLU");
            Fill(dialog, {"GLU", "Glu", "1", "mg/dl", "", ""});
            way.close(dialog);
          });
      EXPECT_EQ(fmEditItem->result(), QDialog::Rejected);
      ExpectRows({kTp, kAlb});
      EXPECT_TRUE(dialogs.shown.empty());
    }
  }
}

TEST_F(DatabaseEditorTest, EnterWithAFailingCheckShowsItsMessageAndKeepsTheDialogAndItsInput) {
  struct Case {
    Item texts;
    std::string_view message;
  };
  const Case cases[] = {
      {{"TP", "x", "1", "", "", ""}, texts::kDuplicateItem},
      {{"GLU", "Glu", "", "mg/dl", "", ""}, texts::kOrderNotANumber},
      {{"GLU", "Glu", "1", "mg/dl", " ", ""}, texts::kLowNotANumber},
      {{"GLU", "Glu", "1", "mg/dl", "70", Sjis("１１０")}, texts::kHighNotANumber},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    dialogs.shown.clear();
    WithItemDialog([this] { fmDataBase->miAddClick(); },
                   [&](TfmEditItem& dialog) {
                     Fill(dialog, c.texts);
                     Press(Box(dialog, "edName"), Qt::Key_Return);
                     EXPECT_TRUE(dialog.isVisible());
                     EXPECT_EQ(dialogs.messages(), Messages{Info(c.message)});
                     EXPECT_EQ(BoxTexts(dialog), c.texts);
                     Press(Box(dialog, "edName"), Qt::Key_Escape);
                   });
    ExpectRows({kTp, kAlb});
  }
}

TEST_F(DatabaseEditorTest, AddAppendsTheTextsAsTypedAndChangeWritesThemBackInPlace) {
  // Adding: the boxes start empty; texts are kept as typed, a comma included.
  const Item glu{"GLU", Sjis("血糖"), "1.0", "mg/dl,F", "", ""};
  WithItemDialog([this] { Action(fmDataBase, "miAdd")->trigger(); },
                 [&](TfmEditItem& dialog) {
                   EXPECT_EQ(BoxTexts(dialog), Item{});
                   QTest::keyClicks(Box(dialog, "edName"), "GLU");
                   Box(dialog, "edNewName")->setText(ToQString(glu.NewName));
                   QTest::keyClicks(Box(dialog, "edOrder"), "1.0");
                   QTest::keyClicks(Box(dialog, "edUnit"), "mg/dl,F");
                   Press(Box(dialog, "edUnit"), Qt::Key_Return);
                 });
  ExpectRows({kTp, kAlb, glu});

  // Changing: the boxes hold the selected row; renaming it to a name that is
  // present is accepted, and the row keeps its place.
  Select(2);
  const Item renamed{"TP", "Glu", " 2 ", "mg/dl", "-1e2", ".5"};
  WithItemDialog([this] { fmDataBase->Change(); },
                 [&](TfmEditItem& dialog) {
                   EXPECT_EQ(dialog.mode(), EditMode::Changing);
                   EXPECT_EQ(BoxTexts(dialog), glu);
                   EXPECT_EQ(dialog.focusWidget(), Box(dialog, "edName"));
                   EXPECT_EQ(Box(dialog, "edName")->selectedText(), "GLU");
                   Fill(dialog, renamed);
                   QTest::mouseClick(Button(dialog, "btnOK"), Qt::LeftButton);
                 });
  EXPECT_TRUE(dialogs.shown.empty());
  ExpectRows({kTp, kAlb, renamed});
  EXPECT_FALSE(Items().ContainsName("GLU"));
  EXPECT_EQ(SelectedRow(), std::optional<std::size_t>(2));
}

TEST_F(DatabaseEditorTest, OddTextsInTheBoxesAreStoredAsTheirShiftJisBytes) {
  // A text longer than a line edit's usual limit, a character Shift-JIS cannot
  // hold (stored as "?"), a tab, a full-width digit in a free-text field, and
  // bytes that are not text at all (an LF byte of a loaded field among them),
  // which the boxes give back unchanged. Text pasted with line breaks keeps
  // its first line: a field never holds a line break the file would split.
  const std::string long_text(40000, 'L');
  const Item odd{long_text,
                 "\xA0\xFD"
                 "x\x81",
                 "1",
                 "a\tb\nc",
                 "",
                 ""};
  Items().Append(odd);
  Select(2);
  WithItemDialog([this] { fmDataBase->Change(); },
                 [&](TfmEditItem& dialog) {
                   EXPECT_EQ(BoxTexts(dialog), odd);
                   Press(Box(dialog, "edName"), Qt::Key_Return);  // unchanged
                 });
  ExpectRows({kTp, kAlb, odd});

  WithItemDialog(
      [this] { fmDataBase->miAddClick(); },
      [&](TfmEditItem& dialog) {
        Box(dialog, "edName")->setText(QString::fromUtf8("K\U0001F600") + ToQString(long_text));
        Box(dialog, "edNewName")->setText(QString::fromUtf8("１"));
        Box(dialog, "edOrder")->setText(QStringLiteral("2"));
        Box(dialog, "edUnit")->setText(QStringLiteral("mg\r\ndl"));  // pasted
        Press(Box(dialog, "edName"), Qt::Key_Return);
      });
  ExpectRows({kTp, kAlb, odd, {"K?" + long_text, Sjis("１"), "2", "mg", "", ""}});
}

TEST_F(DatabaseEditorTest, DoubleClickChangesTheRowUnderItAndOnEmptySpaceDoesNothing) {
  // A double click on a row selects it and opens the dialog on it; the click
  // on an already selected row does not start an in-place edit afterwards.
  Select(0);
  WithItemDialog([&] { DoubleClick(CellCenter(1, 2)); },
                 [&](TfmEditItem& dialog) {
                   EXPECT_EQ(BoxTexts(dialog), kAlb);
                   Box(dialog, "edNewName")->setText(QStringLiteral("Albumin"));
                   Press(Box(dialog, "edNewName"), Qt::Key_Return);
                 });
  ExpectRows({kTp, {"ALB", "Albumin", "1", "g/dl", "3.8", "5.3"}});
  WithItemDialog([&] { DoubleClick(CellCenter(1, 0)); },
                 [&](TfmEditItem& dialog) { Press(Box(dialog, "edName"), Qt::Key_Escape); });
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 200);
  EXPECT_EQ(List()->findChild<QLineEdit*>(), nullptr);

  // On empty space the press clears the selection, so nothing changes.
  ASSERT_EQ(SelectedRow(), std::optional<std::size_t>(1));
  ModalWatch watch;
  DoubleClick(BelowTheRows());
  QApplication::processEvents();
  EXPECT_EQ(SelectedRow(), std::nullopt);
  EXPECT_EQ(watch.opened, 0);
}

TEST_F(DatabaseEditorTest, ChangeAndDeleteWithoutASelectionDoNothing) {
  ModalWatch watch;
  List()->clearSelection();
  Action(fmDataBase, "miChange")->trigger();
  Action(fmDataBase, "miDelete")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(watch.opened, 0);
  EXPECT_TRUE(dialogs.shown.empty());
  ExpectRows({kTp, kAlb});
}

TEST_F(DatabaseEditorTest, DeleteAsksWithTheNameAndTheLastDeletionDisablesTheMerge) {
  Select(0);
  for (ModalResult answer : {ModalResult::No, ModalResult::Cancel}) {
    dialogs.confirmations = {answer};
    Action(fmDataBase, "miDelete")->trigger();
    ExpectRows({kTp, kAlb});
  }
  dialogs.confirmations = {ModalResult::Yes};
  fmDataBase->miDeleteClick();
  ExpectRows({kAlb});
  EXPECT_FALSE(Items().ContainsName("TP"));
  // The selection went with the row.
  fmDataBase->miDeleteClick();
  EXPECT_EQ(dialogs.messages().size(), 3u);

  fmMain->miDataBaseClick();
  EXPECT_TRUE(Action(fmMain, "miAddDataBase")->isEnabled());
  Select(0);
  dialogs.confirmations = {ModalResult::Yes};
  fmDataBase->miDeleteClick();
  ExpectRows({});
  const std::string question = std::string(texts::kConfirmDeleteSuffix);
  EXPECT_EQ(dialogs.messages(),
            (Messages{testing::Warning("TP" + question), testing::Warning("TP" + question),
                      testing::Warning("TP" + question), testing::Warning("ALB" + question)}));
  emit Child<QMenu>(fmMain, "miDataBase")->aboutToShow();
  EXPECT_FALSE(Action(fmMain, "miAddDataBase")->isEnabled());
}

TEST_F(DatabaseEditorTest, TheNameIsEditedInPlaceWithoutChecks) {
  ui::ReportListView* list = List();
  const auto editor = [list] { return list->findChild<QLineEdit*>(); };
  // Click a row, then click its name again: the in-place editor opens.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCenter(1));
  ASSERT_EQ(SelectedRow(), std::optional<std::size_t>(1));
  EXPECT_EQ(editor(), nullptr);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCenter(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor() && editor()->isVisible(); }, 3000));
  EXPECT_EQ(editor()->text(), QStringLiteral("ALB"));
  // Renaming to a name that is present is accepted.
  editor()->selectAll();
  QTest::keyClicks(editor(), "TP");
  Press(editor(), Qt::Key_Return);
  QApplication::processEvents();  // the edit is committed once the key is handled
  ExpectRows({kTp, {"TP", "Alb", "1", "g/dl", "3.8", "5.3"}});
  EXPECT_FALSE(Items().ContainsName("ALB"));
  EXPECT_TRUE(dialogs.shown.empty());

  // F2 edits the Name of the current row, whatever column holds the focus.
  list->setCurrentIndex(Model()->index(0, 3));
  Press(list, Qt::Key_F2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor() && editor()->isVisible(); }, 3000));
  editor()->setText(ToQString(std::string(40000, 'n')));
  Press(editor(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(Items()[0].Name == std::string(40000, 'n'));
  EXPECT_TRUE(Items().ContainsName("TP"));  // the second row still carries it
  EXPECT_EQ(Items()[0].NewName, "TP");

  // A name pasted with a line break keeps its first line.
  Press(list, Qt::Key_F2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor() && editor()->isVisible(); }, 3000));
  editor()->setText(QStringLiteral("GLU\nTP"));
  Press(editor(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(Items()[0].Name, "GLU");
}

TEST_F(DatabaseEditorTest,
       MenuShortcutsReachTheMainWindowWhileTheEditorIsActiveButNotUnderADialog) {
  WriteBytes(dir / "results.csv", "TP,7.2\r\nALB,3.1\r\n");
  fmDataBase->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(fmDataBase));
  List()->setFocus();
  dialogs.open_files = {dir / "results.csv"};
  QTest::keyClick(List(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(MemoDoc().Lines(), (Lines{"TP 7.2 g/dl, ", "Alb 3.1 g/dl, "}));
  EXPECT_EQ(QApplication::activeWindow(), fmDataBase);

  // Under the item dialog the same key does nothing (no open dialog is asked for).
  dialogs.shown.clear();
  WithItemDialog([this] { fmDataBase->miAddClick(); },
                 [&](TfmEditItem& dialog) {
                   EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
                   QTest::keyClick(Box(dialog, "edName"), Qt::Key_O, Qt::ControlModifier);
                   EXPECT_TRUE(dialogs.shown.empty());
                   EXPECT_TRUE(dialog.isVisible());
                   Press(Box(dialog, "edName"), Qt::Key_Escape);
                 });
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(DatabaseEditorTest, AnEditIsSeenByTheNextImportAndConversionWithoutSaving) {
  WriteBytes(dir / "results.csv", "TP,7.2\r\n");
  Select(0);
  WithItemDialog([this] { fmDataBase->Change(); },
                 [&](TfmEditItem& dialog) {
                   Fill(dialog, {"TP", "T2", "10", "g/dl", "", ""});
                   Press(Box(dialog, "edName"), Qt::Key_Return);
                 });
  dialogs.open_files = {dir / "results.csv"};
  fmMain->miOpenClick();
  EXPECT_EQ(MemoDoc().Lines(), Lines{"T2 72 g/dl, "});

  Memo()->setPlainText(QStringLiteral(" TP 7.2 \n ALB 3.1 "));
  fmMain->miConvertClick();
  EXPECT_EQ(MemoDoc().Lines(), (Lines{"T2 72 g/dl, ", "Alb 3.1 g/dl, "}));
  EXPECT_TRUE(dialogs.messages().empty());
  // Nothing was saved.
  EXPECT_EQ(testing::ReadBytes(dir / "default.edb"),
            kHeader + "TP,TP,1,g/dl,6.5,8.3\r\nALB,Alb,1,g/dl,3.8,5.3\r\n");
}

TEST_F(DatabaseEditorTest, TenThousandItemsShowAndScrollAtOnce) {
  ItemList many;
  for (int i = 0; i < 10000; ++i) {
    many.push_back({"N" + std::to_string(i), "n", "1", "u", "", std::to_string(i)});
  }
  ui::ReportListView* list = List();
  QElapsedTimer timer;
  timer.start();
  Items().Append(std::vector<Item>(many));
  QApplication::processEvents();
  list->scrollToBottom();
  list->viewport()->repaint();
  const qint64 elapsed = timer.elapsed();
  std::cout << "10002 rows shown and scrolled to the end in " << elapsed << " ms\n";
  EXPECT_LT(elapsed, 5000);

  ASSERT_EQ(Model()->rowCount(), 10002);
  const QModelIndex last = Model()->index(10001, 0);
  EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(last)));
  EXPECT_EQ(list->indexAt(list->visualRect(last).center()), last);
  EXPECT_EQ(last.data().toString(), QStringLiteral("N9999"));
  EXPECT_GT(list->verticalScrollBar()->maximum(), 0);

  // The last row is changed through the dialog like any other.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCenter(10001));
  WithItemDialog([this] { fmDataBase->Change(); },
                 [&](TfmEditItem& dialog) {
                   EXPECT_EQ(BoxTexts(dialog), many.back());
                   Box(dialog, "edUnit")->setText(QStringLiteral("v"));
                   Press(Box(dialog, "edName"), Qt::Key_Return);
                 });
  EXPECT_EQ(Items()[10001].Unit, "v");
  EXPECT_EQ(Model()->index(10001, 3).data().toString(), QStringLiteral("v"));
}

TEST_F(DatabaseEditorTest, EditKeysReachTheMainWindowFromTheListButStayInTheNameEditor) {
  ui::ReportListView* list = List();
  fmDataBase->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(fmDataBase));
  int select_all = 0, copy = 0;
  QObject::connect(Action(fmMain, "miSelectAll"), &QAction::triggered, [&] { ++select_all; });
  QObject::connect(Action(fmMain, "miCopy"), &QAction::triggered, [&] { ++copy; });
  list->setFocus();
  Select(0);
  QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(select_all, 1);
  EXPECT_EQ(copy, 1);

  // While a name is being typed in place, the editing keys act on that text.
  Press(list, Qt::Key_F2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->findChild<QLineEdit*>() != nullptr; }, 3000));
  QLineEdit* editor = list->findChild<QLineEdit*>();
  editor->deselect();
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(editor->selectedText(), QStringLiteral("TP"));
  EXPECT_EQ(select_all, 1);
  EXPECT_EQ(copy, 1);
  Press(editor, Qt::Key_Escape);
  QApplication::processEvents();
  ExpectRows({kTp, kAlb});
}

TEST_F(DatabaseEditorTest, TheSampleDatabaseIsMaintainedThroughTheEditorAndSaved) {
  const std::string sample =
      testing::ReadBytes(std::string(QV_SOURCE_DIR) + "/examples/default.edb");
  WriteBytes(dir / "sample.edb", sample);
  dialogs.open_files = {dir / "sample.edb"};
  fmMain->miLoadDataBaseClick();
  ASSERT_EQ(Model()->rowCount(), 28);
  const ItemList loaded = Items().items();

  // Add an item, change the third, delete the first.
  const Item ferritin{Sjis("フェリチン"), "Ferritin", "1", "ng/mL", "13", "277"};
  WithItemDialog([this] { Action(fmDataBase, "miAdd")->trigger(); },
                 [&](TfmEditItem& dialog) {
                   Fill(dialog, ferritin);
                   Press(Box(dialog, "edHigh"), Qt::Key_Return);
                 });
  Select(2);
  Item ast = loaded[2];
  ast.High = "31";
  WithItemDialog([this] { Action(fmDataBase, "miChange")->trigger(); },
                 [&](TfmEditItem& dialog) {
                   Box(dialog, "edHigh")->setText(QStringLiteral("31"));
                   Press(Box(dialog, "edHigh"), Qt::Key_Return);
                 });
  Select(0);
  dialogs.confirmations = {ModalResult::Yes};
  Action(fmDataBase, "miDelete")->trigger();

  ItemList expected(loaded.begin() + 1, loaded.end());
  expected[1] = ast;
  expected.push_back(ferritin);
  ExpectRows(expected);

  // Saved and loaded back, the list is the same.
  dialogs.save_files = {dir / "saved.edb"};
  fmMain->miSaveDataBaseClick();
  dialogs.open_files = {dir / "saved.edb"};
  fmMain->miLoadDataBaseClick();
  ExpectRows(expected);
  // The delete question was the only message.
  EXPECT_EQ(
      dialogs.messages(),
      (Messages{testing::Warning(loaded[0].Name + std::string(texts::kConfirmDeleteSuffix))}));
}

}  // namespace
}  // namespace qv
