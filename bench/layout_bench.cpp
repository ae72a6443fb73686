// Result files read by an import layout, beside the CSV route on the same
// results, measured in the same run; the ratios and the peak memory are
// printed at the end. The data: 1,000,000 rows of the 25-column layout of
// examples/lab25.edl (names in quotes, about 116 bytes a row), twice: one
// patient on one day (a file that converts at once), and 20,000 patients of
// 50 results; and the same results as "name,value" lines.
//   CsvRoute                  the CSV import of the name,value file: every line a report line
//   CsvRead                   its reading alone: the file, its lines, their commas
//   LayoutRead                the 25-column file of many patients read and grouped
//   LayoutImport/one_patient  開く with the layout on the file of one patient:
//                             read, grouped and every row a report line (ImportLayoutFile)
//   LayoutEach/many_patients  every patient's report, as --each makes them: the
//                             file read and grouped once, each group converted
//                             (GroupReports) into a document of its own
//   LayoutImport/one_of_many  開く on the file of many patients, one chosen
// Peak memory: each route run once more in a process of its own (this
// program with --peak=NAME), the high-water mark beyond the memory in use
// before the run, and beyond that and the input file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "convert/csv_import.h"
#include "convert/layout_file.h"
#include "convert/layout_import.h"
#include "convert/layout_reader.h"
#include "convert/name_index.h"
#include "text/sjis.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace {

using qv::ItemDatabase;
using qv::bench::NullDialogs;
using qv::bench::RatioReporter;

constexpr std::size_t kRows = 1000000;
constexpr std::size_t kPerPatient = 50;

std::string TempPath(const std::string& name) {
  return "/tmp/qv-bench-layout-" + std::to_string(::getpid()) + "-" + name;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The process's resident memory now and at its highest, from /proc.
std::size_t StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stoull(line.substr(std::strlen(key))) * 1024;
  }
  return 0;
}
// The high-water mark starts again from the memory in use now.
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

struct Data {
  std::vector<qv::Item> items;
  qv::Layout layout;
  std::string one_path;   // the 25-column file of one patient
  std::string many_path;  // the same results, of 20,000 patients
  std::string csv_path;   // the same results as name,value lines
};

// The items and the layout (examples/lab25.edl); the files only when asked.
Data Generate(bool files) {
  std::mt19937 random(25);
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  Data data;
  static const char* const stems[] = {"TP",  "ALB", "AST", "ALT", "LDH", "ALP", "CK",  "BUN",
                                      "CRE", "UA",  "Na",  "K",   "Cl",  "Ca",  "GLU", "HbA1c",
                                      "WBC", "RBC", "Hb",  "PLT", "CRP", "TG",  "HDL", "LDL"};
  for (std::size_t i = 0; i < 200; ++i) {
    qv::Item item;
    item.Name = i % 4 == 3 ? qv::Utf8ToSjis("総蛋白") + std::to_string(i)
                           : stems[i % std::size(stems)] + std::to_string(i);
    item.NewName = item.Name;
    item.Order = "1";
    item.Unit = "mg/dL";
    item.Low = std::to_string(below(50)) + ".5";
    item.High = std::to_string(50 + below(100)) + ".5";
    data.items.push_back(item);
  }
  std::size_t first_unreadable = 0;
  qv::ReadLayout(
      "Layout for QRVN\r\nName,25\r\nFindItem,CodeThenName\r\nItemName,15\r\nItemCode,14\r\n"
      "Result,18\r\nFlag,16\r\nStatus,9\r\nUnit,19\r\nPatientId,2\r\nPatientName,4\r\nSex,5\r\n"
      "SampleDate,3\r\nFlagCode,H,High\r\nFlagCode,L,Low\r\nFlagCode,HH,CriticalHigh\r\n"
      "FlagCode,LL,CriticalLow\r\nStatusCode,F,Final\r\nStatusCode,P,Preliminary\r\n"
      "StatusCode,C,Cancelled\r\nSexCode,M,M\r\nSexCode,F,F\r\n",
      data.layout, first_unreadable);
  if (!files) return data;

  const std::string kana[] = {qv::Utf8ToSjis("ﾔﾏﾀﾞ ﾊﾅｺ"), qv::Utf8ToSjis("ｽｽﾞｷ ｲﾁﾛｳ"),
                              qv::Utf8ToSjis("ﾀﾅｶ ﾕｳﾄ")};
  const std::string group_name = qv::Utf8ToSjis("生化学");
  const std::string material = qv::Utf8ToSjis("血清");
  const std::string comment = qv::Utf8ToSjis(",C01,\"再検, 確認済\",,\r\n");
  std::string texts[2];  // one patient, many
  std::string csv;
  texts[0].reserve(kRows * 160);
  texts[1].reserve(kRows * 160);
  csv.reserve(kRows * 16);
  for (std::size_t row = 0; row < kRows; ++row) {
    const std::size_t patients[2] = {0, row / kPerPatient};
    const qv::Item& item = data.items[below(data.items.size())];
    std::string value = below(2) == 0
                            ? std::to_string(below(5000))
                            : std::to_string(below(200)) + "." + std::to_string(below(10));
    if (below(50) == 0) value = "<0.1";
    const char* status = below(100) == 0 ? "P" : "F";
    const char* flag = below(10) == 0 ? "H" : below(10) == 0 ? "L" : "";
    char jlac[24];
    std::snprintf(jlac, sizeof jlac, "9X%03zu000002399901", static_cast<std::size_t>(below(1000)));
    const std::string code = "00" + std::to_string(100 + below(900));
    const bool with_comment = below(20) == 0;
    for (int f = 0; f < 2; ++f) {
      const std::size_t patient = patients[f];
      std::string& file = texts[f];
      char id[16];
      std::snprintf(id, sizeof id, "%06zu", 100000 + patient);
      file += "QV01,";
      file += id;
      file += ",2024050";
      file += static_cast<char>('1' + patient % 9);
      file += ",\"";
      file += kana[patient % 3];
      file += "\",";
      file += patient % 2 ? "M" : "F";
      file += ",,,0,";
      file += status;
      file += ",01,";
      file += group_name;
      file += ",,";
      file += code;
      file += ',';
      file += jlac;
      file += ',';
      file += item.Name;
      file += ',';
      file += flag;
      file += ",10-100,";
      file += value;
      file += ",mg/dL,023,";
      file += material;
      file += with_comment ? std::string_view(comment) : std::string_view(",,,,\r\n");
    }
    csv += item.Name;
    csv += ',';
    csv += value;
    csv += "\r\n";
  }
  data.one_path = TempPath("one.csv");
  data.many_path = TempPath("many.csv");
  data.csv_path = TempPath("results.csv");
  WriteFile(data.one_path, texts[0]);
  WriteFile(data.many_path, texts[1]);
  WriteFile(data.csv_path, csv);
  return data;
}

