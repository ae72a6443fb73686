#include "ui/SystemFileDialog.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <commdlg.h>
#include <windows.h>

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "ui/Bridge.h"

namespace qv::ui {

namespace {

// "description|pattern|..." as the dialog takes it: "description\0pattern\0...\0".
std::wstring SystemFilter(std::string_view filter) {
  std::wstring result;
  for (const QString& part : ToQString(filter).split(QLatin1Char('|'))) {
    result += part.toStdWString();
    result += L'\0';
  }
  result += L'\0';
  return result;
}

// The program's other windows are disabled while the dialog is open, as for
// every modal window, and enabled again afterwards.
class OtherWindowsDisabled {
 public:
  explicit OtherWindowsDisabled(const QWidget& owner) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window != owner.window() && window->isVisible() && window->isEnabled()) {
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

}  // namespace

std::optional<std::string> SystemFileDialog::Run(const FileDialogSetup& setup) {
  const std::wstring filter = SystemFilter(setup.filter);
  const std::wstring extension = ToQString(setup.default_extension).toStdWString();
  std::vector<wchar_t> file(32768, L'\0');
  last_path_.copy(file.data(), file.size() - 1);

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = reinterpret_cast<HWND>(owner_.window()->winId());
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = static_cast<DWORD>(setup.filter_index);
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  // No overwrite prompt and no existence check: the commands make them. The
  // working folder stays where the program started.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;

  BOOL chosen = FALSE;
  {
    const OtherWindowsDisabled disabled(owner_);
    chosen = save_ ? ::GetSaveFileNameW(&dialog) : ::GetOpenFileNameW(&dialog);
  }
  if (!chosen) return std::nullopt;
  last_path_ = file.data();
  return QString::fromStdWString(last_path_).toStdString();
}

}  // namespace qv::ui
