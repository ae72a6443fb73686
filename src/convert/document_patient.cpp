#include "convert/document_patient.h"

#include "text/texts.h"

namespace qv {

bool DocumentPatient::AmendsDocument() const {
  return judged_ && can_convert_again_ && !edited_ && !next_.known();
}

const Patient& DocumentPatient::Chosen() const { return AmendsDocument() ? *judged_ : next_; }

void DocumentPatient::Converted(const Patient& patient, bool can_convert_again) {
  AsConvertedBefore(patient, can_convert_again);
  next_ = {};
}

void DocumentPatient::AsConvertedBefore(const Patient& patient, bool can_convert_again) {
  judged_ = patient;
  can_convert_again_ = can_convert_again;
  edited_ = false;
}

std::string DocumentPatient::BarText(char separator) const {
  std::string text;
  if (judged_) {
    text = JudgementText(*judged_, separator);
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
  return WindowTitle(next_.known() || !judged_ ? next_ : *judged_, separator);
}

}  // namespace qv
