// The memo's layout of long paragraphs against Qt's own: with word wrap on,
// the same lines at the same places, for every kind of text; and in time
// proportional to the paragraph's length.
#include "ui/MemoLayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/Bridge.h"
#include "ui/Fonts.h"
#include "ui/Memo.h"

namespace qv::ui {
namespace {

struct Line {
  int start, length;
  qreal y;
  friend bool operator==(const Line&, const Line&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Line& l) {
    return out << "{" << l.start << "+" << l.length << " at " << l.y << "}";
  }
};

// Sets up `edit` as the main window sets up its memo, wrapping at `width`.
void SetUpLikeTheMemo(QPlainTextEdit& edit, int width) {
  edit.setFont(MemoFont());
  edit.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  edit.setLineWrapMode(QPlainTextEdit::WidgetWidth);
  edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit.resize(width, 300);
  edit.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
}

// The lines of the first paragraph of `edit`, laid out by its document layout
// to the end (the memo's lays a long paragraph out a piece at a time).
std::vector<Line> FirstParagraphLines(QPlainTextEdit& edit) {
  const QTextBlock block = edit.document()->firstBlock();
  edit.document()->documentLayout()->blockBoundingRect(block);
  if (auto* layout = qobject_cast<MemoLayout*>(edit.document()->documentLayout())) {
    layout->Complete();
  }
  std::vector<Line> lines;
  const QTextLayout* layout = block.layout();
  for (int i = 0; i < layout->lineCount(); ++i) {
    const QTextLine line = layout->lineAt(i);
    lines.push_back({line.textStart(), line.textLength(), line.y()});
  }
  return lines;
}

QString Words(std::mt19937& random, int count, int longest, const QString& between) {
  QString text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += between;
    text += QString(1 + static_cast<int>(random() % longest), QLatin1Char('a' + random() % 26));
  }
  return text;
}

TEST(MemoLayout, WrapsLongParagraphsIntoTheLinesQtMakes) {
  std::mt19937 random(11);
  std::string junk(12000, '\0');
  for (char& c : junk) c = static_cast<char>(random() % 256);
  for (char& c : junk) {
    if (c == '\r') c = 'r';  // a CR would have ended the paragraph
  }
  const QString japanese =
      QString::fromUtf8("総蛋白 6.4 g/dl ↓, アルブミン3.9g/dl、ＡＳＴ25IU/l。ｸﾚｱﾁﾆﾝ0.92mg/dl");
  struct Case {
    const char* what;
    QString text;
  };
  const Case cases[] = {
      {"one word", QString(20000, QLatin1Char('x'))},
      {"short words", Words(random, 3000, 12, QStringLiteral(" "))},
      {"words, then one long word, then words",
       Words(random, 300, 8, QStringLiteral(" ")) + QLatin1Char(' ') +
           QString(9000, QLatin1Char('w')) + QLatin1Char(' ') +
           Words(random, 300, 8, QStringLiteral(" "))},
      {"long words", Words(random, 200, 120, QStringLiteral(" "))},
      {"words of about a line", Words(random, 300, 70, QStringLiteral(" "))},
      {"runs of spaces and tabs", Words(random, 1500, 9, QStringLiteral("  \t "))},
      {"hyphens and punctuation", Words(random, 1500, 9, QStringLiteral("-(,)"))},
      {"Japanese", japanese.repeated(200)},
      {"Japanese and a long word",
       japanese.repeated(50) + QString(8000, QLatin1Char('z')) + japanese.repeated(50)},
      {"any bytes", ToQString(junk)},
      {"digits and dots", QStringLiteral("7.2,").repeated(3000)},
      {"a short word, then a word of about two lines",
       [&] {
         QString text;
         while (text.size() < 12000) {
           std::string word(40 + random() % 80, 'x');
           for (char& c : word) {
             if (random() % 7 == 0) c = static_cast<char>(0x80 + random() % 0x80);
           }
           text += QStringLiteral("a ") + ToQString(word) + QLatin1Char(' ');
         }
         return text;
       }()},
      {"a long word of bytes shown in other fonts",
       (QString(40, QLatin1Char('x')) + ToQString("\n\x80\xFD")).repeated(300)},
  };
  for (const int width : {484, 97}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", width " + std::to_string(width));
      ASSERT_GT(c.text.size(), MemoLayout::kLongParagraph);
      Memo memo;
      QPlainTextEdit qt;  // Qt's own layout
      SetUpLikeTheMemo(memo, width);
      SetUpLikeTheMemo(qt, width);
      memo.setPlainText(c.text);
      qt.setPlainText(c.text);
      ASSERT_EQ(memo.viewport()->width(), qt.viewport()->width());
      const std::vector<Line> expected = FirstParagraphLines(qt);
      ASSERT_GT(expected.size(), 10u);
      const std::vector<Line> lines = FirstParagraphLines(memo);
      EXPECT_EQ(lines.size(), expected.size());
      const auto [line, qt_line] =
          std::mismatch(lines.begin(), lines.end(), expected.begin(), expected.end());
      if (line != lines.end() && qt_line != expected.end()) {
        ADD_FAILURE() << "line " << (line - lines.begin()) << ": " << *line << ", Qt's "
                      << *qt_line;
      }
      EXPECT_EQ(memo.document()->lineCount(), qt.document()->lineCount());
    }
  }
}

