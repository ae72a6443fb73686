// The batch converter's input: the file (or standard input) read whole, and
// the lines of a text to convert, given one at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console.h"
#include "options.h"
#include "text/textfile.h"
#include "transcript.h"

namespace qv::batch {

// The input the options name, read whole: a file (a named pipe is waited
// for and read to its end) or, for "-", standard input. Its texts are views
// into bytes held on the heap, valid as long as the input, wherever it moves.
class Input {
 public:
  // Nothing when the file is missing (the program's two messages said so).
  // Throws IoError when it cannot be read.
  static std::unique_ptr<Input> Read(const Options& options, TranscriptDialogs& dialogs,
                                     Console& console);

  std::size_t size() const { return bytes_.size(); }
  // The bytes, in the input's encoding; for UTF-8 without a leading
  // byte-order mark.
  std::string_view text() const { return bytes_.view().substr(start_); }
  // What a result file holds: the text up to an end-of-file byte (0x1A).
  std::string_view result_file() const { return TextPart(text()); }

 private:
  FileBytes bytes_;
  std::size_t start_ = 0;  // after a UTF-8 byte-order mark
};

// The lines of a text to convert, one at a time, first to last, so that no
// list of them is held: the memory a text takes is its own bytes alone.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // The number of lines.
  virtual std::size_t size() const = 0;
  // Line `i` (from 0), valid until the next call. Lines are asked for in
  // order; asking for an earlier one reads the text again from its start.
  virtual std::string_view Line(std::size_t i) = 0;
};

// No lines: the document of a result file, which is cleared first.
class NoLines : public LineSource {
 public:
  std::size_t size() const override { return 0; }
  std::string_view Line(std::size_t) override { return {}; }
};

// Lines given as a list of views (that outlive it).
class ListedLines : public LineSource {
 public:
  explicit ListedLines(std::vector<std::string_view> lines) : lines_(std::move(lines)) {}
  std::size_t size() const override { return lines_.size(); }
  std::string_view Line(std::size_t i) override { return lines_.at(i); }

 private:
  std::vector<std::string_view> lines_;
};

// Shift-JIS text as the window takes pasted text: lines end at CR LF, a lone
// CR or a lone LF; a final line end adds no empty line.
//   "a\nb\r\nc\rd" -> "a", "b", "c", "d"     "a\n" -> "a"     "" -> none
class PastedLines : public LineSource {
 public:
  explicit PastedLines(std::string_view text);
  std::size_t size() const override { return count_; }
  std::string_view Line(std::size_t i) override;

 private:
  std::string_view text_;
  std::size_t count_ = 0;
  std::size_t index_ = 0;     // the line that starts at position_
  std::size_t position_ = 0;  // where line index_ starts
  std::string_view line_;     // line index_ - 1, the last one given
};

// UTF-8 text as the window takes it when pasted: lines end at CR LF, CR, LF,
// U+2028 and U+2029; each line becomes Shift-JIS as it is asked for, with
// NEC and IBM duplicate pairs in their canonical form (CanonicalSjis), so
// that names compare by their characters. Check() first: it refuses text
// with bytes that are not UTF-8 or a character that has no Shift-JIS form,
// Windows' best fit included (AppendUtf8ToSjisStrict).
class PastedUtf8Lines : public LineSource {
 public:
  explicit PastedUtf8Lines(std::string_view utf8);
  // True when every line converts; otherwise false, with the offset in the
  // text and the character refused (0: bytes that are not UTF-8).
  bool Check(std::size_t& offset, char32_t& character);
  std::size_t size() const override { return count_; }
  std::string_view Line(std::size_t i) override;

 private:
  // The next line from position_; false at the end.
  bool Next(std::string_view& line);
  void Convert(std::string_view line);

  std::string_view utf8_;
  std::size_t count_ = 0;
  std::size_t index_ = 0;
  std::size_t position_ = 0;
  std::string converted_;  // line index_ - 1 in Shift-JIS
};

// The 1-based line and column (in characters) of `offset` in the UTF-8
// `text`, as a text editor counts them: lines end at CR LF, CR or LF.
//   "ab\ncd", 4 -> "line 2, column 2"
std::string LineAndColumn(std::string_view text, std::size_t offset);

// Stops the run at UTF-8 that cannot become Shift-JIS: `offset` in `utf8`,
// the text of the input `input` names; `character` 0 for bytes that are not
// UTF-8.
//   "in.csv: line 3, column 5: U+1F600 has no Shift-JIS form"
void RefuseUtf8(TranscriptDialogs& dialogs, const std::string& input, std::string_view utf8,
                std::size_t offset, char32_t character);

}  // namespace qv::batch
