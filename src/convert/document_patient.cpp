#include "convert/document_patient.h"

#include "text/texts.h"

namespace qv {

bool DocumentPatient::AmendsDocument() const {
  return judged_ && can_convert_again_ && !edited_ && !next_.known();
}

const Patient& DocumentPatient::Chosen() const { return AmendsDocument() ? *judged_ : next_; }

void DocumentPatient::ConvertedFor(const JudgedPatient& judged, bool can_convert_again) {
  AsConvertedBefore(judged, can_convert_again);
  next_ = {};
}

void DocumentPatient::AsConvertedBefore(const JudgedPatient& judged, bool can_convert_again) {
  judged_ = judged.patient;
  file_ = judged.file;
  can_convert_again_ = can_convert_again;
  edited_ = false;
}

std::string DocumentPatient::BarText(char separator) const {
  std::string text;
  if (judged_) {
    text = JudgementText(JudgedPatient{*judged_, file_}, separator);
    if (edited_) text += texts::kEditedSinceJudged;
  } else {
    text = texts::kJudgedFor;
    text += texts::kNotJudgedYet;
  }
  // The next conversion's patient where it is not the document's.
  const bool same = judged_ ? *judged_ == next_ : !next_.known();
  if (!same) {
    text += texts::kNextJudgement;
    text += PatientText(next_, separator);
  }
  return text;
}

std::string DocumentPatient::Title(char separator) const {
  if (next_.known() || !judged_) return WindowTitle(next_, separator);
  Patient shown = *judged_;
  // An age from a file's dates is exact: shown cut to two decimals, as the bar shows it.
  if (file_ && file_->age_from_file && shown.age) shown.age = CutToHundredths(*shown.age);
  return WindowTitle(shown, separator);
}

}  // namespace qv
