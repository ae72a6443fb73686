// Reading HL7 result messages, per result, against the CSV route on the same
// results, both from a file, in the same run; the ratios are printed at the
// end.
//   - a 100 MB file of OUL^R22 messages (MSH, PID, PV1, SPM, OBR, ORC and 20
//     OBX each) in each character set: Shift-JIS as it comes, ISO IR87 and
//     UTF-8;
//   - the same results as "code,value" lines, imported by the CSV route
//     (ImportCsvFile: report lines into a line document), 2,000 items whose
//     Name is the OBX-3 code;
//   - the file read and split into segments (MessageReader), read into
//     results (ResultReader), and the results made into report lines as the
//     CSV route makes them (the item found by the code, else the alternate
//     code, else the text; the same formatters, the same document), which is
//     what the message route adds to reading;
//   - the message route itself, as the window and the batch converter take
//     it: the file's groups found (MessageReports), and the one group's
//     report made into a line document (MessageReports::Convert: the lines,
//     the statuses, the laboratory's flags, the messages after them); and
//     the groups alone.
// Data: one patient (one group), 90% known codes, a third of the item texts
// Japanese, lab-like values, one in twenty text and one in thirty a
// structured number ("<^0.1"), one in four flagged H; the High-Low option on.
#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "convert/csv_import.h"
#include "convert/document.h"
#include "convert/hl7_import.h"
#include "convert/name_index.h"
#include "hl7/message.h"
#include "hl7/results.h"
#include "text/sjis.h"
#include "text/textfile.h"

