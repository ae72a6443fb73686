// The main window's plain-text commands: the Edit menu and its keys, word
// wrap, font, saving the document and the About box.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTextBlock>
#include <iostream>
#include <random>

#include "interaction/error_messages.h"
#include "support/forms_fixture.h"
#include "text/sjis.h"
#include "text/texts.h"
#include "ui/Bridge.h"

namespace qv {
namespace {

using Lines = std::vector<std::string>;
using testing::Action;
using testing::Child;
using testing::ReadBytes;
using testing::Shown;
using testing::WriteBytes;

class EditingTest : public testing::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    Start();
    dialogs.shown.clear();  // the start-up messages of the missing default.edb
    fmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fmMain));
    Memo()->setFocus();
  }
  Lines DocumentLines() { return MemoDoc().Lines(); }
  void SetText(const QString& text) { Memo()->setPlainText(text); }
  void Key(int key) { QTest::keyClick(Memo(), key, Qt::ControlModifier); }
  // Saves the document through the scripted save dialog and gives the file's bytes.
  std::string Save() {
    const std::string path = dir / "saved.txt";
    std::filesystem::remove(path);
    dialogs.save_files = {path};
    fmMain->miSaveClick();
    return ReadBytes(path);
  }
};

TEST_F(EditingTest, WordWrapSwitchesTheScrollBarsKeepsTheTextAndMovesTheCaretToTheStart) {
  QPlainTextEdit* memo = Memo();
  SetText(QStringLiteral("first line\nsecond line"));
  memo->moveCursor(QTextCursor::End);
  struct Step {
    bool wrap;
    Qt::ScrollBarPolicy horizontal;
  };
  for (const Step step : {Step{true, Qt::ScrollBarAlwaysOff}, Step{false, Qt::ScrollBarAlwaysOn}}) {
    Action(fmMain, "miWordWrap")->trigger();
    EXPECT_EQ(Action(fmMain, "miWordWrap")->isChecked(), step.wrap);
    EXPECT_EQ(memo->lineWrapMode() != QPlainTextEdit::NoWrap, step.wrap);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), step.horizontal);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->textCursor().position(), 0);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("first line\nsecond line"));
    memo->moveCursor(QTextCursor::End);
  }
}

// A line of 2 MB without a space: word wrap turns on in seconds (it took Qt's
// own layout tens of minutes), and its displayed lines are the line's pieces.
TEST_F(EditingTest, WordWrapOverATwoMegabyteLineIsQuick) {
  const std::string line(2 << 20, '7');
  MemoDoc().SetLines({line});
  QApplication::processEvents();
  QElapsedTimer timer;
  timer.start();
  Action(fmMain, "miWordWrap")->trigger();
  QApplication::processEvents();
  const qint64 elapsed = timer.elapsed();
  std::cout << "word wrap over a 2 MB line: " << elapsed << " ms\n";
  EXPECT_LT(elapsed, 60000);
  const Lines pieces = DocumentLines();
  ASSERT_GT(pieces.size(), 1000u);
  std::string joined;
  for (const std::string& piece : pieces) joined += piece;
  EXPECT_TRUE(joined == line);
}

TEST_F(EditingTest, TheEditMenuEnablesCutAndCopyExactlyWithASelection) {
  SetText(QStringLiteral("some text"));
  for (const bool selection : {false, true, false}) {
    if (selection) {
      Memo()->selectAll();
    } else {
      Memo()->moveCursor(QTextCursor::End);
    }
    emit Child<QMenu>(fmMain, "miEdit")->aboutToShow();
    EXPECT_EQ(Action(fmMain, "miCut")->isEnabled(), selection);
    EXPECT_EQ(Action(fmMain, "miCopy")->isEnabled(), selection);
    EXPECT_TRUE(Action(fmMain, "miPaste")->isEnabled());
    EXPECT_TRUE(Action(fmMain, "miSelectAll")->isEnabled());
  }
}

TEST_F(EditingTest, EditKeysFollowTheMenusRuleAndAreUsedUpEitherWay) {
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->setText(QStringLiteral("sentinel"));
  SetText(QStringLiteral("abc"));
  Memo()->moveCursor(QTextCursor::End);
  QSignalSpy copy_items(Action(fmMain, "miCopy"), &QAction::triggered);
  Key(Qt::Key_C);  // the key goes to the menu item, which finds no selection: nothing copied
  EXPECT_EQ(copy_items.count(), 1);
  EXPECT_EQ(clipboard->text(), QStringLiteral("sentinel"));
  Key(Qt::Key_X);  // nor cut
  EXPECT_EQ(Memo()->toPlainText(), QStringLiteral("abc"));

  Key(Qt::Key_A);
  EXPECT_EQ(Memo()->textCursor().selectedText(), QStringLiteral("abc"));
  Key(Qt::Key_C);
  EXPECT_EQ(clipboard->text(), QStringLiteral("abc"));
  Key(Qt::Key_X);
  EXPECT_EQ(Memo()->toPlainText(), QString());
  Key(Qt::Key_V);
  Key(Qt::Key_V);
  EXPECT_EQ(Memo()->toPlainText(), QStringLiteral("abcabc"));
  // After a key the items are enabled again, ready for the next key.
  EXPECT_TRUE(Action(fmMain, "miCut")->isEnabled());
}

