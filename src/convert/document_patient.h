// Whom the document was judged for, and whom the next conversion will judge
// for: the main window's bar and title, and where a sex or an age chosen in
// the Tools menu goes. One patient per conversion: the patient chosen is
// used by the next converting command (a file opened, a text converted, one
// manual entry), then the next goes back to unspecified.
#pragma once

#include <optional>
#include <string>

#include "convert/file_patient.h"
#include "database/patient.h"

namespace qv {

// While the document is exactly as a conversion that can be made again left
// it (a file opened, a text converted) and no next patient is chosen, a sex
// or an age chosen amends that conversion's patient, and the caller makes the
// conversion again for it (AmendsDocument). A manual entry, or a document
// edited since, takes the choice for the next conversion only.
//   start                      -> bar "判定: まだ変換していません", title "Quorvantil"
//   Choose(female 45)          -> bar "判定: まだ変換していません　次の変換: 女性 45歳",
//                                 title "Quorvantil - 女性 45歳"
//   Converted(female 45, true) -> bar "判定: 女性 45歳　次の変換: 指定なし",
//                                 title "Quorvantil - 女性 45歳", AmendsDocument()
//   Converted(male, true), then a choice of 70 amends: Chosen() is male, the
//   caller converts again for male 70 -> Converted(male 70, true)
//   SetEdited(true)            -> bar "判定: 男性 70歳（変換後に編集されています。
//                                 性別・年齢の指定は次の変換に使います）　次の変換: 指定なし"
//   Converted({}, false)       -> bar "判定: 指定なし（性別・年齢別の基準値は使っていません）"
// A group of a result file is judged for the patient the file names:
//   ConvertedFor({female 45, file 000123 ﾔﾏﾀﾞ ﾊﾅｺ 2024-05-01}, true)
//                              -> bar "判定: 000123 ﾔﾏﾀﾞ ﾊﾅｺ 女性 45歳（2024-05-01 採取）
//                                 　次の変換: 指定なし", title "Quorvantil - 女性 45歳"
// and a choice made while it amends the document changes only the parts the
// file does not give (ChoiceForFile).
class DocumentPatient {
 public:
  // The patient the next converting command uses (unspecified unless chosen).
  const Patient& next() const { return next_; }
  // Whom the document was judged for; nothing before the first conversion.
  const std::optional<Patient>& judged() const { return judged_; }
  // The result file's patient it was judged for, when a layout read it.
  const std::optional<FilePatient>& judged_file() const { return file_; }
  // The document changed since the conversion left it.
  bool edited() const { return edited_; }
  // Whether the document's conversion can be made again from what it read.
  bool can_convert_again() const { return can_convert_again_; }

  // Whether a sex or an age chosen now amends the document's conversion
  // (the caller then makes it again), rather than the next conversion's
  // patient: the document is as a conversion that can be made again left
  // it, and no next patient is chosen.
  bool AmendsDocument() const;
  // The patient a sex or an age chosen now changes, and the Tools menu
  // shows: the document's while AmendsDocument, else the next.
  const Patient& Chosen() const;

  // The next conversion's patient.
  void ChooseNext(const Patient& patient) { next_ = patient; }
  // A converting command made the document for `patient` (`can_convert_again`:
  // from what it read, kept by the caller); the next patient goes back to
  // unspecified.
  void Converted(const Patient& patient, bool can_convert_again) {
    ConvertedFor(JudgedPatient{patient, std::nullopt}, can_convert_again);
  }
  // The same for a patient a result file names, or another.
  void ConvertedFor(const JudgedPatient& judged, bool can_convert_again);
  // The document is again exactly as an earlier conversion for `judged`
  // left it (an undo went back to it); the next patient stays.
  void AsConvertedBefore(const JudgedPatient& judged, bool can_convert_again);
  void AsConvertedBefore(const Patient& patient, bool can_convert_again) {
    AsConvertedBefore(JudgedPatient{patient, std::nullopt}, can_convert_again);
  }
  // The document is no longer (or again) exactly as the conversion left it.
  void SetEdited(bool edited) { edited_ = edited; }

  // The bar's text: whom the document was judged for, whether it was edited
  // since, then, when the next conversion uses another patient, that one
  // (see the class comment).
  std::string BarText(char separator) const;
  // The window's title (WindowTitle): the next patient when one is chosen,
  // else the document's.
  std::string Title(char separator) const;

 private:
  Patient next_;
  std::optional<Patient> judged_;
  std::optional<FilePatient> file_;
  bool edited_ = false;
  bool can_convert_again_ = false;
};

}  // namespace qv
