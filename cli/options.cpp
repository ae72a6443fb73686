#include "options.h"

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "text/number.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv::batch {

namespace {

constexpr char kUsage[] =
    "Usage: quorvantil-batch [OPTION]... csv RESULTS\n"
    "       quorvantil-batch [OPTION]... --layout FILE.edl [--patient ID] [--date YYYYMMDD]\n"
    "                        csv RESULTS\n"
    "       quorvantil-batch [OPTION]... --layout FILE.edl --each DIR csv RESULTS\n"
    "       quorvantil-batch [OPTION]... convert TEXT\n"
    "       quorvantil-batch [OPTION]... [--patient ID] [--date YYYYMMDD] hl7 MESSAGES\n"
    "       quorvantil-batch [OPTION]... --each DIR hl7 MESSAGES\n"
    "       quorvantil-batch [OPTION]... --patient ID [--date YYYYMMDD|-] ss-mix2 ROOT\n"
    "       quorvantil-batch -h | --help\n"
    "       quorvantil-batch --version\n";

constexpr char kHelp[] =
    "Turns laboratory results into report lines, as the program's Open and Convert commands do.\n"
    "検査結果をレポート行に変換します（「開く」「変換！」と同じ結果）。\n"
    "\n"
    "  csv RESULTS           import a CSV result file (name,value on each line; its lines\n"
    "                        end at CR LF or CR, as the program reads a result file)\n"
    "  convert TEXT          convert the lines of a text in place, as the text pasted into\n"
    "                        the window would be (its lines end at CR LF, CR or LF)\n"
    "  hl7 MESSAGES          convert a file of HL7 v2 result messages (OUL^R22, ORU^R01),\n"
    "                        one line per OBX, judged for the patient in PID (sex PID-8,\n"
    "                        exact age from PID-7 and the collection date); the messages\n"
    "                        give their character set (MSH-18), so --from does not go\n"
    "                        with it. A file of several patients or collection dates\n"
    "                        needs --patient and --date, or --each\n"
    "  ss-mix2 ROOT          convert one date of a patient's results (OML-11) in the\n"
    "                        SS-MIX2 storage at ROOT: the current messages (condition\n"
    "                        flag 1) as one report, in the order of their times;\n"
    "                        --patient ID is needed, --date YYYYMMDD chooses the date\n"
    "                        (the newest with results without it; --date - the\n"
    "                        storage's date not known)\n"
    "                        RESULTS, TEXT or MESSAGES '-' reads standard input; a named\n"
    "                        pipe is waited for and read to its end\n"
    "  -d, --database FILE   the item database (default: default.edb), always Shift-JIS\n"
    "  -H, --high-low        add the low and high marks; the critical ones (↓↓ ↑↑) come\n"
    "                        whether it is given or not\n"
    "  -J, --judge-qualified judge results written with a comparator (<0.1, >=500, ＞500,\n"
    "                        ≦0.1, 0.1未満, 500以上, 500超), in full-width digits (６．８)\n"
    "                        or as grades ((-), ±, (+), 2+, 陰性, 陽性): the number is\n"
    "                        printed scaled, after the comparator as written, and marked\n"
    "                        only when the mark is certain; a grade only for an item\n"
    "                        whose limits lie from 0 to 4, printed as written\n"
    "      --sex M|F         the patient's sex: M (male) or F (female)\n"
    "      --age YEARS       the patient's age in years, 0 to 150 (decimals allowed)\n"
    "                        Sex and age choose among the rows of the ranges file beside\n"
    "                        the database (X.edr beside X.edb): reference intervals by sex\n"
    "                        and age and critical limits. Without them only rows for any\n"
    "                        patient apply; without that file the items' own limits do.\n"
    "                        Of the rows that apply, a sex and an age band come first,\n"
    "                        then an age band, a sex, neither; Low and High come from\n"
    "                        the first that gives either, each critical limit from the\n"
    "                        first that gives it. Items with age bands none of which\n"
    "                        holds the age are named after the report, on standard error.\n"
    "                        Values beyond a critical limit are listed after the report\n"
    "                        lines, on standard error (\"危険値があります。\", one line\n"
    "                        each with the limit, and whom they were judged for); the\n"
    "                        run still exits with 0.\n"
    "      --layout FILE.edl read RESULTS by the import layout FILE.edl (csv only): a result\n"
    "                        file of many columns and of many patients and sample dates,\n"
    "                        as 開く reads it with the layout's filter; the layout gives the\n"
    "                        encoding. The patient's sex and age come from the file where\n"
    "                        the layout has their columns; --sex and --age stand in only\n"
    "                        for a column it lacks\n"
    "      --patient ID      the patient whose report is made, by the file's patient ID\n"
    "                        (with hl7 PID-3, with ss-mix2 the storage's folder)\n"
    "      --date YYYYMMDD   ... and the sample date; a file of one patient and date needs\n"
    "                        neither, and of several the run refuses without them (status\n"
    "                        2, the patients and dates listed on standard error)\n"
    "      --each DIR        a report for every patient and date, DIR/ID_YYYYMMDD.txt (ID.txt\n"
    "                        without a sample date), each written as -o writes a file; an\n"
    "                        ID of anything but letters, digits, '-' and '_' (or a name\n"
    "                        over 255 characters) refuses the run (status 1) before any\n"
    "                        file is written\n"
    "  -o, --output FILE     write the report to FILE instead of standard output: FILE is\n"
    "                        replaced only once the whole report is written (where its\n"
    "                        folder forbids that, it is written in place, but only then);\n"
    "                        '-' and any name of what standard output has open\n"
    "                        (/dev/stdout, /dev/fd/1, a link to them) are standard output,\n"
    "                        /dev/stderr is standard error, and /dev/fd/N writes to\n"
    "                        descriptor N as it is (3>>log appends)\n"
    "      --from ENC        the input's encoding: shift_jis (default) or utf-8; UTF-8 is\n"
    "                        converted as pasted text is (a leading byte-order mark is\n"
    "                        dropped; a character Shift-JIS lacks as Windows' best fit\n"
    "                        gives it: µ as μ, ² as 2, é as e), and bytes that are not\n"
    "                        UTF-8 or a character with no form at all stop the run,\n"
    "                        naming the line and column; for csv a lone LF ends a\n"
    "                        line too, as Linux tools write UTF-8 (in Shift-JIS it\n"
    "                        stays inside the line);\n"
    "                        names compare by their characters, whichever of the NEC and\n"
    "                        IBM codes of a character (FA54/81CA ￢) the database holds\n"
    "      --to ENC          the report's encoding: shift_jis (default: the bytes the\n"
    "                        program saves, CR LF line ends) or utf-8 (LF line ends; a\n"
    "                        byte that is not valid Shift-JIS becomes U+F700 + its value,\n"
    "                        a CR or LF inside a line U+240D or U+240A, the second code of\n"
    "                        an NEC/IBM character the character + U+FE00: nothing is lost,\n"
    "                        but iconv -t CP932 refuses these; --from utf-8 reads the\n"
    "                        first three back to their bytes and the last as the\n"
    "                        character's own code, the other of its pair)\n"
    "  -h, --help            show this help\n"
    "      --version         show the version\n"
    "\n"
    "Messages go to standard error as UTF-8 (to a Windows console as its own Unicode text),\n"
    "each after the report lines made before it. The report is held until the end (64 MB in\n"
    "memory, the rest in a file in TMPDIR that the system deletes); a write to standard output\n"
    "that fails part-way cannot take back what was written, and a closed pipe ends the run by\n"
    "SIGPIPE (status 141 in a shell). Every signal that ends the program but SIGKILL removes the\n"
    "-o temporary file. A report for a closed standard output, or a message for a closed\n"
    "standard error, fails the run.\n"
    "Exit status:\n"
    "  0  the report was made\n"
    "  1  the run could not do its job: the input missing or unreadable, the database\n"
    "     missing, empty, not a database file or unreadable, an error during the run;\n"
    "     nothing is written to standard output and an existing -o file stays as it was\n"
    "     (unless the write itself fails part-way in place)\n"
    "  2  a usage error (an unknown or ambiguous option, an unknown command, a missing file);\n"
    "     with --layout or hl7, a file of several patients or dates and none chosen\n";

struct KnownOption {
  char short_name;  // 0: long name only
  std::string_view long_name;
  bool takes_value;
};

constexpr KnownOption kOptions[] = {
    {'d', "database", true}, {'H', "high-low", false}, {'J', "judge-qualified", false},
    {'o', "output", true},   {0, "from", true},        {0, "to", true},
    {0, "sex", true},        {0, "age", true},         {'h', "help", false},
    {0, "version", false},   {0, "layout", true},      {0, "patient", true},
    {0, "date", true},       {0, "each", true}};

// The options a long name may stand for: the name itself, or every option
// it is the beginning of ("--data" is "--database"; "--h" may be "--high-low"
// or "--help", which is ambiguous).
std::vector<const KnownOption*> FindLongOptions(std::string_view name) {
  std::vector<const KnownOption*> found;
  for (const KnownOption& known : kOptions) {
    if (known.long_name == name) return {&known};
    if (!name.empty() && known.long_name.substr(0, name.size()) == name) found.push_back(&known);
  }
  return found;
}

const KnownOption* FindShortOption(char c) {
  for (const KnownOption& known : kOptions) {
    if (known.short_name == c) return &known;
  }
  return nullptr;
}

int UsageError(Console& console, const std::string& message) {
  console.WriteText(platform::Stream::kError, "quorvantil-batch: " + message + "\n" + kUsage);
  return 2;
}

std::optional<Encoding> EncodingNamed(std::string_view name) {
  if (name == "shift_jis") return Encoding::kShiftJis;
  if (name == "utf-8") return Encoding::kUtf8;
  return std::nullopt;
}

// Applies one option, `written` as the command line had it and `value` its
// value when it takes one. Nothing, or the exit status.
std::optional<int> Apply(const KnownOption& known, const std::string& written, std::string value,
                         Options& options, Console& console) {
  const std::string_view name = known.long_name;
  if (name == "database") {
    options.database = std::move(value);
  } else if (name == "high-low") {
    options.high_low = true;
  } else if (name == "judge-qualified") {
    options.judge_qualified = true;
  } else if (name == "output") {
    options.output = std::move(value);
  } else if (name == "from" || name == "to") {
    const std::optional<Encoding> encoding = EncodingNamed(value);
    if (!encoding) {
      return UsageError(
          console, "unknown encoding '" + value + "' for '" + written + "' (shift_jis or utf-8)");
    }
    (name == "from" ? options.from : options.to) = *encoding;
  } else if (name == "sex") {
    options.sex_given = true;
    if (value == "M") {
      options.patient.sex = Sex::Male;
    } else if (value == "F") {
      options.patient.sex = Sex::Female;
    } else {
      return UsageError(console, "unknown sex '" + value + "' for '" + written + "' (M or F)");
    }
  } else if (name == "age") {
    const std::optional<long double> age = ParseAge(value, SystemDecimalSeparator());
    if (!age) {
      return UsageError(console, "invalid age '" + value + "' for '" + written +
                                     "' (a number of years from 0 to 150)");
    }
    options.patient.age = age;
    options.age_given = true;
  } else if (name == "layout") {
    options.layout = std::move(value);
  } else if (name == "patient") {
    options.patient_text = value;
    // The file writes its IDs in Shift-JIS; the command line gives UTF-8.
    std::string id;
    Utf8Refusal refusal;
    if (!AppendUtf8ToSjisStrict(id, value, refusal)) {
      return UsageError(
          console, "the patient ID '" + value + "' for '" + written + "' has no Shift-JIS form");
    }
    options.patient_id = std::move(id);
  } else if (name == "date" && value == "-") {
    options.date_unknown = true;  // SS-MIX2's folder of a date not known
    options.date.reset();
  } else if (name == "date") {
    options.date_unknown = false;
    const std::optional<CalendarDate> date = ParseResultDate(value);
    if (!date) {
      return UsageError(console, "invalid date '" + value + "' for '" + written + "' (YYYYMMDD)");
    }
    options.date = date;
  } else if (name == "each") {
    options.each = std::move(value);
  } else if (name == "help") {
    console.WriteText(platform::Stream::kOutput, std::string(kUsage) + kHelp);
    return 0;
  } else {  // version
    console.WriteText(platform::Stream::kOutput,
                      "Quorvantil " + std::string(texts::kVersion) + "\n");
    return 0;
  }
  return std::nullopt;
}

std::string NeedsValue(const KnownOption& known, const std::string& written) {
  const std::string_view name = known.long_name;
  return "option '" + written + "' needs " +
         (name == "from" || name == "to" ? "an encoding"
          : name == "sex"                ? "M or F"
          : name == "age"                ? "a number of years"
          : name == "patient"            ? "a patient ID"
          : name == "date"               ? "a date (YYYYMMDD)"
          : name == "each"               ? "a folder"
                                         : "a file name");
}

// --each with the options it does not go with.
std::optional<int> EachUsageError(const Options& options, Console& console) {
  if (options.each && (options.patient_id || options.date)) {
    return UsageError(console,
                      "'--each' writes every patient: it does not go with '--patient' or '--date'");
  }
  if (options.each && options.output) {
    return UsageError(console, "'--each' does not go with '-o' (the reports go into its folder)");
  }
  return std::nullopt;
}

// hl7 and ss-mix2 with the options they do not go with: the messages give
// their character set, and a storage's date is one report of one patient.
std::optional<int> MessageUsageError(const Options& options, Console& console) {
  const std::string& command = options.command;
  if (options.layout) return UsageError(console, "'--layout' goes with csv, not with " + command);
  if (options.from != Encoding::kShiftJis) {
    return UsageError(console, "'--from' does not go with " + command +
                                   " (the messages give their character set, MSH-18)");
  }
  if (command == "hl7") return EachUsageError(options, console);
  if (options.each) {
    return UsageError(console, "'--each' does not go with ss-mix2 (a date is one report)");
  }
  if (!options.patient_id) return UsageError(console, "ss-mix2 needs '--patient ID'");
  return std::nullopt;
}

}  // namespace

