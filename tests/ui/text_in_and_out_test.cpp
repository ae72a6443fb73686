// Text in and out of the windows: typed, committed by an input method,
// pasted or dropped text shows at once as the Shift-JIS text it will be
// saved as, and a character with no form is said once, when typing pauses,
// so that no key typed after it is lost; copying gives plain text only;
// after a paste the view follows the caret.
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include "support/forms_fixture.h"
#include "text/sjis.h"
#include "ui/Bridge.h"
#include "ui/QtDialogs.h"
#include "ui/ReportListView.h"
#include "ui/UnmappedNotices.h"

namespace qv {
namespace {

using testing::Action;
using testing::Child;
using testing::Info;
using testing::Shown;
using Messages = std::vector<Shown>;

// One key press that types `text`, as a keyboard or an input method's
// direct key gives it.
void TypeKey(QWidget* widget, const QString& text) {
  QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text, Qt::NoModifier);
}

Messages Unmapped(char32_t character) { return {Info(ui::UnmappedCharacterMessage(character))}; }

// Long enough for the messages that wait for typing to pause.
void WaitForThePause() { QTest::qWait(ui::UnmappedNotices::kPauseMs + 300); }

class TextInAndOutTest : public testing::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    Start();
    dialogs.shown.clear();  // the start-up messages of the missing default.edb
    fmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fmMain));
    Memo()->setFocus();
  }
  std::string MemoBytes() { return ui::FromQString(Memo()->toPlainText()); }
};

TEST_F(TextInAndOutTest, TypedCharactersShowAtOnceAsTheyWillBeSaved) {
  struct Case {
    const char* what;
    QString typed;
    std::string shown;
    Messages said = {};
  };
  const Case cases[] = {
      {"micro sign", QString::fromUtf8("\u00B5"), "\x83\xCA"},
      {"superscript two", QString::fromUtf8("\u00B2"), "2"},
      {"accented letter", QString::fromUtf8("\u00E9"), "e"},
      {"multiplication sign", QString::fromUtf8("\u00D7"), "\x81\x7E"},
      {"minus sign, the codec's fallback", QString::fromUtf8("\u2212"), "\x81\x7C"},
      {"kana", QString::fromUtf8("\u30A2"), "\x83\x41"},
      {"emoji", QString::fromUtf8("\U0001F600"), "?", Unmapped(0x1F600)},
      {"a question mark", QStringLiteral("?"), "?"},
  };
  for (const Case& c : cases) {
    Memo()->clear();
    dialogs.shown.clear();
    TypeKey(Memo(), c.typed);
    EXPECT_EQ(Memo()->toPlainText(), ui::ToQString(c.shown)) << c.what;  // what the memo shows
    EXPECT_EQ(MemoBytes(), c.shown) << c.what;
    if (!c.said.empty()) WaitForThePause();
    EXPECT_EQ(dialogs.shown, c.said) << c.what;
  }
  // Keys that are no text keep their work.
  Memo()->setPlainText(QStringLiteral("ab"));
  Memo()->moveCursor(QTextCursor::End);
  QTest::keyClick(Memo(), Qt::Key_Backspace);
  QTest::keyClick(Memo(), Qt::Key_Return);
  TypeKey(Memo(), QString::fromUtf8("\u00B5L"));
  EXPECT_EQ(MemoBytes(), "a\n\x83\xCAL");
}

TEST_F(TextInAndOutTest, AnInputMethodsCommittedTextIsTakenLikeTypedText) {
  Memo()->clear();
  QInputMethodEvent composing(QString::fromUtf8("\u00B5"), {});
  QApplication::sendEvent(Memo(), &composing);
  QInputMethodEvent committed;
  committed.setCommitString(QString::fromUtf8("/\u00B5L \U0001F600\u00B2\U0001F601"));
  QApplication::sendEvent(Memo(), &committed);
  EXPECT_EQ(MemoBytes(), "/\x83\xCAL ?2?");
  WaitForThePause();
  EXPECT_EQ(dialogs.shown, Unmapped(0x1F600));
}

