// Loading a database file against reading the same file into lines, in the
// same run, for 10,000 and 100,000 items. Loading adds the split, the number
// checks, the duplicate check and the items themselves; its cost per item
// must stay a constant multiple of the read, whatever the size.
//
// BM_LoadDataBaseFile reports `x_read`: its time over the time of a plain
// read (InputFile::ReadAll + ForEachLine) of the same file, and `x_split`: its
// time over reading the file and splitting every line into an item in a
// vector, all three measured in every iteration. BM_MergeIntoDataBase loads
// the same file into a database that already holds as many other items.
// `faults` counts the page faults of one load: memory the system hands out
// fresh is slow to touch on some machines, and the C library hands out fresh
// memory for large blocks every time. To see the load without that cost, run
// with GLIBC_TUNABLES=glibc.malloc.mmap_max=0:glibc.malloc.trim_threshold=4294967295
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "database/database_file.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace {

// Counts the messages instead of showing them.
class CountingDialogs : public qv::Dialogs {
 public:
  std::size_t messages = 0;
  void Information(std::string_view) override { ++messages; }
  qv::ModalResult WarningConfirmation(std::string_view) override { return qv::ModalResult::No; }
  void ErrorReport(std::string_view) override { ++messages; }
  void CriticalNotice(std::string_view) override { ++messages; }
  std::optional<qv::ChosenFile> ChooseOpenFile(const qv::FileDialogSetup&) override { return {}; }
  std::optional<qv::ChosenFile> ChooseSaveFile(const qv::FileDialogSetup&) override { return {}; }
};

// Shift-JIS names and units of common tests.
constexpr const char* kNames[] = {
    "\x91\x8D\x92`\x94\x92",  // 総蛋白
    "\x83"
    "A\x83\x8B\x83u\x83~\x83\x93",       // アルブミン
    "\x94\x92\x8C\x8C\x8B\x85\x90\x94",  // 白血球数
    "\x94"
    "A\x8E_",                                   // 尿酸
    "\x8C\x8C\x93\x9C",                         // 血糖
    "\x83\xC1-GTP",                             // γ-GTP
    "\x83w\x83\x82\x83O\x83\x8D\x83r\x83\x93",  // ヘモグロビン
    "CRP\x92\xE8\x97\xCA",                      // CRP定量
};
constexpr const char* kUnits[] = {"g/dL",   "U/L", "mg/dL",
                                  "mmol/L", "%",   "\x81~10^3/\x83\xCAL"};  // ×10^3/μL

// A database file of `items` records, each with a distinct Name unless
// `every_nth_repeats` > 1, when every such line repeats an earlier Name.
std::string MakeDataBaseFile(std::size_t items, std::size_t every_nth_repeats) {
  std::string bytes(qv::texts::kDataBaseHeader);
  bytes += "\r\n";
  for (std::size_t i = 0; i < items; ++i) {
    // A repeat takes the Name of a line half a period back (still in the
    // batch being read) or one and a half periods back (already appended).
    const std::size_t n = every_nth_repeats;
    const std::size_t id = n > 1 && i % n == n - 1 ? i - n / 2 - ((i / n) % 2 ? n : 0) : i;
    const char* name = kNames[id % std::size(kNames)];
    bytes += name;
    bytes += std::to_string(id);  // Name
    bytes += ',';
    bytes += name;  // NewName
    bytes += ',';
    bytes += i % 10 == 0 ? "0.001" : (i % 10 == 1 ? "" : "1");  // Order
    bytes += ',';
    bytes += kUnits[i % std::size(kUnits)];
    bytes += ',';
    bytes += std::to_string(i % 200) + "." + std::to_string(i % 10);  // Low
    bytes += ',';
    bytes += i % 7 == 0 ? std::string() : std::to_string(200 + i % 300) + ".5";  // High
    bytes += "\r\n";
  }
  return bytes;
}

