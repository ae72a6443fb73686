// How a long command tells how far it has come, and learns that the user
// stopped it. The program answers with its progress window, the batch
// converter and everyday callers with Progress::None(), the tests with fakes
// that stop at a chosen step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "interaction/dialogs.h"

namespace qv {

class Progress {
 public:
  virtual ~Progress() = default;

  // The command has done `done` of `total` units (bytes or lines, its own
  // choice). `done` never goes back within one pass over the data; a command
  // that reads, converts and then writes the window's text makes a pass of
  // each, and the bar starts again with each. Called every few thousand
  // lines or every piece of about a megabyte, so each call may take a little
  // time. Throws Cancelled when the user stopped the command.
  virtual void Step(std::uint64_t done, std::uint64_t total) = 0;
  // The command waited for the user (a message, a question, a file dialog):
  // that time was not spent working.
  virtual void Waited() {}
  // The command is about to make its changes for good (a file takes the
  // place of the old one): a stop the user asked for until now still stops
  // it here (Cancelled); from here on it can no longer be stopped, and the
  // window says so.
  virtual void Committing() {}

  // Shows nothing and never stops.
  static Progress& None();
};

class NoProgress : public Progress {
 public:
  void Step(std::uint64_t, std::uint64_t) override {}
};

inline Progress& Progress::None() {
  static NoProgress none;
  return none;
}

// Calls Progress::Step once every `every` calls of Count: the cheap check a
// loop over lines makes for each one.
//   ProgressSteps steps(progress, total);
//   for (...) { steps.Count(done); ... }
class ProgressSteps {
 public:
  static constexpr std::uint32_t kEvery = 4096;

  ProgressSteps(Progress& progress, std::uint64_t total, std::uint32_t every = kEvery)
      : progress_(progress), total_(total), every_(every), left_(every) {}

  void Count(std::uint64_t done) {
    if (--left_ == 0) {
      left_ = every_;
      progress_.Step(done, total_);
    }
  }
  // Steps now, whatever the count.
  void Now(std::uint64_t done) { progress_.Step(done, total_); }

 private:
  Progress& progress_;
  std::uint64_t total_;
  std::uint32_t every_;
  std::uint32_t left_;
};

// Dialogs that tell `progress` after each message, question and file dialog
// that the command waited for the user.
class ProgressDialogs : public Dialogs {
 public:
  ProgressDialogs(Dialogs& dialogs, Progress& progress) : dialogs_(dialogs), progress_(progress) {}

  void Information(std::string_view message) override {
    dialogs_.Information(message);
    progress_.Waited();
  }
  void CriticalNoticeInPieces(const SpooledBytes& notice) override {
    dialogs_.CriticalNoticeInPieces(notice);
    progress_.Waited();
  }
  ModalResult WarningConfirmation(std::string_view message) override {
    const ModalResult result = dialogs_.WarningConfirmation(message);
    progress_.Waited();
    return result;
  }
  void ErrorReport(std::string_view message) override {
    dialogs_.ErrorReport(message);
    progress_.Waited();
  }
  void CriticalNotice(std::string_view message) override {
    dialogs_.CriticalNotice(message);
    progress_.Waited();
  }
  std::optional<ChosenFile> ChooseOpenFile(const FileDialogSetup& setup) override {
    std::optional<ChosenFile> chosen = dialogs_.ChooseOpenFile(setup);
    progress_.Waited();
    return chosen;
  }
  std::optional<ChosenFile> ChooseSaveFile(const FileDialogSetup& setup) override {
    std::optional<ChosenFile> chosen = dialogs_.ChooseSaveFile(setup);
    progress_.Waited();
    return chosen;
  }

 private:
  Dialogs& dialogs_;
  Progress& progress_;
};

}  // namespace qv
