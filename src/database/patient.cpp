#include "database/patient.h"

#include "text/number.h"
#include "text/texts.h"

namespace qv {

std::optional<long double> ParseAge(std::string_view text, char separator) {
  const std::optional<long double> age = ParseNumber(text, separator);
  if (!age || !(*age >= 0 && *age <= kMaxAge)) return std::nullopt;
  return *age == 0 ? 0.0L : *age;  // "-0" is 0
}

bool CheckAgeText(std::string_view text, std::optional<long double>& age, Dialogs& dialogs,
                  char separator) {
  if (text.empty()) {
    age.reset();
    return true;
  }
  const std::optional<long double> parsed = ParseAge(text, separator);
  if (!parsed) {
    dialogs.Information(texts::kAgeNotANumber);
    return false;
  }
  age = parsed;
  return true;
}

std::string AgeText(const Patient& patient, char separator) {
  return patient.age ? FormatNumber(*patient.age, separator) : std::string();
}

namespace {

// "女性 45歳", "男性", "45歳"; nothing when neither is known.
void AppendPatient(std::string& text, const Patient& patient, char separator) {
  if (patient.sex != Sex::Unspecified) {
    text += patient.sex == Sex::Male ? texts::kSexMale : texts::kSexFemale;
    if (patient.age) text += ' ';
  }
  if (patient.age) {
    AppendNumber(text, *patient.age, separator);
    text += texts::kYearsOfAge;
  }
}

}  // namespace

std::string WindowTitle(const Patient& patient, char separator) {
  std::string title(texts::kAppTitle);
  if (!patient.known()) return title;
  title += texts::kTitleSeparator;
  AppendPatient(title, patient, separator);
  return title;
}

std::string PatientText(const Patient& patient, char separator) {
  if (!patient.known()) return std::string(texts::kSexUnspecified);
  std::string text;
  AppendPatient(text, patient, separator);
  return text;
}

std::string JudgementText(const Patient& patient, char separator) {
  std::string text(texts::kJudgedFor);
  if (patient.known()) {
    AppendPatient(text, patient, separator);
  } else {
    text += texts::kJudgedForNobody;
  }
  return text;
}

std::string_view SexCode(Sex sex) {
  switch (sex) {
    case Sex::Male:
      return "M";
    case Sex::Female:
      return "F";
    case Sex::Unspecified:
      break;
  }
  return {};
}

}  // namespace qv
