// The batch converter run in process, as a script runs it, on fuzzed options,
// a fuzzed item database and a fuzzed input. The input is split in three:
//   byte 0   options: bit 0 -H; bit 1 convert (else csv); bits 2-3 where the
//            first run puts its report (0 standard output, 1 "-o -" or "-o
//            /dev/stdout", 2 "-o" a new file, 3 "-o" a file that exists);
//            bit 4 the first run reads standard input ("-"), else a file;
//            bit 5 the UTF-8 run writes UTF-8 too; bit 6 the body is UTF-8
//            text, else Shift-JIS bytes; bit 7 the other UTF-8 form of a
//            Shift-JIS body (below);
//   up to the first NUL  the database's records, one per LF-separated line,
//            written after the header line, each ended with CR LF;
//   after the NUL        the body (no NUL: no body).
// For example, "\x02AST,AST,1,U/L,13,30\0 AST 25 \n" converts " AST 25 ".
//
// Each input runs the converter four times. Run n puts its report in place
// (p + n) % 4 for the first run's place p, the runs take turns reading a file
// and standard input, and every other run writes its options in their long
// forms after the command:
//   1. Shift-JIS in and out, on the Shift-JIS input S: status, report R,
//      messages; a report of one line per line of S, each ended with CR LF;
//   2. the same run again: the same status, report and messages;
//   3. --to utf-8: the same status and messages, and its LF-ended lines,
//      encoded back by the lossless codec with CR LF after each, are R;
//   4. --from utf-8 (and --to utf-8 by bit 5) on the UTF-8 form U: refused,
//      naming the line and column, exactly where the strict conversion
//      refuses U (with a database that loads), after the database's
//      messages; else the same status, report (encoded back when UTF-8) and
//      messages as run 1. From UTF-8 the names compare by the characters
//      they stand for: the input and the items' names are read with each NEC
//      or IBM duplicate pair in its canonical code. Where S or a name holds
//      such a pair, the report is compared with a fifth run, Shift-JIS in
//      and out, on the canonical S and the database with canonical names.
// Every run: status 0 or 1; on 1 nothing on standard output and an -o file
// as it was; nothing left behind in the folder. Runs that are compared show
// each message after as many report lines where both write to standard
// output.
//
// A Shift-JIS body is S, and U is the codec text of each of its lines with
// its line ends as the bytes CR and LF (for csv the lines of a result file:
// an LF inside one becomes U+240A); by bit 7, after a byte-order mark, with
// LF line ends for csv, as Linux tools write them, and line ends as U+2028
// (CR LF, LF) and U+2029 (CR) for convert. A UTF-8 body is U, and S is U as
// the UTF-8 run reads it (the strict conversion, Windows' best fit
// included): the lines split at CR LF, CR and LF (csv, before the first
// 0x1A) or at those, U+2028 and U+2029 (convert), each converted, with CR LF
// after it.
//
// Not compared: a line whose Shift-JIS form holds CR or LF (from U+240D,
// U+240A and the like), which the Shift-JIS route cannot hold in one line;
// and databases whose skipped duplicates change with canonical names
// (two names that differ only in duplicate codes, or a duplicate message
// naming such a pair), which no database file in canonical codes loads as
// the converter reads the original.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "batch.h"
#include "console.h"
#include "database/database_file.h"
#include "console_support.h"
#include "fuzz_support.h"
#include "text/number.h"
#include "text/sjis.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace {

using qv::fuzz::Fail;
using qv::fuzz::FakeConsole;
using qv::fuzz::Quoted;
using qv::fuzz::Said;

// ---------------------------------------------------------------------------
// Runs

enum class Place { kStandardOutput, kDash, kNewFile, kOldFile };
constexpr std::string_view kPlaceNames[] = {"standard output", "-o standard output", "-o new file",
                                            "-o old file"};
constexpr std::string_view kOldReport = "the report before\r\n";

