// main() of the window tests: one QApplication for the whole program, on
// whatever platform QT_QPA_PLATFORM names (offscreen under ctest).
#include <QApplication>

#include <gtest/gtest.h>

#include "ui/Application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  qv::ui::SetUpApplication(application);
  return RUN_ALL_TESTS();
}
