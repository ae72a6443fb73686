#include "ui/MemoLayout.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>
#include <climits>

namespace qv::ui {

MemoLayout::MemoLayout(QTextDocument* document, const QPlainTextEdit& view)
    : QPlainTextDocumentLayout(document), view_(view) {}

bool MemoLayout::IsLong(const QTextBlock& block) const {
  return block.isValid() && block.length() > kLongParagraph &&
         document()->defaultTextOption().wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;
}

QRectF MemoLayout::blockBoundingRect(const QTextBlock& block) const {
  if (IsLong(block) && block.layout()->lineCount() == 0) LayOut(block);
  return QPlainTextDocumentLayout::blockBoundingRect(block);
}

void MemoLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
  QTextDocument* document = this->document();
  const QTextBlock first = document->findBlock(from);
  const QTextBlock last = document->findBlock(qMax(0, from + charsRemoved + charsAdded - 1));
  const bool one_paragraph = first == last && document->blockCount() == block_count_;
  block_count_ = document->blockCount();
  if (!(one_paragraph && IsLong(first))) {
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    return;
  }
  // Qt lays a paragraph changed on its own out again at once, its own way.
  // Told that the change runs to the end of the text, it only drops the
  // layouts from there on, and the long paragraphs are laid out here.
  QPlainTextDocumentLayout::documentChanged(from, 0, document->characterCount() - from + 1);
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    if (IsLong(block) && block.layout()->lineCount() == 0) LayOut(block);
  }
}

std::vector<int> MemoLayout::BreakPlaces(const QString& text) {
  std::vector<int> places;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
  qsizetype next = finder.toNextBoundary();
  for (qsizetype i = 0; i < text.size(); ++i) {
    while (next != -1 && next < i) next = finder.toNextBoundary();
    if (next == i || text.at(i).isSpace()) places.push_back(static_cast<int>(i));
  }
  places.push_back(static_cast<int>(text.size()));
  return places;
}

// Qt's own layout of a paragraph, line for line, but each line first laid out
// breaking anywhere (see the class comment).
void MemoLayout::LayOut(const QTextBlock& block) const {
  QTextDocument* document = this->document();
  const qreal margin = document->documentMargin();
  QTextLayout* layout = block.layout();
  const QTextOption option = document->defaultTextOption();
  QTextOption anywhere = option;
  anywhere.setWrapMode(QTextOption::WrapAnywhere);

  int extra_margin = 0;
  if (option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators) {
    extra_margin += QFontMetrics(block.charFormat().font()).horizontalAdvance(QChar(0x21B5));
  }
  qreal available_width = view_.viewport()->width();
  if (available_width <= 0) available_width = qreal(INT_MAX);
  available_width -= 2 * margin + extra_margin;

  const std::vector<int> places = BreakPlaces(block.text());
  std::size_t next_place = 0;
  int previous_length = 0;
  qreal height = 0;
  layout->setTextOption(option);
  layout->beginLayout();
  for (;;) {
    QTextLine line = layout->createLine();
    if (!line.isValid()) break;
    line.setLeadingIncluded(true);
    const int start = line.textStart();
    while (next_place < places.size() && places[next_place] < start) ++next_place;
    const int to_place = places[next_place] - start;
    bool laid_out = false;
    if (previous_length > 0 && to_place > 4 * previous_length + 64) {
      // Most likely inside a word longer than the line: break anywhere, and
      // keep that line if the word is more than twice as long.
      layout->setTextOption(anywhere);
      line.setLineWidth(available_width);
      layout->setTextOption(option);
      laid_out = to_place > 2 * line.textLength() + 8;
    }
    if (!laid_out) line.setLineWidth(available_width);
    previous_length = line.textLength();
    line.setPosition(QPointF(margin, height));
    height += line.height();
    if (line.leading() < 0) height += qCeil(line.leading());
  }
  layout->endLayout();

  const int previous_lines = document->lineCount();
  const_cast<QTextBlock&>(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
  if (document->lineCount() != previous_lines) {
    emit const_cast<MemoLayout*>(this)->documentSizeChanged(documentSize());
  }
}

}  // namespace qv::ui
