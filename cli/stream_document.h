// The batch converter's document: its lines come from the input one at a
// time and go to the report's sink as soon as they are final, so that no
// copy of the document is kept. The conversion commands write a document in
// order (clear, then append; or replace each line from first to last), which
// is all it allows.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "convert/document.h"

namespace qv::batch {

class LineSource;

// Where the report goes, a line at a time (the sink adds the line end).
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void WriteLine(std::string_view line) = 0;
  // One line given in pieces, which the sink writes out as they are.
  virtual void WritePieces(std::initializer_list<std::string_view> pieces) = 0;
  // Lines written in place: room for `size` bytes where the sink keeps its
  // bytes, then LinesWritten(end) with the end of the lines written there,
  // each followed by CR LF. Null where the lines must go through WriteLine
  // (another encoding), or for more than a whole line's size.
  virtual char* LineRoom(std::size_t) { return nullptr; }
  virtual void LinesWritten(char*) {}
};

class StreamDocument : public Document {
 public:
  // `lines`: the document's lines to begin with; both must outlive it.
  StreamDocument(LineSource& lines, LineSink& sink);

  std::size_t LineCount() const override;
  // Only lines not yet written out can be read.
  std::string WholeLine(std::size_t i) const override;
  std::string_view LineView(std::size_t i, std::string& buffer) const override;
  void ReplaceLine(std::size_t i, std::string_view text) override;
  void ReplaceLinePieces(std::size_t i, std::initializer_list<std::string_view> pieces) override;
  void Append(std::string_view text) override;
  void AppendPieces(std::initializer_list<std::string_view> pieces) override;
  char* AppendRoom(std::size_t size) override;
  void AppendWritten(char* end, std::size_t lines) override;
  void Clear() override;

  // Writes the lines that were never replaced. The document then is the output.
  void Finish();
  // True once a command changed the document.
  bool touched() const { return touched_; }

 private:
  // Writes the lines before `end` that are still waiting.
  void WriteUpTo(std::size_t end);
  // Before a line is appended: every line of the text goes first.
  void Appending();
  // Before line `i` is replaced: false for an index past the last line;
  // the lines before it that are still waiting go first.
  bool Replacing(std::size_t i);

  LineSource* lines_;
  std::size_t line_count_;  // of lines_; 0 once cleared
  LineSink& sink_;
  std::size_t next_ = 0;  // the first line not yet written
  std::size_t appended_ = 0;
  bool touched_ = false;
};

}  // namespace qv::batch
