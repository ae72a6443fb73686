#include "convert/critical_results.h"

#include "text/texts.h"

namespace qv {

void CriticalResults::Add(std::string_view result, std::string_view limits) {
  if (count_ == 0) notice_.Append(texts::kCriticalNotice);
  notice_.Append("\r\n");
  notice_.Append(result);
  notice_.Append(limits);
  ++count_;
}

std::string CriticalResults::Notice(std::string_view judgement) const {
  std::string notice;
  if (empty()) {
    notice = texts::kCriticalNotice;
  } else {
    notice_.ForEach(0, notice_.size(), [&](std::string_view piece) { notice.append(piece); });
  }
  notice += "\r\n";
  notice += judgement;
  return notice;
}

void CriticalResults::ShowNotice(Dialogs& dialogs, std::string_view judgement) {
  if (empty()) return;
  notice_.Append("\r\n");
  notice_.Append(judgement);
  dialogs.CriticalNoticeInPieces(notice_);
}

}  // namespace qv
