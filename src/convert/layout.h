// Import layouts: how to read one laboratory's result files, with many
// columns and many patients in a file. A layout says how the file's text is
// encoded, how a record is cut into fields, which lines to skip, which field
// holds each role (the item's name or code, the result, the patient's ID, sex
// and age ...), what the codes of the coded roles mean, and how an item is
// found in the item database. It is kept in a layout file (layout_file.h)
// and read by the layout reader (layout_reader.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/lab_flag.h"
#include "database/patient.h"
#include "interaction/dialogs.h"
#include "text/short_bytes.h"
#include "text/textfile.h"

namespace qv {

// What a column of a result file holds. A layout gives each role at most one
// column; the columns of other roles are not read.
enum class Role : std::uint8_t {
  kItemName,     // the item's name as the laboratory writes it
  kItemCode,     // the laboratory's item code or the JLAC10 code
  kResult,       // the result, as written
  kResultForm,   // a code for how the result is meant: "0.1" with E is "0.1以下"
  kFlag,         // the laboratory's own judgement: H, L, HH, ...
  kStatus,       // the report's status: final, preliminary, cancelled
  kUnit,         // the result's unit
  kPatientId,    // the patient's ID
  kPatientName,  // the patient's name (shown to confirm the patient, never reported)
  kSex,          // a code for the patient's sex
  kBirthDate,    // the patient's birth date
  kAge,          // the patient's age in years
  kSampleDate,   // the day the sample was taken
};
inline constexpr std::size_t kRoleCount = 13;

// The role's key in a layout file and its name in messages (Shift-JIS):
//   kResult -> "Result", "結果"      kPatientId -> "PatientId", "患者ID"
std::string_view RoleKey(Role role);
std::string_view RoleName(Role role);

// How a result is meant, as a result form code says. Every form but
// kAsWritten is printed with its written form after the result (FormText),
// so that no bare number reads as exact.
enum class ResultForm : std::uint8_t { kAsWritten, kAtMost, kBelow, kAtLeast };
// The written form (Shift-JIS): kAtMost "以下", kBelow "未満", kAtLeast "以上",
// kAsWritten "".
std::string_view FormText(ResultForm form);

// The report's status of one result. kUnknown: a code the layout does not map.
enum class ReportStatus : std::uint8_t { kFinal, kPreliminary, kCancelled, kUnknown };

// How an item is found in the item database: its Name holds the row's code,
// the row's item name, or the code when some item has it as Name, else the
// item name.
enum class FindItem : std::uint8_t { kByName, kByCode, kByCodeThenName };

// How a record is cut into fields.
enum class Delimiter : std::uint8_t { kComma, kTab, kFixed };

// Codes as a file writes them and what they mean, in the layout file's order.
// A code is compared byte for byte, after the spaces around the field are
// dropped; the empty code may be mapped too.
template <class T>
struct CodeMap {
  std::vector<std::pair<std::string, T>> entries;

  // What `code` means, or nothing.
  //   {{"H", kHigh}, {"L", kLow}}: "H" -> kHigh, "h" -> nothing, "" -> nothing
  const T* Find(std::string_view code) const {
    for (const auto& [key, value] : entries) {
      if (SameBytes(key, code)) return &value;
    }
    return nullptr;
  }
  bool empty() const { return entries.empty(); }
  friend bool operator==(const CodeMap&, const CodeMap&) = default;
};

struct Layout {
  std::string name;  // shown in dialogs (Shift-JIS)
  TextEncoding encoding = TextEncoding::kShiftJis;
  Delimiter delimiter = Delimiter::kComma;
  bool quotes = true;                 // RFC 4180 quoting, for kComma and kTab
  std::vector<std::uint32_t> widths;  // kFixed: each field's width in Shift-JIS bytes
  std::uint32_t header_lines = 0;     // lines skipped at the start of the file
  FindItem find = FindItem::kByName;
  std::array<std::uint32_t, kRoleCount> columns = {};  // by role: the column from 1, 0 for none
  CodeMap<ResultForm> forms;
  CodeMap<LabFlag> flags;
  CodeMap<ReportStatus> statuses;
  CodeMap<Sex> sexes;  // Male or Female; a code not in it is 指定なし (Sex::Unspecified)
  // Lines of the layout file that could not be read: never applied, written
  // back as they were (after the settings).
  std::vector<std::string> unreadable;

  std::uint32_t column(Role role) const { return columns[static_cast<std::size_t>(role)]; }
  std::uint32_t& column(Role role) { return columns[static_cast<std::size_t>(role)]; }
  bool has(Role role) const { return column(role) != 0; }

  friend bool operator==(const Layout&, const Layout&) = default;
};

// Why `layout` cannot read a file, as the first of these that holds says it,
// or nothing when it can (Shift-JIS messages):
//   1. no name                          -> "取込形式の名前を指定してください。"
//   2. the name holds "|", CR, LF or 0x1A
//                                       -> "取込形式の名前に「|」と改行は使えません。"
//                                          (the name goes into the open dialog's filter)
//   3. no result column                 -> "結果の列を指定してください。"
//   4. finding by code without the item code's column, by name without the
//      item name's (by code then name: both)
//                                       -> "項目コードの列を指定してください。"
//   5. fixed widths: none, a width of 0, a role's column beyond the widths
//                                       -> "固定長の各列の幅（バイト数）を指定してください。",
//                                          "固定長の列の幅には1以上を指定してください。",
//                                          "単位の列には1から3までの列を指定してください（固定長の幅の数）。"
//   6. two roles on one column          -> "項目名と項目コードに同じ列が指定されています。"
//   7. both a birth date and an age     ->
//   "生年月日と年齢の列は、どちらか一方だけを指定してください。"
//   8. a birth date without a sample date
//                                       ->
//                                       "生年月日から年齢を求めるには、採取日の列を指定してください。"
//   9. a coded role's column (result form, flag, status, sex) with no code
//                                       -> "性別のコードを指定してください。"
//  10. a code that a layout file cannot hold (a comma, CR, LF or 0x1A,
//      spaces around it), or a code given twice in one map
//                                       -> "検査センターの判定のコード「H
//                                       」は使えません（カンマ、改行、前後の空白）。",
//                                          "性別のコード「M」が重複しています。"
// The layout file's lines that could not be read do not matter here.
std::optional<std::string> LayoutRefusal(const Layout& layout);

// The layout window's check on save: LayoutRefusal's message shown in an
// information box and false, or true when there is none.
bool CheckLayout(const Layout& layout, Dialogs& dialogs);

}  // namespace qv
