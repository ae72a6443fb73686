#include "convert/document.h"

#include <algorithm>

#include "text/textfile.h"
#include "text/texts.h"

namespace qv {

std::vector<std::string> Document::Lines() const {
  std::vector<std::string> lines;
  const std::size_t count = LineCount();
  lines.reserve(count);
  for (std::size_t i = 0; i < count; ++i) lines.push_back(WholeLine(i));
  return lines;
}

namespace {

std::string Joined(std::initializer_list<std::string_view> pieces) {
  std::string line;
  for (const std::string_view piece : pieces) line.append(piece);
  return line;
}

}  // namespace

void Document::AppendPieces(std::initializer_list<std::string_view> pieces) {
  Append(Joined(pieces));
}

void Document::ReplaceLinePieces(std::size_t i, std::initializer_list<std::string_view> pieces) {
  ReplaceLine(i, Joined(pieces));
}

void LineDocument::ReplaceLine(std::size_t i, std::string_view text) {
  if (i < lines_.size()) lines_[i].assign(text);
}

const LineDocument& StagedDocument::Loaded() const {
  if (!loaded_) {
    lines_ = LineDocument(load_());
    loaded_ = true;
  }
  return lines_;
}

void StagedDocument::Changed(std::size_t i) {
  if (changed_begin_ == changed_end_) {
    changed_begin_ = i;
    changed_end_ = i + 1;
  } else {
    changed_begin_ = std::min(changed_begin_, i);
    changed_end_ = std::max(changed_end_, i + 1);
  }
  ++revision_;
}

void StagedDocument::ReplaceLine(std::size_t i, std::string_view text) {
  LineDocument& lines = Loaded();
  if (i >= lines.LineCount()) return;
  lines.ReplaceLine(i, text);
  Changed(i);
}

void StagedDocument::Append(std::string_view text) {
  LineDocument& lines = Loaded();
  lines.Append(text);
  Changed(lines.LineCount() - 1);
}

void StagedDocument::Clear() {
  lines_.Clear();
  loaded_ = true;  // nothing of the old text is needed any more
  cleared_ = true;
  cleared_since_written_ = true;
  changed_begin_ = changed_end_ = 0;
  ++revision_;
}

void StagedDocument::MarkWritten() {
  cleared_since_written_ = false;
  changed_begin_ = changed_end_ = 0;
}

void SaveDocumentCommand(const Document& document, Dialogs& dialogs, Progress& progress) {
  const std::optional<ChosenFile> chosen =
      dialogs.ChooseSaveFile({texts::kTextExtension, texts::kTextFilter, 1});
  if (!chosen || !ConfirmOverwrite(dialogs, chosen->path)) return;
  const std::vector<std::string> lines = document.Lines();
  ProgressSteps steps(progress, lines.size());
  const auto step = [&](std::uint64_t written) { steps.Count(written); };
  const auto committing = [&] { progress.Committing(); };
  if (chosen->filter_index == kTextUtf8Filter) {
    WriteUtf8TextFile(chosen->path, lines, step, committing);
  } else {
    WriteTextFile(chosen->path, lines, step, committing);
  }
}

}  // namespace qv
