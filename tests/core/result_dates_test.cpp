// Dates as result files write them, and ages in decimal years.
#include "convert/result_dates.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace qv {
namespace {

// A date is eight digits, or year, month and day with the same separator twice, where month and
// day may have one digit. A time may follow; it is dropped from the result but still checked, so
// 24:00 or 09:60 refuses the whole text.
TEST(ResultDatesTest, ReadsTheWrittenForms) {
  struct Case {
    const char* text;
    std::optional<CalendarDate> date;
  };
  const CalendarDate may1{2024, 5, 1};
  // Undivided digits are taken in lengths 8, 12 and 14, while 7, 9 and 10 are refused. 2000 has a
  // 29 February and 1900 has none, by the Gregorian rule for centuries. Years start at 1000.
  const Case cases[] = {
      {"20240501", may1},
      {"2024/05/01", may1},
      {"2024-05-01", may1},
      {"2024-05-01 09:30", may1},
      {"2024/05/01 9:30", may1},
      {"2024-05-01T09:30:15", may1},
      {"2024/5/1", may1},
      {"2024-5-01 23:59:59", may1},
      {"202405012359", may1},
      {"20240501235959", may1},
      {"20240229", CalendarDate{2024, 2, 29}},
      {"2000/02/29", CalendarDate{2000, 2, 29}},
      {"10000101", CalendarDate{1000, 1, 1}},
      {"99991231", CalendarDate{9999, 12, 31}},
      // Not days.
      {"20230229", std::nullopt},
      {"19000229", std::nullopt},
      {"20241301", std::nullopt},
      {"20240431", std::nullopt},
      {"20240500", std::nullopt},
      {"09990101", std::nullopt},
      // Not the forms.
      {"", std::nullopt},
      {"2024", std::nullopt},
      {"2024050", std::nullopt},
      {"202405011", std::nullopt},
      {"2024/05-01", std::nullopt},
      {"2024.05.01", std::nullopt},
      {"24/05/01", std::nullopt},
      {"2024/005/01", std::nullopt},
      {"2024/05/001", std::nullopt},
      {"2024/05/", std::nullopt},
      {"2024-05-01 ", std::nullopt},
      {"2024-05-01  09:30", std::nullopt},
      {"2024-05-01 24:00", std::nullopt},
      {"2024-05-01 09:60", std::nullopt},
      {"2024-05-01 09:3", std::nullopt},
      {"2024-05-01 09:30:", std::nullopt},
      {"2024-05-01 09:30:60", std::nullopt},
      {"2024-05-01 09:30 x", std::nullopt},
      {"202405012400", std::nullopt},
      {"2024050109", std::nullopt},
      {"\xFF\xFF\xFF\xFF/05/01", std::nullopt},
      {"+024/05/01", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseResultDate(c.text), c.date);
  }
  // Month and day are padded to two digits.
  EXPECT_EQ(DateText(may1), "2024-05-01");
  EXPECT_EQ(DateText({1000, 12, 9}), "1000-12-09");
}

// An age is the whole years up to the last birthday, plus the days since then divided by the days
// from that birthday to the next. From 2 May 1979 to 1 May 2024 that is 44 years and 365 of the
// 366 days between 2 May 2023 and 2 May 2024. A birth after the date gives no age.
TEST(ResultDatesTest, AgeInDecimalYears) {
  struct Case {
    CalendarDate birth;
    CalendarDate on;
    std::optional<long double> age;
  };
  const Case cases[] = {
      {{2023, 7, 1}, {2024, 5, 1}, 305.0L / 366},  // ten months: 0.83
      {{2024, 5, 1}, {2024, 5, 1}, 0},
      {{2024, 5, 1}, {2024, 5, 2}, 1.0L / 365},
      {{1979, 5, 1}, {2024, 5, 1}, 45},
      {{1979, 5, 2}, {2024, 5, 1}, 44 + 365.0L / 366},
      {{1979, 4, 30}, {2024, 5, 1}, 45 + 1.0L / 365},
      {{2023, 12, 31}, {2024, 1, 1}, 1.0L / 366},
      // Born on 29 February: the birthday is 1 March in other years.
      {{2020, 2, 29}, {2021, 2, 28}, 365.0L / 366},
      {{2020, 2, 29}, {2021, 3, 1}, 1},
      {{2020, 2, 29}, {2024, 2, 29}, 4},
      {{2020, 2, 29}, {2024, 2, 28}, 3 + 364.0L / 365},
      {{1874, 1, 1}, {2024, 1, 1}, 150},
      {{2024, 5, 2}, {2024, 5, 1}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(DateText(c.birth) + " " + DateText(c.on));
    const std::optional<long double> age = AgeOnDate(c.birth, c.on);
    // Stops the test on a mismatch, before either optional is dereferenced.
    ASSERT_EQ(age.has_value(), c.age.has_value());
    if (age) {
      // Compared exactly, without tolerance: the expected values are written as whole years plus
      // one quotient, and a calculation that rounds differently can fail here.
      EXPECT_EQ(*age, *c.age);
    }
  }
  EXPECT_EQ(ShownAge(*AgeOnDate({2023, 7, 1}, {2024, 5, 1})), "0.83");
}

// Decimals are cut, not rounded, so 44.997 shows as 44.99 and an age never appears to reach a
// birthday early. Trailing zeros go too: 1.5 stays "1.5" and 1/365 becomes "0".
TEST(ResultDatesTest, ShownAgesAreCutToTwoDecimals) {
  struct Case {
    long double age;
    const char* shown;
  };
  // 0.29 and 7.05 have no exact binary form, so cutting after a plain multiplication by 100 could
  // lose a hundredth; they must come back as written.
  const Case cases[] = {
      {305.0L / 366, "0.83"}, {45, "45"},   {44 + 365.0L / 366, "44.99"},
      {1.5L, "1.5"},          {0, "0"},     {0.29L, "0.29"},
      {0.999999L, "0.99"},    {150, "150"}, {7.05L, "7.05"},
      {1.0L / 365, "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownAge(c.age), c.shown) << static_cast<double>(c.age);
  }
}

}  // namespace
}  // namespace qv
