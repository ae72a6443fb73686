#include "convert/critical_results.h"

#include "text/texts.h"

namespace qv {

std::string CriticalResults::Notice() const {
  std::string notice(texts::kCriticalNotice);
  for (const std::string& result : results_) {
    notice += "\r\n";
    notice += result;
  }
  return notice;
}

void CriticalResults::ShowNotice(Dialogs& dialogs) const {
  if (!results_.empty()) dialogs.Information(Notice());
}

}  // namespace qv
