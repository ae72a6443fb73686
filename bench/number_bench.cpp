// Parsing and formatting of laboratory-like values: the fast paths against the
// exact reference paths (strtold, "%.17Le"), in the same run. Prints the time
// per value and, at the end, how many times faster the fast paths are (use
// --benchmark_repetitions=5 for medians on a busy machine).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "text/number.h"

namespace {

// Values as a result file holds them ("7.2", "0.84", "123.45", "-3", "1.", a
// few with exponents), each with the multiplier of its item.
struct LabData {
  // The three vectors run in parallel: index i in each belongs to the same value.
  std::vector<std::string> texts;
  std::vector<long double> multipliers;
  std::vector<long double> products;  // for formatting alone
};

// Built on the first call and shared by all the benchmarks, which fetch it before their timing
// loop. The fixed seed gives the fast and exact paths the same 8,192 values in every run.
const LabData& Data() {
  static const LabData data = [] {
    LabData d;
    std::mt19937_64 rng(20240601);
    // "1" stands three times among the twelve entries, so about a quarter of the values get it.
    const char* const multipliers[] = {"1",     "1",    "1",    "10",     "0.1", "1000",
                                       "0.001", "2.54", "88.4", "0.0555", "18",  "1E-3"};
    for (int i = 0; i < 8192; ++i) {
      std::string text;
      if (rng() % 20 == 0) text += '-';
      const int integer_digits = static_cast<int>(rng() % 5);
      const int fraction_digits = static_cast<int>(rng() % 4);
      // With no integer digits a single 0 is written, as in "0.84". Otherwise the first digit is 1
      // to 9, so there is no leading zero, and the loop adds the remaining integer_digits - 1
      // digits.
      text += integer_digits == 0 ? '0' : static_cast<char>('1' + rng() % 9);
      for (int k = 1; k < integer_digits; ++k) text += static_cast<char>('0' + rng() % 10);
      if (fraction_digits > 0) {
        text += '.';
        for (int k = 0; k < fraction_digits; ++k) text += static_cast<char>('0' + rng() % 10);
      }
      if (rng() % 50 == 0) text += "e-3";
      d.texts.push_back(text);
      // The result is dereferenced without a check because every text in the table is a number; a
      // new entry must be one too.
      d.multipliers.push_back(*qv::ParseNumber(multipliers[rng() % std::size(multipliers)]));
      // back() is the multiplier pushed just above, so the order of these two lines matters.
      d.products.push_back(qv::Multiply(*qv::ParseNumber(text), d.multipliers.back()));
    }
    return d;
  }();
  return data;
}

// values is the count handled in one iteration. The flags scale it by the iterations, divide by
// the time and invert the result: 8,192 values in 204.8 µs show as 25n.
void SetPerValue(benchmark::State& state, std::size_t values) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values));
  // Seconds per value, shown with an SI prefix (e.g. "25.3n" for 25.3 ns).
  state.counters["per_value"] = benchmark::Counter(
      static_cast<double>(values),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// kFast is fixed at compile time, so choosing the path costs nothing inside the loop. Multiply is
// the same in both variants and so pulls their ratio towards 1.
template <bool kFast>
void BM_ParseMultiplyFormat(benchmark::State& state) {
  const LabData& d = Data();
  std::string out;
  for (auto _ : state) {
    for (std::size_t i = 0; i < d.texts.size(); ++i) {
      // AppendNumber adds to what is there, so the text must be emptied first. clear() in practice
      // keeps the string's memory, so later values rarely need an allocation.
      out.clear();
      const auto value = kFast ? qv::ParseNumber(d.texts[i]) : qv::exact::ParseNumber(d.texts[i]);
      const long double product = qv::Multiply(*value, d.multipliers[i]);
      if (kFast) {
        qv::AppendNumber(out, product);
      } else {
        qv::exact::AppendNumber(out, product);
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  SetPerValue(state, d.texts.size());
}

template <bool kFast>
void BM_Parse(benchmark::State& state) {
  const LabData& d = Data();
  for (auto _ : state) {
    for (const std::string& text : d.texts) {
      auto value = kFast ? qv::ParseNumber(text) : qv::exact::ParseNumber(text);
      benchmark::DoNotOptimize(value);
    }
  }
  SetPerValue(state, d.texts.size());
}

// Both variants format the same stored products, so no parsing or multiplying is timed here.
template <bool kFast>
void BM_Format(benchmark::State& state) {
  const LabData& d = Data();
  std::string out;
  for (auto _ : state) {
    for (const long double value : d.products) {
      out.clear();
      if (kFast) {
        qv::AppendNumber(out, value);
      } else {
        qv::exact::AppendNumber(out, value);
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  SetPerValue(state, d.products.size());
}

// PrintRatios finds the results by these names, adding "/fast" and "/exact" to each base name; a
// renamed benchmark must be changed there too.
BENCHMARK(BM_ParseMultiplyFormat<true>)->Name("ParseMultiplyFormat/fast");
BENCHMARK(BM_ParseMultiplyFormat<false>)->Name("ParseMultiplyFormat/exact");
BENCHMARK(BM_Parse<true>)->Name("Parse/fast");
BENCHMARK(BM_Parse<false>)->Name("Parse/exact");
BENCHMARK(BM_Format<true>)->Name("Format/fast");
BENCHMARK(BM_Format<false>)->Name("Format/exact");

// The console report, keeping each benchmark's CPU time per iteration (the
// median over repetitions) to compare at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Iteration) {
        // str() also contains suffixes for options such as MinTime, so registering a benchmark
        // with one would change the key that Time looks up.
        times_[run.run_name.str()].push_back(run.GetAdjustedCPUTime());
      } else if (run.aggregate_name == "median") {
        medians_[run.run_name.str()] = run.GetAdjustedCPUTime();
      }
    }
  }

  void PrintRatios() const {
    for (const char* name : {"ParseMultiplyFormat", "Parse", "Format"}) {
      const double fast = Time(std::string(name) + "/fast");
      const double exact = Time(std::string(name) + "/exact");
      // Time returns 0 for a benchmark that did not run, so its line is left out instead of
      // dividing by zero.
      if (fast <= 0 || exact <= 0) continue;
      std::printf("%-20s exact / fast = %.1fx\n", name, exact / fast);
    }
  }

 private:
  // Prefers the median the library computed over repetitions. Without one, it sorts a copy of the
  // collected times and takes the middle: index 1 of three, the upper middle of an even count, or
  // the only one.
  double Time(const std::string& name) const {
    if (const auto median = medians_.find(name); median != medians_.end()) return median->second;
    const auto found = times_.find(name);
    if (found == times_.end() || found->second.empty()) return 0;
    std::vector<double> times = found->second;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  }

  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The ratios need the results of all the benchmarks, so they are printed after the run.
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
