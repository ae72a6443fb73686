#include "convert/critical_results.h"

#include "text/texts.h"

namespace qv {

void CriticalResults::Add(std::string_view result) {
  if (notice_.empty()) notice_ = texts::kCriticalNotice;
  notice_ += "\r\n";
  notice_ += result;
  ++count_;
}

std::string CriticalResults::Notice() const {
  return empty() ? std::string(texts::kCriticalNotice) : notice_;
}

void CriticalResults::ShowNotice(Dialogs& dialogs) const {
  if (!empty()) dialogs.Information(notice_);
}

}  // namespace qv
