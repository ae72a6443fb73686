// What the progress window costs a 1,000,000-line import: the same import
// with Progress::None() and with the progress window, in the same run
// (offscreen), once in the core alone and once through the main window's
// route (the memo written at the end). The window variants show it as the
// program does (after half a second) and from the first step; their counter
// in_steps_ms is the time spent inside the window's steps. With other work
// on the machine, compare the best of several repetitions:
//   progress_bench --benchmark_repetitions=7 --benchmark_format=json
#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "convert/csv_import.h"
#include "database/item_database.h"
#include "ui/ChangeDocument.h"
#include "ui/Memo.h"
#include "ui/MemoDocument.h"
#include "ui/ProgressWindow.h"

namespace {

constexpr std::size_t kLines = 1000000;
constexpr std::size_t kItems = 2000;

// Messages go nowhere; the open dialog chooses the generated file.
class BenchDialogs : public qv::Dialogs {
 public:
  explicit BenchDialogs(std::string path) : path_(std::move(path)) {}
  void Information(std::string_view) override {}
  void CriticalNotice(std::string_view) override {}
  qv::ModalResult WarningConfirmation(std::string_view) override { return qv::ModalResult::No; }
  void ErrorReport(std::string_view message) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  }
  std::optional<qv::ChosenFile> ChooseOpenFile(const qv::FileDialogSetup&) override {
    return qv::ChosenFile{path_, 1};
  }
  std::optional<qv::ChosenFile> ChooseSaveFile(const qv::FileDialogSetup&) override { return {}; }

 private:
  std::string path_;
};

struct Data {
  qv::ItemDatabase items;
  std::string csv_path;
};

Data& Generated() {
  static Data data = [] {
    Data d;
    std::vector<qv::Item> items;
    for (std::size_t i = 0; i < kItems; ++i) {
      const std::string name = "T" + std::to_string(i);
      items.push_back({name, name, "1", "mg/dL", "10", "20"});
    }
    d.items = qv::ItemDatabase(std::move(items));
    std::string csv;
    for (std::size_t i = 0; i < kLines; ++i) {
      csv += i % 10 == 9 ? "X" + std::to_string(i % 97) : "T" + std::to_string(i * 7 % kItems);
      csv += ',';
      csv += std::to_string(i % 30) + "." + std::to_string(i % 10);
      csv += "\r\n";
    }
    d.csv_path = "/tmp/qv-bench-progress-" + std::to_string(::getpid()) + ".csv";
    std::FILE* f = std::fopen(d.csv_path.c_str(), "wb");
    std::fwrite(csv.data(), 1, csv.size(), f);
    std::fclose(f);
    return d;
  }();
  return data;
}

const qv::ConvertOptions kOptions{true, '.'};

enum Variant { kNone, kWindow, kWindowAtOnce };

// The time spent in the window's own steps (drawing the bar, taking the
// windows' events): its direct cost, reported as a counter beside the
// whole time.
class TimedProgress : public qv::Progress {
 public:
  explicit TimedProgress(qv::Progress& progress) : progress_(progress) {}
  void Step(std::uint64_t done, std::uint64_t total) override {
    const auto start = std::chrono::steady_clock::now();
    progress_.Step(done, total);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  void Waited() override { progress_.Waited(); }

  double seconds = 0;

 private:
  qv::Progress& progress_;
};

// The import in the core, into a list of lines.
void BM_ImportCore(benchmark::State& state) {
  Data& data = Generated();
  BenchDialogs dialogs(data.csv_path);
  qv::ui::ProgressWindow window;
  if (state.range(0) == kWindowAtOnce) window.SetTimings(0, qv::ui::ProgressWindow::kEventsEveryMs);
  double in_steps = 0;
  for (auto _ : state) {
    qv::LineDocument document;
    if (state.range(0) == kNone) {
      qv::OpenCsvCommand(data.items, document, dialogs, kOptions);
    } else {
      qv::ui::WithProgress(window, [&](qv::Progress& progress) {
        TimedProgress timed(progress);
        qv::OpenCsvCommand(data.items, document, dialogs, kOptions, timed);
        in_steps += timed.seconds;
      });
    }
    benchmark::DoNotOptimize(document.LineCount());
  }
  state.counters["in_steps_ms"] =
      benchmark::Counter(in_steps * 1000, benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLines));
}
BENCHMARK(BM_ImportCore)
    ->ArgName("window")
    ->Arg(kNone)
    ->Arg(kWindow)
    ->Arg(kWindowAtOnce)
    ->Unit(benchmark::kMillisecond);

// The main window's route: the import staged, then written to the memo.
void BM_ImportIntoMemo(benchmark::State& state) {
  Data& data = Generated();
  BenchDialogs dialogs(data.csv_path);
  qv::ui::ProgressWindow window;
  if (state.range(0) == kWindowAtOnce) window.SetTimings(0, qv::ui::ProgressWindow::kEventsEveryMs);
  qv::ui::Memo memo;
  memo.setLineWrapMode(QPlainTextEdit::NoWrap);
  double in_steps = 0;
  const auto open = [&](qv::Progress& window_progress) {
    TimedProgress progress(window_progress);
    struct Count {
      TimedProgress& progress;
      double& in_steps;
      ~Count() { in_steps += progress.seconds; }
    } count{progress, in_steps};
    qv::ui::ChangeDocument(
        memo, dialogs,
        [&](qv::Document& staged, qv::Dialogs& flushing) {
          qv::OpenCsvCommand(data.items, staged, flushing, kOptions, progress);
        },
        progress);
  };
  for (auto _ : state) {
    if (state.range(0) == kNone) {
      open(qv::Progress::None());
    } else {
      qv::ui::WithProgress(window, open);
    }
    benchmark::DoNotOptimize(memo.document()->blockCount());
  }
  state.counters["in_steps_ms"] =
      benchmark::Counter(in_steps * 1000, benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLines));
}
BENCHMARK(BM_ImportIntoMemo)
    ->ArgName("window")
    ->Arg(kNone)
    ->Arg(kWindow)
    ->Arg(kWindowAtOnce)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(Generated().csv_path.c_str());
  return 0;
}
