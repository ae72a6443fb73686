#include "stream_document.h"

#include <stdexcept>

#include "input.h"

namespace qv::batch {

StreamDocument::StreamDocument(LineSource& lines, LineSink& sink)
    : lines_(&lines), line_count_(lines.size()), sink_(sink) {}

std::size_t StreamDocument::LineCount() const { return line_count_ + appended_; }

std::string StreamDocument::WholeLine(std::size_t i) const {
  if (i < next_ || i >= line_count_) throw std::logic_error("line already written");
  return std::string(lines_->Line(i));
}

void StreamDocument::WriteUpTo(std::size_t end) {
  for (; next_ < end && next_ < line_count_; ++next_) sink_.WriteLine(lines_->Line(next_));
}

void StreamDocument::ReplaceLine(std::size_t i, std::string_view text) {
  if (i >= LineCount()) return;
  if (i < next_ || i >= line_count_) throw std::logic_error("line already written");
  touched_ = true;
  WriteUpTo(i);
  sink_.WriteLine(text);
  next_ = i + 1;
}

void StreamDocument::Append(std::string_view text) {
  Appending();
  sink_.WriteLine(text);
}

void StreamDocument::AppendPieces(std::initializer_list<std::string_view> pieces) {
  Appending();
  sink_.WritePieces(pieces);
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
