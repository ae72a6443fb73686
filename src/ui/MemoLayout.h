// The memo's text layout.
#pragma once

#include <QPlainTextDocumentLayout>
#include <QTimer>
#include <vector>

#include "interaction/progress.h"

class QPlainTextEdit;
class QTextBlockUserData;

namespace qv::ui {

// Qt's plain-text layout, with long paragraphs wrapped into the very same
// lines, in time proportional to their length and never all at once:
//
//  - A long paragraph is laid out a piece at a time: about kPieceChars
//    characters from a line start on, in a text layout of their own, give
//    the paragraph's lines there. Between pieces the program takes its
//    events: the pieces are laid out in the background, one a turn of the
//    event loop, or under a command's progress (Complete).
//  - Until all its lines are laid out, the rest of the paragraph has lines
//    that are nearly right (those from before a change, moved by what it
//    added or removed, or lines of the length of those laid out), so that
//    it shows, scrolls and takes the caret as ever; the work replaces them
//    in order.
//  - A change inside one paragraph lays its lines out again at once from
//    the line before the change until they meet the lines from before it,
//    which for ordinary text is a line or two: typing stays quick however
//    long the paragraph. Only in a word longer than a piece is the rest
//    left to the background.
//  - The lines of a paragraph laid out to its end are kept with it, so that
//    the same text laid out again at the same width (word wrap switched off
//    and on, another document shown in the memo) takes them back at once.
//
// With word wrap ("at a word boundary, or anywhere when a word does not
// fit"), Qt lays out each line by looking for the next place to break: in a
// paragraph with no such place, every line looks through the whole rest of
// the paragraph before it breaks anywhere, so a 2 MB line without a space
// takes tens of minutes to wrap. Here each line of a long paragraph is first
// laid out breaking anywhere; when no place to break a word lies within
// twice that line's length, that is the line Qt would end with, and it is
// kept; otherwise the line is laid out again as Qt does.
class MemoLayout : public QPlainTextDocumentLayout {
  Q_OBJECT

 public:
  // `view`: the memo that shows `document`; its viewport's width is the
  // width the lines wrap at, as Qt's layout takes it.
  MemoLayout(QTextDocument* document, const QPlainTextEdit& view);
  ~MemoLayout() override;

  QRectF blockBoundingRect(const QTextBlock& block) const override;

  // Paragraphs from this many characters on are laid out here.
  static constexpr int kLongParagraph = 4096;
  // The characters a piece of a long paragraph is laid out from.
  static constexpr int kPieceChars = 32768;

  // The places where a line of `text` may break: before each position where
  // Qt's line breaking allows a break, at every space, and at the end. In
  // order, each once.
  static std::vector<int> BreakPlaces(const QString& text);

  // Lays out every long paragraph to its end, stepping `progress` after each
  // piece; a stop (Cancelled) leaves the pieces laid out so far, the rest to
  // the background.
  void Complete(Progress& progress = Progress::None());
  // True while a long paragraph has lines still to lay out.
  bool Pending() const { return !pending_.empty(); }

 protected:
  void documentChanged(int from, int charsRemoved, int charsAdded) override;

 private:
  bool IsLong(const QTextBlock& block) const;
  // The first piece of a paragraph that has no lines, and nearly right lines
  // for the rest (or the lines kept for its text and width).
  void Begin(const QTextBlock& block) const;
  // The next piece of a paragraph with lines still to lay out, whose text
  // is `text` when given; true when it has more.
  bool Advance(const QTextBlock& block, const QString* text = nullptr) const;
  // A change inside the one long paragraph `block`, at `at` in it.
  void Changed(const QTextBlock& block, int at, int removed, int added);
  // A paragraph with lines still to lay out: its state, and its number when
  // it was last seen.
  struct Queued {
    const QTextBlockUserData* state;
    int number;
  };
  void Queue(const QTextBlock& block) const;
  QTextBlock Find(const Queued& queued) const;
  void Background();

  const QPlainTextEdit& view_;
  int block_count_ = 1;  // the paragraphs after the last change
  mutable std::vector<Queued> pending_;
  mutable QTimer background_;
};

}  // namespace qv::ui
