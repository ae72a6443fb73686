// Manual entry through the real windows: the manual entry window and the
// value dialog as the user sees them, answered by keys, clicks and the close
// box, and the report lines the main window gets from them.
#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeView>
#include <QWindow>
#include <deque>

#include "support/forms_fixture.h"
#include "text/sjis.h"
#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/ManualInputModel.h"
#include "ui/ReportListView.h"

namespace qv {
namespace {

using testing::Action;
using testing::Child;
using testing::FindWindow;
using testing::FormsTest;
using testing::WhenModalOpens;
using ui::FromQString;
using ui::ManualInputModel;
using ui::ToQString;
using Lines = std::vector<std::string>;
using Answer = std::function<void(QWidget*)>;

// Needed because the source holds UTF-8 literals while rows and document lines are kept as
// Shift-JIS bytes; expected values with Japanese text must be converted before they are compared.
std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }

// Looked up by name at each call, so no test holds a window pointer of its own that could go
// stale.
TfmManualInput* ManualInput() { return FindWindow<TfmManualInput>("fmManualInput"); }
TfmInputData* InputData() { return FindWindow<TfmInputData>("fmInputData"); }

// Runs the answers on the modal windows that open one after the other. Each
// answer first arranges for the next, then acts.
void AnswerInTurn(std::deque<Answer> answers) {
  // Ends the chain: once the last answer has been taken, no handler is left waiting for a further
  // modal window.
  if (answers.empty()) return;
  Answer first = std::move(answers.front());
  answers.pop_front();
  // The rest is armed before the first answer acts, because an answer may itself open a modal
  // window and then blocks until that one closes. With answers {window, dialog}, the window's
  // answer triggers miInput, the dialog opens inside that call, and the second answer must already
  // be waiting. Armed afterwards, it would come too late and the dialog would stay open.
  WhenModalOpens([first, rest = std::move(answers)](QWidget* modal) {
    AnswerInTurn(rest);
    first(modal);
  });
}

// Answers for the value dialog.
Answer Type(const QString& text, Qt::Key key = Qt::Key_Return) {
  // The text is typed over whatever is selected in the edit box, then the key decides the result:
  // Return or Enter accepts, Esc refuses. The assertion leaves this lambda only, not the test that
  // armed it.
  return [text, key](QWidget* modal) {
    ASSERT_EQ(modal, InputData());
    QTest::keyClicks(Child<QLineEdit>(InputData(), "edData"), text);
    QTest::keyClick(Child<QLineEdit>(InputData(), "edData"), key);
  };
}
// A null text types no characters, so the value offered stays as it is and the key alone answers.
Answer Press(Qt::Key key) { return Type(QString(), key); }
Answer CloseBox() {
  // Goes through QWidget::close(), the way the window's own close box does, so the dialog can tell
  // it from Esc and the cancel button: it answers Cancel where those answer No.
  return [](QWidget* modal) {
    ASSERT_EQ(modal, InputData());
    modal->close();
  };
}

// An answer for the manual entry window.
Answer InManualInput(std::function<void()> act) {
  // The assertion catches answers that have got out of step, for example a value dialog standing
  // where the manual entry window was expected.
  return [act = std::move(act)](QWidget* modal) {
    ASSERT_EQ(modal, ManualInput());
    act();
  };
}

// Starts the program on a database of three items, TP, ALB and GLU in rows 0, 1 and 2; the row
// numbers in the tests refer to this order. The helpers used inside the answers are static, so
// lambdas without captures can call them.
class ManualInputTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // Written before Start(), because the items the tests count on come from this file. ALB and
    // GLU have an output name that differs from the caption ("Alb", "Glu"), which lets a test see
    // which of the two ends up in a line.
    testing::WriteBytes(dir / "default.edb",
                        std::string(texts::kDataBaseHeader) +
                            "\r\nTP,TP,1,g/dl,6.5,8.3\r\nALB,Alb,1,g/dl,3.8,5.3\r\n"
                            "GLU,Glu,1,mg/dl,70,109\r\n");
    Start();
    // A message shown at startup would spoil the later checks on dialogs.shown. A fatal failure in
    // SetUp also keeps the test body from running.
    ASSERT_TRUE(dialogs.shown.empty());
  }

  static QTreeView* List() { return Child<ui::ReportListView>(ManualInput(), "lvManualInput"); }
  // The cast is unchecked: it holds as long as the list is given a ManualInputModel directly, with
  // no proxy model in between.
  static ManualInputModel* Model() { return static_cast<ManualInputModel*>(List()->model()); }
  // Replaces the selection with the given rows; an empty list leaves nothing selected. The current
  // index is not set, so a test that needs one, as F2 does, has to set it itself or click.
  static void Select(const std::vector<int>& rows) {
    QItemSelectionModel* selection = List()->selectionModel();
    selection->clearSelection();
    for (const int row : rows) {
      selection->select(Model()->index(row, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  // Reads the stored Shift-JIS values from the rows, whereas Shown() goes through the model's
  // data() and gives what the list displays.
  static std::vector<std::string> Values() {
    std::vector<std::string> values;
    for (const ManualInputRow& row : Model()->rows()) values.push_back(row.Value);
    return values;
  }
  static QString Shown(int row, int column) {
    return Model()->index(row, column).data().toString();
  }
  Lines DocumentLines() { return MemoDoc().Lines(); }
};

TEST_F(ManualInputTest, TheManualEntryWindowHasItsMenuListAndContextMenu) {
  EXPECT_EQ(ManualInput()->windowTitle(), ToQString(texts::kManualInputCaption));
  EXPECT_EQ(ManualInput()->pos(), QPoint(284, 209));
  EXPECT_EQ(ManualInput()->size(), QSize(612, 480));
  EXPECT_TRUE(ManualInput()->windowFlags() & Qt::WindowMinMaxButtonsHint);

  // The main menu: the single item "OK(&O)".
  const QList<QAction*> bar = Child<QMenuBar>(ManualInput(), "mmManualInput")->actions();
  ASSERT_EQ(bar.size(), 1);
  EXPECT_EQ(bar[0], Action(ManualInput(), "miOK"));
  EXPECT_EQ(bar[0]->objectName(), QStringLiteral("miOK"));
  EXPECT_EQ(bar[0]->text(), ToQString(texts::kMenuOk));
  EXPECT_EQ(bar[0]->menu(), nullptr);

  // The list: report style, whole rows, several at a time, three columns of 200.
  QTreeView* list = ManualInput()->findChild<QTreeView*>(QStringLiteral("lvManualInput"));
  // Fatal on purpose: the checks below use this pointer, and the equality proves that the name
  // leads to the same list the helpers work on.
  ASSERT_EQ(list, List());
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_FALSE(list->rootIsDecorated());
  EXPECT_FALSE(list->isHeaderHidden());
  const std::string_view captions[] = {texts::kColumnTestName, texts::kColumnOutputName,
                                       texts::kColumnValue};
  ASSERT_EQ(Model()->columnCount(), 7);
  for (int column = 0; column < 7; ++column) {
    // The first three columns are visible and have a caption to compare; captions has just three
    // entries, so it must not be indexed from column 3 on.
    if (column < 3) {
      EXPECT_FALSE(list->isColumnHidden(column)) << column;
      EXPECT_EQ(list->columnWidth(column), 200) << column;
      EXPECT_EQ(Model()->headerData(column, Qt::Horizontal).toString(),
                ToQString(captions[column]));
    } else {
      EXPECT_TRUE(list->isColumnHidden(column)) << column;  // Order, Unit, Low, High
    }
  }

  // The context menu, in order.
  struct Item {
    QAction* action;
    const char* name;
    std::string_view caption;
  };
  const Item items[] = {{Action(ManualInput(), "miInput"), "miInput", texts::kMenuInput},
                        {Action(ManualInput(), "miSequence"), "miSequence", texts::kMenuSequence},
                        {Action(ManualInput(), "miAll"), "miAll", texts::kMenuAll}};
  EXPECT_EQ(Child<QMenu>(ManualInput(), "pmManualInput")->objectName(),
            QStringLiteral("pmManualInput"));
  const QList<QAction*> popup = Child<QMenu>(ManualInput(), "pmManualInput")->actions();
  ASSERT_EQ(popup.size(), 3);
  for (int i = 0; i < 3; ++i) {
    // Compares the action pointers by position, which checks the order of the menu as well as its
    // contents.
    EXPECT_EQ(popup[i], items[i].action);
    EXPECT_EQ(popup[i]->objectName(), QLatin1String(items[i].name));
    EXPECT_EQ(popup[i]->text(), ToQString(items[i].caption));
  }

  // Shown, the list fills the window below the menu.
  AnswerInTurn({InManualInput([] {
    // Lets the pending layout work finish, so that the sizes read below are those of the shown
    // window.
    QApplication::processEvents();
    EXPECT_EQ(List()->width(), ManualInput()->width());
    // QRect::bottom() is the last pixel row inside the rectangle, one less than top plus height:
    // in a window 480 high, a list reaching the lower edge has bottom 479. For the same reason the
    // list starts at the menu bar's bottom plus 1.
    EXPECT_EQ(List()->geometry().bottom(), ManualInput()->height() - 1);
    EXPECT_EQ(List()->geometry().top(),
              Child<QMenuBar>(ManualInput(), "mmManualInput")->geometry().bottom() + 1);
    ManualInput()->close();
  })});
  // Run() blocks until the window closes, which is why the answer is armed first. Closing without
  // OK gives an empty result, and miManualClick then leaves the document alone.
  EXPECT_FALSE(ManualInput()->Run().has_value());
}

TEST_F(ManualInputTest, TheValueDialogHasItsLabelEditAndButtons) {
  EXPECT_EQ(InputData()->pos(), QPoint(192, 114));
  EXPECT_EQ(InputData()->size(), QSize(197, 149));
  EXPECT_NE(InputData()->findChild<QLabel*>(QStringLiteral("lbNewName")), nullptr);
  EXPECT_NE(InputData()->findChild<QLineEdit*>(QStringLiteral("edData")), nullptr);
  EXPECT_NE(InputData()->findChild<QPushButton*>(QStringLiteral("btnOK")), nullptr);
  EXPECT_NE(InputData()->findChild<QPushButton*>(QStringLiteral("btnCancel")), nullptr);
  // The default button is the one that Enter presses, so it must be OK and not the cancel button.
  EXPECT_TRUE(Child<QPushButton>(InputData(), "btnOK")->isDefault());
  EXPECT_FALSE(Child<QPushButton>(InputData(), "btnCancel")->isDefault());
  EXPECT_TRUE(InputData()->windowFlags() & Qt::WindowMinMaxButtonsHint);
}

// Shows the dialog once for each way of answering. The three results matter to a run over several
// rows: Ok stores the value, No skips the row and goes on, Cancel ends the run.
TEST_F(ManualInputTest, TheValueDialogAnswersOkNoOrCancelFromTheCloseBox) {
  struct Case {
    const char* how;
    Answer act;
    ModalResult expected;
  };
  const Case cases[] = {
      {"Enter", Press(Qt::Key_Return), ModalResult::Ok},
      {"keypad Enter", Press(Qt::Key_Enter), ModalResult::Ok},
      {"OK button",
       [](QWidget*) {
         QTest::mouseClick(Child<QPushButton>(InputData(), "btnOK"), Qt::LeftButton);
       },
       ModalResult::Ok},
      {"Esc", Press(Qt::Key_Escape), ModalResult::No},
      {"cancel button",
       [](QWidget*) {
         QTest::mouseClick(Child<QPushButton>(InputData(), "btnCancel"), Qt::LeftButton);
       },
       ModalResult::No},
      {"close box", CloseBox(), ModalResult::Cancel},
  };
  // The value "old" is there to be found selected on showing and to come back unchanged; the
  // fields left out take their defaults.
  const ManualInputRow row{"TP", "TP", "old", "1", "g/dl", "", ""};
  for (const Case& c : cases) {
    bool focused = false;
    // Capturing by reference is fine here, since the answer runs inside Ask() below, while focused
    // and c are still alive. The focus is read before acting, because acting closes the dialog.
    AnswerInTurn({[&](QWidget* modal) {
      // On showing, the edit box has the focus with its whole text selected.
      focused = InputData()->focusWidget() == Child<QLineEdit>(InputData(), "edData") &&
                Child<QLineEdit>(InputData(), "edData")->selectedText() == QStringLiteral("old");
      c.act(modal);
    }});
    // The same dialog object serves all the cases, so focus and selection must be set anew at each
    // showing and nothing may be left over from the last answer.
    const ValueAnswer answer = InputData()->Ask(row, kOneValueButtons);
    EXPECT_EQ(answer.result, c.expected) << c.how;
    // The text comes back after No and Cancel too, so a caller must go by the result, not by the
    // text, to decide whether to store.
    EXPECT_EQ(answer.text, "old") << c.how;
    EXPECT_TRUE(focused) << c.how;
    EXPECT_FALSE(InputData()->isVisible()) << c.how;
  }
}

// Relies on the old text being selected on showing: the first key replaces it. Without the
// selection the answer would mix old and new, such as "old7.2".
TEST_F(ManualInputTest, TypingReplacesTheOldValue) {
  AnswerInTurn({Type(QStringLiteral("7.2"))});
  const ValueAnswer answer =
      InputData()->Ask({"TP", "TP", "old", "1", "g/dl", "", ""}, kOneValueButtons);
  EXPECT_EQ(answer.result, ModalResult::Ok);
  EXPECT_EQ(answer.text, "7.2");
}

TEST_F(ManualInputTest, EveryShowingRebuildsTheRowsFromTheDatabase) {
  // The first showing: the items with empty values; a value is typed.
  AnswerInTurn({InManualInput([] {
                  ASSERT_EQ(Model()->rowCount(), 3);
                  EXPECT_EQ(Shown(0, 0), QStringLiteral("TP"));
                  EXPECT_EQ(Shown(1, 1), QStringLiteral("Alb"));
                  EXPECT_EQ(Shown(2, ManualInputModel::kUnit), QStringLiteral("mg/dl"));
                  // Compares the whole row, including the fields of the hidden columns, and shows
                  // that the value starts empty.
                  EXPECT_EQ(
                      Model()->rows()[2],
                      (ManualInputRow{"GLU", "Glu", "", "1", "mg/dl", "70", "109", {}, "GLU"}));
                  Select({1});
                  // trigger() returns only when the value dialog has closed, so the typed value
                  // can be checked on the next line.
                  Action(ManualInput(), "miInput")->trigger();
                  EXPECT_EQ(Shown(1, 2), QStringLiteral("3.1"));
                  ManualInput()->close();
                }),
                Type(QStringLiteral("3.1"))});
  // A line already in the document tells "left alone" from "replaced by nothing", which an empty
  // document could not.
  MemoDoc().Append("earlier");
  fmMain->miManualClick();
  EXPECT_EQ(DocumentLines(), Lines{"earlier"});  // closed: the document is unchanged
  EXPECT_TRUE(Model()->rows().empty());          // the copy is dropped on closing

  // The next showing: the database as it is now, the typed value gone.
  Items().Append(Item{"NA", "Na", "1", "mmol/l", "", ""});
  AnswerInTurn({InManualInput([] {
    EXPECT_EQ(Values(), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(Shown(3, 0), QStringLiteral("NA"));
    ManualInput()->close();
  })});
  fmMain->miManualClick();

  // An empty database: no rows, and OK clears the document.
  Items().Clear();
  // The document still holds "earlier" at this point. OK replaces it even with no rows to write,
  // while the close box in the two showings before did not touch it.
  AnswerInTurn({InManualInput([] {
    EXPECT_EQ(Model()->rowCount(), 0);
    Action(ManualInput(), "miOK")->trigger();
  })});
  fmMain->miManualClick();
  EXPECT_EQ(DocumentLines(), Lines{});
}

TEST_F(ManualInputTest, ARunOfSelectedRowsWithTheKeysThenOkGivesTheLinesAsOneUndoStep) {
  MemoDoc().Append("earlier");
  // Drops the undo step of the setup line, so the undo at the end can take back only what OK did.
  Memo()->document()->clearUndoRedoStacks();
  std::vector<QString> offered;  // caption, label and buttons of each showing
  // Wraps an answer so that the dialog's texts are recorded before the answer closes it. The
  // answer is captured by copy because the wrapper outlives this call; offered is captured by
  // reference and lives until the test ends.
  const auto note = [&](Answer answer) {
    return [&offered, answer](QWidget* modal) {
      offered.push_back(InputData()->windowTitle() + "|" +
                        Child<QLabel>(InputData(), "lbNewName")->text() + "|" +
                        Child<QLineEdit>(InputData(), "edData")->text() + "|" +
                        Child<QPushButton>(InputData(), "btnOK")->text() + "|" +
                        Child<QPushButton>(InputData(), "btnCancel")->text());
      answer(modal);
    };
  };
  AnswerInTurn({InManualInput([] {
                  Select({0, 1, 2});
                  // One trigger runs through all three dialogs and returns after the last.
                  Action(ManualInput(), "miSequence")->trigger();
                  // Esc refused the typed "3.1", so ALB keeps its empty value, yet the run went on
                  // to GLU.
                  EXPECT_EQ(Values(), (std::vector<std::string>{"7.2", "", "95"}));
                  Action(ManualInput(), "miOK")->trigger();
                }),
                note(Type(QStringLiteral("7.2"))),
                note(Type(QStringLiteral("3.1"), Qt::Key_Escape)),
                note(Type(QStringLiteral("95")))});
  fmMain->miManualClick();
  // The parts are title, label, value, OK button and cancel button. The empty part in
  // "ALB|Alb||OK-Next|Skip" is the value not yet entered; the title is the caption and the label
  // the output name.
  EXPECT_EQ(offered, (std::vector<QString>{QStringLiteral("TP|TP||OK-Next|Skip"),
                                           QStringLiteral("ALB|Alb||OK-Next|Skip"),
                                           QStringLiteral("GLU|Glu||OK-Next|Skip")}));
  // A line is made of output name, value and unit, closed by a comma and a space. ALB has no value
  // and therefore gives no line at all.
  EXPECT_EQ(DocumentLines(), (Lines{"TP 7.2 g/dl, ", "Glu 95 mg/dl, "}));
  EXPECT_TRUE(dialogs.shown.empty());
  // A single undo must bring back the old text, so clearing the document and writing the new lines
  // have to form one edit.
  Memo()->undo();
  EXPECT_EQ(DocumentLines(), Lines{"earlier"});
}

// Covers the difference between Cancel and No: Cancel on ALB ends the run, so GLU is not offered,
// but the 6.4 already entered for TP stays and is written on OK.
TEST_F(ManualInputTest, TheCloseBoxStopsARunAndTheRowsNotReachedAreNeverOffered) {
  int offered = 0;
  const auto count = [&](Answer answer) {
    return [&offered, answer](QWidget* modal) {
      ++offered;
      answer(modal);
    };
  };
  AnswerInTurn({InManualInput([] {
                  // No row is selected before this: miAll goes through the rows whatever the
                  // selection.
                  Action(ManualInput(), "miAll")->trigger();
                  EXPECT_EQ(Values(), (std::vector<std::string>{"6.4", "", ""}));
                  Action(ManualInput(), "miOK")->trigger();
                }),
                count(Type(QStringLiteral("6.4"))), count(CloseBox())});
  Action(fmMain, "miHighLow")->trigger();  // the option applies here as in the other routes
  fmMain->miManualClick();
  // TP and ALB were offered. A third showing would mean that the run went on after the close box.
  EXPECT_EQ(offered, 2);
  // 6.4 lies below TP's lower limit of 6.5, so the low mark follows the unit.
  EXPECT_EQ(DocumentLines(), (Lines{"TP 6.4 g/dl" + std::string(texts::kLowMark) + ", "}));
}

TEST_F(ManualInputTest, OneRowTakesTheFirstSelectedAndCancelLeavesIt) {
  AnswerInTurn({InManualInput([] {
                  // Row 2 is selected before row 1, yet ALB in row 1 is offered: "first" goes by
                  // the position in the list, not by the order of selecting.
                  Select({2, 1});
                  Action(ManualInput(), "miInput")->trigger();  // ALB, typed and cancelled
                  EXPECT_EQ(Values(), (std::vector<std::string>{"", "", ""}));
                  Action(ManualInput(), "miInput")->trigger();  // ALB again, with OK
                  EXPECT_EQ(Values(), (std::vector<std::string>{"", "3.1", ""}));
                  Select({});
                  // Both dialog answers have been used by now, so a dialog opened here would find
                  // none waiting.
                  Action(ManualInput(), "miInput")->trigger();  // nothing selected: nothing offered
                  Action(ManualInput(), "miOK")->trigger();
                }),
                [](QWidget* modal) {
                  EXPECT_EQ(InputData()->windowTitle(), QStringLiteral("ALB"));
                  // For a single row the buttons read OK and Cancel; OK-Next and Skip belong to a
                  // run.
                  EXPECT_EQ(Child<QPushButton>(InputData(), "btnOK")->text(), QStringLiteral("OK"));
                  EXPECT_EQ(Child<QPushButton>(InputData(), "btnCancel")->text(),
                            QStringLiteral("Cancel"));
                  // Type() only builds an answer; the second pair of brackets runs it at once on
                  // this dialog.
                  Type(QStringLiteral("9"), Qt::Key_Escape)(modal);
                },
                Type(QStringLiteral("3.1"))});
  fmMain->miManualClick();
  EXPECT_EQ(DocumentLines(), Lines{"Alb 3.1 g/dl, "});
}

TEST_F(ManualInputTest, TheContextMenuOffersARunOnlyForMoreThanOneSelectedRow) {
  AnswerInTurn({InManualInput([] {
    const std::pair<std::vector<int>, bool> cases[] = {
        {{}, false}, {{1}, false}, {{0, 2}, true}, {{0, 1, 2}, true}};
    for (const auto& [rows, enabled] : cases) {
      Select(rows);
      // Opened as the user opens it, over the list.
      const QPoint at = List()->visualRect(Model()->index(0, 1)).center();
      // The event takes the position twice, relative to the viewport and on the screen. It is sent
      // straight to the viewport, which receives the list's mouse input.
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, List()->viewport()->mapToGlobal(at));
      QApplication::sendEvent(List()->viewport(), &event);
      // The popup does not block: sendEvent returns with the menu still open, so the states of its
      // actions can be read before it is hidden again.
      EXPECT_TRUE(Child<QMenu>(ManualInput(), "pmManualInput")->isVisible());
      // The state is worked out anew at each opening. The cases go from none and one row (off) to
      // two and three rows (on), and two rows need not be neighbours.
      EXPECT_EQ(Action(ManualInput(), "miSequence")->isEnabled(), enabled) << rows.size();
      EXPECT_TRUE(Action(ManualInput(), "miInput")->isEnabled());
      EXPECT_TRUE(Action(ManualInput(), "miAll")->isEnabled());
      Child<QMenu>(ManualInput(), "pmManualInput")->hide();
    }
    // A right click on empty space clears the selection before the menu opens.
    Select({0, 2});
    QWidget* viewport = List()->viewport();
    const QPoint empty(10, viewport->height() - 5);
    // Makes sure that the point, 5 pixels above the lower edge, really lies below the last row; on
    // a row, the press would select instead of clear.
    ASSERT_FALSE(List()->indexAt(empty).isValid());
    // The press comes before the menu event because it is the press that empties the selection.
    // Two rows were selected, so without it miSequence would still be enabled.
    QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, empty);
    QContextMenuEvent below(QContextMenuEvent::Mouse, empty, viewport->mapToGlobal(empty));
    QApplication::sendEvent(viewport, &below);
    EXPECT_FALSE(Action(ManualInput(), "miSequence")->isEnabled());
    Child<QMenu>(ManualInput(), "pmManualInput")->hide();
    QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, empty);
    ManualInput()->close();
  })});
  EXPECT_FALSE(ManualInput()->Run().has_value());
}

// A double click as the system delivers it: press, release, double click, release.
void DoubleClick(const QPoint& at) {
  // The viewport takes the mouse events, and visualRect() and indexAt() use its coordinates. The
  // list is looked up here because the fixture's List() is protected and out of reach for a free
  // function.
  QWidget* list = Child<ui::ReportListView>(ManualInput(), "lvManualInput")->viewport();
  // The plain click has to come first: its press selects the row or, on empty space, clears the
  // selection.
  QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(list, Qt::LeftButton, Qt::NoModifier, at);
}

TEST_F(ManualInputTest, ADoubleClickOffersTheRowAndOnEmptySpaceNothing) {
  bool offered_on_empty_space = false;
  AnswerInTurn({InManualInput([&] {
                  QApplication::processEvents();
                  // Column 2 is the value column; a double click there offers the row just as one
                  // on the caption does.
                  DoubleClick(List()->visualRect(Model()->index(1, 2)).center());
                  EXPECT_EQ(Values(), (std::vector<std::string>{"", "3.1", ""}));

                  // Below the last row: the press clears the selection, so nothing is offered.
                  const QPoint empty(10, List()->viewport()->height() - 5);
                  ASSERT_FALSE(List()->indexAt(empty).isValid());
                  QTimer guard;  // closes a value dialog that should not have opened
                  // All answers are used up by now, so a dialog opened by mistake would block the
                  // test in its own event loop. The timer still fires inside that loop, notes the
                  // dialog and closes it. Normally the active modal widget is the manual entry
                  // window and the tick does nothing.
                  QObject::connect(&guard, &QTimer::timeout, [&] {
                    if (QApplication::activeModalWidget() == InputData()) {
                      offered_on_empty_space = true;
                      InputData()->close();
                    }
                  });
                  guard.start(10);
                  DoubleClick(empty);
                  // Runs the event loop for about five ticks of the guard, so a dialog that opens
                  // late is noticed too.
                  QTest::qWait(50);
                  EXPECT_TRUE(List()->selectionModel()->selection().isEmpty());
                  Action(ManualInput(), "miOK")->trigger();
                }),
                [](QWidget* modal) {
                  EXPECT_EQ(InputData()->windowTitle(), QStringLiteral("ALB"));
                  Type(QStringLiteral("3.1"))(modal);
                }});
  fmMain->miManualClick();
  EXPECT_FALSE(offered_on_empty_space);
  EXPECT_EQ(DocumentLines(), Lines{"Alb 3.1 g/dl, "});
}

TEST_F(ManualInputTest, ADoubleClickOnASelectedRowDoesNotAlsoEditItsCaption) {
  // The first click on a selected row would start editing its caption after a
  // pause; the double click takes its place, however long the dialog stays open.
  AnswerInTurn({InManualInput([] {
                  QApplication::processEvents();
                  // The row must be selected beforehand, since only a click on a row already
                  // selected starts the delayed caption edit.
                  Select({0});
                  DoubleClick(List()->visualRect(Model()->index(0, 0)).center());
                  // Qt's item views delay that edit by the double click interval; waiting 100 ms
                  // longer makes sure that a pending edit would have opened by now.
                  QTest::qWait(QApplication::doubleClickInterval() + 100);
                  // An item view makes its editors children of the viewport, so finding no
                  // QLineEdit there means that no caption is being edited.
                  EXPECT_EQ(List()->viewport()->findChild<QLineEdit*>(), nullptr);
                  EXPECT_EQ(Model()->rows()[0].Caption, "TP");
                  ManualInput()->close();
                }),
                [](QWidget* modal) {
                  // Waits with the dialog open as well, because the delayed edit could come due
                  // while the dialog's event loop is running.
                  QTest::qWait(QApplication::doubleClickInterval() + 100);
                  Type(QStringLiteral("7.2"))(modal);
                }});
  fmMain->miManualClick();
}

TEST_F(ManualInputTest, ACaptionEditedInPlaceCaptionsTheDialogButLeavesTheLine) {
  AnswerInTurn({InManualInput([] {
                  QApplication::processEvents();
                  // Clicked anywhere in the row, F2 edits the caption.
                  const QPoint value = List()->visualRect(Model()->index(0, 2)).center();
                  QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, value);
                  // The click fell on column 2, but the current index is in column 0. This is what
                  // lets F2 edit the caption from anywhere in the row.
                  EXPECT_EQ(List()->currentIndex(), Model()->index(0, 0));
                  QTest::keyClick(List(), Qt::Key_F2);
                  auto* editor = List()->viewport()->findChild<QLineEdit*>();
                  ASSERT_NE(editor, nullptr);
                  editor->setText(QStringLiteral("総蛋白[*]"));
                  QTest::keyClick(editor, Qt::Key_Return);
                  QApplication::processEvents();  // the edit is committed when the key is done
                  // The row holds the caption as Shift-JIS bytes; the display check after it
                  // proves the way back to Unicode.
                  EXPECT_EQ(Model()->rows()[0].Caption, Sjis("総蛋白[*]"));
                  EXPECT_EQ(Shown(0, 0), QStringLiteral("総蛋白[*]"));
                  // The earlier click left row 0 selected, so no Select() is needed here.
                  Action(ManualInput(), "miInput")->trigger();
                  Action(ManualInput(), "miOK")->trigger();
                }),
                [](QWidget* modal) {
                  // Shown as it stands: "[*]" is no mark of Qt's here.
                  EXPECT_EQ(InputData()->windowHandle()->title(), QStringLiteral("総蛋白[*]"));
                  EXPECT_EQ(Child<QLabel>(InputData(), "lbNewName")->text(), QStringLiteral("TP"));
                  Type(QStringLiteral("7.2"))(modal);
                }});
  fmMain->miManualClick();
  // The line begins with the output name "TP"; the new caption shows only in the list and in the
  // dialog's title.
  EXPECT_EQ(DocumentLines(), Lines{"TP 7.2 g/dl, "});
}

