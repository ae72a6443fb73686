// Dates as laboratories' result files write them, and the patient's age on
// the day a sample was taken.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// A day of the Gregorian calendar.
struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;

  friend auto operator<=>(const CalendarDate&, const CalendarDate&) = default;
};

// A date as result files write it, the time of day (if any) checked and
// dropped. Accepted, and nothing else:
//   yyyyMMdd, and with the time yyyyMMddHHmm or yyyyMMddHHmmss;
//   yyyy/M/d or yyyy-M-d (month and day of one or two digits, one kind of
//   separator), and with the time after a space or "T": H:mm or H:mm:ss.
// The year has four digits from 1000, the month and day make a real day, the
// time is 0:00 to 23:59:59.
//   "20240501"          -> 2024-05-01     "2024/05/01"      -> 2024-05-01
//   "2024-05-01 09:30"  -> 2024-05-01     "2024/5/1"        -> 2024-05-01
//   "202405011230"      -> 2024-05-01     "2024-05-01T09:30:15" -> 2024-05-01
//   "20240229"          -> 2024-02-29     "20230229"        -> nothing
//   "2024/05-01", "24/05/01", "2024-05-01 24:00", "2024-05-01 ", "" -> nothing
std::optional<CalendarDate> ParseResultDate(std::string_view text);

// "yyyy-MM-dd", as the program shows a sample date: 2024-05-01 -> "2024-05-01".
std::string DateText(const CalendarDate& date);

// The age in decimal years on the day `on` of someone born on `birth`: the
// whole years completed, plus the part of the current year of age gone by,
// counted in days: the days since the last birthday divided by the days
// from it to the next. A birthday completes a year on its day; someone born
// on 29 February has the birthday on 1 March in other years. Nothing when
// `on` is before `birth`.
//   born 2023-07-01, on 2024-05-01 -> 305/366 = 0.8333...  (ten months)
//   born 1979-05-01, on 2024-05-01 -> 45
//   born 1979-05-02, on 2024-05-01 -> 44 + 365/366 = 44.997...
//   born 2024-05-01, on 2024-05-01 -> 0
//   born 2020-02-29, on 2021-02-28 -> 365/366 = 0.997...;  on 2021-03-01 -> 1
//   born 2024-05-02, on 2024-05-01 -> nothing
std::optional<long double> AgeOnDate(const CalendarDate& birth, const CalendarDate& on);

// An age as a list shows it: cut (not rounded) to two decimals, without
// trailing zeros, so that it never shows an age not yet reached.
//   0.8333 -> "0.83"   45 -> "45"   44.997 -> "44.99"   1.5 -> "1.5"   0 -> "0"
std::string ShownAge(long double age);
// The age ShownAge shows, as a number: 44.997 -> 44.99, 0.8333 -> 0.83.
long double CutToHundredths(long double age);

}  // namespace qv