Data& TheData() {
  static Data data = Generate(true);
  return data;
}

// ---------------------------------------------------------------------------
// The routes, each run once per call.

const qv::ConvertOptions kOptions{true, '.'};

// The CSV import: every line a report line.
std::size_t CsvRoute(const Data& data, const ItemDatabase& database) {
  NullDialogs dialogs;
  qv::LineDocument document;
  qv::ImportCsvFile(data.csv_path, database, document, dialogs, kOptions);
  return document.LineCount();
}

// The CSV reading alone: the file, its lines and their commas.
std::size_t CsvRead(const Data& data, const ItemDatabase&) {
  qv::InputFile file(data.csv_path);
  const qv::FileBytes bytes = file.ReadAll();
  std::size_t names = 0;
  qv::ForEachLine(bytes.view(), [&](std::string_view line) {
    const void* comma = std::memchr(line.data(), ',', line.size());
    names += comma ? static_cast<std::size_t>(static_cast<const char*>(comma) - line.data()) : 0;
  });
  return names;
}

// The file of many patients read and grouped.
std::size_t LayoutRead(const Data& data, const ItemDatabase&) {
  qv::InputFile file(data.many_path);
  const qv::FileBytes bytes = file.ReadAll();
  qv::LayoutText text;
  qv::Utf8Refusal refusal;
  text.Read(data.layout, bytes, refusal);
  const qv::LayoutResults results(data.layout, text.text());
  return results.groups().size();
}

// Chooses the patient in the middle of the file.
class MiddleChooser : public qv::PatientChooser {
 public:
  std::optional<std::size_t> ChoosePatient(std::span<const qv::PatientGroup> groups) override {
    return groups.size() / 2;
  }
};

// 開く(&O)... with the layout's filter on `path`.
std::size_t LayoutImport(const Data& data, const ItemDatabase& database, const std::string& path) {
  NullDialogs dialogs;
  MiddleChooser chooser;
  qv::LineDocument document;
  const qv::OfferedLayout offered{"lab25.edl", data.layout, {}};
  qv::ImportLayoutFile(path, offered, database, document, dialogs, chooser, kOptions);
  return document.LineCount();
}

// Every patient's report, each into a document of its own, as --each makes them.
std::size_t LayoutEach(const Data& data, const ItemDatabase& database) {
  qv::InputFile file(data.many_path);
  const qv::FileBytes bytes = file.ReadAll();
  qv::LayoutText text;
  qv::Utf8Refusal refusal;
  text.Read(data.layout, bytes, refusal);
  const qv::LayoutResults results(data.layout, text.text());
  NullDialogs dialogs;
  std::size_t lines = 0;
  const qv::GroupReports reports(results, database);
  for (std::size_t g = 0; g < results.groups().size(); ++g) {
    qv::LineDocument document;
    reports.Convert(g, document, dialogs, kOptions);
    lines += document.LineCount();
  }
  return lines;
}