// The caption editor is a one-line box of any length: a long name edited
// without a change stays whole; a pasted line break keeps the first line.
TEST_F(ManualInputTest, TheCaptionEditorKeepsLongNamesAndOneLine) {
  // 40000 is more than 32767, the default maximum length of a QLineEdit, so an editor without a
  // raised limit would cut the name even though nobody changed it.
  const std::string long_name(40000, 'n');
  // Done before the window opens, because the rows are built from the items at each showing.
  Items().Replace(0, {long_name, "TP", "1", "g/dl", "", ""});
  AnswerInTurn({InManualInput([&] {
    const auto edit = [](const QString& text) {
      // F2 edits the current index, not the selection, so the index is set explicitly.
      List()->setCurrentIndex(Model()->index(0, 0));
      QTest::keyClick(List(), Qt::Key_F2);
      auto* editor = List()->viewport()->findChild<QLineEdit*>();
      ASSERT_NE(editor, nullptr);
      // A null text means "press Return without a change". The test is for null and not for empty,
      // so that an empty text could still be set.
      if (!text.isNull()) editor->setText(text);
      QTest::keyClick(editor, Qt::Key_Return);
      QApplication::processEvents();
      // A closed editor is deleted later, and processEvents() alone may leave it in place. The
      // second call of edit could then find the old editor instead of the new one.
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor
    };
    edit(QString());
    // Compared with == inside EXPECT_TRUE, so that a failure does not print 40000 characters.
    EXPECT_TRUE(Model()->rows()[0].Caption == long_name);
    edit(QStringLiteral("A\r\nB"));
    EXPECT_TRUE(Model()->rows()[0].Caption == "A");
    ManualInput()->close();
  })});
  fmMain->miManualClick();
}

