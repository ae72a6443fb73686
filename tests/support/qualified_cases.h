// Results written with a comparator, in full-width characters or as grades,
// against items whose limits make the marks differ: the one table that the
// formatter, every route of the core, the batch converter and the window's
// routes are checked with, with the option to judge them on and off.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/sjis.h"
#include "text/texts.h"

namespace qv::testing::qualified {

// The items (a database file) and their critical limits (its ranges file):
// K and Glu with critical limits for everybody, CRP with a multiplier, two
// urine tests whose limits lie on the grade scale, and an item without limits.
inline std::string DataBaseFile() {
  return Utf8ToSjis(std::string(texts::kDataBaseHeader) +
                    "\r\nK,K,1,mmol/L,3.6,4.8\r\nGlu,Glu,1,mg/dL,73,109\r\n"
                    "CRP,CRP,10,mg/L,0,0.14\r\nUP,尿蛋白,1,,,0\r\nOB,尿潜血,1,,,0.5\r\n"
                    "X,X,1,u,,\r\n");
}
inline std::string RangesFile() {
  return std::string(texts::kRangesHeader) + "\r\nK,,,,,,2.5,6\r\nGlu,,,,,,50,500\r\n";
}

struct Case {
  const char* name;   // the item's Name
  const char* value;  // UTF-8, as received
  // The report line with High-Low on (UTF-8), with the option on and off.
  const char* judged;
  const char* raw;
  // The value holds a space, which ends the value in a text converted in place.
  bool spaced = false;
};

// clang-format off
inline const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // Plain numbers, as without the option.
      {"K", "6.8", "K 6.8 mmol/L ↑↑, ", "K 6.8 mmol/L ↑↑, "},
      {"K", "4", "K 4 mmol/L, ", "K 4 mmol/L, "},
      // Comparators before the number: marked only when certain.
      {"Glu", ">500", "Glu >500 mg/dL ↑↑, ", "Glu >500 mg/dL, "},
      {"Glu", "＞500", "Glu ＞500 mg/dL ↑↑, ", "Glu ＞500 mg/dL, "},
      {"Glu", ">=500", "Glu >=500 mg/dL ↑, ", "Glu >=500 mg/dL, "},  // 500 itself is not critical
      {"Glu", "＞＝500", "Glu ＞＝500 mg/dL ↑, ", "Glu ＞＝500 mg/dL, "},
      {"Glu", "≧500", "Glu ≧500 mg/dL ↑, ", "Glu ≧500 mg/dL, "},
      {"Glu", ">501", "Glu >501 mg/dL ↑↑, ", "Glu >501 mg/dL, "},
      {"Glu", "> 500", "Glu >500 mg/dL ↑↑, ", "Glu > 500 mg/dL, ", true},
      {"Glu", "<50", "Glu <50 mg/dL ↓↓, ", "Glu <50 mg/dL, "},
      {"Glu", "<=50", "Glu <=50 mg/dL ↓, ", "Glu <=50 mg/dL, "},
      {"Glu", "≦50", "Glu ≦50 mg/dL ↓, ", "Glu ≦50 mg/dL, "},
      {"Glu", "<73", "Glu <73 mg/dL ↓, ", "Glu <73 mg/dL, "},
      {"Glu", "<=73", "Glu <=73 mg/dL, ", "Glu <=73 mg/dL, "},  // 73 itself is not low
      {"Glu", "<100", "Glu <100 mg/dL, ", "Glu <100 mg/dL, "},  // may lie within the range
      {"Glu", ">100", "Glu >100 mg/dL, ", "Glu >100 mg/dL, "},
      {"Glu", ">109", "Glu >109 mg/dL ↑, ", "Glu >109 mg/dL, "},
      // After the number.
      {"Glu", "500以上", "Glu 500以上 mg/dL ↑, ", "Glu 500以上 mg/dL, "},
      {"Glu", "500超", "Glu 500超 mg/dL ↑↑, ", "Glu 500超 mg/dL, "},
      {"Glu", "500超過", "Glu 500超過 mg/dL ↑↑, ", "Glu 500超過 mg/dL, "},
      {"Glu", "50未満", "Glu 50未満 mg/dL ↓↓, ", "Glu 50未満 mg/dL, "},
      {"Glu", "50以下", "Glu 50以下 mg/dL ↓, ", "Glu 50以下 mg/dL, "},
      {"Glu", "500 以上", "Glu 500以上 mg/dL ↑, ", "Glu 500 以上 mg/dL, ", true},
      // Full-width digits and spaces: plain numbers under the option.
      {"Glu", "６．８", "Glu 6.8 mg/dL ↓↓, ", "Glu ６．８ mg/dL, "},
      {"Glu", "　95　", "Glu 95 mg/dL, ", "Glu 　95　 mg/dL, "},
      {"Glu", "＞５００", "Glu ＞500 mg/dL ↑↑, ", "Glu ＞５００ mg/dL, "},
      {"Glu", "－１", "Glu -1 mg/dL ↓↓, ", "Glu －１ mg/dL, "},
      // The number scaled as a plain value is, the comparator kept.
      {"CRP", "<0.1", "CRP <1 mg/L, ", "CRP <0.1 mg/L, "},
      {"CRP", "0.1未満", "CRP 1未満 mg/L, ", "CRP 0.1未満 mg/L, "},
      {"CRP", ">0.14", "CRP >1.4 mg/L ↑, ", "CRP >0.14 mg/L, "},
      {"CRP", "0.2", "CRP 2 mg/L ↑, ", "CRP 2 mg/L ↑, "},
      // Grades, judged as numbers for limits on their scale, printed as written.
      {"UP", "(+)", "尿蛋白 (+)  ↑, ", "尿蛋白 (+) , "},
      {"UP", "(－)", "尿蛋白 (－) , ", "尿蛋白 (－) , "},
      {"UP", "陰性", "尿蛋白 陰性 , ", "尿蛋白 陰性 , "},
      {"UP", "±", "尿蛋白 ±  ↑, ", "尿蛋白 ± , "},
      {"UP", "（＋）", "尿蛋白 （＋）  ↑, ", "尿蛋白 （＋） , "},
      {"OB", "±", "尿潜血 ± , ", "尿潜血 ± , "},  // 0.5 is not above 0.5
      {"OB", "+-", "尿潜血 +- , ", "尿潜血 +- , "},
      {"OB", "1+", "尿潜血 1+  ↑, ", "尿潜血 1+ , "},
      {"OB", "２＋", "尿潜血 ２＋  ↑, ", "尿潜血 ２＋ , "},
      {"OB", "+++", "尿潜血 +++  ↑, ", "尿潜血 +++ , "},
      {"OB", "陽性", "尿潜血 陽性  ↑, ", "尿潜血 陽性 , "},
      // What stays raw text: never guessed.
      {"K", "(-)", "K (-) mmol/L, ", "K (-) mmol/L, "},  // K's limits are no grades
      {"K", "(+)", "K (+) mmol/L, ", "K (+) mmol/L, "},
      {"OB", "-", "尿潜血 - , ", "尿潜血 - , "},
      {"OB", "+", "尿潜血 + , ", "尿潜血 + , "},
      {"X", "(+)", "X (+) u, ", "X (+) u, "},  // no limits: no grade scale
      {"X", "<5", "X <5 u, ", "X <5 u, "},
      {"K", "100<", "K 100< mmol/L, ", "K 100< mmol/L, "},
      {"K", "L300", "K L300 mmol/L, ", "K L300 mmol/L, "},
      {"K", "1-4", "K 1-4 mmol/L, ", "K 1-4 mmol/L, "},
      {"K", "<", "K < mmol/L, ", "K < mmol/L, "},
      {"K", "<5以下", "K <5以下 mmol/L, ", "K <5以下 mmol/L, "},
      {"K", "溶血", "K 溶血 mmol/L, ", "K 溶血 mmol/L, "},
  };
  return cases;
}
// clang-format on

