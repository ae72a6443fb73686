// Reading text files: the line reader against a plain bulk read that counts
// line ends with memchr, over the same file in the same run.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "text/textfile.h"

namespace {

// A 100 MB file of result-like lines, written once per run.
const std::string& SampleFile() {
  static const std::string path = [] {
    std::string name = "/tmp/qv-bench-textfile-" + std::to_string(::getpid()) + ".csv";
    std::string bytes;
    for (unsigned i = 0; bytes.size() < (100u << 20); ++i) {
      bytes += "ITEM" + std::to_string(i % 2000) + "," + std::to_string(i % 997) + "." +
               std::to_string(i % 10) + "\r\n";
    }
    FILE* f = std::fopen(name.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    std::atexit([] { std::remove(SampleFile().c_str()); });
    return name;
  }();
  return path;
}

void BM_PlainReadAndMemchrCount(benchmark::State& state) {
  const std::string& path = SampleFile();
  std::string buffer;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    buffer.resize(128u << 20);
    std::size_t size = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data() + size, buffer.size() - size)) > 0;) size += n;
    ::close(fd);
    std::size_t lines = 0;
    for (const char *p = buffer.data(), *end = p + size;
         (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p) {
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
    bytes += size;
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_PlainReadAndMemchrCount)->Unit(benchmark::kMillisecond);

void BM_ReadAndSplitLines(benchmark::State& state) {
  const std::string& path = SampleFile();
  std::size_t bytes = 0;
  for (auto _ : state) {
    qv::InputFile file(path);
    const qv::FileBytes content = file.ReadAll();
    std::size_t lines = 0;
    qv::ForEachLine(content, [&](std::string_view line) { lines += !line.empty(); });
    benchmark::DoNotOptimize(lines);
    bytes += content.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ReadAndSplitLines)->Unit(benchmark::kMillisecond);

void BM_ReadTextFileIntoStrings(benchmark::State& state) {
  const std::string& path = SampleFile();
  std::size_t lines = 0;
  for (auto _ : state) {
    const auto read = qv::ReadTextFile(path);
    lines += read.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(lines));
}
BENCHMARK(BM_ReadTextFileIntoStrings)->Unit(benchmark::kMillisecond);

}  // namespace
