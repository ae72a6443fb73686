#include "ui/ChangeDocument.h"

#include <algorithm>
#include <cstdint>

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

}  // namespace

void ChangeDocument(MemoDocument& memo_document, Dialogs& dialogs,
                    const std::function<void(Document&, Dialogs&)>& command, Progress& progress) {
  MemoDocument document(memo_document, progress);
  std::vector<int> paragraphs;  // the paragraph of each line, as the command found them
  StagedDocument staged([&] {
    paragraphs = document.LineParagraphs();
    return document.Lines();
  });
  // Each write puts only what changed since the last one into the memo, all
  // of it one undo step: a command that shows many messages over a long text
  // stays fast.
  const int undo_steps = document.UndoSteps();
  constexpr std::size_t kFirstLines = SIZE_MAX;
  std::size_t written_lines = kFirstLines;  // the staged lines the memo holds
  const auto flush = [&] {
    if (!staged.cleared_since_written() && staged.changed_begin() == staged.changed_end()) return;
    const std::vector<std::string>& lines = staged.lines();
    const bool join = document.UndoSteps() > undo_steps;
    if (staged.cleared_since_written()) {
      document.SetLines(lines, join);
    } else if (staged.changed_begin() < staged.changed_end()) {
      const std::size_t begin = staged.changed_begin();
      const std::size_t end = staged.changed_end();
      if (staged.cleared()) {  // since the clearing each line is a paragraph
        document.ReplaceParagraphs(
            static_cast<int>(begin), static_cast<int>(std::min(end, written_lines)),
            std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(begin),
                                     lines.begin() + static_cast<std::ptrdiff_t>(end)),
            join);
      } else {
        // The lines are pieces of paragraphs (word wrap): the paragraphs that
        // hold a changed line are made again from all their pieces. A line
        // added after the first lines is a paragraph of its own.
        const std::size_t first_added = paragraphs.size();
        const int added_base = paragraphs.empty() ? 0 : paragraphs.back() + 1;
        const auto paragraph = [&](std::size_t i) {
          return i < first_added ? paragraphs[i] : added_base + static_cast<int>(i - first_added);
        };
        std::size_t from = begin;
        while (from > 0 && paragraph(from - 1) == paragraph(begin)) --from;
        std::size_t to = end;
        while (to < lines.size() && paragraph(to) == paragraph(end - 1)) ++to;
        std::vector<std::string> text;
        for (std::size_t i = from; i < to; ++i) {
          const auto p = static_cast<std::size_t>(paragraph(i) - paragraph(from));
          if (p >= text.size()) text.resize(p + 1);
          text[p] += lines[i];
        }
        const std::size_t held = written_lines == kFirstLines ? first_added : written_lines;
        const int shown = held > 0 ? paragraph(held - 1) + 1 : 0;
        document.ReplaceParagraphs(paragraph(from), std::min(paragraph(to - 1) + 1, shown), text,
                                   join);
      }
    }
    staged.MarkWritten();
    written_lines = lines.size();
  };
  FlushingDialogs flushing(dialogs, flush);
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
  if (!stopped) RunCommand(dialogs, stoppable(flush));  // even writing the memo can fail
  // A stopped command takes back what it wrote before its messages, or of its end.
  if (stopped && document.UndoSteps() > undo_steps) document.UndoLastStep();
}

}  // namespace qv::ui