struct Route {
  const char* name;
  std::size_t (*run)(const Data&, const ItemDatabase&);
  bool layout_input;
};

const Route kRoutes[] = {
    {"CsvRoute", CsvRoute, false},
    {"CsvRead", CsvRead, false},
    {"LayoutRead", LayoutRead, true},
    {"LayoutImport/one_patient",
     [](const Data& d, const ItemDatabase& db) { return LayoutImport(d, db, d.one_path); }, true},
    {"LayoutEach/many_patients", LayoutEach, true},
    {"LayoutImport/one_of_many",
     [](const Data& d, const ItemDatabase& db) { return LayoutImport(d, db, d.many_path); }, true},
};

void Measure(benchmark::State& state, const Route& route) {
  const Data& data = TheData();
  const ItemDatabase database(data.items);
  for (auto _ : state) benchmark::DoNotOptimize(route.run(data, database));
}

// Peak memory of one run in a process of its own (this program again, with
// --peak), so that no memory another route left behind is counted: the
// high-water mark beyond the memory in use before the run.
double PeakInChild(const Route& route, const Data& data) {
  const std::string command = "/proc/" + std::to_string(::getpid()) + "/exe --peak='" + route.name +
                              "' '" + data.one_path + "' '" + data.many_path + "' '" +
                              data.csv_path + "'";
  FILE* child = ::popen(command.c_str(), "r");
  double bytes = -1;
  if (child && std::fscanf(child, "%lf", &bytes) != 1) bytes = -1;
  if (child) ::pclose(child);
  return bytes;
}

int PeakMain(const std::string& name, const char* one_path, const char* many_path,
             const char* csv_path) {
  Data data = Generate(false);
  data.one_path = one_path;
  data.many_path = many_path;
  data.csv_path = csv_path;
  const ItemDatabase database(data.items);
  for (const Route& route : kRoutes) {
    if (name != route.name) continue;
    ResetPeak();
    const std::size_t start = StatusBytes("VmRSS:");
    benchmark::DoNotOptimize(route.run(data, database));
    std::printf("%.0f\n", static_cast<double>(StatusBytes("VmHWM:")) - static_cast<double>(start));
    return 0;
  }
  return 1;
}

std::size_t FileSize(const std::string& path) {
  qv::InputFile file(path);
  return file.ReadAll().size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string_view(argv[1]).starts_with("--peak=")) {
    return PeakMain(std::string(argv[1] + 7), argv[2], argv[3], argv[4]);
  }
  for (const Route& route : kRoutes) {
    benchmark::RegisterBenchmark(route.name, [&route](benchmark::State& s) { Measure(s, route); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const Data& data = TheData();
  const std::size_t layout_bytes = FileSize(data.one_path);
  const std::size_t csv_bytes = FileSize(data.csv_path);
  std::printf("\n%zu rows: each 25-column file %.1f MB, the name,value file %.1f MB\n", kRows,
              static_cast<double>(layout_bytes) / 1e6, static_cast<double>(csv_bytes) / 1e6);
  std::printf("Ratios (time per run, same run):\n");
  reporter.Ratio("layout read + grouped / CSV import (every line a report line)", "LayoutRead",
                 "CsvRoute");
  reporter.Ratio("layout read + grouped / CSV reading alone (lines, comma)", "LayoutRead",
                 "CsvRead");
  reporter.Ratio("open by layout, one patient of 1,000,000 rows / CSV import",
                 "LayoutImport/one_patient", "CsvRoute");
  reporter.Ratio("every patient's report, 20,000 patients (--each) / CSV import",
                 "LayoutEach/many_patients", "CsvRoute");
  reporter.Ratio("open by layout, one patient of 20,000 / CSV import", "LayoutImport/one_of_many",
                 "CsvRoute");
  std::printf(
      "Peak memory of one run, in a process of its own: beyond the start, and beyond\n"
      "the start and the input file\n");
  for (const Route& route : kRoutes) {
    const double peak = PeakInChild(route, data);
    const double input = static_cast<double>(route.layout_input ? layout_bytes : csv_bytes);
    std::printf("  %-28s %8.1f MB %8.1f MB\n", route.name, peak / 1e6, (peak - input) / 1e6);
  }
  std::remove(data.one_path.c_str());
  std::remove(data.many_path.c_str());
  std::remove(data.csv_path.c_str());
  return 0;
}
