// Results written with a comparator or in words, as laboratories write them
// (">500", "0.1未満", "≦0.1", "(－)", "2+", "６．８"), read under the option
// "不等号・定性結果も判定する(&J)". Without the option every such value is raw
// text, as the number parser refuses it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

// How a result relates to the number it is written with.
enum class Comparator : std::uint8_t {
  kEqual,           // the number itself: "６．８", a grade
  kLess,            // "<x", "＜x", "x未満"
  kLessOrEqual,     // "<=x", "＜＝x", "≦x", "x以下"
  kGreater,         // ">x", "＞x", "x超", "x超過"
  kGreaterOrEqual,  // ">=x", "＞＝x", "≧x", "x以上"
};

// A value read by ReadQualifiedValue.
struct QualifiedValue {
  enum class Kind : std::uint8_t {
    kNumber,  // a number, with or without a comparator: printed as a number is
    kGrade,   // a qualitative grade: judged only on the grade scale, printed raw
  };
  Kind kind = Kind::kNumber;
  Comparator comparator = Comparator::kEqual;
  long double number = 0;        // the number as written, or the grade on its scale
  std::string_view before = {};  // the comparator as written before the number, or ""
  std::string_view after = {};   // the comparator as written after the number, or ""

  friend bool operator==(const QualifiedValue&, const QualifiedValue&) = default;
};

// Reads a result value (Shift-JIS bytes) as a number with a comparator, a
// plain number written in full-width characters or between full-width
// spaces, or a qualitative grade. Spaces (0x20 and the full-width 0x8140) may
// stand around the whole and between a comparator and its number. The number
// is read by the number parser with `separator` once full-width digits, "．",
// "－" and "＋" are taken as their ASCII forms. Nothing for anything else:
// the value stays raw text, never guessed.
//   "<0.1"        -> kLess 0.1, before "<"          "＜ 0.1"  -> kLess 0.1, before "＜"
//   ">=500"       -> kGreaterOrEqual 500, before ">="   "＞＝500" -> the same, before "＞＝"
//   "≦0.1"       -> kLessOrEqual 0.1                "≧500"   -> kGreaterOrEqual 500
//   "0.1未満"     -> kLess 0.1, after "未満"         "0.1以下" -> kLessOrEqual
//   "500以上"     -> kGreaterOrEqual 500              "500 超"  -> kGreater, after "超"
//   "500超過"     -> kGreater 500, after "超過"
//   "６．８"      -> kEqual 6.8                      "　6.8　" -> kEqual 6.8
//   "－１"        -> kEqual -1                       "7.2"     -> kEqual 7.2
//   "(-)" "(－)" "（－）" "陰性"              -> grade 0
//   "±" "(±)" "+-" "(+-)"                    -> grade 0.5
//   "(+)" "1+" "(1+)" "陽性"                  -> grade 1
//   "2+" "++" "(2+)" "(++)"                   -> grade 2 (3 and 4 the same way)
//   "-" "+" "100<" "L300" "1-4" "<" "<5以下" "<abc" "5 5" "\t5" -> nothing
std::optional<QualifiedValue> ReadQualifiedValue(std::string_view value, char separator);

// Whether every result the value stands for lies strictly below `limit`, or
// strictly above it: only then is it marked.
//   "4.9" below 5: yes   "5" below 5: no
//   "<5" below 5: yes (every result under 5)    "<=5" below 5: no (5 itself)
//   "<=4.9" below 5: yes   ">1" below 5: never
//   ">5" above 5: yes   ">=5" above 5: no   ">=5.1" above 5: yes   "<9" above 5: never
bool CertainlyBelow(const QualifiedValue& value, long double limit);
bool CertainlyAbove(const QualifiedValue& value, long double limit);

// Whether a given limit lies on the scale of the qualitative grades, from 0
// to 4: a grade is judged only for an item each of whose given limits does.
constexpr bool OnGradeScale(long double limit) { return limit >= 0 && limit <= 4; }

}  // namespace qv
