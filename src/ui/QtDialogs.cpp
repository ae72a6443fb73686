#include "ui/QtDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QStringList>
#include <QVariantMap>
#include <QWindow>

#include "ui/Bridge.h"
#include "ui/CriticalNoticeBox.h"
#include "ui/MessageBoxes.h"
#include "ui/SystemFileDialog.h"
#include "ui/WarningBox.h"

namespace qv::ui {

namespace {

constexpr char kLastPathProperty[] = "qvLastPath";
// The filter chosen last with each list of filters: the filter text to its
// index from 1.
constexpr char kLastFiltersProperty[] = "qvLastFilters";

// Makes `dialog` a dialog of `owner`, keeping what it has (its folder, the
// path and filter chosen last).
void GiveTo(QFileDialog& dialog, QWidget* owner) {
  if (owner && dialog.parentWidget() != owner) dialog.setParent(owner, dialog.windowFlags());
}

// The window `window` belongs to: its parent's, or the one the system keeps
// it in front of (OwnByOpener), or none.
QWidget* OwnerOf(const QWidget& window) {
  if (window.parentWidget()) return window.parentWidget()->window();
  const QWindow* handle = window.windowHandle();
  const QWindow* owner = handle ? handle->transientParent() : nullptr;
  if (!owner) return nullptr;
  for (QWidget* other : QApplication::topLevelWidgets()) {
    if (other->windowHandle() == owner) return other;
  }
  return nullptr;
}

}  // namespace

QWidget* DialogOwner(QWidget* fallback) {
  QWidget* window = QApplication::activeWindow();
  while (window && !window->isVisible()) window = OwnerOf(*window);
  if (window) return window;
  // A message before the main window is on screen (as the program starts)
  // is a window of its own, with its own taskbar button.
  return fallback && fallback->testAttribute(Qt::WA_Mapped) ? fallback : nullptr;
}

void OwnByOpener(QWidget& window, QWidget* fallback) {
  QWidget* owner = DialogOwner(nullptr);
  if (!owner || owner == &window) {
    // None is active yet (one dialog of a run has just closed, the next
    // opens): the modal window in front, whose command opens it.
    owner = QApplication::activeModalWidget();
    if (owner == &window || (owner && !owner->isVisible())) owner = nullptr;
  }
  if (!owner && fallback && fallback != &window && fallback->isVisible()) owner = fallback;
  window.winId();  // the native window, so that it can be given its owner
  if (QWindow* handle = window.windowHandle()) {
    handle->setTransientParent(owner ? owner->windowHandle() : nullptr);
  }
}

QStringList NameFilters(std::string_view filter) {
  const QStringList parts = ToQString(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts[i];
    const QString& written = parts[i + 1];
    QString pattern = written;
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    filters << description + QLatin1String(" (") + pattern + QLatin1Char(')');
  }
  return filters;
}

void SetUpSharedFileDialog(QFileDialog& dialog, bool save) {
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  // The list of file types shows each description as the command gives it,
  // its pattern written in it once, not again after it.
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setWindowModality(Qt::ApplicationModal);
}

std::optional<ChosenFile> RunFileDialog(QFileDialog& dialog, const FileDialogSetup& setup) {
  dialog.setDefaultSuffix(ToQString(setup.default_extension));
  const QStringList filters = NameFilters(setup.filter);
  dialog.setNameFilters(filters);
  // The filter chosen last with these filters, else the command's own.
  QVariantMap last_filters = dialog.property(kLastFiltersProperty).toMap();
  const QString filter_key = ToQString(setup.filter);
  const int filter_index = last_filters.value(filter_key, setup.filter_index).toInt();
  if (filter_index >= 1 && filter_index <= filters.size()) {
    dialog.selectNameFilter(filters[filter_index - 1]);
  }
  const QString last = dialog.property(kLastPathProperty).toString();
  if (!last.isEmpty()) dialog.selectFile(last);
  const int result = dialog.exec();
  // A completion list of the name box can outlive the dialog (Qt leaves it
  // shown when Enter accepts a name from it) and would take the next keys.
  for (const QCompleter* completer : dialog.findChildren<QCompleter*>()) {
    if (completer->popup()) completer->popup()->hide();
  }
  if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = dialog.selectedFiles().constFirst();
  dialog.setProperty(kLastPathProperty, chosen);
  // The dialog names the filter chosen as it shows it: by its description.
  const QStringList parts = filter_key.split(QLatin1Char('|'));
  const QString selected = dialog.selectedNameFilter();
  qsizetype chosen_filter = -1;
  for (qsizetype i = 0; i < filters.size() && chosen_filter < 0; ++i) {
    if (selected == filters[i] || selected == parts[2 * i].simplified()) chosen_filter = i;
  }
  const int chosen_index = chosen_filter >= 0 ? static_cast<int>(chosen_filter) + 1 : filter_index;
  last_filters.insert(filter_key, chosen_index);
  dialog.setProperty(kLastFiltersProperty, last_filters);
  return ChosenFile{QFile::encodeName(chosen).toStdString(), chosen_index};
}

QtDialogs::QtDialogs() = default;
QtDialogs::~QtDialogs() = default;

void QtDialogs::MakeFileDialogs(QWidget& window) {
  main_window_ = &window;
#ifdef Q_OS_WIN
  system_open_dialog_ = std::make_unique<SystemFileDialog>(false);
  system_save_dialog_ = std::make_unique<SystemFileDialog>(true);
#else
  // Both start in the working folder, whatever a file dialog of the same
  // program chose before.
  const QString working_folder = QDir::currentPath();
  open_dialog_ = new QFileDialog(&window);
  open_dialog_->setObjectName(QStringLiteral("odMain"));
  SetUpSharedFileDialog(*open_dialog_, false);
  open_dialog_->setDirectory(working_folder);
  save_dialog_ = new QFileDialog(&window);
  save_dialog_->setObjectName(QStringLiteral("sdMain"));
  SetUpSharedFileDialog(*save_dialog_, true);
  save_dialog_->setDirectory(working_folder);
#endif
}

QWidget* QtDialogs::Owner() const { return DialogOwner(main_window_); }

void QtDialogs::Information(std::string_view message) {
  CreateInformationBox(message, Owner())->exec();
}

ModalResult QtDialogs::WarningConfirmation(std::string_view message) {
  WarningBox box(message, Owner());
  box.exec();
  return box.answer();
}

void QtDialogs::ErrorReport(std::string_view message) {
  CreateErrorReport(message, Owner())->exec();
}

void QtDialogs::CriticalNotice(std::string_view message) {
  CriticalNoticeBox box(message, Owner());
  box.exec();
}

std::optional<ChosenFile> QtDialogs::ChooseOpenFile(const FileDialogSetup& setup) {
#ifdef Q_OS_WIN
  if (system_open_dialog_) return system_open_dialog_->Run(Owner(), setup);
#endif
  if (!open_dialog_) return std::nullopt;
  GiveTo(*open_dialog_, Owner());
  return RunFileDialog(*open_dialog_, setup);
}

std::optional<ChosenFile> QtDialogs::ChooseSaveFile(const FileDialogSetup& setup) {
#ifdef Q_OS_WIN
  if (system_save_dialog_) return system_save_dialog_->Run(Owner(), setup);
#endif
  if (!save_dialog_) return std::nullopt;
  GiveTo(*save_dialog_, Owner());
  return RunFileDialog(*save_dialog_, setup);
}

}  // namespace qv::ui
