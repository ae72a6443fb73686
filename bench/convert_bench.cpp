// The conversion routes on generated data, each beside a baseline measured in
// the same run; the ratios are printed at the end.
//   - CSV import, 1,000,000 lines, 2,000 and 100,000 items, against a plain
//     read of the same file that counts its lines with memchr; and the route
//     taken apart piece by piece, to show where its time goes;
//   - loading a 100,000-item database and building the name index, against
//     reading the same file;
//   - in-place conversion of 100,000 lines with 2,000 items, against the CSV
//     import of the same results.
// Data: 90% known names (a third of them Shift-JIS), lab-like values, some not
// numbers; the High-Low option on.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "convert/convert_text.h"
#include "convert/csv_import.h"
#include "convert/name_index.h"
#include "database/database_file.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace {

using qv::ConvertOptions;
using qv::ItemDatabase;
using qv::bench::NullDialogs;
using qv::bench::RatioReporter;

const ConvertOptions kOptions{true, '.'};

std::string TempPath(const std::string& name) {
  return "/tmp/qv-bench-convert-" + std::to_string(::getpid()) + "-" + name;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The generated data of one database size.
struct Data {
  std::vector<qv::Item> items;
  std::string database_path;        // the items as a database file
  std::string csv_path;             // all the results
  std::string small_csv_path;       // the first 100,000
  std::vector<std::string> pasted;  // the first 100,000 as pasted text
};

std::vector<std::string>& TempFiles() {
  static std::vector<std::string> files;
  return files;
}

Data Generate(std::size_t item_count) {
  std::mt19937 random(static_cast<std::uint32_t>(item_count));
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  static const char* const stems[] = {"TP",  "ALB", "AST", "ALT", "LDH", "ALP", "CK",  "BUN",
                                      "CRE", "UA",  "Na",  "K",   "Cl",  "Ca",  "GLU", "HbA1c",
                                      "WBC", "RBC", "Hb",  "PLT", "CRP", "TG",  "HDL", "LDL"};
  static const char* const units[] = {"g/dl", "U/L", "mg/dl", "mEq/L", "%", "\x81~10^3/\x83\xCAL"};
  Data data;
  for (std::size_t i = 0; i < item_count; ++i) {
    qv::Item item;
    if (i % 3 == 2) {
      // Katakana (0x83 0x40..0x96) and a number: Shift-JIS names.
      const std::size_t length = 2 + below(4);
      for (std::size_t k = 0; k < length; ++k) {
        item.Name += '\x83';
        item.Name += static_cast<char>(0x40 + below(0x57));
      }
    } else {
      item.Name = stems[below(std::size(stems))];
    }
    item.Name += std::to_string(i);
    item.NewName = item.Name;
    item.Order = below(10) == 0 ? "10" : "1";
    item.Unit = units[below(std::size(units))];
    item.Low = std::to_string(below(50)) + ".5";
    item.High = std::to_string(50 + below(100)) + ".5";
    data.items.push_back(std::move(item));
  }

  std::string edb(qv::texts::kDataBaseHeader);
  edb += "\r\n";
  for (const qv::Item& item : data.items) edb += qv::JoinRecord(item) + "\r\n";
  data.database_path = TempPath(std::to_string(item_count) + ".edb");
  WriteFile(data.database_path, edb);

  static const char* const words[] = {"<0.1", "\x89\x41\x90\xAB", "(+)", "1+", "\x90\xB3\x8F\xED"};
  std::string csv;
  std::string small_csv;
  for (std::size_t line = 0; line < 1000000; ++line) {
    const std::string name = below(10) == 0 ? "UNKNOWN" + std::to_string(below(1000))
                                            : data.items[below(item_count)].Name;
    std::string value;
    if (below(20) == 0) {
      value = words[below(std::size(words))];
    } else if (below(2) == 0) {
      value = std::to_string(below(200)) + "." + std::to_string(below(10));
    } else {
      value = std::to_string(below(5000));
    }
    csv += name + "," + value + "\r\n";
    if (line < 100000) {
      small_csv += name + "," + value + "\r\n";
      data.pasted.push_back("  " + name + "   " + value + " " + units[below(std::size(units))]);
    }
  }
  data.csv_path = TempPath(std::to_string(item_count) + ".csv");
  data.small_csv_path = TempPath(std::to_string(item_count) + "-small.csv");
  WriteFile(data.csv_path, csv);
  WriteFile(data.small_csv_path, small_csv);
  for (const std::string* path : {&data.database_path, &data.csv_path, &data.small_csv_path}) {
    TempFiles().push_back(*path);
  }
  return data;
}

const Data& DataFor(std::size_t item_count) {
  static std::map<std::size_t, Data> made;
  auto it = made.find(item_count);
  if (it == made.end()) it = made.emplace(item_count, Generate(item_count)).first;
  return it->second;
}

ItemDatabase DatabaseOf(const Data& data) {
  ItemDatabase database;
  database.Append(data.items);
  return database;
}

// The baseline: the file read in one go and its lines counted with memchr.
std::size_t PlainReadAndCount(const std::string& path, std::string& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::size_t size = 0;
  for (ssize_t n; (n = ::read(fd, buffer.data() + size, buffer.size() - size)) > 0;) size += n;
  ::close(fd);
  std::size_t lines = 0;
  for (const char *p = buffer.data(), *end = p + size;
       (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p) {
    ++lines;
  }
  return lines;
}

void PlainRead(benchmark::State& state, const std::string& path) {
  std::string buffer(64u << 20, '\0');
  for (auto _ : state) benchmark::DoNotOptimize(PlainReadAndCount(path, buffer));
}

void CsvImport(benchmark::State& state, std::size_t item_count, bool small) {
  const Data& data = DataFor(item_count);
  const ItemDatabase database = DatabaseOf(data);
  const std::string& path = small ? data.small_csv_path : data.csv_path;
  NullDialogs dialogs;
  std::size_t lines = 0;
  for (auto _ : state) {
    qv::LineDocument document;
    qv::ImportCsvFile(path, database, document, dialogs, kOptions);
    lines += document.LineCount();
    state.PauseTiming();
    { qv::LineDocument gone = std::move(document); }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(lines));
}

// The CSV route up to a stage: 0 read and split lines, 1 also split at the
// comma and look the name up, 2 also make the report line (not stored).
void CsvStage(benchmark::State& state, int stage) {
  const Data& data = DataFor(2000);
  const ItemDatabase database = DatabaseOf(data);
  std::size_t lines = 0;
  for (auto _ : state) {
    qv::InputFile file(data.csv_path);
    const qv::FileBytes bytes = file.ReadAll();
    const qv::NameIndex index(database);
    qv::ReportFormatters formatters(database, kOptions);
    std::string line;
    std::size_t found = 0;
    qv::ForEachLine(bytes.view(), [&](std::string_view text) {
      ++lines;
      if (stage == 0) {
        found += text.size();
        return;
      }
      const void* comma = std::memchr(text.data(), ',', text.size());
      const std::size_t at = comma ? static_cast<const char*>(comma) - text.data() : 0;
      const std::uint32_t id = index.Find(text.substr(0, at));
      if (id == qv::NameIndex::kNone) return;
      ++found;
      if (stage == 1) return;
      for (const std::uint32_t item : index.items(id)) {
        formatters.For(item).Format(text.substr(at + 1), line);
      }
    });
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(lines));
}

void ReadDatabaseLines(benchmark::State& state) {
  const Data& data = DataFor(100000);
  for (auto _ : state) benchmark::DoNotOptimize(qv::ReadTextFile(data.database_path));
}

void LoadDatabaseAndIndex(benchmark::State& state) {
  const Data& data = DataFor(100000);
  NullDialogs dialogs;
  for (auto _ : state) {
    ItemDatabase database;
    qv::LoadDataBaseFile(data.database_path, database, dialogs, '.');
    const qv::NameIndex index(database);
    benchmark::DoNotOptimize(index.name_count());
    state.PauseTiming();
    { ItemDatabase gone = std::move(database); }
    state.ResumeTiming();
  }
}

void NameIndexOnly(benchmark::State& state) {
  const ItemDatabase database = DatabaseOf(DataFor(100000));
  for (auto _ : state) {
    const qv::NameIndex index(database);
    benchmark::DoNotOptimize(index.name_count());
  }
}

void ConvertPasted(benchmark::State& state) {
  const Data& data = DataFor(2000);
  const ItemDatabase database = DatabaseOf(data);
  NullDialogs dialogs;
  std::size_t lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    qv::LineDocument document(data.pasted);
    state.ResumeTiming();
    qv::ConvertDocument(database, document, dialogs, kOptions);
    lines += document.LineCount();
    state.PauseTiming();
    { qv::LineDocument gone = std::move(document); }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(lines));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("PlainRead/csv_1M_lines", [](benchmark::State& s) {
    PlainRead(s, DataFor(2000).csv_path);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CsvStage/read_and_split_lines", [](benchmark::State& s) {
    CsvStage(s, 0);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CsvStage/plus_name_lookup", [](benchmark::State& s) {
    CsvStage(s, 1);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CsvStage/plus_report_line", [](benchmark::State& s) {
    CsvStage(s, 2);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CsvImport/1M_lines/2000_items",
                               [](benchmark::State& s) { CsvImport(s, 2000, false); })
      ->Unit(benchmark::kMillisecond)
      ->MinTime(3);
  benchmark::RegisterBenchmark("PlainRead/csv_1M_lines_100000_items", [](benchmark::State& s) {
    PlainRead(s, DataFor(100000).csv_path);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CsvImport/1M_lines/100000_items",
                               [](benchmark::State& s) { CsvImport(s, 100000, false); })
      ->Unit(benchmark::kMillisecond)
      ->MinTime(3);
  benchmark::RegisterBenchmark("PlainRead/database_100000_items", [](benchmark::State& s) {
    PlainRead(s, DataFor(100000).database_path);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ReadTextFile/database_100000_items", ReadDatabaseLines)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LoadDataBaseFile+NameIndex/100000_items", LoadDatabaseAndIndex)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("NameIndex/100000_items", NameIndexOnly)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CsvImport/100000_lines/2000_items", [](benchmark::State& s) {
    CsvImport(s, 2000, true);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ConvertDocument/100000_lines/2000_items", ConvertPasted)
      ->Unit(benchmark::kMillisecond);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const std::string& path : TempFiles()) std::remove(path.c_str());

  std::printf("\nRatios (time per run, same run):\n");
  reporter.Ratio("CSV import, 2,000 items / plain read + memchr", "CsvImport/1M_lines/2000_items",
                 "PlainRead/csv_1M_lines");
  reporter.Ratio("  read and split lines / plain read", "CsvStage/read_and_split_lines",
                 "PlainRead/csv_1M_lines");
  reporter.Ratio("  + comma and name lookup / plain read", "CsvStage/plus_name_lookup",
                 "PlainRead/csv_1M_lines");
  reporter.Ratio("  + report line (not stored) / plain read", "CsvStage/plus_report_line",
                 "PlainRead/csv_1M_lines");
  reporter.Ratio("CSV import, 100,000 items / plain read + memchr",
                 "CsvImport/1M_lines/100000_items", "PlainRead/csv_1M_lines_100000_items");
  reporter.Ratio("CSV import per line, 100,000 items / 2,000 items",
                 "CsvImport/1M_lines/100000_items", "CsvImport/1M_lines/2000_items");
  reporter.Ratio("database load + index, 100,000 items / plain read + memchr",
                 "LoadDataBaseFile+NameIndex/100000_items", "PlainRead/database_100000_items");
  reporter.Ratio("database load + index, 100,000 items / ReadTextFile",
                 "LoadDataBaseFile+NameIndex/100000_items", "ReadTextFile/database_100000_items");
  reporter.Ratio("  of which the index alone / ReadTextFile", "NameIndex/100000_items",
                 "ReadTextFile/database_100000_items");
  reporter.Ratio("in-place conversion / CSV import, 100,000 lines, 2,000 items",
                 "ConvertDocument/100000_lines/2000_items", "CsvImport/100000_lines/2000_items");
  return 0;
}