namespace {

using qv::bench::NullDialogs;
using qv::bench::RatioReporter;
using qv::hl7::CharacterSet;

const qv::ConvertOptions kOptions{true, '.'};
constexpr std::size_t kFileBytes = std::size_t{100} << 20;
constexpr int kResultsPerMessage = 20;

std::string TempPath(const std::string& name) {
  return "/tmp/qv-bench-hl7-" + std::to_string(::getpid()) + "-" + name;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A Shift-JIS segment in ISO-2022-JP: each run of pairs between ESC $ B and ESC ( B.
std::string AsIso2022Jp(std::string_view sjis) {
  std::string out;
  bool two = false;
  for (std::size_t i = 0; i < sjis.size();) {
    const auto lead = static_cast<unsigned char>(sjis[i]);
    if (lead < 0x80) {
      if (two) out += "\x1B(B";
      two = false;
      out += sjis[i++];
      continue;
    }
    const auto trail = static_cast<unsigned char>(sjis[i + 1]);
    if (!two) out += "\x1B$B";
    two = true;
    const unsigned row = (lead - (lead <= 0x9F ? 0x70 : 0xB0)) * 2 - (trail < 0x9F ? 1 : 0);
    const unsigned cell = trail < 0x9F ? trail - (trail >= 0x80 ? 0x20 : 0x1F) : trail - 0x7E;
    out += static_cast<char>(row);
    out += static_cast<char>(cell);
    i += 2;
  }
  if (two) out += "\x1B(B";
  return out;
}

struct Data {
  std::vector<qv::Item> items;
  std::map<CharacterSet, std::string> message_paths;
  std::string csv_path;
  std::size_t results = 0;
  std::vector<std::string> paths;
};

const Data& GetData() {
  static const Data data = [] {
    Data d;
    std::mt19937 random(32);
    auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    static const char* const stems[] = {"TP",  "ALB", "AST", "ALT", "LDH", "ALP", "CK",  "BUN",
                                        "CRE", "UA",  "Na",  "K",   "Cl",  "Ca",  "GLU", "HbA1c"};
    static const char* const units[] = {"g/dL",   "U/L", "mg/dL",
                                        "mmol/L", "%",   "\x81~10\\S\\3/\x83\xCAL"};
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < 2000; ++i) {
      qv::Item item;
      char code[32];
      std::snprintf(code, sizeof code, "3%c%03zu0000023271%02zu", 'A' + static_cast<int>(i % 26), i,
                    i % 100);
      item.Name = code;
      item.NewName = stems[below(std::size(stems))];
      item.Order = below(10) == 0 ? "10" : "1";
      item.Unit = "g/dL";
      item.Low = std::to_string(below(50)) + ".5";
      item.High = std::to_string(50 + below(100)) + ".5";
      std::string text;
      if (i % 3 == 2) {
        for (std::size_t k = 0; k < 2 + below(4); ++k) {
          text += '\x83';
          text += static_cast<char>(0x40 + below(0x3F));  // katakana, no 7F
        }
      } else {
        text = item.NewName + std::to_string(i);
      }
      texts.push_back(text);
      d.items.push_back(std::move(item));
    }
    static const char* const words[] = {"\x89\x41\x90\xAB", "(+)", "1+", "\x90\xB3\x8F\xED"};
    std::vector<std::string> segments;  // Shift-JIS, no line ends
    std::string csv;
    std::size_t size = 0;
    for (int message = 0; size < kFileBytes; ++message) {
      const std::size_t before = segments.size();
      const std::string id = "1000000001";
      segments.push_back("MSH|^~\\&|LABSYS|QVLAB|HIS|QVHOSP|20240115120000||OUL^R22^OUL_R22|M" +
                         std::to_string(message) + "|P|2.5||||||@@||ISO2022-1994");
      segments.push_back("PID|||" + id + "^^^^PI||\x8E\x8E\x8C\xB1^\x89\xD4\x8Eq||19790601|F");
      segments.push_back("PV1||O");
      segments.push_back("SPM|1|||SER^\x8C\x8C\x90\xB4^JC10|||||||||||||20240115093000");
      segments.push_back("OBR|1|O" + std::to_string(message) +
                         "||00001^\x90\xB6\x89\xBB^99Z01|||20240115093000");
      segments.push_back("ORC|SC|O" + std::to_string(message));
      for (int k = 0; k < kResultsPerMessage; ++k) {
        const bool known = below(10) != 0;
        const std::size_t item = below(d.items.size());
        const std::string code = known ? d.items[item].Name : "9Z" + std::to_string(below(1000));
        std::string type = "NM";
        std::string value;
        std::string printed;
        if (below(20) == 0) {
          type = "ST";
          value = printed = words[below(std::size(words))];
        } else if (below(30) == 0) {
          type = "SN";
          value = "<^0.1";
          printed = "<0.1";
        } else {
          value = printed = below(2) == 0
                                ? std::to_string(below(200)) + "." + std::to_string(below(10))
                                : std::to_string(below(5000));
        }
        const std::string unit = units[below(std::size(units))];
        segments.push_back("OBX|" + std::to_string(k + 1) + "|" + type + "|" + code + "^" +
                           texts[item] + "^JC10^" + std::to_string(item) + "^" +
                           d.items[item].NewName + "^99Z01||" + value + "|" + unit + "^" + unit +
                           "^99Z01|6.6-8.1|" + (below(4) == 0 ? "H" : "") + "|||F");
        csv += code + "," + printed + "\r\n";
        ++d.results;
      }
      for (std::size_t s = before; s < segments.size(); ++s) size += segments[s].size() + 1;
    }
    const auto with = [&](CharacterSet set) {
      std::string bytes;
      bytes.reserve(size * 11 / 10);
      for (const std::string& segment : segments) {
        if (segment.starts_with("MSH")) {
          const std::string_view name = set == CharacterSet::kAsIs   ? ""
                                        : set == CharacterSet::kUtf8 ? "UNICODE UTF-8"
                                                                     : "~ISO IR87";
          std::string header = segment;
          header.replace(header.find("@@"), 2, name);
          bytes += header;
        } else if (set == CharacterSet::kIso2022Jp) {
          bytes += AsIso2022Jp(segment);
        } else if (set == CharacterSet::kUtf8) {
          bytes += qv::SjisToUtf8(segment);
        } else {
          bytes += segment;
        }
        bytes += '\r';
      }
      return bytes;
    };
    for (const auto& [set, name] : {std::pair{CharacterSet::kAsIs, "shift_jis"},
                                    std::pair{CharacterSet::kIso2022Jp, "iso_ir87"},
                                    std::pair{CharacterSet::kUtf8, "utf8"}}) {
      const std::string path = TempPath(std::string(name) + ".hl7");
      WriteFile(path, with(set));
      d.message_paths[set] = path;
      d.paths.push_back(path);
    }
    d.csv_path = TempPath("results.csv");
    WriteFile(d.csv_path, csv);
    d.paths.push_back(d.csv_path);
    return d;
  }();
  return data;
}

qv::ItemDatabase Database() {
  qv::ItemDatabase database;
  database.Append(GetData().items);
  return database;
}

void CsvImport(benchmark::State& state) {
  const Data& data = GetData();
  const qv::ItemDatabase database = Database();
  NullDialogs dialogs;
  for (auto _ : state) {
    qv::LineDocument document;
    qv::ImportCsvFile(data.csv_path, database, document, dialogs, kOptions);
    benchmark::DoNotOptimize(document.LineCount());
    state.PauseTiming();
    { qv::LineDocument gone = std::move(document); }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * data.results));
}

// The file read whole, as the routes read it, and nothing else.
void ReadFile(benchmark::State& state, CharacterSet set) {
  const Data& data = GetData();
  for (auto _ : state) {
    qv::InputFile file(data.message_paths.at(set));
    const qv::FileBytes bytes = file.ReadAll();
    benchmark::DoNotOptimize(bytes.view().back());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * data.results));
}

