// The batch converter's hl7 and ss-mix2 commands run in process, as a script
// runs them, on a fuzzed file of messages: which group it reports, the
// refusal of a file of several with none chosen, --each's files, and a
// storage date holding the file as its one current message, against the
// groups and reports made in process. The input:
//   byte 0   bits 0-1 the choice: 0 none, 1 --each out, 2 --patient and
//            --date of a group, 3 --patient alone; bit 2 -H; bit 3 -J;
//            bit 4 ss-mix2: the file is the one current message of the
//            patient 0001234567's 20240115 (bit 0 then: the date left out,
//            the newest); bit 5 the report to "-o" a file (not with --each)
//   byte 1   the group chosen, modulo the number of groups
//   the rest the file of messages
// Every run: status 0, 1 or 2, and
//   - messages the reader refuses: 1, the refusal (RefusalMessage) on
//     standard error, nothing reported; messages without a result: 1;
//   - hl7: as a layout's groups (layout_batch): several and no choice 2,
//     each group listed; one left, its report as MessageReports makes it;
//     --each a file per group named by EachFileName, or 1 and none;
//   - ss-mix2: the refusal of ReadStoredResults as its message, 1; one
//     report, its bytes as StoredDateReports makes them; reports judged for
//     different patients, 1;
//   - 1 or 2: nothing on standard output, no -o file; nothing else left in
//     the folder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "batch.h"
#include "console_support.h"
#include "convert/hl7_import.h"
#include "fuzz_support.h"
#include "hl7/message.h"
#include "hl7/storage.h"
#include "layout_run.h"
#include "text/number.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace {

using qv::fuzz::Quoted;

constexpr std::string_view kDatabase =
    "3A015,TP,1,g/dL,6.6,8.1\r\nAST,AST,1,U/L,13,30\r\nK,K,1,mmol/L,3.6,4.8\r\n"
    "Hb,Hb,1,g/dL,11.6,16.8\r\n";
constexpr char kId[] = "0001234567";
constexpr char kStoredName[] = "0001234567_20240115_OML-11_O1_20240115120000000_LAB_1";

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::string UpperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), Upper);
  return text;
}

// A message the program shows, as standard error writes it: UTF-8, a line
// end for each CR LF and at the end.
std::string AsWritten(std::string_view sjis) {
  std::string utf8;
  for (std::size_t start = 0;;) {
    const std::size_t end = sjis.find("\r\n", start);
    utf8 += qv::SjisToUtf8(sjis.substr(start, end - start)) + "\n";
    if (end == std::string_view::npos) return utf8;
    start = end + 2;
  }
}

