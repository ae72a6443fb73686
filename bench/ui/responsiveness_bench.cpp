// How the program answers while it works on a large document, through the
// main window's menu as the user runs it (offscreen):
//
//  - for a command (変換！ on a 2 MB line, opening a file that gives one,
//    opening a 1,000,000-line file over a document as large, switching word
//    wrap), and for a second after it: the longest stretch in which
//    the program took no event (a timer that fires every 5 ms counts them),
//    the events it took per second, when the progress window was first drawn
//    and how often it was drawn, and whether the memo changed before the
//    command's end;
//  - for Esc pressed in the progress window: how long the window stays, and
//    whether the memo showed any of the stopped command's text;
//  - for a key in a wrapped 2 MB line (typed, deleted, a caret move): the
//    time from the key to the memo drawn again.
//
// Compare a build with the build of another commit in the same run:
//   bench/compare_builds.py ... responsiveness_bench
// or run both binaries one after the other, interleaved, with
//   --benchmark_repetitions=3 --benchmark_format=json
// Figures are CPU-bound: on a loaded machine compare the best repetition.
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "interaction/dialogs.h"
#include "ui/Application.h"

namespace {

namespace fs = std::filesystem;

// Messages go nowhere; the open dialog chooses the file set last.
class BenchDialogs : public qv::Dialogs {
 public:
  void Information(std::string_view) override {}
  qv::ModalResult WarningConfirmation(std::string_view) override { return qv::ModalResult::Yes; }
  void CriticalNotice(std::string_view) override {}
  void ErrorReport(std::string_view message) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  }
  std::optional<qv::ChosenFile> ChooseOpenFile(const qv::FileDialogSetup&) override {
    return qv::ChosenFile{open, 1};
  }
  std::optional<qv::ChosenFile> ChooseSaveFile(const qv::FileDialogSetup&) override { return {}; }
  std::string open;
};

template <class T>
T* Window(const char* name) {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() == QLatin1String(name)) {
      if (auto* found = qobject_cast<T*>(window)) return found;
    }
  }
  std::fprintf(stderr, "no window %s\n", name);
  std::abort();
}

