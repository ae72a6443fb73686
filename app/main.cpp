// Quorvantil: creates the five windows and runs until the main window closes.
#include <QApplication>

#include "ui/Forms.h"
#include "ui/Main.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  qv::ui::SetUpApplication(application);
  // Lets the desktop match the windows with the menu entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(QV_APP_ID));
  qv::ui::CreateForms();
  fmMain->show();
  const int result = application.exec();
  qv::ui::DestroyForms();
  return result;
}
