#include "convert/result_dates.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace qv {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number written by the `count` digits at `text[at]`, or -1.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return -1;
  int n = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!IsDigit(text[i])) return -1;
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

// One or two digits at `text[at]`, moving `at` past them; -1 for none.
int ShortNumber(std::string_view text, std::size_t& at) {
  if (at >= text.size() || !IsDigit(text[at])) return -1;
  int n = text[at++] - '0';
  if (at < text.size() && IsDigit(text[at])) n = n * 10 + (text[at++] - '0');
  return n;
}

bool RealDay(int year, int month, int day) {
  if (year < 1000 || month < 1 || day < 1) return false;
  return std::chrono::year_month_day(std::chrono::year(year),
                                     std::chrono::month(static_cast<unsigned>(month)),
                                     std::chrono::day(static_cast<unsigned>(day)))
      .ok();
}

bool RealTime(int hour, int minute, int second) {
  return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// "H:mm" or "H:mm:ss" (the hour of one or two digits), the whole of `text`.
bool ClockTime(std::string_view text) {
  std::size_t at = 0;
  const int hour = ShortNumber(text, at);
  if (at >= text.size() || text[at] != ':') return false;
  const int minute = Digits(text, at + 1, 2);
  at += 3;
  int second = 0;
  if (at < text.size()) {
    if (text[at] != ':' || at + 3 != text.size()) return false;
    second = Digits(text, at + 1, 2);
  } else if (at != text.size()) {
    return false;
  }
  return RealTime(hour, minute, second);
}

std::chrono::sys_days DayNumber(const CalendarDate& date) {
  return std::chrono::sys_days(std::chrono::year_month_day(
      std::chrono::year(date.year), std::chrono::month(static_cast<unsigned>(date.month)),
      std::chrono::day(static_cast<unsigned>(date.day))));
}

bool IsLeap(int year) { return std::chrono::year(year).is_leap(); }

// The birthday of someone born on `birth` in `year`.
CalendarDate Birthday(const CalendarDate& birth, int year) {
  if (birth.month == 2 && birth.day == 29 && !IsLeap(year)) return {year, 3, 1};
  return {year, birth.month, birth.day};
}

}  // namespace

std::optional<CalendarDate> ParseResultDate(std::string_view text) {
  CalendarDate date;
  if (text.size() >= 8 && Digits(text, 0, 8) >= 0) {
    date = {Digits(text, 0, 4), Digits(text, 4, 2), Digits(text, 6, 2)};
    if (!RealDay(date.year, date.month, date.day)) return std::nullopt;
    if (text.size() == 8) return date;
    const int hour = Digits(text, 8, 2);
    const int minute = Digits(text, 10, 2);
    if (text.size() == 12 && RealTime(hour, minute, 0)) return date;
    if (text.size() == 14 && RealTime(hour, minute, Digits(text, 12, 2))) return date;
    return std::nullopt;
  }
  const int year = Digits(text, 0, 4);
  if (year < 0 || text.size() < 5 || (text[4] != '/' && text[4] != '-')) return std::nullopt;
  const char separator = text[4];
  std::size_t at = 5;
  const int month = ShortNumber(text, at);
  if (at >= text.size() || text[at] != separator) return std::nullopt;
  ++at;
  const int day = ShortNumber(text, at);
  if (!RealDay(year, month, day)) return std::nullopt;
  date = {year, month, day};
  if (at == text.size()) return date;
  if ((text[at] != ' ' && text[at] != 'T') || !ClockTime(text.substr(at + 1))) return std::nullopt;
  return date;
}

std::string DateText(const CalendarDate& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::optional<long double> AgeOnDate(const CalendarDate& birth, const CalendarDate& on) {
  if (on < birth) return std::nullopt;
  int years = on.year - birth.year;
  if (on < Birthday(birth, on.year)) --years;
  const std::chrono::sys_days last = DayNumber(Birthday(birth, birth.year + years));
  const std::chrono::sys_days next = DayNumber(Birthday(birth, birth.year + years + 1));
  const auto gone = static_cast<long double>((DayNumber(on) - last).count());
  const auto length = static_cast<long double>((next - last).count());
  return years + gone / length;
}

namespace {

// A hair above, so that an age that is two decimals exactly (0.29 held as
// 0.28999...) is not cut below them.
long long Hundredths(long double age) {
  return static_cast<long long>(std::floor(age * 100 + 1e-9L));
}

}  // namespace

long double CutToHundredths(long double age) {
  return static_cast<long double>(Hundredths(age)) / 100;
}

std::string ShownAge(long double age) {
  const long long hundredths = Hundredths(age);
  std::string text = std::to_string(hundredths / 100);
  const long long rest = hundredths % 100;
  if (rest != 0) {
    text += '.';
    text += static_cast<char>('0' + rest / 10);
    if (rest % 10 != 0) text += static_cast<char>('0' + rest % 10);
  }
  return text;
}

}  // namespace qv
