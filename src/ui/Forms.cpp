/*
 * Holds the program's five window pointers and the code that sets up Qt, creates the windows and
 * destroys them again. The pointers are null outside the span between CreateForms and
 * DestroyForms. Qt needs the QApplication before a widget can exist, so SetUpApplication takes it
 * by reference and CreateForms comes later.
 */
#include "ui/Forms.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/DataBase.h"
#include "ui/EditItem.h"
#include "ui/Fonts.h"
#include "ui/InputData.h"
#include "ui/Main.h"
#include "ui/ManualInput.h"

TfmMain* fmMain = nullptr;
TfmDataBase* fmDataBase = nullptr;
TfmEditItem* fmEditItem = nullptr;
TfmManualInput* fmManualInput = nullptr;
TfmInputData* fmInputData = nullptr;

namespace qv::ui {

void SetUpApplication(QApplication& application) {
  application.setApplicationName(ToQString(texts::kAppTitle));
  auto* translator = new QTranslator(&application);
  // When no translation is found, nothing is installed and Qt's own texts stay in English; the
  // application owns the translator in both cases.
  if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(translator);
  }
  QApplication::setFont(WindowFont());
  // The program keeps no settings: what Qt's own file dialog would remember
  // (folders visited, its view) goes nowhere and is read from nowhere.
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
      QSettings::setPath(format, scope, QStringLiteral("/dev/null"));
    }
  }
}

void CreateForms() {
  fmMain = new TfmMain;
  fmDataBase = new TfmDataBase;
  fmEditItem = new TfmEditItem;
  fmManualInput = new TfmManualInput;
  fmInputData = new TfmInputData;
}

void DestroyForms() {
  // Deleted in the reverse of the creation order, so the main window goes last. Deleting a null
  // pointer does nothing, so a call without CreateForms is harmless.
  delete fmInputData;
  delete fmManualInput;
  delete fmEditItem;
  delete fmDataBase;
  delete fmMain;
  fmMain = nullptr;
  fmDataBase = nullptr;
  fmEditItem = nullptr;
  fmManualInput = nullptr;
  fmInputData = nullptr;
}

}  // namespace qv::ui
