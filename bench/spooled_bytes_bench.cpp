// Holding a report of 1,000,000 lines: SpooledBytes under its memory limit
// against FileBytes, filled the same way (room for a line, then its end), in
// the same run; and SpooledBytes past a small limit, where the scratch file
// takes most of the bytes.
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "text/textfile.h"

namespace {

// Report-like lines: "TP 7.2 g/dl ↓, " and the like, Shift-JIS bytes.
const std::vector<std::string>& Lines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> made;
    for (int i = 0; i < 1000000; ++i) {
      made.push_back("ITEM" + std::to_string(i % 2000) + " " + std::to_string(i % 997) + "." +
                     std::to_string(i % 10) + " g/dl" + (i % 3 == 0 ? " \x81\xAB" : "") + ", ");
    }
    return made;
  }();
  return lines;
}

// Appends each line and CR LF as the batch converter appends a report line.
template <class Bytes>
void Fill(Bytes& bytes) {
  for (const std::string& line : Lines()) {
    char* o = bytes.Room(3 * line.size() + 2);
    std::memcpy(o, line.data(), line.size());
    o += line.size();
    *o++ = '\r';
    *o++ = '\n';
    bytes.SetEnd(o);
  }
}

void BM_FileBytesReport(benchmark::State& state) {
  Lines();
  std::size_t bytes = 0;
  for (auto _ : state) {
    qv::FileBytes report;
    Fill(report);
    benchmark::DoNotOptimize(report.view().data());
    bytes += report.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_FileBytesReport)->Unit(benchmark::kMillisecond);

void BM_SpooledBytesReportInMemory(benchmark::State& state) {
  Lines();
  std::size_t bytes = 0;
  for (auto _ : state) {
    qv::SpooledBytes report;
    Fill(report);
    std::size_t seen = 0;
    report.ForEach(0, report.size(), [&](std::string_view piece) { seen += piece.size(); });
    benchmark::DoNotOptimize(seen);
    bytes += report.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_SpooledBytesReportInMemory)->Unit(benchmark::kMillisecond);

void BM_SpooledBytesReportSpilled(benchmark::State& state) {
  Lines();
  std::size_t bytes = 0;
  for (auto _ : state) {
    qv::SpooledBytes report(std::size_t{1} << 20);
    Fill(report);
    std::size_t seen = 0;
    report.ForEach(0, report.size(), [&](std::string_view piece) { seen += piece.size(); });
    benchmark::DoNotOptimize(seen);
    bytes += report.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_SpooledBytesReportSpilled)->Unit(benchmark::kMillisecond);

}  // namespace