// The program, started once in a folder of its own.
struct Program {
  Program() {
    folder = fs::temp_directory_path() / ("qv-responsiveness-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::current_path(folder);
    Write("default.edb", "DataBase for QRVN,,,,,\r\nTP,TP,1,g/dl,6.5,8.3\r\n");
    std::string csv;
    for (int i = 0; i < 1000000; ++i) {
      csv += "TP," + std::to_string(i % 10) + "." + std::to_string(i % 7) + "\r\n";
    }
    Write("big.csv", csv);
    application = std::make_unique<qv::ui::Application>(&dialogs);
    application->Show();
    main = Window<QWidget>("fmMain");
    memo = main->findChild<QPlainTextEdit*>("memMain");
    progress = Window<QWidget>("fmProgress");
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  }
  ~Program() {
    application.reset();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(folder);
  }
  void Write(const char* name, const std::string& bytes) {
    std::FILE* f = std::fopen((folder / name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  QAction* Item(const char* name) { return main->findChild<QAction*>(name); }
  void SetWrap(bool on) {
    if (Item("miWordWrap")->isChecked() != on) Item("miWordWrap")->trigger();
  }
  // The memo's text, set as one typed edit, with word wrap as asked.
  void SetText(const QString& text, bool wrap) {
    SetWrap(false);
    memo->setPlainText(text);
    SetWrap(wrap);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

  fs::path folder;
  BenchDialogs dialogs;
  std::unique_ptr<qv::ui::Application> application;
  QWidget* main = nullptr;
  QPlainTextEdit* memo = nullptr;
  QWidget* progress = nullptr;
};

// Made by the first benchmark, gone before the application is.
std::unique_ptr<Program> the_program;

Program& TheProgram() {
  if (!the_program) the_program = std::make_unique<Program>();
  return *the_program;
}

// A line of about 2 MB of pasted results, names and values apart.
QString LongLine() {
  QString line;
  while (line.size() < 2000000) {
    line += QString::fromUtf8("TP 7.2 ALB 4.1 \xE7\xB7\x8F\xE8\x9B\x8B\xE7\x99\xBD 6.8 ");
  }
  return line;
}

// How long the events are counted after a command returns.
constexpr int kAfterMs = 1000;

// What the program did while `start` ran a command from its event loop, and
// for kAfterMs after it.
struct Watch {
  double total_ms = 0;
  double longest_gap_ms = 0;
  double longest_gap_once_drawn_ms = 0;  // after the progress window was first drawn
  double events_per_s = 0;
  double first_drawn_ms = -1;  // the progress window, from the start
  int drawn = 0;
  double esc_to_end_ms = -1;
  int memo_changes_before_end = 0;
};

class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QElapsedTimer& clock) : clock_(clock) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      if (first_ms < 0) first_ms = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
      ++count;
    }
    return false;
  }
  double first_ms = -1;
  int count = 0;

 private:
  QElapsedTimer& clock_;
};

// Runs `command` from the event loop; with `esc_after_ms` >= 0, presses Esc
// in the progress window that long after it was first drawn.
Watch Run(const std::function<void()>& command, double esc_after_ms = -1) {
  Program& p = TheProgram();
  Watch watch;
  QElapsedTimer clock;
  PaintCounter paints(clock);
  p.progress->installEventFilter(&paints);
  int ticks = 0;
  double last = 0;
  double esc_at = -1;
  int changes = 0;
  bool running = false;
  const auto changed =
      QObject::connect(p.memo->document(), &QTextDocument::contentsChange, [&](int, int, int) {
        if (running) ++changes;
      });
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    const double now = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    watch.longest_gap_ms = std::max(watch.longest_gap_ms, now - last);
    if (paints.first_ms >= 0 && last >= paints.first_ms) {
      watch.longest_gap_once_drawn_ms = std::max(watch.longest_gap_once_drawn_ms, now - last);
    }
    last = now;
    ++ticks;
    if (esc_after_ms >= 0 && esc_at < 0 && paints.first_ms >= 0 &&
        now - paints.first_ms >= esc_after_ms) {
      esc_at = now;
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(p.progress, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(p.progress, &release);
    }
  });
  QTimer::singleShot(0, [&] {
    clock.start();
    timer.start();
    running = true;
    command();
    running = false;
    const double now = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    watch.total_ms = now;
    if (esc_at >= 0) watch.esc_to_end_ms = now - esc_at;
    // The memo's own work after the command (laying out, drawing) counts
    // too: the events go on being counted for a while.
    QTimer::singleShot(kAfterMs, [&] {
      const double end = static_cast<double>(clock.nsecsElapsed()) / 1e6;
      watch.longest_gap_ms = std::max(watch.longest_gap_ms, end - last);
      if (paints.first_ms >= 0 && last >= paints.first_ms) {
        watch.longest_gap_once_drawn_ms = std::max(watch.longest_gap_once_drawn_ms, end - last);
      }
      timer.stop();
      QApplication::exit();
    });
  });
  QApplication::exec();
  QObject::disconnect(changed);
  p.progress->removeEventFilter(&paints);
  watch.events_per_s = ticks / ((watch.total_ms + kAfterMs) / 1000.0);
  watch.first_drawn_ms = paints.first_ms;
  watch.drawn = paints.count;
  watch.memo_changes_before_end = changes;
  return watch;
}

void Report(benchmark::State& state, const Watch& w) {
  state.SetIterationTime(w.total_ms / 1000.0);
  state.counters["longest_gap_ms"] = w.longest_gap_ms;
  state.counters["gap_once_drawn_ms"] = w.longest_gap_once_drawn_ms;
  state.counters["events_per_s"] = w.events_per_s;
  state.counters["progress_drawn_ms"] = w.first_drawn_ms;
  state.counters["progress_draws"] = w.drawn;
  if (w.esc_to_end_ms >= 0) state.counters["esc_to_end_ms"] = w.esc_to_end_ms;
  state.counters["memo_changes"] = w.memo_changes_before_end;
}

