// The patient: the age as typed, the age dialog's check, and the main
// window's title.
#include "database/patient.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_dialogs.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv {
namespace {

using qv::testing::FakeDialogs;
using qv::testing::Info;

TEST(PatientTest, AnAgeIsANumberFromZeroTo150) {
  struct Case {
    const char* text;
    std::optional<long double> age;
  };
  const Case cases[] = {
      {"45", 45},     {" 7.5 ", 7.5L}, {"0", 0},    {"150", 150},  {"4.5e1", 45}, {"-0", 0},
      {"150.0", 150}, {"", {}},        {"-1", {}},  {"150.5", {}}, {"1e3", {}},   {"abc", {}},
      {"45歳", {}},   {"\t45", {}},    {"4,5", {}}, {"１", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseAge(Utf8ToSjis(c.text), '.'), c.age);
  }
  EXPECT_EQ(ParseAge("4,5", ','), 4.5L);
}

TEST(PatientTest, TheAgeDialogRefusesAnythingElseAndKeepsTheAge) {
  std::optional<long double> age = 30;
  FakeDialogs dialogs;
  EXPECT_FALSE(CheckAgeText("200", age, dialogs, '.'));
  EXPECT_FALSE(CheckAgeText("abc", age, dialogs, '.'));
  EXPECT_EQ(age, 30);
  EXPECT_EQ(dialogs.shown, (std::vector{Info(texts::kAgeNotANumber), Info(texts::kAgeNotANumber)}));
  EXPECT_EQ(Utf8ToSjis("年齢には0から150までの数値を指定してください。"), texts::kAgeNotANumber);

  dialogs.shown.clear();
  EXPECT_TRUE(CheckAgeText("45.5", age, dialogs, '.'));
  EXPECT_EQ(age, 45.5L);
  EXPECT_TRUE(CheckAgeText("", age, dialogs, '.'));  // empty: not given
  EXPECT_EQ(age, std::nullopt);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST(PatientTest, TheTitleShowsWhatIsKnown) {
  struct Case {
    Patient patient;
    char separator;
    const char* title;
    const char* age_text;
  };
  const Case cases[] = {
      {{Sex::Female, 45}, '.', "Quorvantil - 女性 45歳", "45"},
      {{Sex::Male, std::nullopt}, '.', "Quorvantil - 男性", ""},
      {{Sex::Unspecified, 45}, '.', "Quorvantil - 45歳", "45"},
      {{Sex::Unspecified, 7.25L}, ',', "Quorvantil - 7,25歳", "7,25"},
      {{Sex::Male, 0}, '.', "Quorvantil - 男性 0歳", "0"},
      {{}, '.', "Quorvantil", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(WindowTitle(c.patient, c.separator), Utf8ToSjis(c.title));
    EXPECT_EQ(AgeText(c.patient, c.separator), c.age_text);
    EXPECT_EQ(c.patient.known(), c.patient.sex != Sex::Unspecified || c.patient.age);
  }
  EXPECT_EQ(SexCode(Sex::Male), "M");
  EXPECT_EQ(SexCode(Sex::Female), "F");
  EXPECT_EQ(SexCode(Sex::Unspecified), "");
}

}  // namespace
}  // namespace qv
