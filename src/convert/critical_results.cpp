#include "convert/critical_results.h"

#include "text/texts.h"

namespace qv {

void CriticalResults::Add(std::string_view result) {
  if (count_ == 0) notice_.Append(texts::kCriticalNotice);
  notice_.Append("\r\n");
  notice_.Append(result);
  ++count_;
}

std::string CriticalResults::Notice() const {
  if (empty()) return std::string(texts::kCriticalNotice);
  std::string notice;
  notice_.ForEach(0, notice_.size(), [&](std::string_view piece) { notice.append(piece); });
  return notice;
}

void CriticalResults::ShowNotice(Dialogs& dialogs) const {
  if (!empty()) dialogs.CriticalNotice(notice_);
}

}  // namespace qv
