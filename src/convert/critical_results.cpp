#include "convert/critical_results.h"

#include "text/texts.h"

namespace qv {

void CriticalResults::Add(std::string_view result, std::string_view limits) {
  results_ += "\r\n";
  results_ += result;
  results_ += limits;
  ++count_;
}

std::string CriticalResults::Notice(std::string_view judgement) const {
  std::string notice(texts::kCriticalNotice);
  notice += results_;
  notice += "\r\n";
  notice += judgement;
  return notice;
}

void CriticalResults::ShowNotice(Dialogs& dialogs, std::string_view judgement) const {
  if (!empty()) dialogs.CriticalNotice(Notice(judgement));
}

}  // namespace qv