// The lines of `block` cover its text (and what an input method is
// composing in it), each from where the one before ends.
void ExpectLinesCoverTheText(const QTextBlock& block) {
  const QTextLayout* layout = block.layout();
  int at = 0;
  for (int i = 0; i < layout->lineCount(); ++i) {
    const QTextLine line = layout->lineAt(i);
    ASSERT_EQ(line.textStart(), at) << "line " << i;
    at += line.textLength();
  }
  EXPECT_EQ(at, block.length() - 1 + layout->preeditAreaText().size());
}

// Paragraphs of many pieces, laid out a piece at a time, in the background
// or to the end at once, give Qt's lines; meanwhile the lines not laid out
// yet cover the rest of the text.
TEST(MemoLayout, LaysOutParagraphsOfManyPiecesIntoQtsLines) {
  std::mt19937 random(5);
  const QString japanese =
      QString::fromUtf8("総蛋白 6.4 g/dl ↓, アルブミン3.9g/dl、ＡＳＴ25IU/l。ｸﾚｱﾁﾆﾝ0.92mg/dl ");
  struct Case {
    const char* what;
    QString text;
  };
  const Case cases[] = {
      {"short words", Words(random, 30000, 12, QStringLiteral(" "))},
      {"Japanese", japanese.repeated(2500)},
      {"words of about a line", Words(random, 3000, 70, QStringLiteral(" "))},
      {"hyphens and punctuation", Words(random, 15000, 9, QStringLiteral("-(,)"))},
      {"digits and dots", QStringLiteral("7.2,").repeated(30000)},
  };
  for (const bool in_background : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (in_background ? ", in the background" : ", at once"));
      ASSERT_GT(c.text.size(), 3 * MemoLayout::kPieceChars);
      Memo memo;
      QPlainTextEdit qt;
      SetUpLikeTheMemo(memo, 484);
      SetUpLikeTheMemo(qt, 484);
      memo.setPlainText(c.text);
      qt.setPlainText(c.text);
      const QTextBlock block = memo.document()->firstBlock();
      memo.document()->documentLayout()->blockBoundingRect(block);
      auto* layout = qobject_cast<MemoLayout*>(memo.document()->documentLayout());
      ASSERT_NE(layout, nullptr);
      EXPECT_TRUE(layout->Pending());
      ExpectLinesCoverTheText(block);
      if (in_background) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !layout->Pending(); }, 20000));
      }
      EXPECT_EQ(FirstParagraphLines(memo), FirstParagraphLines(qt));
      EXPECT_EQ(memo.document()->lineCount(), qt.document()->lineCount());
    }
  }
}

