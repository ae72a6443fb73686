// The memo's text layout.
#pragma once

#include <QPlainTextDocumentLayout>
#include <vector>

class QPlainTextEdit;

namespace qv::ui {

// Qt's plain-text layout, with long paragraphs wrapped in time proportional
// to their length and into the very same lines.
//
// With word wrap on ("at a word boundary, or anywhere when a word does not
// fit"), Qt lays out each displayed line by looking for the next place to
// break: in a paragraph with no such place, every line looks through the
// whole rest of the paragraph before it breaks anywhere, so a 2 MB line
// without a space takes tens of minutes to wrap. Here each line of a long
// paragraph is first laid out breaking anywhere; when no place to break a
// word lies within twice that line's length, that is the line Qt would end
// with, and it is kept; otherwise the line is laid out again as Qt does.
// The places to break are found once per paragraph.
class MemoLayout : public QPlainTextDocumentLayout {
  Q_OBJECT

 public:
  // `view`: the memo that shows `document`; its viewport's width is the
  // width the lines wrap at, as Qt's layout takes it.
  MemoLayout(QTextDocument* document, const QPlainTextEdit& view);

  QRectF blockBoundingRect(const QTextBlock& block) const override;

  // Paragraphs from this many characters on are laid out here.
  static constexpr int kLongParagraph = 4096;

  // The places where a line of `text` may break: before each position where
  // Qt's line breaking allows a break, at every space, and at the end. In
  // order, each once.
  static std::vector<int> BreakPlaces(const QString& text);

  // Lays `block` out, its lines exactly as Qt's own layout makes them.
  void LayOut(const QTextBlock& block) const;

 protected:
  void documentChanged(int from, int charsRemoved, int charsAdded) override;

 private:
  bool IsLong(const QTextBlock& block) const;

  const QPlainTextEdit& view_;
  int block_count_ = 1;  // the paragraphs after the last change
};

}  // namespace qv::ui