struct Setup {
  bool high_low = false;
  bool csv = true;
  bool from_utf8 = false;
  bool to_utf8 = false;
  Place place = Place::kStandardOutput;
  bool from_standard_input = false;
  bool long_forms = false;  // long options, after the command and its file
  std::string_view input;
  std::string database;
};

struct Result {
  Setup setup;
  std::vector<std::string> arguments;
  int status = -1;
  std::string out;     // standard output
  std::string report;  // standard output, or the -o file when it was written
  std::vector<Said> said;
  std::string err;  // every message, in order
};

std::string Describe(const Result& r) {
  std::string text = "\n run:";
  for (const std::string& a : r.arguments) text += " " + Quoted(a, 80);
  text += std::string("\n  input from ") +
          (r.setup.from_standard_input ? "standard input" : "a file") + ", report to " +
          std::string(kPlaceNames[static_cast<int>(r.setup.place)]) + "\n  status " +
          std::to_string(r.status) + "\n  standard output " + Quoted(r.out) + "\n  report " +
          Quoted(r.report) + "\n  standard error:";
  for (const Said& s : r.said) {
    text += "\n   after " + std::to_string(s.report_bytes) + " bytes: " + Quoted(s.text, 200);
  }
  return text;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The files of the scratch folder, the same for every run.
constexpr std::string_view kDatabaseFile = "db.edb";
constexpr std::string_view kCanonicalDatabaseFile = "canonical.edb";
constexpr std::string_view kInputFile = "in.txt";
constexpr std::string_view kOutputFile = "out.txt";

std::string ScratchName(std::string_view name) {
  return qv::fuzz::ScratchFolder() + "/" + std::string(name);
}

Result RunBatch(const Setup& setup) {
  Result r;
  r.setup = setup;
  const std::string output_path = ScratchName(kOutputFile);
  std::error_code ignored;
  std::filesystem::remove(output_path, ignored);
  if (setup.place == Place::kOldFile) qv::fuzz::ScratchFile(std::string(kOutputFile), kOldReport);
  const std::string input =
      setup.from_standard_input ? "-" : qv::fuzz::ScratchFile(std::string(kInputFile), setup.input);

  std::vector<std::string> options;
  if (setup.high_low) options.push_back(setup.long_forms ? "--high-low" : "-H");
  if (setup.long_forms) {
    options.push_back("--database=" + setup.database);
  } else {
    options.insert(options.end(), {"-d", setup.database});
  }
  for (const auto& [on, name] :
       {std::pair{setup.from_utf8, "from"}, std::pair{setup.to_utf8, "to"}}) {
    if (!on) continue;
    if (setup.long_forms) {
      options.push_back(std::string("--") + name + "=utf-8");
    } else {
      options.insert(options.end(), {std::string("--") + name, "utf-8"});
    }
  }
  if (setup.place != Place::kStandardOutput) {
    const std::string output = setup.place != Place::kDash ? output_path
                               : setup.long_forms          ? "/dev/stdout"
                                                           : "-";
    if (setup.long_forms) {
      options.push_back("--output=" + output);
    } else {
      options.insert(options.end(), {"-o", output});
    }
  }
  const std::vector<std::string> operands = {setup.csv ? "csv" : "convert", input};
  r.arguments = {"quorvantil-batch"};
  r.arguments.insert(r.arguments.end(), setup.long_forms ? operands.begin() : options.begin(),
                     setup.long_forms ? operands.end() : options.end());
  r.arguments.insert(r.arguments.end(), setup.long_forms ? options.begin() : operands.begin(),
                     setup.long_forms ? options.end() : operands.end());

  FakeConsole console(setup.input);
  r.status = qv::batch::Run(r.arguments, console);
  r.out = std::move(console.out);
  r.said = std::move(console.said);
  for (const Said& s : r.said) r.err += s.text;

  const bool to_file = setup.place == Place::kNewFile || setup.place == Place::kOldFile;
  const auto what = [&](const std::string& failure) { return failure + Describe(r); };
  FUZZ_CHECK(r.status == 0 || r.status == 1, what("the status is neither 0 nor 1"));
  if (to_file) {
    FUZZ_CHECK(r.out.empty(), what("the report went to a file and standard output"));
    const bool exists = std::filesystem::exists(output_path);
    if (r.status == 0) {
      FUZZ_CHECK(exists, what("no -o file after a run that made its report"));
      r.report = ReadWhole(output_path);
    } else if (setup.place == Place::kOldFile) {
      FUZZ_CHECK(exists && ReadWhole(output_path) == kOldReport,
                 what("a failed run changed the -o file"));
    } else {
      FUZZ_CHECK(!exists, what("a failed run made the -o file"));
    }
  } else {
    FUZZ_CHECK(r.status == 0 || r.out.empty(), what("a failed run wrote to standard output"));
    r.report = r.out;
  }
  for (const auto& entry : std::filesystem::directory_iterator(qv::fuzz::ScratchFolder())) {
    const std::string name = entry.path().filename().string();
    FUZZ_CHECK(name == kDatabaseFile || name == kCanonicalDatabaseFile || name == kInputFile ||
                   name == kOutputFile,
               what("the run left " + Quoted(name) + " behind"));
  }
  return r;
}

// ---------------------------------------------------------------------------
// Texts

// The Shift-JIS report that a UTF-8 one stands for: each LF-ended line
// encoded back, then CR LF. Nothing when it is not such a report.
std::optional<std::string> EncodedBack(std::string_view utf8) {
  std::string report;
  while (!utf8.empty()) {
    const std::size_t lf = utf8.find('\n');
    if (lf == std::string_view::npos) return std::nullopt;
    qv::Utf8Refusal refusal;
    if (!qv::AppendUtf8ToSjisStrict(report, utf8.substr(0, lf), refusal)) return std::nullopt;
    report += "\r\n";
    utf8.remove_prefix(lf + 1);
  }
  return report;
}

// How many lines end (`line_end`) in the first `bytes` bytes of `report`.
std::size_t LinesBefore(std::string_view report, std::size_t bytes, std::string_view line_end) {
  std::size_t lines = 0;
  report = report.substr(0, bytes);
  for (std::size_t at = report.find(line_end); at != std::string_view::npos;
       at = report.find(line_end, at + line_end.size())) {
    ++lines;
  }
  return lines;
}

// Each message with the number of report lines written before it, where
// the report went to standard output.
std::vector<std::pair<std::size_t, std::string>> Transcript(const Result& r) {
  const bool on_output = r.setup.place == Place::kStandardOutput || r.setup.place == Place::kDash;
  std::vector<std::pair<std::size_t, std::string>> messages;
  for (const Said& s : r.said) {
    messages.emplace_back(
        on_output ? LinesBefore(r.out, s.report_bytes, r.setup.to_utf8 ? "\n" : "\r\n") : 0,
        s.text);
  }
  return messages;
}

// A line end in Shift-JIS text as the pasted-text rules see it: its length
// at `i` (CR LF 2, CR or LF 1), else 0.
std::size_t PastedLineEnd(std::string_view text, std::size_t i) {
  if (text[i] == '\r') return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
  return text[i] == '\n' ? 1 : 0;
}

std::size_t PastedLineCount(std::string_view text) {
  std::size_t lines = 0;
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (const std::size_t end = PastedLineEnd(text, i)) {
      ++lines;
      open = false;
      i += end - 1;
    } else {
      open = true;
    }
  }
  return lines + (open ? 1 : 0);
}

