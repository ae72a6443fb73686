#include "interaction/dialogs.h"

#include "text/textfile.h"
#include "text/texts.h"

namespace qv {

bool ConfirmOverwrite(Dialogs& dialogs, const std::string& path) {
  return !FileExists(path) ||
         dialogs.WarningConfirmation(texts::kConfirmOverwrite) == ModalResult::Yes;
}

}  // namespace qv