// The line as High-Low off gives it: only the critical marks stay.
inline std::string WithoutHighLow(std::string utf8) {
  for (const char* mark : {" ↓,", " ↑,"}) {
    for (std::size_t at; (at = utf8.find(mark)) != std::string::npos;) {
      utf8.replace(at, std::string_view(mark).size(), ",");
    }
  }
  for (const char* mark : {" ↓ ", " ↑ "}) {
    for (std::size_t at; (at = utf8.find(mark)) != std::string::npos;) {
      utf8.replace(at, std::string_view(mark).size(), " ");
    }
  }
  return utf8;
}

// Every case's result as a line of a result file, "name,value" in Shift-JIS.
inline std::string ResultFile() {
  std::string csv;
  for (const Case& c : Cases()) csv += Utf8ToSjis(std::string(c.name) + "," + c.value) + "\r\n";
  return csv;
}

// ResultFile() in UTF-8, as a spreadsheet saves it: each line's characters,
// and CR LF between them.
inline std::string Utf8ResultFile() {
  std::string csv;
  for (const Case& c : Cases()) csv += std::string(c.name) + "," + c.value + "\r\n";
  return csv;
}

// The report lines of ResultFile() (Shift-JIS).
inline std::vector<std::string> ReportLines(bool judge, bool high_low) {
  std::vector<std::string> lines;
  for (const Case& c : Cases()) {
    const std::string line = judge ? c.judged : c.raw;
    lines.push_back(Utf8ToSjis(high_low ? line : WithoutHighLow(line)));
  }
  return lines;
}

}  // namespace qv::testing::qualified
