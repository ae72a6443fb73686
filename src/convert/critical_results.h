// The results of one command that lie beyond a critical limit, and the one
// notice that lists them once the command's route has ended.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "interaction/dialogs.h"
#include "text/textfile.h"

namespace qv {

class CriticalResults {
 public:
  // One result that went into the document: its report line's
  // "NewName value Unit" (FormatResult::result_size), in document order. A
  // result that comes twice is listed twice.
  void Add(std::string_view result);
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }

  // "危険値があります。", then for each result a CR LF and the result.
  //   {"K 6.8 mEq/L", "Glu 600 mg/dL"} -> "危険値があります。\r\nK 6.8 mEq/L\r\nGlu 600 mg/dL"
  std::string Notice() const;
  // Shows the notice (Dialogs::CriticalNotice) when there is a result;
  // nothing otherwise.
  void ShowNotice(Dialogs& dialogs) const;

 private:
  // The notice so far, once there is a result: a few megabytes in memory,
  // the rest in a scratch file, so that a run with millions of results
  // costs no more memory than one with a few.
  SpooledBytes notice_{kNoticeMemory};
  std::size_t count_ = 0;

  static constexpr std::size_t kNoticeMemory = std::size_t{4} << 20;
};

}  // namespace qv
