// Scripted answers for the commands' dialogs, and a record of every message
// shown, in order.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interaction/dialogs.h"

namespace qv::testing {

struct Shown {
  enum Kind { kInformation, kWarning, kError, kOpenDialog, kSaveDialog, kCritical } kind;
  std::string text;  // the message, or the dialog's filter
  std::string default_extension = {};
  int filter_index = 0;

  friend bool operator==(const Shown&, const Shown&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Shown& s) {
    static const char* const names[] = {"information", "warning", "error",
                                        "open",        "save",    "critical"};
    return out << names[s.kind] << "(" << ::testing::PrintToString(s.text) << ")";
  }
};

inline Shown Info(std::string_view text) { return {Shown::kInformation, std::string(text)}; }
inline Shown Warning(std::string_view text) { return {Shown::kWarning, std::string(text)}; }
inline Shown ErrorBox(std::string_view text) { return {Shown::kError, std::string(text)}; }
inline Shown Critical(std::string_view text) { return {Shown::kCritical, std::string(text)}; }

class FakeDialogs : public Dialogs {
 public:
  // What the next dialogs answer, in order. A dialog with no answer left fails the test.
  std::deque<ModalResult> confirmations;
  std::deque<std::optional<std::string>> open_files;
  std::deque<std::optional<std::string>> save_files;
  // The filter (from 1) chosen with each file, in order; with none left, the
  // filter the dialog opened on.
  std::deque<int> open_filters;
  std::deque<int> save_filters;

  // Every message and dialog shown so far.
  std::vector<Shown> shown;

  // Only the messages (information, warning, error and critical notice), in order.
  std::vector<Shown> messages() const {
    std::vector<Shown> result;
    for (const Shown& s : shown) {
      if (s.kind == Shown::kInformation || s.kind == Shown::kWarning || s.kind == Shown::kError ||
          s.kind == Shown::kCritical) {
        result.push_back(s);
      }
    }
    return result;
  }

  void Information(std::string_view message) override { shown.push_back(Info(message)); }
  ModalResult WarningConfirmation(std::string_view message) override {
    shown.push_back(Warning(message));
    return Next(confirmations, ModalResult::Cancel);
  }
  void ErrorReport(std::string_view message) override { shown.push_back(ErrorBox(message)); }
  void CriticalNotice(std::string_view message) override { shown.push_back(Critical(message)); }
  std::optional<ChosenFile> ChooseOpenFile(const FileDialogSetup& setup) override {
    shown.push_back({Shown::kOpenDialog, std::string(setup.filter),
                     std::string(setup.default_extension), setup.filter_index});
    return Chosen(Next(open_files, std::optional<std::string>()), open_filters, setup);
  }
  std::optional<ChosenFile> ChooseSaveFile(const FileDialogSetup& setup) override {
    shown.push_back({Shown::kSaveDialog, std::string(setup.filter),
                     std::string(setup.default_extension), setup.filter_index});
    return Chosen(Next(save_files, std::optional<std::string>()), save_filters, setup);
  }

 private:
  static std::optional<ChosenFile> Chosen(std::optional<std::string> path, std::deque<int>& filters,
                                          const FileDialogSetup& setup) {
    int filter = setup.filter_index;
    if (!filters.empty()) {
      filter = filters.front();
      filters.pop_front();
    }
    if (!path) return std::nullopt;
    return ChosenFile{std::move(*path), filter};
  }

  template <class T>
  static T Next(std::deque<T>& answers, T fallback) {
    if (answers.empty()) {
      ADD_FAILURE() << "a dialog was shown that the test did not expect";
      return fallback;
    }
    T answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }
};

}  // namespace qv::testing