void Segments(benchmark::State& state, CharacterSet set) {
  const Data& data = GetData();
  for (auto _ : state) {
    qv::InputFile file(data.message_paths.at(set));
    const qv::FileBytes bytes = file.ReadAll();
    std::size_t fields = 0;
    for (qv::hl7::MessageReader reader(bytes); reader.Next();) {
      fields += static_cast<std::size_t>(reader.segment().field_count());
    }
    benchmark::DoNotOptimize(fields);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * data.results));
}

void Results(benchmark::State& state, CharacterSet set) {
  const Data& data = GetData();
  std::size_t results = 0;
  for (auto _ : state) {
    qv::InputFile file(data.message_paths.at(set));
    const qv::FileBytes bytes = file.ReadAll();
    std::size_t bytes_of_values = 0;
    qv::hl7::ResultReader reader(bytes);
    while (const qv::hl7::ResultView* result = reader.Next()) {
      bytes_of_values += result->value.size();
      ++results;
    }
    benchmark::DoNotOptimize(bytes_of_values);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(results));
}

// The results as report lines, the item found as the message route finds it.
void ReportLines(benchmark::State& state, CharacterSet set) {
  const Data& data = GetData();
  const qv::ItemDatabase database = Database();
  std::size_t results = 0;
  for (auto _ : state) {
    qv::InputFile file(data.message_paths.at(set));
    const qv::FileBytes bytes = file.ReadAll();
    const qv::NameIndex index(database);
    qv::ReportFormatters formatters(database, kOptions);
    qv::LineDocument document;
    std::string line;
    qv::hl7::ResultReader reader(bytes);
    while (const qv::hl7::ResultView* result = reader.Next()) {
      ++results;
      std::uint32_t id = qv::NameIndex::kNone;
      for (const std::string_view name : {result->code, result->alternate_code, result->text}) {
        if (name.empty()) continue;
        id = index.Find(name);
        if (id != qv::NameIndex::kNone) break;
      }
      if (id == qv::NameIndex::kNone) {
        document.Append(result->code);  // as a line of an unknown name
        continue;
      }
      if (index.item_count(id) == 1) {
        formatters.For(index.first_item(id)).Format(result->value, line);
      } else {
        for (const std::uint32_t item : index.items(id)) {
          formatters.For(item).Format(result->value, line);
        }
      }
      document.Append(line);
    }
    benchmark::DoNotOptimize(document.LineCount());
    state.PauseTiming();
    { qv::LineDocument gone = std::move(document); }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(results));
}

