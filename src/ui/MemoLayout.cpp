#include "ui/MemoLayout.h"

#include <QtGui/private/qtextengine_p.h>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <climits>
#include <cstdint>

namespace qv::ui {

namespace {

// Characters before a piece's first line that its layout is given, so that
// Qt's rules for where a line may break see what stands before it.
constexpr int kContext = 16;
// Characters after the piece that its last lines may look at. A line looks
// at most at the next place it may break, within four lines' length.
constexpr int kPieceMargin = 8192;
// The time the background takes from the event loop at a turn.
constexpr int kSliceMs = 8;

// How the memo's document lays a paragraph out.
struct Setup {
  QFont font;
  QTextOption option;
  qreal margin = 0;
  qreal width = 0;  // the width a line may take
};

// The lines of a text layout, as Qt's text engine holds them. A long
// paragraph's layout is given its lines here, a piece at a time.
QList<QScriptLine>& EngineLines(const QTextBlock& block) { return block.layout()->engine()->lines; }

int EndOf(const QScriptLine& line) { return line.from + line.length + line.trailingSpaces; }

// The text a paragraph's layout lays out: its own, and the text an input
// method is composing in it.
QString LayoutText(const QTextBlock& block) {
  QString text = block.text();
  const QTextLayout* layout = block.layout();
  if (const int at = layout->preeditAreaPosition(); at >= 0 && at <= text.size()) {
    text.insert(at, layout->preeditAreaText());
  }
  return text;
}

// What the memo knows of a long paragraph, kept with it.
class LongParagraph : public QTextBlockUserData {
 public:
  int exact = 0;  // its lines [0, exact) are laid out, the rest nearly right
  bool queued = false;
  // The lines of the whole paragraph, for the text, font and width they were
  // laid out for (a hash of the text: a document does not count its
  // paragraphs' changes while its undo steps are off).
  QList<QScriptLine> kept;
  std::size_t kept_text = 0;
  QString kept_font;
  qreal kept_width = -1;
};

LongParagraph* FindState(const QTextBlock& block) {
  return dynamic_cast<LongParagraph*>(block.userData());
}

// The state of `block`; a paragraph that Qt laid out before it grew long
// has its lines laid out.
LongParagraph& StateOf(const QTextBlock& block) {
  if (LongParagraph* state = FindState(block)) return *state;
  auto* state = new LongParagraph;
  state->exact = static_cast<int>(EngineLines(block).size());
  const_cast<QTextBlock&>(block).setUserData(state);
  return *state;
}

// The lines of `text` from `start`, a line start, on, for about kPieceChars
// characters, or to the end of the text (`to_end`): the lines Qt lays the
// whole paragraph out into there (see the class comment), each starting
// where the one before ends.
QList<QScriptLine> LayOutPiece(const QString& text, int start, const Setup& setup, bool& to_end,
                               bool with_context = true) {
  int context = with_context ? std::min(start, kContext) : 0;
  while (context > 0 && text.at(start - context).isLowSurrogate()) --context;
  const int begin = start - context;
  const int end = static_cast<int>(
      std::min<qsizetype>(text.size(), qsizetype{start} + MemoLayout::kPieceChars + kPieceMargin));
  to_end = end == text.size();
  const int stop =
      start - begin + MemoLayout::kPieceChars;  // no line of the piece starts from here on
  const QString piece = text.mid(begin, end - begin);
  QTextLayout layout(piece, setup.font);
  layout.setTextOption(setup.option);
  QTextOption anywhere = setup.option;
  anywhere.setWrapMode(QTextOption::WrapAnywhere);
  const std::vector<int> places = MemoLayout::BreakPlaces(piece);
  std::size_t next_place = 0;
  int previous_length = 0;
  layout.beginLayout();
  if (context > 0) {
    QTextLine line = layout.createLine();
    line.setNumColumns(context);
    if (line.textLength() != context) {  // a character of the context took two columns
      layout.endLayout();
      return LayOutPiece(text, start, setup, to_end, false);
    }
  }
  const int first = context > 0 ? 1 : 0;
  for (;;) {
    if (!to_end && layout.lineCount() > first) {
      const QTextLine last = layout.lineAt(layout.lineCount() - 1);
      if (last.textStart() + last.textLength() >= stop) break;
    }
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLeadingIncluded(true);
    const int line_start = line.textStart();
    while (next_place < places.size() && places[next_place] < line_start) ++next_place;
    const int to_place = places[next_place] - line_start;
    bool laid_out = false;
    if (previous_length > 0 && to_place > 4 * previous_length + 64) {
      // Most likely inside a word longer than the line: break anywhere, and
      // keep that line if the word is more than twice as long.
      layout.setTextOption(anywhere);
      line.setLineWidth(setup.width);
      layout.setTextOption(setup.option);
      laid_out = to_place > 2 * line.textLength() + 8;
    }
    if (!laid_out) line.setLineWidth(setup.width);
    previous_length = line.textLength();
  }
  layout.endLayout();
  QList<QScriptLine> lines = layout.engine()->lines.mid(first);
  for (QScriptLine& line : lines) line.from += begin;
  return lines;
}

// Appends nearly right lines for [from, to) of `text`: lines of the average
// length of `lines` so far, each as high as the last of them.
void AppendEstimates(QList<QScriptLine>& lines, const QString& text, int from, int to,
                     qreal width) {
  if (from >= to) return;
  QScriptLine model = lines.isEmpty() ? QScriptLine() : lines.last();
  qint64 characters = 0;
  qreal advance = 0;
  for (const QScriptLine& line : lines) {
    characters += line.length + line.trailingSpaces;
    advance += line.textWidth.toReal();
  }
  const int per_line =
      characters > 0
          ? static_cast<int>(std::max<qint64>(1, characters / std::max<qsizetype>(1, lines.size())))
          : 64;
  const qreal per_character = characters > 0 ? advance / static_cast<qreal>(characters) : 0;
  model.trailingSpaces = 0;
  model.hasTrailingSpaces = 0;
  model.justified = 0;
  model.gridfitted = 0;
  model.width = QFixed::fromReal(width);
  for (int at = from; at < to;) {
    int next = std::min(to, at + per_line);
    if (next < to && text.at(next).isLowSurrogate()) ++next;  // never inside a pair
    QScriptLine line = model;
    line.from = at;
    line.length = next - at;
    line.textWidth = QFixed::fromReal(std::min(width, per_character * line.length));
    line.textAdvance = line.textWidth;
    lines.push_back(line);
    at = next;
  }
}

// Where each line stands, one under the other, as Qt's layout places them.
void Place(QList<QScriptLine>& lines, qreal margin) {
  const QFixed x = QFixed::fromReal(margin);
  qreal y = 0;
  for (QScriptLine& line : lines) {
    line.x = x;
    line.y = QFixed::fromReal(y);
    y += line.height().ceil().toReal();
    if (line.leading < 0) y += qCeil(line.leading.toReal());
  }
}

}  // namespace

MemoLayout::MemoLayout(QTextDocument* document, const QPlainTextEdit& view)
    : QPlainTextDocumentLayout(document), view_(view) {
  background_.setSingleShot(true);
  background_.setInterval(0);
  connect(&background_, &QTimer::timeout, this, &MemoLayout::Background);
}

MemoLayout::~MemoLayout() = default;

bool MemoLayout::IsLong(const QTextBlock& block) const {
  return block.isValid() && block.length() > kLongParagraph &&
         document()->defaultTextOption().wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;
}

namespace {

Setup SetupOf(const QTextDocument& document, const QPlainTextEdit& view) {
  Setup setup;
  setup.font = document.defaultFont();
  setup.option = document.defaultTextOption();
  setup.margin = document.documentMargin();
  int extra_margin = 0;
  if (setup.option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators) {
    extra_margin += QFontMetrics(setup.font).horizontalAdvance(QChar(0x21B5));
  }
  setup.width = view.viewport()->width();
  if (setup.width <= 0) setup.width = qreal(INT_MAX);
  setup.width -= 2 * setup.margin + extra_margin;
  return setup;
}

}  // namespace

QRectF MemoLayout::blockBoundingRect(const QTextBlock& block) const {
  if (IsLong(block)) {
    if (block.layout()->lineCount() == 0) Begin(block);
  } else if (block.isValid() && block.length() > kLongParagraph) {
    // Unwrapped, a long paragraph is one line, which Qt shapes whole to draw
    // any of it: drawn from the shapes kept, a repaint takes a fifth of it.
    block.layout()->setCacheEnabled(true);
  }
  return QPlainTextDocumentLayout::blockBoundingRect(block);
}

// Gives `block` its lines: placed one under the other, the document's line
// count and the view told.
static void Install(MemoLayout& layout, const QTextBlock& block, QList<QScriptLine> lines) {
  Place(lines, layout.document()->documentMargin());
  QTextLayout* text_layout = block.layout();
  text_layout->setCacheEnabled(true);  // drawn and given the caret without shaping it again
  text_layout->engine()->lines = std::move(lines);
  const int previous_lines = layout.document()->lineCount();
  const_cast<QTextBlock&>(block).setLineCount(block.isVisible() ? text_layout->lineCount() : 0);
  if (layout.document()->lineCount() != previous_lines) {
    emit layout.documentSizeChanged(layout.documentSize());
  }
  emit layout.updateBlock(block);
}

// Keeps the lines of `block`, laid out to its end, for its text and width.
static void Keep(const QTextBlock& block, const QString& text, LongParagraph& state,
                 const Setup& setup) {
  state.exact = static_cast<int>(EngineLines(block).size());
  state.kept = EngineLines(block);
  state.kept_text = qHash(text);
  state.kept_font = setup.font.key();
  state.kept_width = setup.width;
}

void MemoLayout::Begin(const QTextBlock& block) const {
  auto& self = const_cast<MemoLayout&>(*this);
  LongParagraph& state = StateOf(block);
  const Setup setup = SetupOf(*document(), view_);
  const QString text = LayoutText(block);
  if (!state.kept.isEmpty() && state.kept_width == setup.width &&
      state.kept_font == setup.font.key() && state.kept_text == qHash(text) &&
      EndOf(state.kept.last()) == text.size()) {
    Install(self, block, state.kept);
    state.exact = static_cast<int>(state.kept.size());
    return;
  }
  bool to_end = false;
  QList<QScriptLine> lines = LayOutPiece(text, 0, setup, to_end);
  const int exact = static_cast<int>(lines.size());
  if (!to_end)
    AppendEstimates(lines, text, EndOf(lines.last()), static_cast<int>(text.size()), setup.width);
  Install(self, block, std::move(lines));
  state.exact = exact;
  if (to_end) {
    Keep(block, text, state, setup);
  } else {
    Queue(block);
  }
}

bool MemoLayout::Advance(const QTextBlock& block, const QString* given) const {
  auto& self = const_cast<MemoLayout&>(*this);
  LongParagraph& state = StateOf(block);
  const QList<QScriptLine>& lines = EngineLines(block);
  if (lines.isEmpty()) {  // Qt dropped them: begin again
    Begin(block);
    return state.exact < EngineLines(block).size();
  }
  if (state.exact >= lines.size()) return false;
  const Setup setup = SetupOf(*document(), view_);
  const QString text = given ? *given : LayoutText(block);
  const int start = state.exact == 0 ? 0 : EndOf(lines[state.exact - 1]);
  bool to_end = false;
  const QList<QScriptLine> piece = LayOutPiece(text, start, setup, to_end);
  QList<QScriptLine> result = lines.mid(0, state.exact);
  result += piece;
  const int exact = static_cast<int>(result.size());
  if (!to_end) {
    // The nearly right lines from the piece's end on: those that start
    // there or after it, and lines of the average length up to the first.
    const int piece_end = EndOf(piece.last());
    qsizetype next = state.exact;
    while (next < lines.size() && lines[next].from < piece_end) ++next;
    const int next_start = next < lines.size() ? lines[next].from : static_cast<int>(text.size());
    AppendEstimates(result, text, piece_end, next_start, setup.width);
    result += lines.mid(next);
  }
  Install(self, block, std::move(result));
  state.exact = exact;
  if (to_end) Keep(block, text, state, setup);
  return !to_end;
}

void MemoLayout::Changed(const QTextBlock& block, int at, int removed, int added) {
  const bool known = FindState(block) != nullptr;
  LongParagraph& state = StateOf(block);
  const QList<QScriptLine> old = EngineLines(block);  // the lines of the text before the change
  if (!known) state.exact = static_cast<int>(old.size());
  const Setup setup = SetupOf(*document(), view_);
  const QString text = LayoutText(block);
  // The change within the paragraph's text: Qt counts the line break at the
  // document's end in a change that reaches it, and the lines from before
  // the change cover the text it had.
  const int old_length = EndOf(old.last());
  const int delta = static_cast<int>(text.size()) - old_length;
  at = std::clamp(at, 0, old_length);
  removed = std::clamp(removed, 0, old_length - at);
  if (removed + delta < 0) removed = -delta;
  added = removed + delta;
  // The line the change begins in, and the one before it, whose end a
  // change at the start of a line can move: laid out again from there.
  const auto after = std::upper_bound(
      old.begin(), old.end(), at, [](int pos, const QScriptLine& line) { return pos < line.from; });
  const qsizetype changed = std::max<qsizetype>(0, (after - old.begin()) - 1);
  const qsizetype first = std::max<qsizetype>(0, changed - 1);
  // The lines after the change are those from before it, moved: where a new
  // line ends where one of them begins, the rest is as it was.
  qsizetype moved = changed;
  while (moved < old.size() && old[moved].from < at + removed) ++moved;
  bool to_end = false;
  const QList<QScriptLine> piece = LayOutPiece(text, old[first].from, setup, to_end);
  QList<QScriptLine> result = old.mid(0, first);
  qsizetype met = -1;
  for (qsizetype i = 0, candidate = moved; i < piece.size() && met < 0; ++i) {
    result.push_back(piece[i]);
    const int end = EndOf(piece[i]);
    if (end < at + added) continue;
    while (candidate < old.size() && old[candidate].from + delta < end) ++candidate;
    if (candidate < old.size() && old[candidate].from + delta == end) met = candidate;
  }
  const int laid_out = static_cast<int>(result.size());
  qsizetype rest = old.size();  // the first of the moved lines that follow the new ones
  if (met >= 0) {
    rest = met;
  } else if (!to_end) {
    // A change in a word longer than a piece: the moved lines stand for
    // the rest until the background lays it out.
    const int piece_end = EndOf(piece.last());
    rest = moved;
    while (rest < old.size() && old[rest].from + delta < piece_end) ++rest;
    AppendEstimates(result, text, piece_end,
                    rest < old.size() ? old[rest].from + delta : static_cast<int>(text.size()),
                    setup.width);
  }
  for (qsizetype i = rest; i < old.size(); ++i) {
    QScriptLine line = old[i];
    line.from += delta;
    if (line.from >= text.size() && !result.isEmpty()) break;  // no line after the end
    result.push_back(line);
  }
  // Laid out: the lines before those laid out again, when they were, those
  // laid out again, and the moved lines that were laid out, when the new
  // ones met them.
  int exact = state.exact;
  if (first <= state.exact) {
    exact = laid_out;
    if (met >= 0 && met < state.exact) exact += static_cast<int>(state.exact - met);
  }
  Install(*this, block, std::move(result));
  state.exact = std::min(exact, static_cast<int>(EngineLines(block).size()));
  if (state.exact == EngineLines(block).size()) {
    Keep(block, text, state, setup);
  } else {
    Queue(block);
  }
}

void MemoLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
  QTextDocument* document = this->document();
  const QTextBlock first = document->findBlock(from);
  const QTextBlock last = document->findBlock(qMax(0, from + charsRemoved + charsAdded - 1));
  const bool one_paragraph = first == last && document->blockCount() == block_count_;
  block_count_ = document->blockCount();
  if (one_paragraph && !IsLong(first) && first.length() > kLongParagraph) {
    // Unwrapped, a long paragraph is one line that Qt would lay out, and
    // shape whole, once now and again to draw it: only the drawing, from the
    // shapes kept, lays it out.
    first.layout()->clearLayout();
    first.layout()->setCacheEnabled(true);
    emit update();
    return;
  }
  if (!(one_paragraph && IsLong(first))) {
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    return;
  }
  // Qt would lay a paragraph changed on its own out again at once, its own
  // way: the memo's lines follow the change instead. A notice for the whole
  // document (a new font or wrap, or a new text) is no change of its text
  // that the lines could follow: they are laid out anew when drawn, or taken
  // back when kept for the text, font and width.
  const bool whole = from == 0 && charsRemoved == 0 && charsAdded >= document->characterCount();
  if (first.layout()->lineCount() > 0 && !whole) {
    Changed(first, from - first.position(), charsRemoved, charsAdded);
    return;
  }
  first.layout()->clearLayout();
  emit update();
}

