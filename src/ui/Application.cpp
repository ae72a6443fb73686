/*
 * Builds the program's windows around one item database, one Dialogs and one decimal separator,
 * and prepares Qt for them. SetUpApplication makes the application-wide settings, CommandLineFiles
 * collects the paths given at start, and OpenLater hands such paths to the main window from the
 * event loop. The constructor wires the windows together by reference, so the order of the members
 * in the class matters.
 */
#include "ui/Application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <QTranslator>
#include <utility>

#include "text/number.h"
#include "text/texts.h"
#include "ui/AgeDialog.h"
#include "ui/Bridge.h"
#include "ui/DatabaseEditor.h"
#include "ui/Fonts.h"
#include "ui/ItemDialog.h"
#include "ui/LayoutWindow.h"
#include "ui/MainWindow.h"
#include "ui/ManualEntryWindow.h"
#include "ui/PatientChooser.h"
#include "ui/ProgressWindow.h"
#include "ui/QtDialogs.h"
#include "ui/RangesDialog.h"
#include "ui/StorageDialog.h"
#include "ui/ValueDialog.h"

namespace qv::ui {

// Members are initialised in the order the class declares them, whatever the order here, and most
// initialisers dereference earlier ones; moving a declaration could use a window before it exists.
// Given `dialogs`, qt_dialogs_ stays null and the caller's object must outlive this one.
Application::Application(Dialogs* dialogs)
    : separator_(SystemDecimalSeparator()),
      qt_dialogs_(dialogs ? nullptr : std::make_unique<QtDialogs>()),
      dialogs_(dialogs ? *dialogs : *qt_dialogs_),
      value_dialog_(std::make_unique<TfmInputData>(dialogs_)),
      manual_entry_(std::make_unique<TfmManualInput>(items_, *value_dialog_, dialogs_)),
      ranges_dialog_(std::make_unique<TfmRanges>(dialogs_, separator_)),
      item_dialog_(std::make_unique<TfmEditItem>(items_, dialogs_, separator_, *ranges_dialog_)),
      editor_(std::make_unique<TfmDataBase>(items_, *item_dialog_, dialogs_)),
      age_dialog_(std::make_unique<TfmAge>(dialogs_, separator_)),
      progress_window_(std::make_unique<ProgressWindow>()),
      patient_chooser_(std::make_unique<TfmSelectPatient>(dialogs_, separator_)),
      layout_window_(std::make_unique<TfmLayout>(dialogs_)),
      storage_dialog_(std::make_unique<TfmStorage>(dialogs_)),
      main_window_(std::make_unique<TfmMain>(items_, dialogs_, separator_, *editor_, *manual_entry_,
                                             *age_dialog_, *progress_window_, *patient_chooser_,
                                             *layout_window_, *storage_dialog_)) {
  // The shared open and save dialogs open over the main window.
  if (qt_dialogs_) qt_dialogs_->MakeFileDialogs(*main_window_);
  // These three are built before the main window, so they can learn of it only now.
  progress_window_->SetMainWindow(*main_window_);
  patient_chooser_->SetMainWindow(*main_window_);
  storage_dialog_->SetMainWindow(*main_window_);
}

// The windows go in the reverse order, the main window first.
Application::~Application() = default;

void Application::Show() { main_window_->show(); }

void Application::OpenLater(std::vector<std::string> paths) {
  if (paths.empty()) return;
  TfmMain* window = main_window_.get();
  // The zero timer fires once control is back in the event loop. With `window` as its context, Qt
  // drops the call if the window is gone by then; `mutable` lets the captured paths be moved on.
  QTimer::singleShot(0, window, [window, paths = std::move(paths)]() mutable {
    window->OpenGivenFiles(std::move(paths));
  });
}

std::vector<std::string> CommandLineFiles(int argc, char** argv) {
  std::vector<std::string> files;
#ifdef Q_OS_WIN
  (void)argc;
  (void)argv;
  const QStringList arguments = QCoreApplication::arguments();
  // Index 0 is the program's own name, here as in the branch below.
  for (qsizetype i = 1; i < arguments.size(); ++i) files.push_back(FilePath(arguments[i]));
#else
  for (int i = 1; i < argc; ++i) files.emplace_back(argv[i]);
#endif
  return files;
}

void SetUpApplication(QApplication& application) {
  application.setApplicationName(ToQString(texts::kAppTitle));
  // The application is its parent and deletes it, whether or not the translation loads. A failed
  // load is not an error: Qt's own texts just stay untranslated.
  auto* translator = new QTranslator(&application);
  if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(translator);
  }
  QApplication::setFont(WindowFont());
  // The program keeps no settings: what Qt's own file dialog would remember
  // (folders visited, its view) goes nowhere and is read from nowhere.
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
      // Each pair of format and scope has its own path, hence four calls. On Unix /dev/null is not
      // a folder, so no settings file can be found or created under it. QSettings objects that
      // already exist keep their old path, so this has to run before any are made.
      QSettings::setPath(format, scope, QStringLiteral("/dev/null"));
    }
  }
}

}  // namespace qv::ui
