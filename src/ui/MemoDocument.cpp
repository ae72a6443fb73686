#include "ui/MemoDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "ui/Bridge.h"
#include "ui/MemoLayout.h"

namespace qv::ui {

bool MemoDocument::Wrapping() const { return memo_.lineWrapMode() != QPlainTextEdit::NoWrap; }

int MemoDocument::UsedBlockCount() const {
  const QTextDocument* document = text_;
  int count = document->blockCount();
  if (count > 0 && document->lastBlock().length() <= 1) --count;  // the final empty line
  return count;
}

void MemoDocument::LayOutLongParagraphs() const {
  if (auto* layout = qobject_cast<MemoLayout*>(text_->documentLayout())) {
    layout->Complete(progress_ ? *progress_ : Progress::None());
  }
}

std::vector<MemoDocument::Position> MemoDocument::DisplayedLines() const {
  std::vector<Position> lines;
  const QTextDocument* document = text_;
  QAbstractTextDocumentLayout* layout = document->documentLayout();
  LayOutLongParagraphs();  // their lines as they end, not those still to come
  const int blocks = UsedBlockCount();
  ProgressSteps steps(progress_ ? *progress_ : Progress::None(),
                      static_cast<std::uint64_t>(blocks));
  QTextBlock block = document->begin();
  for (int b = 0; b < blocks; ++b, block = block.next()) {
    steps.Count(static_cast<std::uint64_t>(b));
    layout->blockBoundingRect(block);  // lays the block out if it is not yet
    const QTextLayout* text_layout = block.layout();
    const int count = text_layout ? text_layout->lineCount() : 0;
    if (count == 0) {
      lines.push_back({b, 0, block.length() - 1});
      continue;
    }
    for (int l = 0; l < count; ++l) {
      const QTextLine line = text_layout->lineAt(l);
      lines.push_back({b, line.textStart(), line.textLength()});
    }
  }
  return lines;
}

bool MemoDocument::Locate(std::size_t i, Position& position) const {
  if (!Wrapping()) {
    if (i >= static_cast<std::size_t>(UsedBlockCount())) return false;
    const QTextBlock block = text_->findBlockByNumber(static_cast<int>(i));
    position = {static_cast<int>(i), 0, block.length() - 1};
    return true;
  }
  const std::vector<Position> lines = DisplayedLines();
  if (i >= lines.size()) return false;
  position = lines[i];
  return true;
}

std::size_t MemoDocument::LineCount() const {
  return Wrapping() ? DisplayedLines().size() : static_cast<std::size_t>(UsedBlockCount());
}

std::string MemoDocument::WholeLine(std::size_t i) const {
  Position p;
  if (!Locate(i, p)) return {};
  const QTextBlock block = text_->findBlockByNumber(p.block);
  return FromQString(block.text().mid(p.start, p.length));
}

void MemoDocument::ReplaceLine(std::size_t i, std::string_view text) {
  Position p;
  if (!Locate(i, p)) return;
  const QTextBlock block = text_->findBlockByNumber(p.block);
  QTextCursor cursor(text_);
  cursor.setPosition(block.position() + p.start);
  cursor.setPosition(block.position() + p.start + p.length, QTextCursor::KeepAnchor);
  cursor.insertText(ToQString(text));
}

void MemoDocument::Append(std::string_view text) {
  QTextDocument* document = text_;
  QTextCursor cursor(document);
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();
  if (document->lastBlock().length() > 1) cursor.insertBlock();
  cursor.insertText(ToQString(text));
  cursor.insertBlock();  // like every line, the new one ends with a line break
  cursor.endEditBlock();
}

void MemoDocument::Clear() {
  QTextCursor cursor(text_);
  cursor.select(QTextCursor::Document);
  cursor.removeSelectedText();
}

std::vector<std::string> MemoDocument::Lines() const {
  std::vector<int> paragraphs;
  return Lines(paragraphs);
}

std::vector<std::string> MemoDocument::Lines(std::vector<int>& paragraphs) const {
  std::vector<std::string> lines;
  paragraphs.clear();
  const QTextDocument* document = text_;
  if (Wrapping()) {
    const std::vector<Position> displayed = DisplayedLines();
    ProgressSteps steps(progress_ ? *progress_ : Progress::None(),
                        static_cast<std::uint64_t>(displayed.size()));
    QTextBlock block = document->begin();
    QString text = block.text();
    for (std::size_t i = 0; i < displayed.size(); ++i) {
      steps.Count(i);
      const Position& p = displayed[i];
      if (block.blockNumber() != p.block) {
        block = document->findBlockByNumber(p.block);
        text = block.text();
      }
      lines.push_back(FromQString(text.mid(p.start, p.length)));
      paragraphs.push_back(p.block);
    }
    return lines;
  }
  const int blocks = UsedBlockCount();
  lines.reserve(static_cast<std::size_t>(blocks));
  ProgressSteps steps(progress_ ? *progress_ : Progress::None(),
                      static_cast<std::uint64_t>(blocks));
  QTextBlock block = document->begin();
  paragraphs.reserve(static_cast<std::size_t>(blocks));
  for (int b = 0; b < blocks; ++b, block = block.next()) {
    steps.Count(static_cast<std::uint64_t>(b));
    lines.push_back(FromQString(block.text()));
    paragraphs.push_back(b);
  }
  return lines;
}

bool MemoDocument::OpenEnd() const {
  const int used = UsedBlockCount();
  return used > 0 && used == text_->blockCount();
}

void MemoDocument::SetParagraphs(const std::vector<std::string>& paragraphs, bool open_end) {
  Replace(0, INT_MAX, paragraphs, false, open_end, open_end);
}

std::vector<int> MemoDocument::LineParagraphs() const {
  std::vector<int> paragraphs;
  if (Wrapping()) {
    for (const Position& p : DisplayedLines()) paragraphs.push_back(p.block);
  } else {
    for (int b = 0, blocks = UsedBlockCount(); b < blocks; ++b) paragraphs.push_back(b);
  }
  return paragraphs;
}

void MemoDocument::SetLines(const std::vector<std::string>& paragraphs, bool join) {
  Replace(0, INT_MAX, paragraphs, join, false);
}

void MemoDocument::ReplaceParagraphs(int first, int last,
                                     const std::vector<std::string>& paragraphs, bool join) {
  Replace(first, last, paragraphs, join, true);
}

void MemoDocument::Replace(int first, int last, const std::vector<std::string>& paragraphs,
                           bool join, bool keep_open_end, bool open_end_kept) {
  QTextDocument* document = text_;
  const int used = UsedBlockCount();
  const int end_of_text = document->characterCount() - 1;
  const auto position = [&](int paragraph) {
    return paragraph < used ? document->findBlockByNumber(paragraph).position() : end_of_text;
  };
  // With a progress the text goes in in pieces, each its own edit joined to
  // the first, so that the windows can repaint and the user can stop between
  // them; without one it goes in whole.
  constexpr std::size_t kPieceParagraphs = 8192;
  const std::size_t piece_paragraphs = progress_ ? kPieceParagraphs : SIZE_MAX;
  std::vector<QString> pieces(1);
  // Adding after a last line without a line break first ends that line;
  // replacing that line, and no more than it, keeps it without one.
  const bool open_end = used > 0 && used == document->blockCount();
  if (first >= used && open_end && !paragraphs.empty()) pieces.back() += QLatin1Char('\n');
  keep_open_end = open_end_kept || (keep_open_end && open_end && first < used && last >= used &&
                                    paragraphs.size() <= static_cast<std::size_t>(used - first));
  // Making the text and putting it in count as one paragraph each.
  const std::uint64_t total = std::uint64_t{2} * paragraphs.size();
  ProgressSteps steps(progress_ ? *progress_ : Progress::None(), total);
  std::uint64_t done = 0;
  std::size_t in_piece = 0;
  for (const std::string& paragraph : paragraphs) {
    steps.Count(done++);
    if (in_piece == piece_paragraphs) {
      pieces.emplace_back();
      in_piece = 0;
    }
    ++in_piece;
    pieces.back() += ToQString(paragraph);
    pieces.back() += QLatin1Char('\n');
  }
  if (keep_open_end && !pieces.back().isEmpty()) pieces.back().chop(1);
  QTextCursor cursor(document);
  if (join) {
    cursor.joinPreviousEditBlock();
  } else {
    cursor.beginEditBlock();
  }
  cursor.setPosition(position(first));
  cursor.setPosition(position(std::max(first, last)), QTextCursor::KeepAnchor);
  if (pieces.front().isEmpty()) {
    cursor.removeSelectedText();
  } else {
    cursor.insertText(pieces.front());
  }
  cursor.endEditBlock();
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    steps.Now(paragraphs.size() + i * piece_paragraphs);
    cursor.joinPreviousEditBlock();
    cursor.insertText(pieces[i]);
    cursor.endEditBlock();
    pieces[i] = QString();
  }
}

}  // namespace qv::ui
