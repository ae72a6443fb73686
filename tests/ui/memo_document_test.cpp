#include "ui/Memo.h"
#include "ui/MemoDocument.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <random>

#include <gtest/gtest.h>

#include "ui/Bridge.h"

namespace qv::ui {
namespace {

using Lines = std::vector<std::string>;

class TestMemo : public Memo {
 public:
  using Memo::insertFromMimeData;
};

class MemoDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memo.setLineWrapMode(QPlainTextEdit::NoWrap);
    memo.resize(300, 200);
    memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
  }

  Lines Read() const {
    Lines lines;
    for (std::size_t i = 0; i < document.LineCount(); ++i) lines.push_back(document.Line(i));
    return lines;
  }

  TestMemo memo;
  MemoDocument document{memo};
};

TEST_F(MemoDocumentTest, CountsTheTextsLinesWithoutAFinalEmptyLine) {
  struct Case {
    QString text;
    Lines expected;
  };
  const Case cases[] = {
      {"", {}},     {"a", {"a"}},       {"a\n", {"a"}}, {"a\nb", {"a", "b"}}, {"a\n\n", {"a", ""}},
      {"\n", {""}}, {"\n\n", {"", ""}},
  };
  for (const Case& c : cases) {
    memo.setPlainText(c.text);
    EXPECT_EQ(Read(), c.expected) << c.text.toStdString();
  }
}

TEST_F(MemoDocumentTest, AppendsReplacesAndClearsLines) {
  document.Append("one");
  document.Append("");
  document.Append("three");
  EXPECT_EQ(Read(), (Lines{"one", "", "three"}));
  document.ReplaceLine(1, "two");
  document.ReplaceLine(3, "past the end");  // changes nothing
  EXPECT_EQ(Read(), (Lines{"one", "two", "three"}));
  EXPECT_EQ(memo.toPlainText(), QStringLiteral("one\ntwo\nthree\n"));  // every line keeps its break
  document.Clear();
  EXPECT_EQ(Read(), Lines{});
  memo.setPlainText(QStringLiteral("typed"));  // a last line without a line break
  document.Append("added");
  EXPECT_EQ(Read(), (Lines{"typed", "added"}));
}

TEST_F(MemoDocumentTest, CommandsReadLongLinesWhole) {
  const std::string long_line = std::string(5000, 'x') + "\x83\x41";
  document.SetLines({long_line, "b"});
  EXPECT_EQ(document.Line(0), long_line);
  EXPECT_EQ(document.WholeLine(0), long_line);
  EXPECT_EQ(document.Lines(), (Lines{long_line, "b"}));
}

TEST_F(MemoDocumentTest, KeepsAnyBytesUnchanged) {
  std::mt19937 random(7);
  Lines lines;
  for (int i = 0; i < 300; ++i) {
    std::string line(random() % 40, '\0');
    for (char& c : line) {
      c = static_cast<char>(random() % 256);
      if (c == '\r') c = '\n';  // a line never holds CR: it would have ended the line
    }
    lines.push_back(line);
  }
  for (int b = 0; b < 256; ++b) {
    if (b != '\r') lines.push_back(std::string(1, static_cast<char>(b)) + "x");
  }
  document.SetLines(lines);
  EXPECT_EQ(document.Lines(), lines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    document.ReplaceLine(i, lines[lines.size() - 1 - i]);
  }
  EXPECT_EQ(document.Lines(), Lines(lines.rbegin(), lines.rend()));
}

TEST_F(MemoDocumentTest, SetLinesIsOneUndoStep) {
  document.SetLines({"before"});
  memo.document()->clearUndoRedoStacks();
  document.SetLines({"a", "b", "c"});
  memo.undo();
  EXPECT_EQ(Read(), (Lines{"before"}));
}

TEST_F(MemoDocumentTest, WithWordWrapTheDisplayedLinesAreTheLines) {
  memo.setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  const std::string paragraph = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda";
  document.SetLines({paragraph, "short"});
  QApplication::processEvents();
  const Lines shown = Read();
  ASSERT_GT(shown.size(), 2u);
  EXPECT_EQ(shown.back(), "short");
  std::string joined;
  for (std::size_t i = 0; i + 1 < shown.size(); ++i) joined += shown[i];
  EXPECT_EQ(joined, paragraph);  // the wrapped pieces, trailing spaces included, make the paragraph

  // Replacing a displayed line replaces only that piece of the paragraph.
  document.ReplaceLine(0, "X ");
  EXPECT_EQ(memo.document()->firstBlock().text().toStdString(),
            "X " + paragraph.substr(shown[0].size()));

  memo.setLineWrapMode(QPlainTextEdit::NoWrap);
  EXPECT_EQ(document.LineCount(), 2u);
}

TEST_F(MemoDocumentTest, PastedTextBecomesTheShiftJisTextItStandsFor) {
  QMimeData data;
  // A wave dash and a minus sign from another program, an emoji that the code page cannot hold,
  // and a line break of each kind.
  data.setText(QString::fromUtf8("\u301C\u2212 \U0001F600\r\nb\rc\nd"));
  memo.setPlainText(QString());
  memo.insertFromMimeData(&data);
  EXPECT_EQ(memo.toPlainText(), ToQString("\x81\x60\x81\x7C ?") + QStringLiteral("\nb\nc\nd"));
}

}  // namespace
}  // namespace qv::ui