template <class Reports>
std::optional<std::string> ReportBytes(const Reports& reports, std::size_t g,
                                       const qv::ConvertOptions& options) {
  qv::LineDocument document;
  qv::fuzz::RecordingDialogs dialogs;
  try {
    reports.Convert(g, document, dialogs, options);
  } catch (const qv::Error&) {
    return std::nullopt;  // the run fails too
  }
  std::string bytes;
  for (const std::string& line : document.lines()) bytes += line + "\r\n";
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned flags = data[0];
  const unsigned choose = data[1];
  const std::string_view file(reinterpret_cast<const char*>(data) + 2, size - 2);
  const bool storage = (flags & 0x10) != 0;
  const unsigned choice = storage ? 0 : flags & 3;
  const bool to_file = (flags & 0x20) && choice != 1;

  // The folder: the database, the messages (or the storage), the -o file,
  // --each's folder.
  const std::string folder = qv::fuzz::ScratchFolder();
  std::error_code ignored;
  for (const char* name : {"out", "r.txt", "root"}) {
    std::filesystem::remove_all(folder + "/" + name, ignored);
  }
  qv::fuzz::ScratchFile("db.edb",
                        std::string(qv::texts::kDataBaseHeader) + "\r\n" + std::string(kDatabase));
  const std::string input = qv::fuzz::ScratchFile("in.hl7", file);
  std::filesystem::create_directory(folder + "/out");
  const std::string root = folder + "/root";
  const std::string day = root + "/000/123/" + kId + "/20240115/OML-11";
  if (storage) {
    std::filesystem::create_directories(day);
    std::ofstream(day + "/" + kStoredName, std::ios::binary) << file;
  }

  const qv::ItemDatabase items([] {
    std::vector<qv::Item> list;
    for (std::string_view rest = kDatabase; !rest.empty();) {
      const std::size_t end = rest.find("\r\n");
      list.push_back(qv::fuzz::SplitSixFields(rest.substr(0, end)));
      rest.remove_prefix(end + 2);
    }
    return list;
  }());
  const qv::ConvertOptions options{
      (flags & 4) != 0, qv::SystemDecimalSeparator(), {}, (flags & 8) != 0};

  // What the run must give, made in process.
  std::optional<std::string> refusal;  // the message of a refused run
  std::unique_ptr<qv::MessageReports> reports;
  std::unique_ptr<qv::StoredDateReports> stored;
  if (storage) {
    try {
      stored = std::make_unique<qv::StoredDateReports>(
          qv::hl7::ReadStoredResults(qv::hl7::StoredMessagesOf(root, kId, "20240115"), kId), items);
    } catch (const qv::hl7::StorageRefusal& e) {
      refusal = AsWritten(e.message());
    }
  } else {
    try {
      reports = std::make_unique<qv::MessageReports>(file, items);
    } catch (const qv::hl7::MessageRefusal& e) {
      refusal = AsWritten(qv::hl7::RefusalMessage(input, e));
    }
  }
  const std::vector<qv::PatientGroup> none;
  const std::vector<qv::PatientGroup>& groups = reports  ? reports->groups()
                                                : stored ? stored->reports()
                                                         : none;

  std::vector<std::string> arguments = {"quorvantil-batch", "-d", folder + "/db.edb"};
  if (flags & 4) arguments.push_back("-H");
  if (flags & 8) arguments.push_back("-J");
  if (to_file) arguments.insert(arguments.end(), {"-o", folder + "/r.txt"});
  std::optional<std::size_t> chosen;
  if (choice == 1) arguments.insert(arguments.end(), {"--each", folder + "/out"});
  if (choice >= 2 && !groups.empty()) {
    chosen = choose % groups.size();
    const qv::PatientGroup& group = groups[*chosen];
    // An ID whose UTF-8 form does not come back is not one a script can give.
    const std::string utf8 = qv::SjisToUtf8(group.patient_id);
    std::string back;
    qv::Utf8Refusal utf8_refusal;
    if (!qv::AppendUtf8ToSjisStrict(back, utf8, utf8_refusal) || back != group.patient_id) {
      return 0;
    }
    arguments.insert(arguments.end(), {"--patient", utf8});
    if (choice == 2 && group.sample_date) {
      arguments.insert(arguments.end(), {"--date", qv::batch::DateDigits(*group.sample_date)});
    }
  }
  if (storage) {
    arguments.insert(arguments.end(), {"--patient", kId});
    if (!(flags & 1)) arguments.insert(arguments.end(), {"--date", "20240115"});
    arguments.insert(arguments.end(), {"ss-mix2", root});
  } else {
    arguments.insert(arguments.end(), {"hl7", input});
  }
  qv::fuzz::FakeConsole console({});
  const int status = qv::batch::Run(arguments, console);
  std::string err;
  for (const qv::fuzz::Said& said : console.said) err += said.text;
  const std::string report = to_file ? ReadWhole(folder + "/r.txt") : console.out;
  const auto what = [&](const std::string& failure) {
    std::string text = failure + "\n run:";
    for (const std::string& a : arguments) text += " " + Quoted(a, 80);
    return text + "\n file " + Quoted(file) + "\n status " + std::to_string(status) +
           "\n standard output " + Quoted(console.out) + "\n standard error " + Quoted(err) +
           "\n groups " + std::to_string(groups.size());
  };

  FUZZ_CHECK(status == 0 || status == 1 || status == 2, what("the status is not 0, 1 or 2"));
  if (status != 0) {
    FUZZ_CHECK(console.out.empty(), what("a run that failed wrote to standard output"));
    FUZZ_CHECK(!std::filesystem::exists(folder + "/r.txt"), what("a run that failed made -o"));
  }
  std::set<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(folder + "/out")) {
    written.insert(entry.path().filename().string());
  }
  if (choice != 1) FUZZ_CHECK(written.empty(), what("a file in --each's folder without --each"));

  if (refusal) {
    FUZZ_CHECK(status == 1 && written.empty(), what("a refused file did not fail the run"));
    FUZZ_CHECK(err.ends_with(*refusal), what("the refusal is not " + Quoted(*refusal)));
  } else if (groups.empty()) {
    FUZZ_CHECK(status == 1 && err.ends_with(AsWritten(qv::texts::kHl7NoResults)),
               what("messages without a result did not fail the run"));
  } else if (storage) {
    if (groups.size() > 1) {
      FUZZ_CHECK(status == 1 && err.find("do not agree on the patient") != std::string::npos,
                 what("reports for different patients did not fail the run"));
    } else {
      const std::optional<std::string> bytes = ReportBytes(*stored, 0, options);
      if (bytes) {
        FUZZ_CHECK(status == 0 && report == *bytes, what("not the stored date's report"));
      } else {
        FUZZ_CHECK(status == 1, what("a conversion that fails did not fail the run"));
      }
    }
  } else if (choice == 1) {
    std::vector<std::string> names;
    bool nameable = true;
    std::set<std::string> upper;
    for (const qv::PatientGroup& group : groups) {
      const std::optional<std::string> name =
          qv::batch::EachFileName(group.patient_id, group.sample_date);
      if (!name) {
        nameable = false;
        continue;
      }
      if (!upper.insert(UpperCase(*name)).second) nameable = false;
      names.push_back(*name);
    }
    if (!nameable) {
      FUZZ_CHECK(status == 1 && written.empty(), what("a refused --each wrote files"));
    } else if (status == 0) {
      FUZZ_CHECK(written == std::set<std::string>(names.begin(), names.end()),
                 what("--each did not write a file per group"));
      for (std::size_t g = 0; g < groups.size(); ++g) {
        FUZZ_CHECK(ReadWhole(folder + "/out/" + names[g]) == ReportBytes(*reports, g, options),
                   what("the file " + names[g] + " is not its group's report"));
      }
    } else {
      bool fails = false;
      for (std::size_t g = 0; g < groups.size(); ++g) {
        fails = fails || !ReportBytes(*reports, g, options);
      }
      FUZZ_CHECK(status == 1 && fails, what("--each failed though every group converts"));
    }
  } else {
    std::vector<std::size_t> left;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      if (chosen) {
        const qv::PatientGroup& group = groups[*chosen];
        if (groups[g].patient_id != group.patient_id) continue;
        // --date only where the group chosen has one to give.
        if (choice == 2 && group.sample_date && groups[g].sample_date != group.sample_date) {
          continue;
        }
      }
      left.push_back(g);
    }
    if (left.size() == 1) {
      const std::optional<std::string> bytes = ReportBytes(*reports, left.front(), options);
      if (bytes) {
        FUZZ_CHECK(status == 0 && report == *bytes, what("not the report of the one group left"));
      } else {
        FUZZ_CHECK(status == 1, what("a conversion that fails did not fail the run"));
      }
    } else {
      FUZZ_CHECK(status == 2, what("several groups left and the run went on"));
      for (const std::size_t g : left) {
        FUZZ_CHECK(err.find(qv::batch::GroupChoiceText(groups[g], true)) != std::string::npos,
                   what("group " + std::to_string(g) + " is not listed"));
      }
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    FUZZ_CHECK(
        name == "db.edb" || name == "in.hl7" || name == "out" || name == "r.txt" || name == "root",
        what("the run left " + Quoted(name) + " behind"));
  }
  return 0;
}
