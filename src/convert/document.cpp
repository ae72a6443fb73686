#include "convert/document.h"

namespace qv {

std::string Document::Line(std::size_t i) const {
  std::string line = WholeLine(i);
  if (line.size() > kMaxLineBytes) line.resize(kMaxLineBytes);
  return line;
}

std::string LineDocument::Line(std::size_t i) const {
  const std::string& line = lines_.at(i);
  return line.substr(0, kMaxLineBytes);
}

void LineDocument::ReplaceLine(std::size_t i, std::string_view text) {
  if (i < lines_.size()) lines_[i].assign(text);
}

}  // namespace qv