// The file for (items, every_nth_repeats), written once per run.
const std::string& DataBaseFile(std::size_t items, std::size_t every_nth_repeats) {
  static std::map<std::pair<std::size_t, std::size_t>, std::string> paths;
  auto [it, added] = paths.try_emplace({items, every_nth_repeats});
  if (added) {
    it->second = "/tmp/qv-bench-database-" + std::to_string(::getpid()) + "-" +
                 std::to_string(items) + "-" + std::to_string(every_nth_repeats) + ".edb";
    const std::string bytes = MakeDataBaseFile(items, every_nth_repeats);
    FILE* f = std::fopen(it->second.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    if (paths.size() == 1) {
      std::atexit([] {
        for (const auto& entry : paths) std::remove(entry.second.c_str());
      });
    }
  }
  return it->second;
}

using Clock = std::chrono::steady_clock;

// Page faults of the process so far: fresh memory is costly on some machines.
long PageFaults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The first baseline: the file's bytes read in bulk and cut into lines.
double ReadSeconds(const std::string& path) {
  const auto start = Clock::now();
  qv::InputFile file(path);
  const qv::FileBytes bytes = file.ReadAll();
  std::size_t lines = 0;
  qv::ForEachLine(bytes, [&](std::string_view line) { lines += !line.empty(); });
  benchmark::DoNotOptimize(lines);
  return SecondsSince(start);
}

// The second baseline: the same, with every line split into an item kept in
// a vector reserved for them all; no number check, no duplicate check, no
// database.
double SplitSeconds(const std::string& path) {
  std::vector<qv::Item> items;
  const auto start = Clock::now();
  qv::InputFile file(path);
  const qv::FileBytes bytes = file.ReadAll();
  items.reserve(qv::SplitLines(bytes).size());
  qv::ForEachLine(bytes, [&](std::string_view line) { items.push_back(qv::SplitRecord(line)); });
  benchmark::DoNotOptimize(items.data());
  return SecondsSince(start);  // the items are freed outside the timed part
}

void BM_ReadFile(benchmark::State& state) {
  const std::string& path = DataBaseFile(state.range(0), state.range(1));
  for (auto _ : state) state.SetIterationTime(ReadSeconds(path));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SplitIntoItems(benchmark::State& state) {
  const std::string& path = DataBaseFile(state.range(0), state.range(1));
  for (auto _ : state) state.SetIterationTime(SplitSeconds(path));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Each iteration also times both baselines, so that the ratios compare runs
// made under the same conditions.
void BM_LoadDataBaseFile(benchmark::State& state) {
  const std::string& path = DataBaseFile(state.range(0), state.range(1));
  double load_seconds = 0;
  double read_seconds = 0;
  double split_seconds = 0;
  double faults = 0;
  std::size_t messages = 0;
  for (auto _ : state) {
    read_seconds += ReadSeconds(path);
    split_seconds += SplitSeconds(path);
    qv::ItemDatabase db;  // emptied outside the timed part
    CountingDialogs dialogs;
    const long faults_before = PageFaults();
    const auto start = Clock::now();
    qv::LoadDataBaseFile(path, db, dialogs, '.');
    const double seconds = SecondsSince(start);
    faults += PageFaults() - faults_before;
    state.SetIterationTime(seconds);
    load_seconds += seconds;
    messages = dialogs.messages;
    if (db.size() + messages != static_cast<std::size_t>(state.range(0))) {
      state.SkipWithError("the load lost items");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["x_read"] = read_seconds > 0 ? load_seconds / read_seconds : 0;
  state.counters["x_split"] = split_seconds > 0 ? load_seconds / split_seconds : 0;
  state.counters["messages"] = static_cast<double>(messages);
  state.counters["faults"] = faults / static_cast<double>(state.iterations());
}

// Merging the file into a database that already holds as many other items:
// every line's Name is also looked up among the items already there.
void BM_MergeIntoDataBase(benchmark::State& state) {
  const std::string& path = DataBaseFile(state.range(0), state.range(1));
  std::vector<qv::Item> others;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    others.push_back({"other" + std::to_string(i), "other", "1", "u", "1", "2"});
  }
  double merge_seconds = 0;
  double read_seconds = 0;
  double faults = 0;
  for (auto _ : state) {
    read_seconds += ReadSeconds(path);
    qv::ItemDatabase db;
    db.Append(others);
    CountingDialogs dialogs;
    const long faults_before = PageFaults();
    const auto start = Clock::now();
    qv::LoadDataBaseFile(path, db, dialogs, '.');
    const double seconds = SecondsSince(start);
    faults += PageFaults() - faults_before;
    state.SetIterationTime(seconds);
    merge_seconds += seconds;
    if (db.size() + dialogs.messages != 2 * static_cast<std::size_t>(state.range(0))) {
      state.SkipWithError("the merge lost items");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["x_read"] = read_seconds > 0 ? merge_seconds / read_seconds : 0;
  state.counters["faults"] = faults / static_cast<double>(state.iterations());
}

// Arguments: items, and every how many lines a Name repeats (0: never).
void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({10'000, 0})->Args({100'000, 0})->Args({10'000, 100})->Args({100'000, 100});
  b->ArgNames({"items", "repeat"})->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReadFile)->Apply(Sizes);
BENCHMARK(BM_SplitIntoItems)->Apply(Sizes);
BENCHMARK(BM_LoadDataBaseFile)->Apply(Sizes);
BENCHMARK(BM_MergeIntoDataBase)->Apply(Sizes);

}  // namespace
