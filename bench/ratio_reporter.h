// The console's report of a benchmark program, keeping each benchmark's time
// per iteration, so that the program can print ratios of times measured in
// the same run.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        seconds_[run.run_name.function_name] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
  }
  // Prints `what` and the time of `a` over the time of `b`, when both ran.
  void Ratio(const char* what, const std::string& a, const std::string& b) const {
    const auto x = seconds_.find(a);
    const auto y = seconds_.find(b);
    if (x == seconds_.end() || y == seconds_.end()) return;
    std::printf("  %-62s %7.2fx\n", what, x->second / y->second);
  }

 private:
  std::map<std::string, double> seconds_;
};
