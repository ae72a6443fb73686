#include "stream_document.h"

#include <stdexcept>

namespace qv::batch {

std::string StreamDocument::WholeLine(std::size_t i) const {
  if (i < next_ || i >= lines_.size()) throw std::logic_error("line already written");
  return std::string(lines_[i]);
}

void StreamDocument::WriteUpTo(std::size_t end) {
  for (; next_ < end && next_ < lines_.size(); ++next_) sink_.WriteLine(lines_[next_]);
}

void StreamDocument::ReplaceLine(std::size_t i, std::string_view text) {
  if (i >= LineCount()) return;
  if (i < next_ || i >= lines_.size()) throw std::logic_error("line already written");
  touched_ = true;
  WriteUpTo(i);
  sink_.WriteLine(text);
  next_ = i + 1;
}

void StreamDocument::Append(std::string_view text) {
  touched_ = true;
  WriteUpTo(lines_.size());
  sink_.WriteLine(text);
  ++appended_;
}

void StreamDocument::Clear() {
  if (next_ > 0 || appended_ > 0) throw std::logic_error("lines already written");
  touched_ = true;
  lines_.clear();
}

void StreamDocument::Finish() { WriteUpTo(lines_.size()); }

}  // namespace qv::batch
