// The document: the lines of the main window's text area, where report lines
// collect. Lines are Shift-JIS bytes without their line break.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interaction/dialogs.h"
#include "interaction/progress.h"

namespace qv {

class Document {
 public:
  virtual ~Document() = default;

  // The number of lines; a final empty line after the last line break does
  // not count, and an empty document has none.
  virtual std::size_t LineCount() const = 0;
  // Line `i` (from 0), whole.
  virtual std::string WholeLine(std::size_t i) const = 0;
  // Line `i` as the commands read it: whole, however long.
  virtual std::string Line(std::size_t i) const { return WholeLine(i); }
  // The same without a copy where the document holds the line's bytes: a
  // view into the document, or into `buffer`, which it fills otherwise.
  // Valid until the document changes or another line is read.
  virtual std::string_view LineView(std::size_t i, std::string& buffer) const {
    buffer = Line(i);
    return buffer;
  }
  // Every line, whole, in order.
  virtual std::vector<std::string> Lines() const;
  // Changes line `i`'s text and keeps its line break; an index past the last
  // line changes nothing.
  virtual void ReplaceLine(std::size_t i, std::string_view text) = 0;
  // ReplaceLine with the pieces joined, without joining them first where the
  // document need not (as AppendPieces). A piece may be a view of the line.
  virtual void ReplaceLinePieces(std::size_t i, std::initializer_list<std::string_view> pieces);
  // Adds `text` as a new last line.
  virtual void Append(std::string_view text) = 0;
  // Adds the pieces, joined, as a new last line, without joining them first
  // where the document need not (the batch converter's, which writes each
  // line out as it comes): a long value need not be copied into its line.
  virtual void AppendPieces(std::initializer_list<std::string_view> pieces);
  // New last lines written in place, where the document keeps room for them
  // (the batch converter's, whose lines go straight into the report):
  // AppendRoom(size) gives where `size` bytes may go; the caller writes
  // lines there, each followed by CR LF, then AppendWritten(end, lines) adds
  // the `lines` lines that end at `end`. Bytes written there and not added
  // are not part of the document; the room lasts until the document next
  // changes. Null where the document keeps no such room (or not that much):
  // the lines then go to Append. A document that gives no room for a size
  // gives none later either.
  virtual char* AppendRoom(std::size_t) { return nullptr; }
  virtual void AppendWritten(char*, std::size_t) {}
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
  std::string_view LineView(std::size_t i, std::string&) const override { return lines_.at(i); }
  std::vector<std::string> Lines() const override { return lines_; }
  void ReplaceLine(std::size_t i, std::string_view text) override;
  void Append(std::string_view text) override { lines_.emplace_back(text); }
  void Clear() override { lines_.clear(); }

  const std::vector<std::string>& lines() const { return lines_; }
  std::vector<std::string>& lines() { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// A document that collects a command's changes so that they can be written to
// the real document at once. Its lines are loaded from the real document only
// when a command reads them or appends without clearing first.
class StagedDocument : public Document {
 public:
  using Loader = std::function<std::vector<std::string>()>;
  explicit StagedDocument(Loader load) : load_(std::move(load)) {}

  std::size_t LineCount() const override { return Loaded().LineCount(); }
  std::string WholeLine(std::size_t i) const override { return Loaded().WholeLine(i); }
  std::string_view LineView(std::size_t i, std::string& buffer) const override {
    return Loaded().LineView(i, buffer);
  }
  std::vector<std::string> Lines() const override { return Loaded().lines(); }
  void ReplaceLine(std::size_t i, std::string_view text) override;
  void Append(std::string_view text) override;
  void Clear() override;

  // Counts the changes: every line replaced or appended, every clearing.
  std::size_t revision() const { return revision_; }
  // What changed since MarkWritten() (or the start): whether the document was
  // cleared, and the lines replaced or appended, [changed_begin, changed_end)
  // (empty when none).
  bool cleared_since_written() const { return cleared_since_written_; }
  std::size_t changed_begin() const { return changed_begin_; }
  std::size_t changed_end() const { return changed_end_; }
  void MarkWritten();
  bool modified() const { return revision_ != 0; }
  // True when the command cleared the document: its lines are all new.
  bool cleared() const { return cleared_; }
  const std::vector<std::string>& lines() const { return Loaded().lines(); }

 private:
  const LineDocument& Loaded() const;
  LineDocument& Loaded() { return const_cast<LineDocument&>(std::as_const(*this).Loaded()); }

  Loader load_;
  mutable LineDocument lines_;
  mutable bool loaded_ = false;
  void Changed(std::size_t i);

  std::size_t revision_ = 0;
  bool cleared_ = false;
  bool cleared_since_written_ = false;
  std::size_t changed_begin_ = 0;
  std::size_t changed_end_ = 0;
};

// The filters of the save dialog of "保存(&S)..." (texts::kTextFilter), from 1:
// text files, all files (both Shift-JIS), text files in UTF-8.
inline constexpr int kTextUtf8Filter = 3;

// The file command "保存(&S)...": asks for a file with the shared save
// dialog (extension "txt"), asks before replacing an existing file, and writes
// every line of `document` followed by CR LF through the safe writer: its
// bytes (WriteTextFile), or UTF-8 when the UTF-8 filter was chosen
// (WriteUtf8TextFile). An empty document gives an empty file. Errors throw.
// Steps `progress` by the lines written; when the user stops it (Cancelled)
// the file stays as it was.
void SaveDocumentCommand(const Document& document, Dialogs& dialogs,
                         Progress& progress = Progress::None());

}  // namespace qv
