// Quorvantil: creates the windows and runs until the main window closes.
#include <QApplication>
#include <QIcon>

#include "ui/Application.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  qv::ui::SetUpApplication(application);
  // Lets the desktop match the windows with the menu entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(QV_APP_ID));
#ifndef Q_OS_WIN
  // The windows' own icon, as installed with the program (the desktop's
  // icon theme); on Windows the program's resource gives it.
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(QV_APP_ID)));
#endif
  qv::ui::Application program;
  program.Show();
  // A file named on the command line ("Open with", a file dropped on the
  // program's icon) opens once the window is up, after default.edb.
  program.OpenLater(qv::ui::CommandLineFiles(argc, argv));
  return application.exec();
}
