// The batch converter's --layout run in process, as a script runs it, on a
// fuzzed result file: which patient and date it reports, the refusal of a
// file of several with none chosen, and --each's files, against the groups
// the layout reader finds and each group's report made in process. The input:
//   byte 0   bits 0-1 the choice: 0 none, 1 --each out, 2 --patient and
//            --date of a group, 3 --patient alone; bit 2 -H; bit 3 -J;
//            bit 4 the layout has no sample date column; bit 5 the report
//            to "-o" a file (not with --each)
//   byte 1   the group chosen, modulo the number of groups
//   the rest the result file, read by a layout of records: 1 patient ID,
//            2 sample date, 3 sex (M, F), 4 item name, 5 result, 6 flag
//            (H, L, HH, LL), 7 status (F, P, C)
// Every run: status 0, 1 or 2, and
//   - a file of several groups and no choice: 2, nothing reported, each
//     group listed as the options that choose it;
//   - one group chosen, or the only one: 0, its report;
//   - --each: 0 and a file per group, ID_YYYYMMDD.txt (ID.txt without a
//     date), each the group's report, when every group's ID names a file
//     (EachFileName: letters, digits, '-' and '_') and no two names differ
//     in case alone; otherwise 1 and no file at all;
//   - 1 or 2: nothing on standard output, no -o file;
//   - nothing else left in the folder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "batch.h"
#include "console_support.h"
#include "convert/layout_file.h"
#include "convert/layout_import.h"
#include "convert/utf8_import.h"
#include "fuzz_support.h"
#include "layout_run.h"
#include "text/number.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace {

using qv::fuzz::Quoted;

constexpr std::string_view kLayout =
    "Layout for QRVN\r\nName,Batch\r\nPatientId,1\r\nSex,3\r\nItemName,4\r\nResult,5\r\n"
    "Flag,6\r\nStatus,7\r\nSexCode,M,M\r\nSexCode,F,F\r\nFlagCode,H,High\r\nFlagCode,L,Low\r\n"
    "FlagCode,HH,CriticalHigh\r\nFlagCode,LL,CriticalLow\r\nStatusCode,F,Final\r\n"
    "StatusCode,P,Preliminary\r\nStatusCode,C,Cancelled\r\n";
