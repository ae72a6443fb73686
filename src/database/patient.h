// The patient whose results are being converted: a sex and an age, each
// known or not. They choose among an item's reference intervals (ranges.h).
// Nothing is stored: every run starts with neither known.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "interaction/dialogs.h"

namespace qv {

enum class Sex { Unspecified, Male, Female };

struct Patient {
  Sex sex = Sex::Unspecified;
  std::optional<long double> age;  // in years, from 0 to 150

  // True when the sex or the age is known.
  bool known() const { return sex != Sex::Unspecified || age.has_value(); }

  friend bool operator==(const Patient&, const Patient&) = default;
};

inline constexpr long double kMaxAge = 150;

// An age as typed: a number (whole or decimal years, by the number parser)
// from 0 to 150, both included. Nothing for anything else, the empty text
// included.
//   "45" -> 45   " 7.5 " -> 7.5   "0" -> 0   "150" -> 150   "4.5e1" -> 45
//   "" -> nothing   "-1" -> nothing   "150.5" -> nothing   "四十" -> nothing
std::optional<long double> ParseAge(std::string_view text, char separator);

// The age dialog's check on OK. The empty text means the age is not given;
// a number from 0 to 150 is that age. Either way `age` is set and the answer
// is true. Anything else shows "年齢には0から150までの数値を指定してください。"
// and gives false, `age` untouched (the dialog stays open, the text kept).
//   ""    -> true, no age       "45" -> true, 45
//   "abc" -> false, the message  "200" -> false, the message
bool CheckAgeText(std::string_view text, std::optional<long double>& age, Dialogs& dialogs,
                  char separator);

// The age as the age dialog shows it when it opens: the number formatter's
// text, or empty when no age is given.
//   45 -> "45"   7.25 -> "7.25" ("7,25" with ',' as separator)   none -> ""
std::string AgeText(const Patient& patient, char separator);

// The main window's title, Shift-JIS bytes:
//   female, 45  -> "Quorvantil - 女性 45歳"
//   male, none  -> "Quorvantil - 男性"
//   none, 45    -> "Quorvantil - 45歳"
//   none, 7.5   -> "Quorvantil - 7.5歳"
//   none, none  -> "Quorvantil"
std::string WindowTitle(const Patient& patient, char separator);

// The patient as the bar of the main window and the critical notice name it:
//   female, 45 -> "女性 45歳"   male, none -> "男性"   none, 7.5 -> "7.5歳"
//   none, none -> "指定なし"
std::string PatientText(const Patient& patient, char separator);

// Whom results were judged for, one line:
//   female, 45 -> "判定: 女性 45歳"
//   none, none -> "判定: 指定なし（性別・年齢別の基準値は使っていません）"
std::string JudgementText(const Patient& patient, char separator);

// The patient's sex as a ranges row writes it: "M", "F", or "" (any).
std::string_view SexCode(Sex sex);

}  // namespace qv
