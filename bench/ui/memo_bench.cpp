// Writing a command's lines into the memo as one edit, against a plain
// setPlainText of the same text, in the same run (offscreen).
#include <unistd.h>
#include <QApplication>
#include <QPlainTextEdit>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "text/sjis.h"
#include "ui/Bridge.h"
#include "ui/Memo.h"
#include "ui/MemoDocument.h"

namespace {

std::vector<std::string> ReportLines(std::size_t count) {
  std::vector<std::string> lines;
  const std::string names[] = {"TP", "Alb", "AST", "ALT", qv::Utf8ToSjis("尿蛋白")};
  for (std::size_t i = 0; i < count; ++i) {
    lines.push_back(names[i % 5] + " " + std::to_string(i % 997) + "." + std::to_string(i % 10) +
                    " g/dL, ");
  }
  return lines;
}

constexpr std::size_t kLines = 200000;

void BM_SetPlainText(benchmark::State& state) {
  const std::vector<std::string> lines = ReportLines(kLines);
  QPlainTextEdit memo;
  memo.setLineWrapMode(QPlainTextEdit::NoWrap);
  for (auto _ : state) {
    QString text;
    for (const std::string& line : lines) {
      text += qv::ui::ToQString(line);
      text += QLatin1Char('\n');
    }
    memo.setPlainText(text);
    benchmark::DoNotOptimize(memo.document()->blockCount());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLines));
}
BENCHMARK(BM_SetPlainText)->Unit(benchmark::kMillisecond);

void BM_MemoDocumentSetLines(benchmark::State& state) {
  const std::vector<std::string> lines = ReportLines(kLines);
  qv::ui::Memo memo;
  memo.setLineWrapMode(QPlainTextEdit::NoWrap);
  qv::ui::MemoDocument document(memo);
  for (auto _ : state) {
    document.SetLines(lines);
    benchmark::DoNotOptimize(memo.document()->blockCount());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLines));
}
BENCHMARK(BM_MemoDocumentSetLines)->Unit(benchmark::kMillisecond);

void BM_MemoDocumentLines(benchmark::State& state) {
  qv::ui::Memo memo;
  memo.setLineWrapMode(QPlainTextEdit::NoWrap);
  qv::ui::MemoDocument document(memo);
  document.SetLines(ReportLines(kLines));
  for (auto _ : state) benchmark::DoNotOptimize(document.Lines());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLines));
}
BENCHMARK(BM_MemoDocumentLines)->Unit(benchmark::kMillisecond);

// The memory a document of a million report lines takes in the memo, as a
// multiple of its text's bytes.
std::size_t ResidentBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long size = 0, resident = 0;
  if (statm) {
    if (std::fscanf(statm, "%lu %lu", &size, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

void BM_MillionLineDocument(benchmark::State& state) {
  const std::vector<std::string> lines = ReportLines(1000000);
  std::size_t text_bytes = 0;
  for (const std::string& line : lines) text_bytes += line.size() + 2;
  for (auto _ : state) {
    qv::ui::Memo memo;
    memo.setLineWrapMode(QPlainTextEdit::NoWrap);
    qv::ui::MemoDocument document(memo);
    const std::size_t before = ResidentBytes();
    document.SetLines(lines);
    const std::size_t after = ResidentBytes();
    benchmark::DoNotOptimize(document.Lines().size());
    state.counters["text_MB"] = static_cast<double>(text_bytes) / 1e6;
    state.counters["memo_MB"] = static_cast<double>(after - before) / 1e6;
    state.counters["x_text"] =
        static_cast<double>(after - before) / static_cast<double>(text_bytes);
  }
}
BENCHMARK(BM_MillionLineDocument)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