TEST_F(EditingTest, CopyAndPasteKeepTheBytesAndPastedTextBecomesShiftJis) {
  std::mt19937 random(3);
  Lines lines;
  for (int i = 0; i < 200; ++i) {
    std::string line(random() % 60, '\0');
    for (char& c : line) c = static_cast<char>(random() % 256);
    for (char& c : line) {
      if (c == '\r') c = 'r';  // a CR would have ended the line
    }
    lines.push_back(line);
  }
  MemoDoc().SetLines(lines);
  Action(fmMain, "miSelectAll")->trigger();
  Action(fmMain, "miCopy")->trigger();
  MemoDoc().Clear();
  Action(fmMain, "miPaste")->trigger();
  EXPECT_EQ(DocumentLines(), lines);

  // Text from another program: characters the code page lacks take their usual bytes.
  QApplication::clipboard()->setText(
      QString::fromUtf8("\u301C\u2212\u00A5 \U0001F600 \u3042\r\nb"));
  MemoDoc().Clear();
  Action(fmMain, "miPaste")->trigger();
  EXPECT_EQ(DocumentLines(), (Lines{"\x81\x60\x81\x7C\x5C ? \x82\xA0", "b"}));
}

// Typed text: every Enter, with Shift or without, starts a line of the document.
TEST_F(EditingTest, TypedLineBreaksAreLineBreaks) {
  SetText(QString());
  for (const Qt::KeyboardModifiers modifiers :
       {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
    QTest::keyClicks(Memo(), QStringLiteral("ab"));
    QTest::keyClick(Memo(), Qt::Key_Return, modifiers);
    QTest::keyClick(Memo(), Qt::Key_Enter, modifiers);
  }
  QTest::keyClicks(Memo(), QStringLiteral("cd"));
  EXPECT_EQ(DocumentLines(), (Lines{"ab", "", "ab", "", "cd"}));
  EXPECT_EQ(Save(), "ab\r\n\r\nab\r\n\r\ncd\r\n");
}

TEST_F(EditingTest, PastingTenMegabytesOfJunkKeepsEveryByte) {
  std::mt19937 random(4);
  Lines lines;
  QString text;
  for (std::size_t total = 0; total < (10u << 20);) {
    std::string line(100, '\0');
    for (char& c : line) c = static_cast<char>(random() % 256);
    for (char& c : line) {
      if (c == '\r') c = '\n';  // a lone LF stays inside its line
    }
    total += line.size();
    text += ui::ToQString(line) + QLatin1Char('\n');
    lines.push_back(std::move(line));
  }
  QApplication::clipboard()->setText(text);
  Action(fmMain, "miPaste")->trigger();
  EXPECT_EQ(DocumentLines(), lines);
}

TEST_F(EditingTest, AnyBytesPutIntoTheDocumentAreSavedUnchanged) {
  std::mt19937 random(8);
  for (int round = 0; round < 20; ++round) {
    Lines lines;
    std::string expected;
    for (int i = 0; i < 100; ++i) {
      std::string line(random() % 50, '\0');
      for (char& c : line) c = static_cast<char>(random() % 256);  // CR and LF included
      expected += line + "\r\n";
      lines.push_back(std::move(line));
    }
    MemoDoc().SetLines(lines);
    EXPECT_EQ(DocumentLines(), lines);
    ASSERT_EQ(Save(), expected) << "round " << round;
  }
}

TEST_F(EditingTest, SavesEveryLineWithCrLfAndNoExtraLine) {
  struct Case {
    QString text;
    std::string bytes;
  };
  const Case cases[] = {
      {QString(), ""},
      {QStringLiteral("a"), "a\r\n"},
      {QStringLiteral("a\n"), "a\r\n"},  // the final empty line does not count
      {QStringLiteral("a\n\nb"), "a\r\n\r\nb\r\n"},
      {ui::ToQString(Utf8ToSjis("尿蛋白 陰性 , ")) + QLatin1Char('\n'),
       Utf8ToSjis("尿蛋白 陰性 , \r\n")},
  };
  for (const Case& c : cases) {
    SetText(c.text);
    EXPECT_EQ(Save(), c.bytes) << c.text.toStdString();
  }
  EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(EditingTest, WithWordWrapTheFileBreaksAtEveryWrapPoint) {
  std::string paragraph;
  for (int i = 0; i < 30; ++i) paragraph += "AST 45 U/L, ";
  MemoDoc().SetLines({paragraph, "short"});
  Action(fmMain, "miWordWrap")->trigger();
  QApplication::processEvents();
  const Lines shown = DocumentLines();
  ASSERT_GT(shown.size(), 2u);
  std::string expected;
  for (const std::string& line : shown) expected += line + "\r\n";
  EXPECT_EQ(Save(), expected);
}

TEST_F(EditingTest, SavingOverAFileAsksAndAFailedSaveLeavesTheOldFile) {
  const std::string path = dir / "saved.txt";
  SetText(QStringLiteral("new"));
  for (const ModalResult answer : {ModalResult::No, ModalResult::Cancel, ModalResult::Yes}) {
    WriteBytes(path, "old");
    dialogs.shown.clear();
    dialogs.save_files = {path};
    dialogs.confirmations = {answer};
    Action(fmMain, "miSave")->trigger();
    EXPECT_EQ(dialogs.messages(), std::vector<Shown>{testing::Warning(texts::kConfirmOverwrite)});
    EXPECT_EQ(ReadBytes(path), answer == ModalResult::Yes ? "new\r\n" : "old");
  }

  std::filesystem::create_directory(dir.path() / "folder");
  struct Case {
    std::string target;
    std::string message;
  };
  const Case cases[] = {
      {dir / "folder", std::string(texts::kAccessDeniedError)},
      {dir / "missing/saved.txt", std::string(texts::kFileNotFoundError)},
      {"/dev/full", IoErrorMessage(ENOSPC)},
  };
  for (const Case& c : cases) {
    dialogs.shown.clear();
    dialogs.save_files = {c.target};
    dialogs.confirmations = {ModalResult::Yes};
    fmMain->miSaveClick();
    EXPECT_EQ(dialogs.messages().back(), testing::ErrorBox(c.message)) << c.target;
  }
  EXPECT_EQ(ReadBytes(path), "new\r\n");
}

TEST_F(EditingTest, AboutShowsTheVersionBox) {
  Action(fmMain, "miAbout")->trigger();
  EXPECT_EQ(
      dialogs.shown,
      std::vector<Shown>{testing::Info("      Quorvantil\r\n                Ver. 2.1.1.0      ")});
}

TEST_F(EditingTest, TheFontDialogOffersNoEffectsAndKeepsTheChosenFont) {
  QFontDialog* dialog = Child<QFontDialog>(fmMain, "fdMain");
  for (QGroupBox* group : dialog->findChildren<QGroupBox*>()) {
    if (!group->findChildren<QCheckBox*>().isEmpty()) {
      EXPECT_TRUE(group->isHidden());
    }
  }
  EXPECT_EQ(dialog->currentFont().family(), Memo()->font().family());

  QFont wanted(QStringLiteral("IPAPGothic"));
  wanted.setPointSize(20);
  testing::WhenModalOpens([&](QWidget* w) {
    // The sample still shows a line of text.
    auto* sample = w->findChild<QLineEdit*>(QStringLiteral("qt_fontDialog_sampleEdit"));
    ASSERT_NE(sample, nullptr);
    EXPECT_GE(sample->height(), sample->sizeHint().height());
    static_cast<QFontDialog*>(w)->setCurrentFont(wanted);
    static_cast<QFontDialog*>(w)->accept();
  });
  Action(fmMain, "miFont")->trigger();
  EXPECT_EQ(Memo()->font().family(), QStringLiteral("IPAPGothic"));
  EXPECT_EQ(Memo()->font().pointSize(), 20);

  // A cancelled showing changes nothing, and the next one opens on the chosen font.
  testing::WhenModalOpens([&](QWidget* w) {
    EXPECT_EQ(static_cast<QFontDialog*>(w)->currentFont().pointSize(), 20);
    static_cast<QFontDialog*>(w)->setCurrentFont(QFont(QStringLiteral("IPAGothic"), 8));
    static_cast<QFontDialog*>(w)->reject();
  });
  Action(fmMain, "miFont")->trigger();
  EXPECT_EQ(Memo()->font().family(), QStringLiteral("IPAPGothic"));
}

}  // namespace
}  // namespace qv