constexpr std::string_view kDatabase =
    "AST,AST,1,U/L,13,30\r\nK,K,1,mmol/L,3.6,4.8\r\nHb,Hb,1,g/dL,11.6,16.8\r\n";

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string DateDigits(const qv::CalendarDate& d) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d%02d%02d", d.year, d.month, d.day);
  return digits;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::string UpperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), Upper);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned flags = data[0];
  const unsigned choose = data[1];
  const std::string_view file(reinterpret_cast<const char*>(data) + 2, size - 2);
  const unsigned choice = flags & 3;
  const bool to_file = (flags & 0x20) && choice != 1;

  std::string layout_text(kLayout);
  if (!(flags & 0x10)) layout_text += "SampleDate,2\r\n";
  qv::Layout layout;
  std::size_t first_unreadable = 0;
  FUZZ_CHECK(qv::ReadLayout(layout_text, layout, first_unreadable) && !qv::LayoutRefusal(layout),
             "the layout does not read");
  // The text as the run reads it: a file that begins with the byte-order
  // mark is UTF-8, and refused when it does not convert.
  qv::LayoutText text;
  qv::Utf8Refusal refusal;
  const bool readable = text.Read(layout, file, refusal);
  const qv::LayoutResults results(layout, text.text());
  const std::vector<qv::PatientGroup>& groups = results.groups();

  // The folder: the database, the layout, the results, the -o file, --each's folder.
  const std::string folder = qv::fuzz::ScratchFolder();
  std::error_code ignored;
  for (const char* name : {"out", "r.txt"})
    std::filesystem::remove_all(folder + "/" + name, ignored);
  qv::fuzz::ScratchFile("db.edb",
                        std::string(qv::texts::kDataBaseHeader) + "\r\n" + std::string(kDatabase));
  qv::fuzz::ScratchFile("l.edl", layout_text);
  const std::string input = qv::fuzz::ScratchFile("in.csv", file);
  std::filesystem::create_directory(folder + "/out");

  std::vector<std::string> arguments = {"quorvantil-batch", "-d", folder + "/db.edb", "--layout",
                                        folder + "/l.edl"};
  if (flags & 4) arguments.push_back("-H");
  if (flags & 8) arguments.push_back("-J");
  if (to_file) arguments.insert(arguments.end(), {"-o", folder + "/r.txt"});
  std::optional<std::size_t> chosen;
  if (choice == 1) arguments.insert(arguments.end(), {"--each", folder + "/out"});
  if (choice >= 2 && !groups.empty()) {
    chosen = choose % groups.size();
    const qv::PatientGroup& group = groups[*chosen];
    // The command line gives the ID as UTF-8, as a script types it; an ID
    // whose UTF-8 form does not come back is not one a script can give.
    const std::string utf8 = qv::SjisToUtf8(group.patient_id);
    std::string back;
    qv::Utf8Refusal refusal;
    if (!qv::AppendUtf8ToSjisStrict(back, utf8, refusal) || back != group.patient_id) return 0;
    arguments.insert(arguments.end(), {"--patient", utf8});
    if (choice == 2 && group.sample_date) {
      arguments.insert(arguments.end(), {"--date", DateDigits(*group.sample_date)});
    }
  }
  arguments.insert(arguments.end(), {"csv", input});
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

  if (!readable) {
    FUZZ_CHECK(status == 1 && console.out.empty(),
               what("UTF-8 that cannot become Shift-JIS did not fail the run"));
    FUZZ_CHECK(std::filesystem::is_empty(folder + "/out"), what("a refused run wrote files"));
    return 0;
  }

  // Each group's report as the conversion makes it, names compared by their
  // characters for a text converted from UTF-8.
  const qv::ItemDatabase items([] {
    std::vector<qv::Item> list;
    for (std::string_view rest = kDatabase; !rest.empty();) {
      const std::size_t end = rest.find("\r\n");
      list.push_back(qv::fuzz::SplitSixFields(rest.substr(0, end)));
      rest.remove_prefix(end + 2);
    }
    return list;
  }());
  const std::optional<qv::ItemDatabase> by_characters =
      text.converted() ? qv::WithNamesByCharacters(items) : std::nullopt;
  const qv::ItemDatabase& database = by_characters ? *by_characters : items;
  const qv::ConvertOptions options{
      (flags & 4) != 0, qv::SystemDecimalSeparator(), {}, (flags & 8) != 0};
  const auto expected = [&](std::size_t g) {
    qv::LineDocument document;
    qv::fuzz::RecordingDialogs dialogs;
    try {
      qv::ConvertGroup(results, g, database, document, dialogs, options);
    } catch (const qv::Error&) {
      return std::optional<std::string>();  // the run fails too
    }
    std::string bytes;
    for (const std::string& line : document.lines()) bytes += line + "\r\n";
    return std::optional<std::string>(bytes);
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

  if (choice == 1) {
    // The names the files must have, or why there can be none.
    std::vector<std::string> names;
    bool nameable = true;
    std::set<std::string> upper;
    static const std::regex plain("[A-Za-z0-9_-]+");
    for (const qv::PatientGroup& group : groups) {
      const std::optional<std::string> name =
          qv::batch::EachFileName(group.patient_id, group.sample_date);
      const bool plain_id = std::regex_match(group.patient_id, plain);
      FUZZ_CHECK(name.has_value() <= plain_id,
                 what("a file named after " + Quoted(group.patient_id)));
      if (!name) {
        nameable = false;
        continue;
      }
      FUZZ_CHECK(*name == group.patient_id +
                              (group.sample_date ? "_" + DateDigits(*group.sample_date) : "") +
                              ".txt",
                 what("the file name " + Quoted(*name)));
      if (!upper.insert(UpperCase(*name)).second) nameable = false;
      names.push_back(*name);
    }
    if (!nameable) {
      FUZZ_CHECK(status == 1 && written.empty(), what("a refused --each wrote files"));
    } else if (status == 0) {
      FUZZ_CHECK(written == std::set<std::string>(names.begin(), names.end()),
                 what("--each did not write a file per group"));
      for (std::size_t g = 0; g < groups.size(); ++g) {
        FUZZ_CHECK(ReadWhole(folder + "/out/" + names[g]) == expected(g),
                   what("the file " + names[g] + " is not its group's report"));
      }
    } else {
      bool fails = false;
      for (std::size_t g = 0; g < groups.size(); ++g) fails = fails || !expected(g);
      FUZZ_CHECK(status == 1 && fails, what("--each failed though every group converts"));
    }
  } else if (groups.empty()) {
    FUZZ_CHECK(status == 0 && report.empty(), what("a file of no group gave a report"));
  } else {
    // Which groups the choice leaves.
    std::vector<std::size_t> left;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      if (chosen && groups[g].patient_id != groups[*chosen].patient_id) continue;
      if (chosen && choice == 2 && groups[g].sample_date != groups[*chosen].sample_date) continue;
      left.push_back(g);
    }
    if (left.size() == 1) {
      const std::optional<std::string> bytes = expected(left.front());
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
        name == "db.edb" || name == "l.edl" || name == "in.csv" || name == "out" || name == "r.txt",
        what("the run left " + Quoted(name) + " behind"));
  }
  return 0;
}
