// Result files opened by an import layout: the layouts 開く(&O)... offers
// (every .edl in the database's folder), the open dialog's filter for them,
// the choice of one patient and sample date among a file's groups, and the
// report of that group, judged for the patient the file names, with the
// laboratory's own flag heard (lab_flag.h). The window's 開く(&O)... and the
// batch converter's "--layout FILE.edl csv" both convert here.
//
// With examples/lab25.edl, the first patient of examples/lab25.csv (a woman,
// 000123, sampled 2024-05-01), High-Low on:
//   総蛋白 7.2 g/dL,                  (its item found by name: no item has its code)
//   アルブミン 3.1 g/dL ↓,             (the laboratory's L agrees)
//   AST 45 U/L ↑,
//   ...                               (尿酸, cancelled, left out)
//   CRP <0.1 mg/dL,
// then "取り消された結果は報告に入れていません: 尿酸"; the bar
// "判定: 000123 ﾔﾏﾀﾞ ﾊﾅｺ 女性 年齢指定なし（2024-05-01 採取）" names the patient, whose
// name never goes into the report.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/csv_import.h"
#include "convert/document.h"
#include "convert/file_patient.h"
#include "convert/layout.h"
#include "convert/layout_reader.h"
#include "convert/report_line.h"
#include "database/item_database.h"
#include "interaction/dialogs.h"
#include "interaction/progress.h"

namespace qv {

// A layout the open dialog offers: its file, the layout, and the message its
// file gives (the first line that could not be read, LoadLayoutFile's), shown
// when the layout is used; empty for none.
struct OfferedLayout {
  std::string path;
  Layout layout;
  std::string message;
};

// The folder the layouts are looked for in: that of the database file
// `database_path`, "" (the working folder) for a name without a folder.
//   "default.edb" -> ""   "/home/a/db/lab.edb" -> "/home/a/db/"
std::string LayoutFolder(std::string_view database_path);

// The layouts of every file NAME.edl (any letter case of "edl") in `folder`,
// in the order of their file names (byte order). A file that is not a
// layout file, or whose layout cannot read (LayoutRefusal), or that has the
// name of a layout before it, is not offered: one message names each such
// file and why, a line each ("lab.edl: 結果の列を指定してください。",
// "b.edl: 取込形式の名前「A」はa.edlと同じです。"). A folder that is not
// there offers none; one that cannot be read offers none, with a message.
std::vector<OfferedLayout> FindLayouts(const std::string& folder, Dialogs& dialogs);

// The filters of 開く(&O)...: the CSV filters (texts::kCsvFilter), then one
// per layout, "検査結果 NAME (*.csv;*.dat;*.txt)|*.csv;*.dat;*.txt", in order;
// layout i is filter kFirstLayoutFilter + i.
inline constexpr int kFirstLayoutFilter = 4;
std::string OpenFilter(std::span<const OfferedLayout> layouts);

// The columns of the list a patient is chosen from, a group each (Shift-JIS):
//   000123, ﾔﾏﾀﾞ ﾊﾅｺ, 女性, 45, 2024-05-01, 11  (the age cut to two decimals,
//   ShownAge; "" where the file gives none; the results not cancelled)
struct PatientListing {
  std::string id;
  std::string name;
  std::string sex;
  std::string age;
  std::string sample_date;
  std::string results;
};
PatientListing ListingOf(const PatientGroup& group, char separator);

// Asks which of the patients and sample dates of a file (two or more, in
// file order) is to be converted; the program answers with its window, the
// tests with fakes.
class PatientChooser {
 public:
  virtual ~PatientChooser() = default;
  // The group chosen (an index into `groups`), or nothing when the user cancels.
  virtual std::optional<std::size_t> ChoosePatient(std::span<const PatientGroup> groups) = 0;
};

// The report of group `group` of `results` appended to `document`, one line
// per row in file order, judged for PatientFor(layout, group,
// options.patient): the file's sex and age where its columns give them, the
// options' patient elsewhere. Each row is a line as the CSV route makes it
// for its item (found as the layout says, ResultOf) and its value (a result
// form written after the result); an item not in the database gives
// "NAMEはデータベースにありません。" with the row's item name; a cancelled row
// gives none, a preliminary one its line. The laboratory's flag is heard
// (JudgeWithLabFlag). Then, once the lines are in: the critical notice (ours,
// and the results the laboratory calls critical, "（検査センターの判定 HH）"),
// judged for the file's patient; the notes on the group's rows and on the
// records left out (NotesMessage); one message naming the cancelled and the
// preliminary results; one naming the items where ours and the laboratory's
// judgement differ ("検査センターの判定と異なる項目があります: ALT (H)"); the notes
// on the items' limits. For a text converted from UTF-8 (LayoutText::converted)
// `database` compares names by their characters (WithNamesByCharacters).
// Steps `progress` by the group's rows. Gives whom it judged.
JudgedPatient ConvertGroup(const LayoutResults& results, std::size_t group,
                           const ItemDatabase& database, Document& document, Dialogs& dialogs,
                           const ConvertOptions& options, Progress& progress = Progress::None());

class NameIndex;

// ConvertGroup for each of a file's groups in turn (the batch converter's
// --each), the database's names indexed once for all of them. `results` and
// `database` must outlive it.
class GroupReports {
 public:
  GroupReports(const LayoutResults& results, const ItemDatabase& database);
  ~GroupReports();
  GroupReports(const GroupReports&) = delete;
  GroupReports& operator=(const GroupReports&) = delete;

  JudgedPatient Convert(std::size_t group, Document& document, Dialogs& dialogs,
                        const ConvertOptions& options, Progress& progress = Progress::None()) const;

 private:
  const LayoutResults& results_;
  const ItemDatabase& database_;
  std::unique_ptr<NameIndex> index_;
};

// What a conversion by a layout read, to make it again for another patient:
// the file's path and bytes, the layout and the group chosen.
struct LayoutFileBytes {
  std::string path;
  std::string bytes;
  Layout layout;
  std::string patient_id;
  std::optional<CalendarDate> sample_date;
};

// Imports the result file `path` by `offered`'s layout, as 開く(&O)... does
// with the layout's filter: a missing file shows its two messages; the
// layout file's message (offered.message), then the file read by the layout
// (UTF-8 that cannot become Shift-JIS refused with Utf8RefusalMessage). A
// file of one group converts at once; of several, `chooser` asks which. Then
// the document is cleared and ConvertGroup appends the group's report; a
// file with no group (nothing but records left out) clears the document and
// shows its notes. False when the document was left as it was (a missing
// or refused file, no choice made). `read` and `judged`, when given, receive
// what was read and whom it was judged for.
bool ImportLayoutFile(const std::string& path, const OfferedLayout& offered,
                      const ItemDatabase& database, Document& document, Dialogs& dialogs,
                      PatientChooser& chooser, const ConvertOptions& options,
                      Progress& progress = Progress::None(), LayoutFileBytes* read = nullptr,
                      JudgedPatient* judged = nullptr);

// The same conversion made again from what it read, for options.patient
// (the file's own sex and age still the file's). False (the document as it
// was) when the group is no longer found, which cannot happen for the bytes
// it read.
bool ImportLayoutBytes(const LayoutFileBytes& file, const ItemDatabase& database,
                       Document& document, Dialogs& dialogs, const ConvertOptions& options,
                       Progress& progress = Progress::None(), JudgedPatient* judged = nullptr);

}  // namespace qv