void MemoLayout::Queue(const QTextBlock& block) const {
  LongParagraph& state = StateOf(block);
  if (!state.queued) {
    state.queued = true;
    pending_.push_back({&state, block.blockNumber()});
  }
  if (!background_.isActive()) background_.start();
}

QTextBlock MemoLayout::Find(const Queued& queued) const {
  // Its number, unless paragraphs before it came or went; a paragraph that
  // was removed took its state along, and is found nowhere.
  const QTextBlock hinted = document()->findBlockByNumber(queued.number);
  if (hinted.isValid() && hinted.userData() == queued.state) return hinted;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    if (block.userData() == queued.state) return block;
  }
  return {};
}

void MemoLayout::Background() {
  QElapsedTimer clock;
  clock.start();
  while (!pending_.empty() && clock.elapsed() < kSliceMs) {
    const QTextBlock block = Find(pending_.front());
    if (block.isValid() && IsLong(block) && Advance(block)) {
      pending_.front().number = block.blockNumber();
      continue;
    }
    if (block.isValid()) StateOf(block).queued = false;
    pending_.erase(pending_.begin());
  }
  if (!pending_.empty()) background_.start();
}

void MemoLayout::Complete(Progress& progress) {
  std::uint64_t total = 0;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    if (IsLong(block)) total += static_cast<std::uint64_t>(block.length());
  }
  if (total == 0) return;
  std::uint64_t done = 0;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    if (!IsLong(block)) continue;
    if (block.layout()->lineCount() == 0) Begin(block);
    const QString text = LayoutText(block);
    while (Advance(block, &text)) {
      const QList<QScriptLine>& lines = EngineLines(block);
      const LongParagraph& state = StateOf(block);
      progress.Step(done + static_cast<std::uint64_t>(EndOf(lines[state.exact - 1])), total);
    }
    done += static_cast<std::uint64_t>(block.length());
    progress.Step(done, total);
  }
  // Nothing is left for the background.
  for (const Queued& queued : pending_) {
    const QTextBlock block = Find(queued);
    if (block.isValid()) StateOf(block).queued = false;
  }
  pending_.clear();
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

}  // namespace qv::ui
