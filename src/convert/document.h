// The document: the lines of the main window's text area, where report lines
// collect. Lines are Shift-JIS bytes without their line break.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The longest line the document yields when read.
inline constexpr std::size_t kMaxLineBytes = 4096;

class Document {
 public:
  virtual ~Document() = default;

  // The number of lines; a final empty line after the last line break does
  // not count, and an empty document has none.
  virtual std::size_t LineCount() const = 0;
  // Line `i` (from 0), whole.
  virtual std::string WholeLine(std::size_t i) const = 0;
  // Line `i` as the commands read it: cut to its first kMaxLineBytes bytes.
  virtual std::string Line(std::size_t i) const;
  // Changes line `i`'s text and keeps its line break; an index past the last
  // line changes nothing.
  virtual void ReplaceLine(std::size_t i, std::string_view text) = 0;
  // Adds `text` as a new last line.
  virtual void Append(std::string_view text) = 0;
  // Empties the whole text.
  virtual void Clear() = 0;
};

// A document held as a list of lines: the staging buffer of the program's
// commands, the batch converter's document and the tests' document.
class LineDocument : public Document {
 public:
  LineDocument() = default;
  explicit LineDocument(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  std::size_t LineCount() const override { return lines_.size(); }
  std::string WholeLine(std::size_t i) const override { return lines_.at(i); }
  std::string Line(std::size_t i) const override;
  void ReplaceLine(std::size_t i, std::string_view text) override;
  void Append(std::string_view text) override { lines_.emplace_back(text); }
  void Clear() override { lines_.clear(); }

  const std::vector<std::string>& lines() const { return lines_; }
  std::vector<std::string>& lines() { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace qv