// A line end in a Shift-JIS result file: its length at `i` (CR LF 2, a lone
// CR 1), else 0.
std::size_t ResultFileLineEnd(std::string_view text, std::size_t i) {
  return text[i] == '\r' ? PastedLineEnd(text, i) : 0;
}

// The UTF-8 form of the Shift-JIS `bytes`: the codec's text of each piece
// between line ends (those of a result file with `csv`, else of pasted
// text), the line ends as they are; with `csv` and `lf` each line end an LF;
// with `separators` CR LF and LF as U+2028 and CR as U+2029.
std::string Utf8WithLineEnds(std::string_view bytes, bool csv, bool lf, bool separators) {
  std::string utf8;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::size_t end = csv ? ResultFileLineEnd(bytes, i) : PastedLineEnd(bytes, i);
    if (end == 0) continue;
    qv::AppendSjisToUtf8(utf8, bytes.substr(start, i - start));
    const std::string_view line_end = bytes.substr(i, end);
    utf8 += lf ? "\n" : !separators ? line_end : line_end == "\r" ? "\u2029" : "\u2028";
    i += end - 1;
    start = i + 1;
  }
  qv::AppendSjisToUtf8(utf8, bytes.substr(start));
  return utf8;
}

// A line of UTF-8 text and where it starts.
struct Utf8Line {
  std::size_t start;
  std::string_view text;
};

