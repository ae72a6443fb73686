/*
 * Carries typed values from a list of rows to report lines. MakeManualInputRows copies the items
 * into rows; InputOne, InputSequence and InputAll choose which rows to ask about and leave the
 * asking and storing to Offer. Both forms of ConfirmManualInput build the document through
 * MakeManualLines, and differ in whether the collected notices are dropped or shown.
 */
#include "convert/manual_input.h"

#include <algorithm>
#include <span>

#include "convert/command_notes.h"
#include "convert/critical_results.h"

namespace qv {

namespace {

// Whether row `i` is among the selected rows, which are sorted.
bool IsSelected(const std::vector<std::size_t>& sorted, std::size_t i) {
  return std::binary_search(sorted.begin(), sorted.end(), i);
}

// Offers row `i`; true when the run may go on.
bool Offer(std::vector<ManualInputRow>& rows, std::size_t i, const ValueButtons& buttons,
           ValueDialog& dialog, const ValueStored& stored) {
  ValueAnswer answer = dialog.Ask(rows[i], buttons);
  switch (answer.result) {
    case ModalResult::Ok:
      // Stored before the callback runs, so the callback finds the new text in the row. An empty
      // text is stored too, and the row then gives no line.
      rows[i].Value = std::move(answer.text);
      // An empty std::function throws when called, and the default argument is one.
      if (stored) stored(i);
      return true;
    case ModalResult::Cancel:
      return false;
    case ModalResult::No:
    case ModalResult::Yes:
      return true;
  }
  return true;
}

}  // namespace

std::vector<ManualInputRow> MakeManualInputRows(const ItemDatabase& database) {
  std::vector<ManualInputRow> rows;
  rows.reserve(database.size());
  for (const Item& item : database.items()) {
    std::vector<RangeRow> scratch;
    const std::span<const RangeRow> ranges = database.ranges().ItemRows(item.Name, scratch);
    // The values are matched to ManualInputRow by position, so a change in its field order must be
    // followed here. The item's Name goes in twice: first as the Caption, which may be edited, and
    // last as the Name that the notes use.
    rows.push_back({item.Name, item.NewName, std::string(), item.Order, item.Unit, item.Low,
                    item.High, std::vector<RangeRow>(ranges.begin(), ranges.end()), item.Name});
  }
  return rows;
}

void InputOne(std::vector<ManualInputRow>& rows, const std::vector<std::size_t>& selected,
              ValueDialog& dialog, const ValueStored& stored) {
  // rows.size() stands for "no row": an empty selection leaves it unchanged and nothing is asked,
  // while {5, 2} gives 2.
  std::size_t first = rows.size();
  for (const std::size_t i : selected) first = std::min(first, i);
  if (first >= rows.size()) return;
  Offer(rows, first, kOneValueButtons, dialog, stored);
}

void InputSequence(std::vector<ManualInputRow>& rows, const std::vector<std::size_t>& selected,
                   ValueDialog& dialog, const ValueStored& stored) {
  std::vector<std::size_t> sorted = selected;
  std::sort(sorted.begin(), sorted.end());
  // Walking the rows rather than the indexes gives list order and offers a repeated index once:
  // {4, 1, 4} asks for rows 1 and 4. An index past the end is ignored.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!IsSelected(sorted, i)) continue;
    if (!Offer(rows, i, kRunValueButtons, dialog, stored)) return;
  }
}

void InputAll(std::vector<ManualInputRow>& rows, ValueDialog& dialog, const ValueStored& stored) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!Offer(rows, i, kRunValueButtons, dialog, stored)) return;
  }
}

namespace {

// The lines, the results beyond a critical limit and the notes on the rows'
// limits.
struct ManualLines {
  CriticalResults critical;
  CommandNotes notes;
};

ManualLines MakeManualLines(const std::vector<ManualInputRow>& rows, Document& document,
                            const ConvertOptions& options) {
  ManualLines made;
  document.Clear();
  for (const ManualInputRow& row : rows) {
    if (row.Value.empty()) continue;
    // The same choice feeds the line and the critical limit text below, so the two cannot
    // disagree.
    const LimitChoice choice =
        ChooseLimitsFor(options.patient, row.Low, row.High, row.Ranges, options.separator);
    if (choice.no_band_for_age) made.notes.Add(texts::kNoBandForAgeNote, row.Name);
    FormatResult result;
    const std::string line = MakeReportLine(row.NewName, row.Value, row.Order, row.Unit,
                                            choice.limits, options, &result);
    document.Append(line);
    if (result.critical) {
      // Only the first result_size bytes of the line go to the notice.
      made.critical.Add(std::string_view(line).substr(0, result.result_size),
                        CriticalLimitText(result, row.Order, choice.limits, options.separator));
    }
  }
  return made;
}

}  // namespace

void ConfirmManualInput(const std::vector<ManualInputRow>& rows, Document& document,
                        const ConvertOptions& options) {
  MakeManualLines(rows, document, options);
}

void ConfirmManualInput(const std::vector<ManualInputRow>& rows, Document& document,
                        Dialogs& dialogs, const ConvertOptions& options) {
  // All lines are in the document before a notice shows; if making one throws, no notice appears.
  ManualLines made = MakeManualLines(rows, document, options);
  made.critical.ShowNotice(dialogs, JudgementText(options.patient, options.separator));
  made.notes.Show(dialogs);
}

}  // namespace qv
