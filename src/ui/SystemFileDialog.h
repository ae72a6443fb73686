// Windows' own open and save dialogs (the common file dialogs), as the shared
// file dialogs are there: the command's default extension and filter, the
// default title, no overwrite prompt and no existence check of their own,
// and each dialog opening on the full path chosen last in it and on the
// filter chosen last in it with the same filters. While one is
// open, the program's other windows are disabled. Unlike Qt's file dialog,
// they leave nothing of the program's in the registry.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/dialogs.h"

class QWidget;

namespace qv::ui {

class SystemFileDialog {
 public:
  SystemFileDialog(QWidget& owner, bool save) : owner_(owner), save_(save) {}

  // Shows the dialog; the chosen file's full path as UTF-8 and the filter
  // chosen, or nothing when the user cancels.
  std::optional<ChosenFile> Run(const FileDialogSetup& setup);

 private:
  QWidget& owner_;
  bool save_;
  std::string last_path_;  // UTF-8
  // The filter chosen last with each list of filters (as the command gives it).
  std::map<std::string, int, std::less<>> last_filters_;
};

}  // namespace qv::ui