std::optional<int> ParseArguments(const std::vector<std::string>& arguments, Options& options,
                                  Console& console) {
  std::vector<std::string> operands;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      operands.insert(operands.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      arguments.end());
      break;
    }
    std::optional<int> status;
    if (argument.size() > 2 && argument.starts_with("--")) {
      const std::size_t equals = argument.find('=');
      const std::string written = argument.substr(0, equals);
      const std::vector<const KnownOption*> candidates =
          FindLongOptions(std::string_view(written).substr(2));
      if (candidates.size() > 1) {
        std::string names;
        for (const KnownOption* candidate : candidates) {
          names += (names.empty()                    ? "'--"
                    : candidate == candidates.back() ? " or '--"
                                                     : ", '--") +
                   std::string(candidate->long_name) + "'";
        }
        return UsageError(console, "ambiguous option '" + written + "': " + names);
      }
      const KnownOption* known = candidates.empty() ? nullptr : candidates.front();
      if (!known || (!known->takes_value && equals != std::string::npos)) {
        return UsageError(console, "unknown option '" + argument + "'");
      }
      std::string value;
      if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
      } else if (known->takes_value) {
        if (i + 1 == arguments.size()) return UsageError(console, NeedsValue(*known, written));
        value = arguments[++i];
      }
      status = Apply(*known, written, std::move(value), options, console);
    } else if (argument.size() > 1 && argument[0] == '-') {
      for (std::size_t j = 1; j < argument.size() && !status; ++j) {
        const std::string written = "-" + argument.substr(j, 1);
        const KnownOption* known = FindShortOption(argument[j]);
        if (!known) return UsageError(console, "unknown option '" + written + "'");
        if (!known->takes_value) {
          status = Apply(*known, written, {}, options, console);
          continue;
        }
        std::string value = argument.substr(j + 1);  // "-dFILE"
        if (value.empty()) {
          if (i + 1 == arguments.size()) return UsageError(console, NeedsValue(*known, written));
          value = arguments[++i];
        }
        status = Apply(*known, written, std::move(value), options, console);
        break;
      }
    } else {
      operands.push_back(argument);  // "-" alone included
    }
    if (status) return status;
  }
  if (operands.size() != 2)
    return UsageError(console, "give a command (csv, convert, hl7 or ss-mix2) and one file");
  options.command = operands[0];
  options.input = operands[1];
  const bool messages = options.command == "hl7" || options.command == "ss-mix2";
  if (options.command != "csv" && options.command != "convert" && !messages) {
    return UsageError(console,
                      "unknown command '" + options.command + "' (csv, convert, hl7 or ss-mix2)");
  }
  if (options.date_unknown && options.command != "ss-mix2") {
    return UsageError(console, "'--date -' (the date not known) goes with ss-mix2");
  }
  if (messages) return MessageUsageError(options, console);
  // What goes with a layout, and what does not.
  if (!options.layout) {
    for (const auto& [given, name] : {std::pair{options.patient_id.has_value(), "--patient"},
                                      std::pair{options.date.has_value(), "--date"},
                                      std::pair{options.each.has_value(), "--each"}}) {
      if (given) {
        return UsageError(console,
                          std::string("'") + name + "' goes with '--layout', hl7 or ss-mix2");
      }
    }
    return std::nullopt;
  }
  if (options.command != "csv") return UsageError(console, "'--layout' goes with csv");
  if (options.from != Encoding::kShiftJis) {
    return UsageError(console,
                      "'--from' does not go with '--layout' (the layout gives the encoding)");
  }
  return EachUsageError(options, console);
}

}  // namespace qv::batch