// The lines of UTF-8 text: they end at CR LF, CR, LF and, with
// `separators` (text to convert), U+2028 and U+2029; a final line end adds
// no line.
std::vector<Utf8Line> Utf8Lines(std::string_view text, bool separators) {
  std::vector<Utf8Line> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = PastedLineEnd(text, i);
    if (end == 0 && separators &&
        (text.substr(i, 3) == "\u2028" || text.substr(i, 3) == "\u2029")) {
      end = 3;
    }
    if (end == 0) {
      ++i;
      continue;
    }
    lines.push_back({start, text.substr(start, i - start)});
    i += end;
    start = i;
  }
  if (start < text.size()) lines.push_back({start, text.substr(start)});
  return lines;
}

// "line N, column M" of `offset` in UTF-8 text: lines end at CR LF, CR and
// LF; a column is a character.
std::string LineAndColumn(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (const std::size_t end = PastedLineEnd(text, i)) {
      ++line;
      i += end - 1;
      line_start = i + 1;
    }
  }
  std::size_t column = 1;
  for (std::size_t i = line_start; i < offset; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// What the UTF-8 run reads from a UTF-8 body: the Shift-JIS input of the same
// lines, and where the strict conversion refuses the text, if it does.
struct Utf8Reading {
  std::string sjis;
  std::optional<std::string> refusal;  // "line N, column M"
  bool line_ends_inside = false;       // a converted line holds CR or LF
};

Utf8Reading ReadUtf8(std::string_view utf8, bool csv) {
  Utf8Reading reading;
  std::string_view text = utf8;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const auto refuse = [&](std::size_t offset) {
    if (!reading.refusal) reading.refusal = LineAndColumn(text, offset);
  };
  if (csv) text = qv::TextPart(text);
  for (const Utf8Line& line : Utf8Lines(text, !csv)) {
    qv::Utf8Refusal refusal;
    const std::optional<std::string> strict = qv::Utf8ToSjisStrict(line.text, refusal);
    if (!strict) refuse(line.start + refusal.offset);
    const std::string sjis = strict ? *strict : qv::Utf8ToSjis(line.text);
    if (sjis.find_first_of("\r\n") != std::string::npos) reading.line_ends_inside = true;
    reading.sjis += sjis + "\r\n";
  }
  return reading;
}

// A database file as the converter loads it.
struct Loaded {
  bool usable = false;  // loaded, with at least one item
  std::vector<std::vector<std::string>> items;
  std::vector<std::string> shown;
};

Loaded LoadDatabase(const std::string& path) {
  Loaded loaded;
  qv::ItemDatabase database;
  qv::fuzz::RecordingDialogs dialogs;
  try {
    qv::LoadDataBaseFile(path, database, dialogs, qv::SystemDecimalSeparator());
    loaded.usable = !database.empty();
  } catch (const qv::Error&) {
  }
  for (std::size_t i = 0; i < database.size(); ++i) {
    auto& fields = loaded.items.emplace_back();
    for (int f = 0; f < qv::Item::kFieldCount; ++f) fields.push_back(database[i].Field(f));
  }
  loaded.shown = std::move(dialogs.shown);
  return loaded;
}

// The database file with each record's name (the text before its first
// comma, where it has one) in canonical codes; nothing when no name changes.
std::optional<std::string> WithCanonicalNames(std::string_view database) {
  std::string out;
  bool changed = false;
  for (const std::string& line : qv::fuzz::ReferenceLines(database)) {
    const std::size_t comma = out.empty() ? std::string::npos : line.find(',');  // not the header
    const std::string_view name = std::string_view(line).substr(0, comma);
    if (comma != std::string::npos && qv::HasNonCanonicalPairs(name)) {
      out += qv::CanonicalSjis(name) + line.substr(comma);
      changed = true;
    } else {
      out += line;
    }
    out += "\r\n";
  }
  if (!changed) return std::nullopt;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  if (rest.empty()) return 0;
  const auto flags = static_cast<unsigned char>(rest[0]);
  rest.remove_prefix(1);
  const std::size_t nul = rest.find('\0');
  const std::string_view records = rest.substr(0, nul);
  const std::string_view body =
      nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);

  const bool high_low = (flags & 1) != 0;
  const bool csv = (flags & 2) == 0;
  const int first_place = (flags >> 2) & 3;
  const bool first_from_standard_input = (flags & 16) != 0;
  const bool utf8_report = (flags & 32) != 0;
  const bool utf8_body = (flags & 64) != 0;
  const bool other_form = (flags & 128) != 0;

  std::string database_bytes = std::string(qv::texts::kDataBaseHeader) + "\r\n";
  for (const std::string_view line : qv::fuzz::LfLines(records)) {
    database_bytes.append(line);
    database_bytes += "\r\n";
  }
  const std::string database = qv::fuzz::ScratchFile(std::string(kDatabaseFile), database_bytes);

  // The two forms of the input.
  std::string sjis;
  std::string utf8;
  std::optional<std::string> refusal;
  bool comparable = true;  // run 4 reads the lines that the Shift-JIS runs read
  if (utf8_body) {
    utf8 = std::string(body);
    Utf8Reading reading = ReadUtf8(utf8, csv);
    sjis = std::move(reading.sjis);
    refusal = std::move(reading.refusal);
    comparable = !reading.line_ends_inside;
  } else {
    sjis = std::string(body);
    if (!other_form) {
      utf8 = Utf8WithLineEnds(sjis, csv, false, false);
    } else {
      utf8 = "\xEF\xBB\xBF" + Utf8WithLineEnds(sjis, csv, csv, !csv);
    }
  }

  const auto describe_input = [&] {
    return "\noptions " + std::to_string(flags) + (csv ? ": csv" : ": convert") +
           (high_low ? ", -H" : "") + "\ndatabase " + Quoted(database_bytes) +
           "\nShift-JIS input " + Quoted(sjis) + "\nUTF-8 input " + Quoted(utf8);
  };
  const auto setup = [&](int run, bool from_utf8, bool to_utf8) {
    Setup s;
    s.high_low = high_low;
    s.csv = csv;
    s.from_utf8 = from_utf8;
    s.to_utf8 = to_utf8;
    s.place = static_cast<Place>((first_place + run) % 4);
    s.from_standard_input = first_from_standard_input != (run % 2 == 1);
    s.long_forms = run % 2 == 1;
    s.input = from_utf8 ? utf8 : sjis;
    s.database = database;
    return s;
  };

  // 1 and 2: the Shift-JIS report, the same wherever it goes and whatever it
  // is read from.
  const Result first = RunBatch(setup(0, false, false));
  if (first.status == 0) {
    const std::size_t lines = csv ? qv::fuzz::ReferenceLines(sjis).size() : PastedLineCount(sjis);
    FUZZ_CHECK(LinesBefore(first.report, first.report.size(), "\r\n") == lines &&
                   (first.report.empty() || first.report.ends_with("\r\n")),
               "not one report line per line read, each ended with CR LF, but " +
                   std::to_string(lines) + " lines read" + describe_input() + Describe(first));
  }
  const Result second = RunBatch(setup(1, false, false));
  FUZZ_CHECK(
      second.status == first.status && second.report == first.report && second.err == first.err,
      "the report differs by where it goes or comes from" + describe_input() + Describe(first) +
          Describe(second));
  const auto same_transcript = [](const Result& a, const Result& b) {
    const auto ta = Transcript(a);
    const auto tb = Transcript(b);
    const auto on_output = [](const Result& r) {
      return r.setup.place == Place::kStandardOutput || r.setup.place == Place::kDash;
    };
    if (on_output(a) && on_output(b)) return ta == tb;
    return std::equal(ta.begin(), ta.end(), tb.begin(), tb.end(),
                      [](const auto& x, const auto& y) { return x.second == y.second; });
  };
  FUZZ_CHECK(
      same_transcript(first, second),
      "the messages come in another order" + describe_input() + Describe(first) + Describe(second));

  // 3: UTF-8 out.
  const Result third = RunBatch(setup(2, false, true));
  const std::optional<std::string> third_back = EncodedBack(third.report);
  FUZZ_CHECK(third.status == first.status && third.err == first.err && third_back == first.report &&
                 same_transcript(first, third),
             "the UTF-8 report is not the Shift-JIS one" + describe_input() + Describe(first) +
                 Describe(third));

  // 4: UTF-8 in.
  const Result fourth = RunBatch(setup(3, true, utf8_report));
  const std::string fourth_report =
      fourth.setup.to_utf8 ? EncodedBack(fourth.report).value_or("(not a UTF-8 report)")
                           : fourth.report;
  const Loaded loaded = LoadDatabase(database);
  if (refusal && loaded.usable) {
    // What the database said, then the refusal alone.
    const std::size_t said = loaded.shown.size();
    const auto same_database_messages = [&] {
      for (std::size_t i = 0; i < said; ++i) {
        if (fourth.said[i].text != first.said.at(i).text) return false;
      }
      return true;
    };
    FUZZ_CHECK(fourth.status == 1 && fourth.said.size() == said + 1 &&
                   fourth.said.back().text.find(": " + *refusal + ": ") != std::string::npos &&
                   same_database_messages(),
               "the UTF-8 input is not refused at " + *refusal +
                   ", after the database's messages alone" + describe_input() + Describe(first) +
                   Describe(fourth));
    return 0;
  }
  if (!comparable) return 0;
  const Result* reference = &first;
  std::optional<Result> canonical;
  const std::optional<std::string> canonical_database = WithCanonicalNames(database_bytes);
  if (loaded.usable && (qv::HasNonCanonicalPairs(sjis) || canonical_database)) {
    const std::string canonical_input = qv::CanonicalSjis(sjis);
    Setup s = setup(0, false, false);
    s.input = canonical_input;
    if (canonical_database) {
      s.database = qv::fuzz::ScratchFile(std::string(kCanonicalDatabaseFile), *canonical_database);
      Loaded expected = loaded;
      for (auto& fields : expected.items) fields[0] = qv::CanonicalSjis(fields[0]);
      const Loaded read = LoadDatabase(s.database);
      if (read.items != expected.items || read.shown != expected.shown) return 0;
    }
    canonical = RunBatch(s);
    reference = &*canonical;
  }
  FUZZ_CHECK(fourth.status == reference->status && fourth_report == reference->report &&
                 fourth.err == reference->err && same_transcript(*reference, fourth),
             "the UTF-8 input gives another report" + describe_input() + Describe(*reference) +
                 Describe(fourth));
  return 0;
}
