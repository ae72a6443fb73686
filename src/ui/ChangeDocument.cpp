#include "ui/ChangeDocument.h"

#include <QTextDocument>
#include <algorithm>
#include <cstdint>

#include "ui/Memo.h"
#include "ui/MemoDocument.h"

namespace qv::ui {

namespace {

// Dialogs that first write a command's staged changes to the memo.
class FlushingDialogs : public Dialogs {
 public:
  FlushingDialogs(Dialogs& dialogs, std::function<void()> flush)
      : dialogs_(dialogs), flush_(std::move(flush)) {}

  void Information(std::string_view message) override {
    flush_();
    dialogs_.Information(message);
  }
  ModalResult WarningConfirmation(std::string_view message) override {
    flush_();
    return dialogs_.WarningConfirmation(message);
  }
  void CriticalNotice(std::string_view message) override {
    flush_();
    dialogs_.CriticalNotice(message);
  }
  void ErrorReport(std::string_view message) override {
    try {
      flush_();
    } catch (...) {
      // The report of the failure comes first; the lines stay staged.
    }
    dialogs_.ErrorReport(message);
  }
  std::optional<ChosenFile> ChooseOpenFile(const FileDialogSetup& setup) override {
    return dialogs_.ChooseOpenFile(setup);
  }
  std::optional<ChosenFile> ChooseSaveFile(const FileDialogSetup& setup) override {
    return dialogs_.ChooseSaveFile(setup);
  }

 private:
  Dialogs& dialogs_;
  std::function<void()> flush_;
};

// `lines` joined into the paragraphs they stand in: line i is a piece of
// paragraph `paragraph(i)`, in order.
template <class Paragraph>
std::vector<std::string> JoinedParagraphs(const std::vector<std::string>& lines, std::size_t from,
                                          std::size_t to, Paragraph&& paragraph) {
  std::vector<std::string> text;
  for (std::size_t i = from; i < to; ++i) {
    const auto p = static_cast<std::size_t>(paragraph(i) - paragraph(from));
    if (p >= text.size()) text.resize(p + 1);
    text[p] += lines[i];
  }
  return text;
}

}  // namespace

void ChangeDocument(Memo& memo, Dialogs& dialogs,
                    const std::function<void(Document&, Dialogs&)>& command, Progress& progress) {
  QTextDocument* const before = memo.document();
  const MemoDocument shown(memo, *before, &progress);
  std::vector<int> paragraphs;  // the paragraph of each line, as the command found them
  StagedDocument staged([&] { return shown.Lines(paragraphs); });
  // The lines after those the command found are paragraphs of their own.
  const auto paragraph = [&](std::size_t i) {
    const std::size_t found = paragraphs.size();
    const int added_base = paragraphs.empty() ? 0 : paragraphs.back() + 1;
    return i < found ? paragraphs[i] : added_base + static_cast<int>(i - found);
  };
  QTextDocument* draft = nullptr;  // the command's document, made at its first write
  std::size_t written_lines = 0;   // the staged lines the draft holds
  const auto flush = [&] {
    const bool changed =
        staged.cleared_since_written() || staged.changed_begin() < staged.changed_end();
    if (draft && !changed) return;
    if (!draft && !staged.modified()) return;  // the memo shows what there is
    const std::vector<std::string>& lines = staged.lines();
    if (!draft) {
      // All of the text: since a clearing each line is a paragraph, before
      // it the lines are pieces of the paragraphs they were found in. A last
      // paragraph without a line break stays so while no paragraph is added.
      draft = memo.NewDocument();
      MemoDocument text(memo, *draft, &progress);
      if (staged.cleared()) {
        text.SetLines(lines);
      } else {
        const std::vector<std::string> joined = JoinedParagraphs(lines, 0, lines.size(), paragraph);
        text.SetParagraphs(joined, shown.OpenEnd() && joined.size() <= static_cast<std::size_t>(
                                                                           shown.ParagraphCount()));
      }
    } else if (staged.cleared_since_written()) {
      MemoDocument(memo, *draft, &progress).SetLines(lines);
    } else {
      MemoDocument text(memo, *draft, &progress);
      const std::size_t begin = staged.changed_begin();
      const std::size_t end = staged.changed_end();
      if (staged.cleared()) {  // since the clearing each line is a paragraph
        text.ReplaceParagraphs(
            static_cast<int>(begin), static_cast<int>(std::min(end, written_lines)),
            std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(begin),
                                     lines.begin() + static_cast<std::ptrdiff_t>(end)),
            false);
      } else {
        // The paragraphs that hold a changed line are made again from all
        // their pieces.
        std::size_t from = begin;
        while (from > 0 && paragraph(from - 1) == paragraph(begin)) --from;
        std::size_t to = end;
        while (to < lines.size() && paragraph(to) == paragraph(end - 1)) ++to;
        const int held = written_lines > 0 ? paragraph(written_lines - 1) + 1 : 0;
        text.ReplaceParagraphs(paragraph(from), std::min(paragraph(to - 1) + 1, held),
                               JoinedParagraphs(lines, from, to, paragraph), false);
      }
    }
    staged.MarkWritten();
    written_lines = lines.size();
  };
  // A message stands over the lines so far.
  FlushingDialogs flushing(dialogs, [&] {
    flush();
    if (draft) memo.Show(draft, !staged.cleared());
  });
  bool stopped = false;
  const auto stoppable = [&](const std::function<void()>& run) {
    return [&stopped, &run] {
      try {
        run();
      } catch (const Cancelled&) {
        stopped = true;
      }
    };
  };
  RunCommand(flushing, stoppable([&] { command(staged, flushing); }));
  // Even writing the memo can fail; then what was written stays.
  if (!stopped) {
    RunCommand(dialogs, stoppable([&] {
                 flush();
                 if (!draft) return;
                 MemoDocument(memo, *draft, &progress).LayOutLongParagraphs();
                 progress.Committing();
               }));
  }
  if (!draft) return;
  if (stopped) {
    memo.Show(before);
    memo.Drop(draft);
    return;
  }
  memo.Show(draft, !staged.cleared());  // a text of its own from its start
  memo.CommandDone(before);
}

}  // namespace qv::ui
