// Manual entry: values typed by hand against a list of every item, one test at
// a time, and one report line for each row that got a value.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/document.h"
#include "convert/report_line.h"
#include "database/item_database.h"
#include "database/ranges.h"
#include "interaction/dialogs.h"
#include "text/texts.h"

namespace qv {

// One row of the manual entry list: a copy of an item's fields taken when the
// window shows, and the value typed for it. The list shows Caption, NewName
// and Value; Order, Unit, Low, High and the rows of the item's ranges ride
// along for the report line.
struct ManualInputRow {
  std::string Caption;  // the item's Name; the user may edit it in place
  std::string NewName;
  std::string Value;  // empty until a value is typed
  std::string Order;
  std::string Unit;
  std::string Low;
  std::string High;
  std::vector<RangeRow> Ranges = {};  // the rows that belong to the item (RangeTable::ItemRows)
  std::string Name = {};              // the item's Name, which the notes after the command name

  friend bool operator==(const ManualInputRow&, const ManualInputRow&) = default;
};

// One row per item of `database`, in list order, each with an empty value and
// a copy of the rows of its Name (database.ranges()):
//   {TP, 総蛋白, 1, g/dl, 6.5, 8.3} -> {Caption TP, NewName 総蛋白, Value "", 1, g/dl, 6.5, 8.3}
//   an empty database               -> no rows
std::vector<ManualInputRow> MakeManualInputRows(const ItemDatabase& database);

// The captions of the value dialog's two buttons.
struct ValueButtons {
  std::string_view ok;
  std::string_view cancel;
};
// For one row: "OK" and "Cancel". For a run over several rows: "OK-Next" and "Skip".
inline constexpr ValueButtons kOneValueButtons{texts::kOkButton, texts::kCancelButton};
inline constexpr ValueButtons kRunValueButtons{texts::kOkNextButton, texts::kSkipButton};

// What the value dialog answered.
struct ValueAnswer {
  ModalResult result;  // Ok: the OK button or Enter; No: the other button or Esc;
                       // Cancel: the close box
  std::string text;    // the edit box's text when the dialog closed
};

// The value dialog: shown modally for `row`, with the row's Caption as its
// caption, NewName as its label, Value as its text and the two button captions.
class ValueDialog {
 public:
  virtual ~ValueDialog() = default;
  virtual ValueAnswer Ask(const ManualInputRow& row, const ValueButtons& buttons) = 0;
};

// Called with a row's index each time a value has been stored in it.
using ValueStored = std::function<void(std::size_t row)>;

// The selected rows are given by their indexes, in any order.

// One row ("検査値入力(&I)" and double click): with no row selected, nothing is
// asked. Otherwise the first selected row in list order is offered with "OK" /
// "Cancel"; Ok stores the text as its value, any other answer leaves it.
void InputOne(std::vector<ManualInputRow>& rows, const std::vector<std::size_t>& selected,
              ValueDialog& dialog, const ValueStored& stored = {});

// The selected rows in turn ("連続入力(&S)"), first to last in list order,
// with "OK-Next" / "Skip":
//   Ok     -> the text is stored and the run goes on
//   No     -> the row stays as it was and the run goes on
//   Cancel -> the run stops at once; rows not yet reached are never offered
void InputSequence(std::vector<ManualInputRow>& rows, const std::vector<std::size_t>& selected,
                   ValueDialog& dialog, const ValueStored& stored = {});

// Every row in turn ("全入力(&A)"), as InputSequence, selected or not.
void InputAll(std::vector<ManualInputRow>& rows, ValueDialog& dialog,
              const ValueStored& stored = {});

// Whether "連続入力(&S)" is offered: exactly when more than one row is selected.
//   0 -> false, 1 -> false, 2 -> true
constexpr bool SequenceEnabled(std::size_t selected_count) { return selected_count > 1; }

// The window confirmed: the document is cleared, then for each row from first
// to last whose value is not empty, MakeReportLine(NewName, Value, Order, Unit,
// Low, High) is appended. The caption plays no part. With the High-Low option
// off and a row NewName TP, Order 1, Unit g/dl:
//   Value "7.2"  -> "TP 7.2 g/dl, "
//   Value "陰性" -> "TP 陰性 g/dl, "
//   Value ""     -> no line
// Each line's limits are chosen for options.patient among the row's Ranges
// (ChooseLimitsFor).
// Errors (an overflowing product) throw; the lines appended so far stay.
void ConfirmManualInput(const std::vector<ManualInputRow>& rows, Document& document,
                        const ConvertOptions& options);
// The same, and then, when a line's value lies beyond a critical limit, the
// critical notice with one line per such result, in document order, with the
// limit and whom it was judged for (CriticalResults); then the note naming
// the rows' items whose rows had no age band for the patient's age
// (CommandNotes). The program's command.
void ConfirmManualInput(const std::vector<ManualInputRow>& rows, Document& document,
                        Dialogs& dialogs, const ConvertOptions& options);

}  // namespace qv