// A change inside a long paragraph: for ordinary text the lines are Qt's at
// once, the lines before the change laid out again only where it moved them;
// in a word longer than a piece the rest follows in the background. Either
// way the lines end as Qt's for the new text.
TEST(MemoLayout, FollowsAChangeInsideALongParagraph) {
  std::mt19937 random(3);
  const QString words = Words(random, 20000, 10, QStringLiteral(" "));
  const QString word = QString(60000, QLatin1Char('x'));
  enum When { kAtOnce, kLater, kEither };  // when all the lines are Qt's
  struct Case {
    const char* what;
    QString text;
    int at;
    int removed;
    QString added;
    When when;
  };
  const Case cases[] = {
      {"a letter typed in the middle", words, 70000, 0, QStringLiteral("q"), kAtOnce},
      {"a space typed at the start", words, 0, 0, QStringLiteral(" "), kAtOnce},
      {"a letter deleted near the end", words, static_cast<int>(words.size()) - 5, 1, {}, kAtOnce},
      {"a word pasted over a few lines", words, 40000, 300, QStringLiteral("pasted "), kAtOnce},
      {"a letter typed at the end", words, static_cast<int>(words.size()), 0, QStringLiteral("z"),
       kAtOnce},
      {"a letter typed at the start of a long word", word, 0, 0, QStringLiteral("y"), kLater},
      // Its lines meet the old ones again where the line length divides the word's.
      {"a space typed inside a long word", word, 30000, 0, QStringLiteral(" "), kEither},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Memo memo;
    QPlainTextEdit qt;
    SetUpLikeTheMemo(memo, 484);
    SetUpLikeTheMemo(qt, 484);
    memo.setPlainText(c.text);
    auto* layout = qobject_cast<MemoLayout*>(memo.document()->documentLayout());
    FirstParagraphLines(memo);  // laid out to the end
    ASSERT_FALSE(layout->Pending());

    QTextCursor cursor(memo.document());
    cursor.setPosition(c.at);
    cursor.setPosition(c.at + c.removed, QTextCursor::KeepAnchor);
    cursor.insertText(c.added);
    QString text = c.text;
    text.replace(c.at, c.removed, c.added);
    qt.setPlainText(text);
    const QTextBlock block = memo.document()->firstBlock();
    ExpectLinesCoverTheText(block);
    if (c.when != kEither) {
      EXPECT_EQ(layout->Pending(), c.when == kLater);
    }
    if (c.when == kAtOnce) {
      std::vector<Line> lines;
      for (int i = 0; i < block.layout()->lineCount(); ++i) {
        const QTextLine line = block.layout()->lineAt(i);
        lines.push_back({line.textStart(), line.textLength(), line.y()});
      }
      EXPECT_EQ(lines, FirstParagraphLines(qt));
    }
    EXPECT_EQ(FirstParagraphLines(memo), FirstParagraphLines(qt));
  }
}

// Text an input method composes inside a long paragraph is laid out with
// it, and once committed the lines are Qt's for the new text.
TEST(MemoLayout, LaysOutWhatAnInputMethodComposesInALongParagraph) {
  std::mt19937 random(4);
  const QString text = Words(random, 20000, 10, QStringLiteral(" "));
  Memo memo;
  QPlainTextEdit qt;
  SetUpLikeTheMemo(memo, 484);
  SetUpLikeTheMemo(qt, 484);
  memo.setPlainText(text);
  FirstParagraphLines(memo);
  QTextCursor cursor(memo.document());
  cursor.setPosition(50000);
  memo.setTextCursor(cursor);
  const QString composed = QString::fromUtf8("けんさけっか");
  for (int length = 1; length <= composed.size(); ++length) {
    QInputMethodEvent composing(composed.left(length), {});
    QApplication::sendEvent(&memo, &composing);
    const QTextBlock block = memo.document()->firstBlock();
    EXPECT_EQ(block.layout()->preeditAreaText(), composed.left(length));
    ExpectLinesCoverTheText(block);
  }
  QInputMethodEvent committed;
  committed.setCommitString(composed);
  QApplication::sendEvent(&memo, &committed);
  QString expected = text;
  expected.insert(50000, composed);
  qt.setPlainText(expected);
  EXPECT_EQ(memo.document()->firstBlock().text(), expected);
  ExpectLinesCoverTheText(memo.document()->firstBlock());
  EXPECT_EQ(FirstParagraphLines(memo), FirstParagraphLines(qt));
}

