// Quorvantil: creates the windows and runs until the main window closes.
#include <QApplication>

#include "ui/Application.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  qv::ui::SetUpApplication(application);
  // Lets the desktop match the windows with the menu entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(QV_APP_ID));
  qv::ui::Application program;
  program.Show();
  return application.exec();
}