TEST_F(ManualInputTest, EscDoesNotCloseTheWindowAndTheCloseBoxLeavesTheDocument) {
  MemoDoc().Append("earlier");
  AnswerInTurn({InManualInput([] {
                  Select({0});
                  Action(ManualInput(), "miInput")->trigger();
                  // Esc is sent once to the list and once to the window itself, so both places
                  // where the key may arrive are covered.
                  QTest::keyClick(List(), Qt::Key_Escape);
                  QTest::keyClick(ManualInput(), Qt::Key_Escape);
                  EXPECT_TRUE(ManualInput()->isVisible());
                  ManualInput()->close();
                }),
                Type(QStringLiteral("7.2"))});
  fmMain->miManualClick();
  // The 7.2 had been accepted in the dialog, but values reach the document only through OK in the
  // manual entry window.
  EXPECT_EQ(DocumentLines(), Lines{"earlier"});
}

TEST_F(ManualInputTest, AnyTypedTextGivesALineOrNone) {
  const QString ten_thousand(10000, QLatin1Char('x'));
  struct Case {
    const char* what;
    QString typed;
    Lines lines;
  };
  const Case cases[] = {
      {"nothing", QString(), {}},
      {"spaces", QStringLiteral("   "), {"TP     g/dl, "}},
      {"a tab", QStringLiteral("\t7.2"), {"TP \t7.2 g/dl, "}},
      {"full-width digits", QStringLiteral("７．２"), {Sjis("TP ７．２ g/dl, ")}},
      {"characters Shift-JIS cannot hold", QStringLiteral("\U0001F600한"), {"TP ?? g/dl, "}},
      {"ten thousand characters", ten_thousand, {"TP " + std::string(10000, 'x') + " g/dl, "}},
      {"pasted lines: the first", QStringLiteral("7.2\r\n8.1\n9"), {"TP 7.2 g/dl, "}},
      {"pasted lines after a line break", QStringLiteral("\n7.2"), {}},
  };
  for (const Case& c : cases) {
    // All cases share one document, so each OK also has to remove the lines of the case before:
    // the last one expects none, although the case before it left "TP 7.2 g/dl, ".
    AnswerInTurn({InManualInput([] {
                    Select({0});
                    Action(ManualInput(), "miInput")->trigger();
                    Action(ManualInput(), "miOK")->trigger();
                  }),
                  [&c](QWidget*) {
                    // setText puts the whole text in at once, line breaks included, where
                    // keyClicks would send it key by key.
                    Child<QLineEdit>(InputData(), "edData")->setText(c.typed);  // typed or pasted
                    QTest::keyClick(Child<QLineEdit>(InputData(), "edData"), Qt::Key_Return);
                  }});
    fmMain->miManualClick();
    EXPECT_EQ(DocumentLines(), c.lines) << c.what;
  }
  // The characters Shift-JIS cannot hold are said once, by the first of
  // them, when typing pauses.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogs.shown.empty(); }, 5000));
  // Exactly one message for two unmappable characters, and it names the first, U+1F600.
  EXPECT_EQ(dialogs.shown,
            std::vector<testing::Shown>{testing::Info(ui::UnmappedCharacterMessage(0x1F600))});
}

