#include "convert/file_patient.h"

#include "text/texts.h"

namespace qv {

std::string FilePatientText(const FilePatient& file, const Patient& patient, char separator) {
  std::string text;
  const auto part = [&](std::string_view piece) {
    if (piece.empty()) return;
    if (!text.empty()) text += ' ';
    text += piece;
  };
  part(file.id);
  part(file.name);
  part(patient.sex == Sex::Male     ? texts::kSexMale
       : patient.sex == Sex::Female ? texts::kSexFemale
                                    : texts::kSexNotGivenShort);
  if (patient.age) {
    std::string age = ShownAge(*patient.age);
    for (char& c : age) {
      if (c == '.') c = separator;
    }
    part(age + std::string(texts::kYearsOfAge));
  } else {
    part(texts::kAgeNotGivenShort);
  }
  if (file.sample_date) {
    text += texts::kSampledOpen;
    text += DateText(*file.sample_date);
    text += texts::kSampledClose;
  }
  return text;
}

std::string JudgementText(const JudgedPatient& judged, char separator) {
  if (!judged.file) return JudgementText(judged.patient, separator);
  std::string text(texts::kJudgedFor);
  text += FilePatientText(*judged.file, judged.patient, separator);
  return text;
}

Patient ChoiceForFile(const FilePatient& file, const Patient& judged, const Patient& chosen) {
  Patient patient = chosen;
  if (file.sex_from_file) patient.sex = judged.sex;
  if (file.age_from_file) patient.age = judged.age;
  return patient;
}

}  // namespace qv
