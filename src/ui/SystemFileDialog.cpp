#include "ui/SystemFileDialog.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "ui/Bridge.h"

namespace qv::ui {

namespace {

// The program's other windows are disabled while the dialog is open, as for
// every modal window, and enabled again afterwards.
class OtherWindowsDisabled {
 public:
  explicit OtherWindowsDisabled(const QWidget* owner) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if ((!owner || window != owner->window()) && window->isVisible() && window->isEnabled()) {
        window->setEnabled(false);
        disabled_.emplace_back(window);
      }
    }
  }
  ~OtherWindowsDisabled() {
    for (const QPointer<QWidget>& window : disabled_) {
      if (window) window->setEnabled(true);
    }
  }

 private:
  std::vector<QPointer<QWidget>> disabled_;
};

// The working folder as a path to open on. A folder given so, ending in a
// separator, is where the dialog starts; without it the system would start
// in the folder its own list of recent folders holds for the program.
std::string WorkingFolderPath() {
  QString folder = QDir::toNativeSeparators(QDir::currentPath());
  if (!folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('\\');
  return folder.toStdString();
}

}  // namespace

SystemFileDialog::SystemFileDialog(bool save) : save_(save), last_path_(WorkingFolderPath()) {}

std::optional<ChosenFile> SystemFileDialog::Run(QWidget* owner, const FileDialogSetup& setup) {
  platform::SystemFileChoice choice;
  choice.owner = owner ? static_cast<std::uintptr_t>(owner->window()->winId()) : 0;
  choice.save = save_;
  choice.filter = ToQString(setup.filter).toStdString();
  // The filter chosen last with these filters, else the command's own.
  const auto last_filter = last_filters_.find(setup.filter);
  choice.filter_index =
      last_filter != last_filters_.end() ? last_filter->second : setup.filter_index;
  choice.default_extension = ToQString(setup.default_extension).toStdString();
  choice.initial_path = last_path_;

  std::optional<platform::SystemFileChosen> chosen;
  {
    const OtherWindowsDisabled disabled(owner);
    chosen = platform::ChooseFileWithSystemDialog(choice);
  }
  if (!chosen) return std::nullopt;
  last_path_ = chosen->path;
  last_filters_.insert_or_assign(std::string(setup.filter), chosen->filter_index);
  return ChosenFile{std::move(chosen->path), chosen->filter_index};
}

std::optional<QString> ChooseSystemFolder(QWidget* owner, std::string_view title,
                                          const QString& initial) {
  const std::uintptr_t window = owner ? static_cast<std::uintptr_t>(owner->window()->winId()) : 0;
  std::optional<std::string> chosen;
  {
    const OtherWindowsDisabled disabled(owner);
    chosen = platform::ChooseFolderWithSystemDialog(
        window, ToQString(title).toStdString(), QDir::toNativeSeparators(initial).toStdString());
  }
  if (!chosen) return std::nullopt;
  return QString::fromStdString(*chosen);
}

}  // namespace qv::ui