// A is fine, B overflows and C is fine again. What was finished before the error, A's line, is
// kept; C's value had been entered, but its line is not reached.
TEST_F(ManualInputTest, AnOverflowShowsTheErrorReportAndKeepsTheLinesSoFarAsOneUndoStep) {
  Items().Clear();
  Items().Append(Item{"A", "A", "1", "u", "", ""});
  // 1e4000 is far beyond the range of a double, which ends near 1.8e308. It stands both in the
  // item and in the value typed for it.
  Items().Append(Item{"B", "B", "1e4000", "u", "", ""});
  Items().Append(Item{"C", "C", "1", "u", "", ""});
  MemoDoc().Append("earlier");
  Memo()->document()->clearUndoRedoStacks();
  AnswerInTurn({InManualInput([] {
                  Action(ManualInput(), "miAll")->trigger();
                  Action(ManualInput(), "miOK")->trigger();
                }),
                Type(QStringLiteral("1")), Type(QStringLiteral("1e4000")),
                Type(QStringLiteral("3"))});
  fmMain->miManualClick();
  EXPECT_EQ(dialogs.messages(),
            (std::vector<testing::Shown>{testing::ErrorBox(texts::kOverflowError)}));
  // "earlier" is gone: the lines so far replace the old text even when the error cuts the work
  // short.
  EXPECT_EQ(DocumentLines(), Lines{"A 1 u, "});
  Memo()->undo();
  EXPECT_EQ(DocumentLines(), Lines{"earlier"});
}

TEST_F(ManualInputTest, TenThousandItemsShowAtOnce) {
  std::vector<Item> items;
  for (int i = 0; i < 10000; ++i) {
    const std::string name = "T" + std::to_string(i);
    items.push_back({name, name, "1", "u", "", ""});
  }
  Items().Clear();
  // The items are handed over in one call instead of 10000 single ones.
  Items().Append(std::move(items));
  AnswerInTurn({InManualInput([] {
    ASSERT_EQ(Model()->rowCount(), 10000);
    EXPECT_EQ(Shown(9999, 0), QStringLiteral("T9999"));
    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_A, Qt::ControlModifier);  // select all
    // Emits the signal by hand, which updates the action states as an opening menu would, without
    // showing a popup.
    emit Child<QMenu>(ManualInput(), "pmManualInput")->aboutToShow();
    EXPECT_TRUE(Action(ManualInput(), "miSequence")->isEnabled());
    // selectedRows() gives one index for each row, not one for each column, so the count equals
    // the number of items.
    EXPECT_EQ(List()->selectionModel()->selectedRows().size(), 10000);
    ManualInput()->close();
  })});
  fmMain->miManualClick();
}

}  // namespace
}  // namespace qv
