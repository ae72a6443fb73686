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
  // Shows the notice with `judgement` at its end (Dialogs::CriticalNoticeInPieces)
  // when there is a result; nothing otherwise. Once: the judgement stays at
  // the end of the notice.
  void ShowNotice(Dialogs& dialogs, std::string_view judgement);

 private:
  // The notice so far, once there is a result: a few megabytes in memory,
  // the rest in a scratch file, so that a run with millions of results
  // costs no more memory than one with a few.
  SpooledBytes notice_{kNoticeMemory};
  std::size_t count_ = 0;

  static constexpr std::size_t kNoticeMemory = std::size_t{4} << 20;
};

}  // namespace qv