// A message box takes the keys typed while it is open: the message of a key
// waits until typing pauses, so that the keys typed after it reach the text
// (here "x😀y" keeps its "y"); the keys of a burst each say their own, in
// order. The real message boxes, and every key sent where the keyboard
// sends it, to the widget with the focus.
TEST_F(TextInAndOutTest, AMessageWaitsForTypingToPauseSoThatNoKeyIsLost) {
  ui::QtDialogs real;
  UseDialogs(&real);
  const auto type = [](const QString& text) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return ADD_FAILURE() << "no widget has the focus";
    QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, text, Qt::NoModifier);
  };
  // Every message box is read and closed with Enter.
  std::vector<QString> said;
  QTimer answering;
  answering.setInterval(10);
  QObject::connect(&answering, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      said.push_back(box->text());
      QTest::keyClick(box, Qt::Key_Return);
    }
  });
  answering.start();
  struct Box {
    const char* name;
    QWidget* widget;
    std::function<std::string()> text;
  };
  auto* unit = Child<QLineEdit>(fmEditItem, "edUnit");
  fmEditItem->show();
  const Box boxes[] = {
      {"the memo", Memo(), [this] { return MemoBytes(); }},
      {"a one-line box", unit, [unit] { return ui::FromQString(unit->text()); }},
  };
  for (const Box& box : boxes) {
    SCOPED_TRACE(box.name);
    box.widget->window()->activateWindow();
    box.widget->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box.widget->window()));
    said.clear();
    for (const QString& key : {QStringLiteral("x"), QString::fromUtf8("😀"), QStringLiteral("y"),
                               QString::fromUtf8("😁"), QStringLiteral("z")}) {
      type(key);
      QTest::qWait(50);  // a typist's pace
    }
    EXPECT_EQ(box.text(), "x?y?z");
    EXPECT_TRUE(said.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return said.size() == 2; }, 5000));
    ASSERT_EQ(said.size(), 2u);
    EXPECT_TRUE(said[0].contains(QStringLiteral("U+1F600"))) << said[0].toStdString();
    EXPECT_TRUE(said[1].contains(QStringLiteral("U+1F601"))) << said[1].toStdString();
    EXPECT_EQ(box.text(), "x?y?z");
  }
  fmEditItem->hide();
  UseDialogs(&dialogs);
}

TEST_F(TextInAndOutTest, PastedAndDroppedTextIsSaidOncePerCommand) {
  QApplication::clipboard()->setText(
      QString::fromUtf8(" WBC 5400 /\u00B5L \U0001F600\n 1.73m\u00B2 \u20AC \U0001F600"));
  Memo()->clear();
  Action(fmMain, "miPaste")->trigger();
  EXPECT_EQ(MemoBytes(), " WBC 5400 /\x83\xCAL ?\n 1.73m2 ? ?");
  WaitForThePause();
  EXPECT_EQ(dialogs.shown, Unmapped(0x1F600));  // one message, the first character named

  Action(fmMain, "miPaste")->trigger();  // each paste is said
  WaitForThePause();
  EXPECT_EQ(dialogs.shown.size(), 2u);

  dialogs.shown.clear();
  QApplication::clipboard()->setText(QString::fromUtf8("caf\u00E9"));
  Action(fmMain, "miPaste")->trigger();
  WaitForThePause();
  EXPECT_EQ(dialogs.shown, Messages{});  // everything had a form

  Memo()->clear();
  QMimeData dropped;
  dropped.setText(QString::fromUtf8("/\u00B5L \U00010000"));
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Memo()->viewport(), &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Memo()->viewport(), &drop);
  EXPECT_EQ(MemoBytes(), "/\x83\xCAL ?");
  WaitForThePause();
  EXPECT_EQ(dialogs.shown, Unmapped(0x10000));
}