// A command's benchmark: once with each of the arguments 0 and 1, the
// command's own time.
void OnceForEach(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

// 変換！ on one line of 2 MB, word wrap off and on.
void BM_ConvertLongLine(benchmark::State& state) {
  Program& p = TheProgram();
  const QString line = LongLine();
  for (auto _ : state) {
    p.SetText(line + QLatin1Char('\n'), state.range(0) != 0);
    Report(state, Run([&] { p.Item("miConvert")->trigger(); }));
  }
}
BENCHMARK(BM_ConvertLongLine)->ArgName("wrap")->Apply(OnceForEach);

// 開く(&O)... of a 2 MB result file with LF line ends, which is one line of a
// Shift-JIS file: a report line of 2 MB, word wrap off and on.
void BM_OpenLongLine(benchmark::State& state) {
  Program& p = TheProgram();
  std::string csv;
  for (int i = 0; csv.size() < 2000000; ++i) csv += "TP,7." + std::to_string(i % 10) + "\n";
  p.Write("long.csv", csv);
  p.dialogs.open = (p.folder / "long.csv").string();
  for (auto _ : state) {
    p.SetText(QString(), state.range(0) != 0);
    Report(state, Run([&] { p.Item("miOpen")->trigger(); }));
  }
  p.SetText(QString(), false);
}
BENCHMARK(BM_OpenLongLine)->ArgName("wrap")->Apply(OnceForEach);

// 開く(&O)... of a 1,000,000-line file over a document of as many lines; with
// esc, Esc 300 ms after the progress window was drawn.
void BM_ReopenMillionLines(benchmark::State& state) {
  Program& p = TheProgram();
  p.SetText(QString(), false);
  p.dialogs.open = (p.folder / "big.csv").string();
  Run([&] { p.Item("miOpen")->trigger(); });
  const int blocks = p.memo->document()->blockCount();
  for (auto _ : state) {
    const Watch w = Run([&] { p.Item("miOpen")->trigger(); }, state.range(0) ? 300 : -1);
    Report(state, w);
    if (p.memo->document()->blockCount() != blocks) state.SkipWithError("the memo changed");
  }
  p.SetText(QString(), false);
}
BENCHMARK(BM_ReopenMillionLines)->ArgName("esc")->Apply(OnceForEach);

// 右端で折り返す(&W) switched on over a 2 MB line (text 0) or a
// 1,000,000-line document (text 1).
void BM_SwitchWrapOn(benchmark::State& state) {
  Program& p = TheProgram();
  QString text;
  if (state.range(0) == 0) {
    text = LongLine() + QLatin1Char('\n');
  } else {
    for (int i = 0; i < 1000000; ++i) text += QStringLiteral("TP 7.2 g/dl, \n");
  }
  for (auto _ : state) {
    p.SetText(text, false);
    Report(state, Run([&] { p.Item("miWordWrap")->trigger(); }));
  }
  p.SetText(QString(), false);
}
BENCHMARK(BM_SwitchWrapOn)->ArgName("text")->Apply(OnceForEach);

// A key in a wrapped 2 MB line, at its start, middle or end: the time from
// the key to the memo drawn again, events taken in between, as the event
// loop would.
enum Key { kType, kBackspace, kLeft, kDown, kEnd, kCtrlHome, kCtrlEnd, kPageDown };
enum Place { kStart, kMiddle, kFinish };

void BM_KeyInLongLine(benchmark::State& state) {
  Program& p = TheProgram();
  static bool filled = false;
  if (!filled) {
    p.SetText(LongLine() + QLatin1Char('\n'), true);
    filled = true;
  }
  const auto key = static_cast<Key>(state.range(0));
  const auto place = static_cast<Place>(state.range(1));
  const int length = p.memo->document()->firstBlock().length() - 1;
  double worst = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QTextCursor cursor(p.memo->document());
    cursor.setPosition(place == kStart ? 0 : place == kMiddle ? length / 2 : length);
    p.memo->setTextCursor(cursor);
    p.memo->ensureCursorVisible();
    p.memo->viewport()->repaint();
    QApplication::processEvents();
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    Qt::Key k = Qt::Key_A;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text;
    switch (key) {
      case kType:
        text = QStringLiteral("a");
        break;
      case kBackspace:
        k = Qt::Key_Backspace;
        break;
      case kLeft:
        k = Qt::Key_Left;
        break;
      case kDown:
        k = Qt::Key_Down;
        break;
      case kEnd:
        k = Qt::Key_End;
        break;
      case kCtrlHome:
        k = Qt::Key_Home, modifiers = Qt::ControlModifier;
        break;
      case kCtrlEnd:
        k = Qt::Key_End, modifiers = Qt::ControlModifier;
        break;
      case kPageDown:
        k = Qt::Key_PageDown;
        break;
    }
    QKeyEvent press(QEvent::KeyPress, k, modifiers, text);
    QApplication::sendEvent(p.memo, &press);
    QKeyEvent release(QEvent::KeyRelease, k, modifiers, text);
    QApplication::sendEvent(p.memo, &release);
    QApplication::processEvents();
    p.memo->viewport()->repaint();
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    worst = std::max(worst, ms);
    state.SetIterationTime(ms / 1000.0);
    state.PauseTiming();
    // The key's change taken back, so that every key meets the same line.
    if (key == kType || key == kBackspace) p.memo->undo();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_KeyInLongLine)
    ->ArgNames({"key", "at"})
    ->ArgsProduct({{kType, kBackspace, kLeft, kDown, kEnd, kCtrlHome, kCtrlEnd, kPageDown},
                   {kStart, kMiddle, kFinish}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  qv::ui::SetUpApplication(application);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  the_program.reset();
  return 0;
}
