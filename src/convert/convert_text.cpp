#include "convert/convert_text.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "convert/critical_results.h"
#include "convert/name_index.h"
#include "convert/name_matcher.h"
#include "text/texts.h"

namespace qv {

namespace {

// An item whose name occurs in the line, with the name's first occurrence.
struct Candidate {
  std::uint32_t item;
  std::uint32_t name;
  std::size_t first;  // 0-based
};

}  // namespace

void ConvertDocument(const ItemDatabase& database, Document& document, Dialogs& dialogs,
                     const ConvertOptions& options, Progress& progress) {
  if (document.LineCount() == 0) return;

  const NameIndex index(database);
  std::vector<std::string_view> names;
  for (std::uint32_t id = 0; id < index.name_count(); ++id) names.push_back(index.names().name(id));
  const NameMatcher matcher(names);  // the empty name is never found
  ReportFormatters formatters(database, options);
  NameMatcher::Found found;
  std::vector<Candidate> candidates;
  std::string output;
  std::string message;
  CriticalResults critical;
  // A line costs more here than in an import: a step every thousand lines.
  ProgressSteps steps(progress, document.LineCount(), 1024);
  std::string text;  // the line, where the document does not hold it

  for (std::size_t i = 0; i < document.LineCount(); ++i) {
    steps.Count(i);
    const std::string_view line = document.LineView(i, text);

    // The items to try, in list order: only those whose name occurs at all.
    matcher.Search(line, found);
    candidates.clear();
    for (const NameMatcher::Occurrence& o : found.occurrences()) {
      for (const std::uint32_t item : index.items(o.id))
        candidates.push_back({item, o.id, o.position});
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.item < b.item; });

    // The working text is always the suffix of the line from `cut`.
    std::size_t cut = 0;
    const ReportFormatter* made = nullptr;  // the formatter of the line that stays
    FormatResult result;
    for (const Candidate& c : candidates) {
      const std::string_view name = index.names().name(c.name);
      // The first occurrence in the working text.
      std::size_t p = c.first;
      if (p < cut) {
        p = line.find(name, cut);
        if (p == std::string_view::npos) continue;
      }
      // A space right after it (nothing after it is no space) ...
      const std::size_t after = p + name.size();
      if (after >= line.size() || line[after] != ' ') continue;
      // ... and right before it; at the start of the working text the byte
      // looked at is the name's own first byte.
      if ((p > cut ? line[p - 1] : line[cut]) != ' ') continue;

      // The working text loses everything up to the name and the spaces after it.
      cut = after;
      while (cut < line.size() && line[cut] == ' ') ++cut;
      // The value runs to the next space, or to the end of the line.
      const std::size_t space = line.find(' ', cut);
      const std::string_view value =
          line.substr(cut, space != std::string_view::npos ? space - cut : std::string_view::npos);

      if (made) {
        message.assign(name);
        message.append(texts::kDuplicateInDataBase);
        dialogs.Information(message);
      }
      made = &formatters.For(c.item);
      result = made->Format(value, output);
    }

    if (!made) {  // the line and the note, never copied whole: a line may be long
      document.ReplaceLinePieces(i, {line, texts::kNotInDataBase});
      continue;
    }
    document.ReplaceLine(i, output);
    if (result.critical) {
      critical.Add(std::string_view(output).substr(0, result.result_size),
                   made->CriticalLimitText(result));
    }
  }
  // The critical notice, then the notes on the items' limits.
  critical.ShowNotice(dialogs, JudgementText(options.patient, options.separator));
  formatters.notes().Show(dialogs);
}

}  // namespace qv