// The one-line boxes of every window take text from outside the same way.
TEST_F(TextInAndOutTest, OneLineBoxesTakeTextFromOutsideAsTheMemoDoes) {
  Items().Append(Item{"TP", "TP", "1", "g/dl", "", ""});
  auto* list = Child<ui::ReportListView>(fmDataBase, "lvDataBase");
  QStyleOptionViewItem option;
  auto* cell = qobject_cast<QLineEdit*>(list->itemDelegateForColumn(0)->createEditor(
      list->viewport(), option, list->model()->index(0, 0)));
  ASSERT_NE(cell, nullptr);
  const std::unique_ptr<QLineEdit> owned(cell);
  QLineEdit* boxes[] = {Child<QLineEdit>(fmEditItem, "edUnit"),
                        Child<QLineEdit>(fmInputData, "edData"), cell};
  for (QLineEdit* box : boxes) {
    const std::string name = box->objectName().toStdString();
    box->clear();
    dialogs.shown.clear();
    TypeKey(box, QString::fromUtf8("/\u00B5"));
    TypeKey(box, QStringLiteral("L"));
    EXPECT_EQ(ui::FromQString(box->text()), "/\x83\xCAL") << name;

    // A paste in the middle: converted, the caret after it.
    box->setCursorPosition(1);
    QApplication::clipboard()->setText(QString::fromUtf8("\U0001F600m\u00B2"));
    box->paste();
    EXPECT_EQ(ui::FromQString(box->text()), "/?m2\x83\xCAL") << name;
    EXPECT_EQ(box->cursorPosition(), 4) << name;
    WaitForThePause();  // the message comes once the box has taken the text
    EXPECT_EQ(dialogs.shown, Unmapped(0x1F600)) << name;

    // Pasted lines: the first one, converted.
    box->end(false);
    QApplication::clipboard()->setText(QString::fromUtf8(" \u00E9\r\nmore \u20AC"));
    box->paste();
    WaitForThePause();
    EXPECT_EQ(ui::FromQString(box->text()), "/?m2\x83\xCAL e") << name;
    EXPECT_EQ(dialogs.shown.size(), 1u) << name;  // the € on the dropped line is not said

    // Text the box is filled with comes back as it was, whatever its bytes.
    box->setText(ui::ToQString("\x80\xA0\xFD\x83\xCA?"));
    WaitForThePause();
    EXPECT_EQ(ui::FromQString(box->text()), "\x80\xA0\xFD\x83\xCA?") << name;
    EXPECT_EQ(dialogs.shown.size(), 1u) << name;
  }
}

TEST_F(TextInAndOutTest, CopyAndCutPutPlainTextOnlyOnTheClipboard) {
  const QString text = ui::ToQString(Utf8ToSjis("TP 7.2 g/dL, \nWBC 5.4 ×10^3/μL, "));
  for (const char* item : {"miCopy", "miCut"}) {
    Memo()->setPlainText(text);
    Memo()->selectAll();
    Action(fmMain, item)->trigger();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/plain")}) << item;
    EXPECT_EQ(data->text(), text) << item;
  }
  EXPECT_EQ(Memo()->toPlainText(), QString());  // the cut took the text
}

TEST_F(TextInAndOutTest, AfterAPasteTheViewFollowsTheCaret) {
  for (const bool wrap : {false, true}) {
    if (Action(fmMain, "miWordWrap")->isChecked() != wrap) Action(fmMain, "miWordWrap")->trigger();
    Memo()->clear();
    QString lines;
    for (int i = 0; i < 300; ++i) lines += QStringLiteral(" TP %1 \n").arg(i);
    QApplication::clipboard()->setText(lines + QStringLiteral(" end"));
    Action(fmMain, "miPaste")->trigger();
    QScrollBar* bar = Memo()->verticalScrollBar();
    EXPECT_GT(bar->value(), bar->maximum() / 2) << "word wrap " << wrap;
    EXPECT_TRUE(Memo()->viewport()->rect().contains(Memo()->cursorRect())) << "word wrap " << wrap;
  }
}

}  // namespace
}  // namespace qv
