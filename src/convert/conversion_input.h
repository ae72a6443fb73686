// What a conversion read, kept so that the same conversion can be made again
// for another patient without reading anything again: the bytes of a result
// file that was opened (whatever has become of the file since), or the lines
// of a text that was converted in place.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "convert/csv_import.h"
#include "convert/document.h"
#include "convert/file_patient.h"
#include "convert/hl7_import.h"
#include "convert/layout_import.h"
#include "convert/report_line.h"
#include "database/item_database.h"
#include "interaction/dialogs.h"
#include "interaction/progress.h"

namespace qv {

class ConversionInput {
 public:
  // A result file as "開く(&O)..." read it (ImportResultFile's `read`).
  explicit ConversionInput(ResultFileBytes file) : input_(std::move(file)) {}
  // A result file as 開く(&O)... read it by a layout, and the group chosen
  // (ImportLayoutFile's `read`).
  explicit ConversionInput(LayoutFileBytes file) : input_(std::move(file)) {}
  // A file of HL7 messages as 開く(&O)... read it, and the group chosen
  // (ImportMessageFile's `read`).
  explicit ConversionInput(MessageFileBytes file) : input_(std::move(file)) {}
  // The results of a date of SS-MIX2 storage as they were converted
  // (ImportStoredDate's `read`).
  explicit ConversionInput(StoredDateResults results) : input_(std::move(results)) {}
  // The document's lines as "変換！(&C)" read them, before it replaced them.
  // Where they were pieces of longer lines (the window's word wrap),
  // `paragraphs` gives the one each stood in, so that the lines converted
  // again are joined into those; empty: each line stands alone.
  explicit ConversionInput(std::vector<std::string> lines, std::vector<int> paragraphs = {})
      : input_(Text{std::move(lines), std::move(paragraphs)}) {}

  // Makes the conversion again into `document`, as it was made the first
  // time but with `options`: the file imported from its bytes
  // (ImportResultBytes), or the document cleared, the lines put back and
  // converted in place (ConvertDocument), each with its messages, then the
  // pieces of one paragraph joined again; a group of a result file read by
  // a layout converted again for options.patient where the file gives no
  // sex or age (ImportLayoutBytes), and so the group of a message file
  // (ImportMessageBytes) and the results of a storage date
  // (ImportStoredResults) where the messages give none. False when the document was left as it
  // was (UTF-8 that cannot become Shift-JIS). `judged`, when given, receives
  // whom it was judged for.
  //   lines {" K 6.8 "}, a woman of 45, then a man of 70: "K 6.8 mmol/L ↑↑, " twice,
  //   each with its notice "… 判定: 女性 45歳" and "… 判定: 男性 70歳"
  //   lines {" K 6.8 ", " Na 140 "}, paragraphs {0, 0} -> "K 6.8 mmol/L ↑↑, Na 140 mmol/L, "
  bool MakeAgain(const ItemDatabase& database, Document& document, Dialogs& dialogs,
                 const ConvertOptions& options, Progress& progress = Progress::None(),
                 JudgedPatient* judged = nullptr) const;

 private:
  struct Text {
    std::vector<std::string> lines;
    std::vector<int> paragraphs;
  };
  std::variant<ResultFileBytes, LayoutFileBytes, MessageFileBytes, StoredDateResults, Text> input_;
};

// The file command "開く(&O)..." with the import layouts of `layout_folder`
// (FindLayouts): the open dialog offers the CSV filters, then one per layout
// (OpenFilter), then "HL7メッセージ(*.hl7;*.txt;*)" (MessageFilterIndex). A
// file chosen with a CSV filter is imported as ImportResultFile imports it,
// one chosen with a layout's filter as ImportLayoutFile imports it, one
// chosen with the HL7 filter as ImportMessageFile imports it (`chooser`
// asks for the patient). Nothing when
// the user cancels or the document was left as it was; else what was read,
// and `judged` (when given) whom it was judged for. `progress` as the imports
// step it.
// The filter of HL7 messages in the open dialog, from 1, after the layouts'.
inline int MessageFilterIndex(std::size_t layouts) {
  return kFirstLayoutFilter + static_cast<int>(layouts);
}

std::optional<ConversionInput> OpenResultsCommand(
    const ItemDatabase& database, const std::string& layout_folder, Document& document,
    Dialogs& dialogs, PatientChooser& chooser, const ConvertOptions& options,
    Progress& progress = Progress::None(), JudgedPatient* judged = nullptr);

}  // namespace qv
