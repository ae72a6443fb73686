#include "interaction/dialogs.h"

#include "text/textfile.h"
#include "text/texts.h"

namespace qv {

void Dialogs::CriticalNoticeInPieces(const SpooledBytes& notice) {
  std::string message;
  notice.ForEach(0, notice.size(), [&](std::string_view piece) { message.append(piece); });
  CriticalNotice(message);
}

bool ConfirmOverwrite(Dialogs& dialogs, const std::string& path) {
  return !FileExists(path) ||
         dialogs.WarningConfirmation(texts::kConfirmOverwrite) == ModalResult::Yes;
}

}  // namespace qv
