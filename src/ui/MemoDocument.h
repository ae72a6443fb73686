// The document over the main window's text area.
#pragma once

#include <QPlainTextEdit>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "convert/document.h"
#include "interaction/progress.h"

namespace qv::ui {

// The document: the memo's lines. With word wrap off they are the text's
// lines; with it on, every displayed line of a wrapped paragraph is a line of
// its own. A final empty line after the last line break does not count, and
// the lines the commands write each end with a line break.
//
// Given a Progress, reading every line (Lines) and writing many lines
// (SetLines, SetParagraphs, ReplaceParagraphs) step it by the lines done; a
// stop while writing leaves part of the lines written, in the same undo
// step. With word wrap on, the long paragraphs are laid out to their end
// (MemoLayout) before their lines are read.
class MemoDocument : public Document {
 public:
  explicit MemoDocument(QPlainTextEdit& memo, Progress* progress = nullptr)
      : memo_(memo), text_(memo.document()), progress_(progress) {}
  // The same memo, stepping `progress`.
  MemoDocument(const MemoDocument& other, Progress& progress)
      : memo_(other.memo_), text_(other.text_), progress_(&progress) {}
  // The lines of `text`, a document laid out as the memo lays out the one it
  // shows, whether it shows it or not.
  MemoDocument(QPlainTextEdit& memo, QTextDocument& text, Progress* progress = nullptr)
      : memo_(memo), text_(&text), progress_(progress) {}

  std::size_t LineCount() const override;
  std::string WholeLine(std::size_t i) const override;
  void ReplaceLine(std::size_t i, std::string_view text) override;
  void Append(std::string_view text) override;
  void Clear() override;

  std::vector<std::string> Lines() const override;
  // For each line, the number of the paragraph (text line) it stands in:
  // with word wrap off each line is a paragraph of its own.
  std::vector<int> LineParagraphs() const;
  // Lines() and LineParagraphs() at once.
  std::vector<std::string> Lines(std::vector<int>& paragraphs) const;
  // Replaces the whole text with `paragraphs`, each followed by a line
  // break but, with `open_end`, the last.
  void SetParagraphs(const std::vector<std::string>& paragraphs, bool open_end);
  // True when the text's last line has no line break after it.
  bool OpenEnd() const;
  // The text's paragraphs, their last line break left out.
  int ParagraphCount() const { return UsedBlockCount(); }
  // Lays out every long paragraph the memo wraps to its end (MemoLayout),
  // stepping the progress.
  void LayOutLongParagraphs() const;
  // Replaces the whole text with `paragraphs`, each followed by a line break,
  // as one edit (one undo step); with `join`, the edit joins the previous one
  // into a single undo step.
  void SetLines(const std::vector<std::string>& paragraphs, bool join = false);
  // Replaces the text's paragraphs [first, last) with `paragraphs`, each
  // followed by a line break, as one edit; `last` past the paragraph count
  // means up to the end, and `first` there means adding at the end. A last
  // paragraph without a line break replaced by as many paragraphs or fewer
  // stays without one.
  void ReplaceParagraphs(int first, int last, const std::vector<std::string>& paragraphs,
                         bool join);

 private:
  struct Position {
    int block;   // block number
    int start;   // first character of the line in the block
    int length;  // characters, the wrap point's trailing space included
  };
  bool Wrapping() const;
  // The text's block count without a final empty block.
  int UsedBlockCount() const;
  bool Locate(std::size_t i, Position& position) const;
  // ReplaceParagraphs; with `keep_open_end` false every paragraph ends with a
  // line break.
  void Replace(int first, int last, const std::vector<std::string>& paragraphs, bool join,
               bool keep_open_end, bool open_end_kept = false);

  // Every displayed line, in order (word wrap on).
  std::vector<Position> DisplayedLines() const;

  QPlainTextEdit& memo_;
  QTextDocument* text_;
  Progress* progress_;
};

}  // namespace qv::ui