// The lines of a paragraph laid out to its end come back at once when the
// same text is laid out again at the same width and font (word wrap off and
// on), and only then: another font or width lays it out afresh.
TEST(MemoLayout, TakesBackTheLinesOfTheSameTextFontAndWidthOnly) {
  std::mt19937 random(9);
  const QString text = Words(random, 30000, 10, QStringLiteral(" "));
  Memo memo;
  QPlainTextEdit qt;
  SetUpLikeTheMemo(memo, 484);
  SetUpLikeTheMemo(qt, 484);
  memo.setPlainText(text);
  qt.setPlainText(text);
  auto* layout = qobject_cast<MemoLayout*>(memo.document()->documentLayout());
  const std::vector<Line> lines = FirstParagraphLines(memo);
  ASSERT_EQ(lines, FirstParagraphLines(qt));

  memo.setLineWrapMode(QPlainTextEdit::NoWrap);
  memo.setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo.document()->documentLayout()->blockBoundingRect(memo.document()->firstBlock());
  EXPECT_FALSE(layout->Pending());  // back at once
  EXPECT_EQ(FirstParagraphLines(memo), lines);

  struct Case {
    const char* what;
    std::function<void(QPlainTextEdit&)> change;
  };
  const Case cases[] = {
      {"another font",
       [](QPlainTextEdit& edit) {
         QFont font = edit.font();
         font.setPixelSize(font.pixelSize() + 5);
         edit.setFont(font);
       }},
      {"another width", [](QPlainTextEdit& edit) { edit.resize(333, 300); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(memo);
    c.change(qt);
    QApplication::processEvents();
    memo.document()->documentLayout()->blockBoundingRect(memo.document()->firstBlock());
    EXPECT_TRUE(layout->Pending());
    const std::vector<Line> again = FirstParagraphLines(memo);
    EXPECT_NE(again, lines);
    EXPECT_EQ(again, FirstParagraphLines(qt));
  }
}

// Qt's break places are all among the memo's: a line of a long word never
// holds one of Qt's places to break within it.
TEST(MemoLayout, FindsEveryPlaceToBreak) {
  struct Case {
    QString text;
    std::vector<int> places;
  };
  const Case cases[] = {
      {QStringLiteral("ab cd"), {2, 3, 5}},     {QStringLiteral("abc"), {3}},
      {QStringLiteral("a\tb"), {1, 2, 3}},      {QStringLiteral("a-b"), {2, 3}},
      {QString::fromUtf8("総蛋白"), {1, 2, 3}}, {QString(), {0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MemoLayout::BreakPlaces(c.text), c.places) << c.text.toStdString();
  }
}

// A paragraph of 2 MB without a place to break wraps in a few seconds, where
// Qt's own layout takes tens of minutes; and typing into it stays quick.
TEST(MemoLayout, WrapsAndEditsATwoMegabyteWordQuickly) {
  Memo memo;
  memo.setFont(MemoFont());
  memo.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  memo.setLineWrapMode(QPlainTextEdit::NoWrap);
  memo.resize(484, 376);
  memo.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
  const QString text(2 << 20, QLatin1Char('x'));
  memo.setPlainText(text);
  QApplication::processEvents();

  QElapsedTimer timer;
  timer.start();
  memo.setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QApplication::processEvents();
  const qint64 wrapped = timer.restart();
  memo.moveCursor(QTextCursor::End);
  QTest::keyClicks(&memo, QStringLiteral("ab"));
  QApplication::processEvents();
  const qint64 typed = timer.elapsed();
  std::cout << "2 MB paragraph wrapped in " << wrapped << " ms, two keys typed at its end in "
            << typed << " ms\n";
  EXPECT_LT(wrapped, 60000);
  EXPECT_LT(typed, 60000);
  const QTextLayout* layout = memo.document()->firstBlock().layout();
  ASSERT_GT(layout->lineCount(), 1000);
  EXPECT_EQ(memo.document()->firstBlock().text(), text + QStringLiteral("ab"));
}

}  // namespace
}  // namespace qv::ui
