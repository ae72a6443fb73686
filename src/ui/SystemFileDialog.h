// Windows' own open and save dialogs (the common file dialogs), as the shared
// file dialogs are there: the command's default extension and filter, the
// default title, no overwrite prompt and no existence check of their own,
// each dialog opening the first time in the working folder (not in the
// folder the system's list of recent folders holds for the program), then on
// the full path chosen last in it, and on the filter chosen last in it with
// the same filters. Each is a dialog of the window given when it opens;
// while one is open, the program's other windows are disabled. Unlike Qt's
// file dialog, they leave no settings of the program's in the registry.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "interaction/dialogs.h"

class QWidget;

namespace qv::ui {

class SystemFileDialog {
 public:
  // Made as the program starts, in its working folder.
  explicit SystemFileDialog(bool save);

  // Shows the dialog over `owner`'s window (none: a window of its own); the
  // chosen file's full path as UTF-8 and the filter chosen, or nothing when
  // the user cancels.
  std::optional<ChosenFile> Run(QWidget* owner, const FileDialogSetup& setup);

 private:
  bool save_;
  // The path the dialog opens on: the working folder (with a separator at
  // the end, so that no file is offered), then the path chosen last. UTF-8.
  std::string last_path_;
  // The filter chosen last with each list of filters (as the command gives it).
  std::map<std::string, int, std::less<>> last_filters_;
};

// Windows' own folder dialog over `owner`'s window, titled `title`, on the
// folder `initial` when there is one: the folder chosen, or nothing when the
// user cancels. Like the file dialogs, it leaves nothing in the registry.
std::optional<QString> ChooseSystemFolder(QWidget* owner, std::string_view title,
                                          const QString& initial);

}  // namespace qv::ui
