// The program's five windows for one test, with scripted dialogs in place of
// the real ones and a temporary working folder.
#pragma once

#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "support/fake_dialogs.h"
#include "support/temp_dir.h"
#include "ui/DataBase.h"
#include "ui/Forms.h"
#include "ui/Main.h"

namespace qv::testing {

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    ui::CreateForms();
    fmMain->SetDialogs(&dialogs);
  }

  void TearDown() override {
    ui::DestroyForms();
    std::filesystem::current_path(previous_dir_);
  }

  // Shows the main window, which loads default.edb from the working folder.
  void Start() {
    fmMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fmMain));
  }

  TempDir dir;
  FakeDialogs dialogs;

 private:
  std::filesystem::path previous_dir_;
};

// Runs `answer` on the next modal window once it is open (for the real
// message boxes and dialogs, which exec() their own event loop).
inline void WhenModalOpens(std::function<void(QWidget*)> answer) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, answer]() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      answer(modal);
    }
  });
  timer->start();
}

}  // namespace qv::testing
