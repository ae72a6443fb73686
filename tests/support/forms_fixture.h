// The program's windows for one test, with scripted dialogs in place of the
// real ones and a temporary working folder. Windows and their widgets are
// found by their object names, as the user's tools find them.
#pragma once

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "support/fake_dialogs.h"
#include "support/temp_dir.h"
#include "text/number.h"
#include "ui/Application.h"
#include "ui/DatabaseEditor.h"
#include "ui/ItemDialog.h"
#include "ui/MainWindow.h"
#include "ui/ManualEntryWindow.h"
#include "ui/Memo.h"
#include "ui/MemoDocument.h"
#include "ui/ValueDialog.h"

namespace qv::testing {

// The program's window named `name` (fmMain, fmDataBase, ...).
template <class T>
T* FindWindow(const char* name) {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() == QLatin1String(name)) {
      if (auto* found = qobject_cast<T*>(window)) return found;
    }
  }
  throw std::runtime_error(std::string("no window named ") + name);
}

// The widget, action or menu named `name` inside `parent`.
template <class T>
T* Child(const QObject* parent, const char* name) {
  if (T* found = parent->findChild<T*>(QLatin1String(name))) return found;
  throw std::runtime_error(std::string("no child named ") + name + " in " +
                           parent->objectName().toStdString());
}

inline QAction* Action(const QObject* window, const char* name) {
  return Child<QAction>(window, name);
}

// Dialogs that pass everything on to others, which a test may change.
class SwitchedDialogs : public Dialogs {
 public:
  explicit SwitchedDialogs(Dialogs* to) : to_(to) {}
  void SwitchTo(Dialogs* to) { to_ = to; }

  void Information(std::string_view message) override { to_->Information(message); }
  ModalResult WarningConfirmation(std::string_view message) override {
    return to_->WarningConfirmation(message);
  }
  void ErrorReport(std::string_view message) override { to_->ErrorReport(message); }
  void CriticalNotice(std::string_view message) override { to_->CriticalNotice(message); }
  std::optional<ChosenFile> ChooseOpenFile(const FileDialogSetup& setup) override {
    return to_->ChooseOpenFile(setup);
  }
  std::optional<ChosenFile> ChooseSaveFile(const FileDialogSetup& setup) override {
    return to_->ChooseSaveFile(setup);
  }

 private:
  Dialogs* to_;
};

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    application_ = std::make_unique<ui::Application>(&switched_);
    fmMain = FindWindow<TfmMain>("fmMain");
    fmDataBase = FindWindow<TfmDataBase>("fmDataBase");
    fmEditItem = FindWindow<TfmEditItem>("fmEditItem");
    fmManualInput = FindWindow<TfmManualInput>("fmManualInput");
    fmInputData = FindWindow<TfmInputData>("fmInputData");
  }

  void TearDown() override {
    application_.reset();
    std::filesystem::current_path(previous_dir_);
  }

  // Shows the main window, which loads default.edb from the working folder.
  void Start() {
    application_->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fmMain));
  }

  // The program, and the item database every window works on.
  ui::Application& application() { return *application_; }
  ItemDatabase& Items() { return application_->items(); }
  // The main window's text area, and the document over it.
  ui::Memo* Memo() const { return Child<ui::Memo>(fmMain, "memMain"); }
  ui::MemoDocument MemoDoc() const { return ui::MemoDocument(*Memo()); }
  // The options the next conversion runs with, as the Tools menu has them.
  ConvertOptions Options() const {
    return {Action(fmMain, "miHighLow")->isChecked(), SystemDecimalSeparator(),
            fmMain->judgement().next(), Action(fmMain, "miJudgeQualified")->isChecked()};
  }
  // Where the commands show their messages from now on (`dialogs` at first).
  void UseDialogs(Dialogs* to) { switched_.SwitchTo(to); }

  TempDir dir;
  FakeDialogs dialogs;
  TfmMain* fmMain = nullptr;
  TfmDataBase* fmDataBase = nullptr;
  TfmEditItem* fmEditItem = nullptr;
  TfmManualInput* fmManualInput = nullptr;
  TfmInputData* fmInputData = nullptr;

 private:
  SwitchedDialogs switched_{&dialogs};
  std::unique_ptr<ui::Application> application_;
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
