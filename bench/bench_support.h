// What the benchmarks share: dialogs that answer nothing, and a console
// reporter that keeps each benchmark's time per run for ratios measured in
// the same run.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "interaction/dialogs.h"

namespace qv::bench {

// Messages are counted and go nowhere; the dialogs are never asked for a file.
class NullDialogs : public Dialogs {
 public:
  void Information(std::string_view) override { ++messages; }
  ModalResult WarningConfirmation(std::string_view) override { return ModalResult::No; }
  void ErrorReport(std::string_view) override { ++messages; }
  void CriticalNotice(std::string_view) override { ++messages; }
  std::optional<ChosenFile> ChooseOpenFile(const FileDialogSetup&) override { return {}; }
  std::optional<ChosenFile> ChooseSaveFile(const FileDialogSetup&) override { return {}; }
  std::size_t messages = 0;
};

// Keeps each benchmark's time per run; Ratio prints one over another.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        seconds[run.run_name.function_name] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
  }
  void Ratio(const char* what, const std::string& a, const std::string& b) const {
    const auto x = seconds.find(a);
    const auto y = seconds.find(b);
    if (x == seconds.end() || y == seconds.end()) return;
    std::printf("  %-66s %6.2fx\n", what, x->second / y->second);
  }
  std::map<std::string, double> seconds;
};

}  // namespace qv::bench