// The file's groups, and nothing else.
void RouteGroups(benchmark::State& state, CharacterSet set) {
  const Data& data = GetData();
  const qv::ItemDatabase database = Database();
  for (auto _ : state) {
    qv::InputFile file(data.message_paths.at(set));
    const qv::FileBytes bytes = file.ReadAll();
    const qv::MessageReports reports(bytes, database);
    benchmark::DoNotOptimize(reports.groups().size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * data.results));
}

// The route: the groups, then the one group's report.
void Route(benchmark::State& state, CharacterSet set) {
  const Data& data = GetData();
  const qv::ItemDatabase database = Database();
  NullDialogs dialogs;
  for (auto _ : state) {
    qv::InputFile file(data.message_paths.at(set));
    const qv::FileBytes bytes = file.ReadAll();
    const qv::MessageReports reports(bytes, database);
    qv::LineDocument document;
    reports.Convert(0, document, dialogs, kOptions);
    benchmark::DoNotOptimize(document.LineCount());
    state.PauseTiming();
    { qv::LineDocument gone = std::move(document); }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * data.results));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("CsvImport/same_results", CsvImport)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2);
  const std::pair<CharacterSet, const char*> sets[] = {{CharacterSet::kAsIs, "shift_jis"},
                                                       {CharacterSet::kIso2022Jp, "iso_ir87"},
                                                       {CharacterSet::kUtf8, "utf8"}};
  for (const auto& [set, name] : sets) {
    const CharacterSet s = set;
    benchmark::RegisterBenchmark(("Hl7FileRead/" + std::string(name)).c_str(),
                                 [s](benchmark::State& state) { ReadFile(state, s); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2);
    benchmark::RegisterBenchmark(("Hl7Segments/" + std::string(name)).c_str(),
                                 [s](benchmark::State& state) { Segments(state, s); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2);
    benchmark::RegisterBenchmark(("Hl7Results/" + std::string(name)).c_str(),
                                 [s](benchmark::State& state) { Results(state, s); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2);
    benchmark::RegisterBenchmark(("Hl7ReportLines/" + std::string(name)).c_str(),
                                 [s](benchmark::State& state) { ReportLines(state, s); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2);
    benchmark::RegisterBenchmark(("Hl7RouteGroups/" + std::string(name)).c_str(),
                                 [s](benchmark::State& state) { RouteGroups(state, s); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2);
    benchmark::RegisterBenchmark(("Hl7Route/" + std::string(name)).c_str(),
                                 [s](benchmark::State& state) { Route(state, s); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n%zu results in %d-result messages, 100 MB per character set.\n", GetData().results,
              kResultsPerMessage);
  std::printf("Time per result / the CSV route's (ImportCsvFile) on the same results:\n");
  for (const auto& [set, name] : sets) {
    const std::string n = name;
    const std::string csv = "CsvImport/same_results";
    reporter.Ratio(("the file read, " + n).c_str(), "Hl7FileRead/" + n, csv);
    reporter.Ratio(("segments, " + n).c_str(), "Hl7Segments/" + n, csv);
    reporter.Ratio(("results, " + n).c_str(), "Hl7Results/" + n, csv);
    reporter.Ratio(("results as report lines, " + n).c_str(), "Hl7ReportLines/" + n, csv);
    reporter.Ratio(("the route's groups (MessageReports), " + n).c_str(), "Hl7RouteGroups/" + n,
                   csv);
    reporter.Ratio(("the route (MessageReports, Convert), " + n).c_str(), "Hl7Route/" + n, csv);
  }
  for (const std::string& path : GetData().paths) std::remove(path.c_str());
  return 0;
}
