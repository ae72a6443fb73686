#include "stream_document.h"

#include <stdexcept>

#include "input.h"

namespace qv::batch {

StreamDocument::StreamDocument(LineSource& lines, LineSink& sink)
    : lines_(&lines), line_count_(lines.size()), sink_(sink) {}

std::size_t StreamDocument::LineCount() const { return line_count_ + appended_; }

std::string StreamDocument::WholeLine(std::size_t i) const {
  std::string line;
  return std::string(LineView(i, line));
}

std::string_view StreamDocument::LineView(std::size_t i, std::string&) const {
  if (i < next_ || i >= line_count_) throw std::logic_error("line already written");
  return lines_->Line(i);
}

void StreamDocument::WriteUpTo(std::size_t end) {
  for (; next_ < end && next_ < line_count_; ++next_) sink_.WriteLine(lines_->Line(next_));
}

void StreamDocument::ReplaceLine(std::size_t i, std::string_view text) {
  if (!Replacing(i)) return;
  sink_.WriteLine(text);
}

void StreamDocument::ReplaceLinePieces(std::size_t i,
                                       std::initializer_list<std::string_view> pieces) {
  if (!Replacing(i)) return;
  sink_.WritePieces(pieces);
}

bool StreamDocument::Replacing(std::size_t i) {
  if (i >= LineCount()) return false;
  if (i < next_ || i >= line_count_) throw std::logic_error("line already written");
  touched_ = true;
  WriteUpTo(i);  // nothing, where the lines are replaced in order: a view of line i stays
  next_ = i + 1;
  return true;
}

void StreamDocument::Append(std::string_view text) {
  Appending();
  sink_.WriteLine(text);
}

void StreamDocument::AppendPieces(std::initializer_list<std::string_view> pieces) {
  Appending();
  sink_.WritePieces(pieces);
}

char* StreamDocument::AppendRoom(std::size_t size) {
  WriteUpTo(line_count_);  // every line of the text goes first
  return sink_.LineRoom(size);
}

void StreamDocument::AppendWritten(char* end, std::size_t lines) {
  touched_ = true;
  appended_ += lines;
  sink_.LinesWritten(end);
}

void StreamDocument::Appending() {
  touched_ = true;
  WriteUpTo(line_count_);
  ++appended_;
}

void StreamDocument::Clear() {
  if (next_ > 0 || appended_ > 0) throw std::logic_error("lines already written");
  touched_ = true;
  line_count_ = 0;
}

void StreamDocument::Finish() { WriteUpTo(line_count_); }

}  // namespace qv::batch
