// The results of one command that lie beyond a critical limit, and the one
// notice that lists them once the command's route has ended.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dialogs.h"

namespace qv {

class CriticalResults {
 public:
  // One result that went into the document: its report line's
  // "NewName value Unit" (FormatResult::result_size) and the limits it lies
  // beyond (CriticalLimitText), in document order. A result that comes twice
  // is listed twice.
  void Add(std::string_view result, std::string_view limits);
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }

  // "危険値があります。", then for each result a CR LF, the result and its
  // limits, then a CR LF and `judgement`, whom the results were judged for
  // (JudgementText):
  //   {"K 6.8 mmol/L", "（危険上限 6）"}, {"Hb 5 g/dL", "（危険下限 6）"}, "判定: 女性 45歳"
  //     -> "危険値があります。\r\nK 6.8 mmol/L（危険上限 6）\r\nHb 5 g/dL（危険下限 6）\r\n判定:
  //     女性 45歳"
  std::string Notice(std::string_view judgement) const;
  // Shows Notice(judgement) as the critical notice when there is a result;
  // nothing otherwise.
  void ShowNotice(Dialogs& dialogs, std::string_view judgement) const;

 private:
  std::string results_;  // each result after a CR LF
  std::size_t count_ = 0;
};

}  // namespace qv
