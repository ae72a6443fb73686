/*
 * Turns the text of a layout file into a Layout and back. ReadLayout checks the header and passes
 * each further line that is not blank to a LineReader, which tries the key as a setting, then as a
 * role, then as a code map. A line it refuses is kept in the layout as text, and WriteLayout puts
 * it back at the end. Both directions use the same keyword tables, so a word is read as it is
 * written. LoadLayoutFile and SaveLayoutFile add the file access around this, and loading also the
 * messages.
 */
#include "convert/layout_file.h"

#include <bitset>
#include <cstdint>
#include <optional>

#include "text/sjis.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace qv {

namespace {

template <class T>
struct Keyword {
  std::string_view text;
  T value;
};

// In these tables a value needs a row to survive a save: KeywordOf gives an empty word for one
// without, and that line cannot be read again.
constexpr Keyword<TextEncoding> kEncodings[] = {{"Shift_JIS", TextEncoding::kShiftJis},
                                                {"UTF-8", TextEncoding::kUtf8}};
constexpr Keyword<Delimiter> kDelimiters[] = {
    {"Comma", Delimiter::kComma}, {"Tab", Delimiter::kTab}, {"Fixed", Delimiter::kFixed}};
constexpr Keyword<bool> kQuoteKinds[] = {{"RFC4180", true}, {"None", false}};
constexpr Keyword<FindItem> kFinds[] = {{"Name", FindItem::kByName},
                                        {"Code", FindItem::kByCode},
                                        {"CodeThenName", FindItem::kByCodeThenName}};
// Compared byte for byte: the written forms are Shift-JIS.
constexpr Keyword<ResultForm> kForms[] = {{texts::kFormAtMost, ResultForm::kAtMost},
                                          {texts::kFormBelow, ResultForm::kBelow},
                                          {texts::kFormAtLeast, ResultForm::kAtLeast},
                                          {"AsWritten", ResultForm::kAsWritten}};
// kNone and kUnknown have no word here, so no code can be mapped to them.
constexpr Keyword<LabFlag> kFlags[] = {{"High", LabFlag::kHigh},
                                       {"Low", LabFlag::kLow},
                                       {"CriticalHigh", LabFlag::kCriticalHigh},
                                       {"CriticalLow", LabFlag::kCriticalLow},
                                       {"Critical", LabFlag::kCritical},
                                       {"Abnormal", LabFlag::kAbnormal},
                                       {"Normal", LabFlag::kNormal}};
constexpr Keyword<ReportStatus> kStatuses[] = {{"Final", ReportStatus::kFinal},
                                               {"Preliminary", ReportStatus::kPreliminary},
                                               {"Cancelled", ReportStatus::kCancelled}};
// Case-sensitive, as the ranges file writes a sex.
constexpr Keyword<Sex> kSexes[] = {{"M", Sex::Male}, {"F", Sex::Female}};

// The settings that take one value, by the bit that says one was read.
enum Setting { kName, kEncoding, kDelimiter, kQuotes, kWidths, kHeaderLines, kFind, kSettings };
// In the order of Setting, whose numbers index this table and the bits of seen_. kSettings is the
// count, not a setting, and must stay last.
constexpr std::string_view kSettingKeys[kSettings] = {
    "Name", "Encoding", "Delimiter", "Quotes", "Widths", "HeaderLines", "FindItem"};
constexpr std::string_view kFormKey = "FormCode";
constexpr std::string_view kFlagKey = "FlagCode";
constexpr std::string_view kStatusKey = "StatusCode";
constexpr std::string_view kSexKey = "SexCode";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds ASCII letters only. The sizes are compared first, which keeps b[i] in range.
bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Returns a part of the same text, not a copy. Only the ASCII space is dropped; its byte is never
// half of a Shift-JIS character, so no character is cut.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// any_case must be false for words in Shift-JIS: the second byte of a character can have the value
// of an ASCII letter, and folding it would make two different characters equal.
template <class T, std::size_t N>
std::optional<T> FindKeyword(const Keyword<T> (&keywords)[N], std::string_view text,
                             bool any_case = true) {
  for (const Keyword<T>& keyword : keywords) {
    if (any_case ? SameWord(keyword.text, text) : keyword.text == text) return keyword.value;
  }
  return std::nullopt;
}

template <class T, std::size_t N>
std::string_view KeywordOf(const Keyword<T> (&keywords)[N], T value) {
  for (const Keyword<T>& keyword : keywords) {
    if (keyword.value == value) return keyword.text;
  }
  return {};
}

// ASCII digits, at most six, from `least` up.
std::optional<std::uint32_t> Count(std::string_view text, std::uint32_t least) {
  text = Trimmed(text);
  // Six digits give at most 999999, so the sum below cannot overflow. Leading zeros count as
  // digits: "007" is 7, "0000007" is refused.
  if (text.empty() || text.size() > 6) return std::nullopt;
  std::uint32_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (n < least) return std::nullopt;
  return n;
}

// All or nothing: "10, 8,5" gives 10, 8 and 5, while "10,8," leaves an empty piece after the last
// comma and the whole list is refused.
std::optional<std::vector<std::uint32_t>> Widths(std::string_view text) {
  std::vector<std::uint32_t> widths;
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::optional<std::uint32_t> width = Count(text.substr(0, comma), 1);
    if (!width) return std::nullopt;
    widths.push_back(*width);
    if (comma == std::string_view::npos) return widths;
    text.remove_prefix(comma + 1);
  }
}

// A line "KEY,CODE,VALUE" of a code map: false when the value is unknown or
// the code is already in the map.
template <class T, std::size_t N>
bool ReadCode(std::string_view rest, const Keyword<T> (&keywords)[N], bool any_case,
              CodeMap<T>& map) {
  // The first comma ends the code. In "FlagCode,,Normal" the rest is ",Normal", which maps the
  // empty code to kNormal.
  const std::size_t comma = rest.find(',');
  if (comma == std::string_view::npos) return false;
  const std::string_view code = Trimmed(rest.substr(0, comma));
  const std::optional<T> value = FindKeyword(keywords, Trimmed(rest.substr(comma + 1)), any_case);
  // The first line for a code wins; a later one is refused even if it gives the same meaning.
  if (!value || map.Find(code)) return false;
  map.entries.emplace_back(code, *value);
  return true;
}

// Reads the lines of one file into a layout it refers to but does not own. Use a new reader, and a
// fresh layout, for each file: the bits in seen_ and the columns already set decide what counts as
// a repetition.
class LineReader {
 public:
  explicit LineReader(Layout& layout) : layout_(layout) {}

  // Applies one line after the header; false when it cannot be read.
  bool Read(std::string_view line) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return false;
    const std::string_view key = Trimmed(line.substr(0, comma));
    const std::string_view rest = line.substr(comma + 1);
    for (int s = 0; s < kSettings; ++s) {
      if (!SameWord(key, kSettingKeys[s])) continue;
      // The bit is set only once a value was accepted, so a bad line does not block a good one:
      // "Delimiter,Semicolon" followed by "Delimiter,Tab" gives kTab. A second good line is
      // refused and the first stays.
      if (seen_[s]) return false;
      if (!ReadSetting(static_cast<Setting>(s), rest)) return false;
      seen_[s] = true;
      return true;
    }
    for (std::size_t r = 0; r < kRoleCount; ++r) {
      if (!SameWord(key, RoleKey(static_cast<Role>(r)))) continue;
      const std::optional<std::uint32_t> column = Count(rest, 1);
      // No bit is needed for roles: a column read is at least 1, so anything but 0 means the role
      // was already given.
      if (!column || layout_.columns[r] != 0) return false;
      layout_.columns[r] = *column;
      return true;
    }
    // The forms and the sexes are compared exactly, the flags and statuses in any case: "high" is
    // read, "m" is not.
    if (SameWord(key, kFormKey)) return ReadCode(rest, kForms, false, layout_.forms);
    if (SameWord(key, kFlagKey)) return ReadCode(rest, kFlags, true, layout_.flags);
    if (SameWord(key, kStatusKey)) return ReadCode(rest, kStatuses, true, layout_.statuses);
    if (SameWord(key, kSexKey)) return ReadCode(rest, kSexes, false, layout_.sexes);
    return false;
  }

 private:
  bool ReadSetting(Setting setting, std::string_view rest) {
    const std::string_view value = Trimmed(rest);
    switch (setting) {
      case kName:
        // Takes the rest whole, commas included: "Name,A,B" gives "A,B". An empty name is accepted
        // here and left for LayoutRefusal to report.
        layout_.name.assign(value);
        return true;
      case kEncoding:
        return Set(layout_.encoding, FindKeyword(kEncodings, value));
      case kDelimiter:
        return Set(layout_.delimiter, FindKeyword(kDelimiters, value));
      case kQuotes:
        return Set(layout_.quotes, FindKeyword(kQuoteKinds, value));
      case kWidths:
        return Set(layout_.widths, Widths(rest));
      case kHeaderLines:
        return Set(layout_.header_lines, Count(value, 0));
      case kFind:
        return Set(layout_.find, FindKeyword(kFinds, value));
      case kSettings:
        break;
    }
    return false;
  }

  // Leaves the target as it was when there is no value, so a refused line keeps the default.
  template <class T>
  static bool Set(T& target, std::optional<T> value) {
    if (!value) return false;
    target = std::move(*value);
    return true;
  }

  Layout& layout_;
  std::bitset<kSettings> seen_;
};

// Writes the codes as they stand, without quoting. A code "a,b" for High would be read back as
// code "a" with the unknown word "b,High", which is why LayoutRefusal refuses commas.
template <class T, std::size_t N>
void WriteCodes(std::string& out, std::string_view key, const CodeMap<T>& map,
                const Keyword<T> (&keywords)[N]) {
  for (const auto& [code, value] : map.entries) {
    out += key;
    out += ',';
    out += code;
    out += ',';
    out += KeywordOf(keywords, value);
    out += "\r\n";
  }
}

void WriteSetting(std::string& out, std::string_view key, std::string_view value) {
  out += key;
  out += ',';
  out += value;
  out += "\r\n";
}

// The last part of a path, for messages (UTF-8, as paths are given). Both
// "/" and "\" end a folder's name: the name is only shown.
std::string_view FileNamePart(std::string_view path) {
  // Must run on the UTF-8 path, before the conversion: in Shift-JIS the byte of "\" can be the
  // second half of a character, and the name would be cut there.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// False only when the first line is not exactly the header; the layout then holds the defaults.
// Unreadable lines still give true, so callers must look at first_unreadable as well.
bool ReadLayout(std::string_view bytes, Layout& layout, std::size_t& first_unreadable) {
  layout = Layout();
  first_unreadable = 0;
  const std::vector<std::string_view> lines = SplitPastedLines(TextPart(bytes));
  if (lines.empty() || lines[0] != texts::kLayoutHeader) return false;
  LineReader reader(layout);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (Trimmed(lines[i]).empty()) continue;
    if (!reader.Read(lines[i])) {
      // Copied, because the lines are views into the caller's bytes while the layout lives on.
      layout.unreadable.emplace_back(lines[i]);
      if (first_unreadable == 0) first_unreadable = i + 1;
    }
  }
  return true;
}

std::string WriteLayout(const Layout& layout) {
  std::string out(texts::kLayoutHeader);
  out += "\r\n";
  WriteSetting(out, kSettingKeys[kName], layout.name);
  WriteSetting(out, kSettingKeys[kEncoding], KeywordOf(kEncodings, layout.encoding));
  WriteSetting(out, kSettingKeys[kDelimiter], KeywordOf(kDelimiters, layout.delimiter));
  WriteSetting(out, kSettingKeys[kQuotes], KeywordOf(kQuoteKinds, layout.quotes));
  // Left out when empty, since a "Widths" line without a number could not be read again. The same
  // holds below for a column of 0.
  if (!layout.widths.empty()) {
    std::string widths;
    for (const std::uint32_t width : layout.widths) {
      if (!widths.empty()) widths += ',';
      widths += std::to_string(width);
    }
    WriteSetting(out, kSettingKeys[kWidths], widths);
  }
  WriteSetting(out, kSettingKeys[kHeaderLines], std::to_string(layout.header_lines));
  WriteSetting(out, kSettingKeys[kFind], KeywordOf(kFinds, layout.find));
  for (std::size_t r = 0; r < kRoleCount; ++r) {
    if (layout.columns[r] != 0) {
      WriteSetting(out, RoleKey(static_cast<Role>(r)), std::to_string(layout.columns[r]));
    }
  }
  WriteCodes(out, kFormKey, layout.forms, kForms);
  WriteCodes(out, kFlagKey, layout.flags, kFlags);
  WriteCodes(out, kStatusKey, layout.statuses, kStatuses);
  WriteCodes(out, kSexKey, layout.sexes, kSexes);
  // These come after the settings so that the written values win: a repeated Delimiter line kept
  // from the last reading is met second and refused again.
  for (const std::string& line : layout.unreadable) {
    out += line;
    out += "\r\n";
  }
  return out;
}

// With kMissing the layout is untouched and nothing is shown; with kRefused it has been reset to
// the defaults. kRead can also come with a message, which names only the first unreadable line.
LayoutFileRead LoadLayoutFile(const std::string& path, Layout& layout, Dialogs& dialogs) {
  if (!FileExists(path)) return LayoutFileRead::kMissing;
  FileBytes bytes;
  {
    // The inner block ends the InputFile before a dialog can wait for the user.
    InputFile file(path);
    bytes = file.ReadAll();
  }
  std::size_t first_unreadable = 0;
  std::string message = Utf8ToSjis(FileNamePart(path));
  message += texts::kNoteColon;
  if (!ReadLayout(bytes, layout, first_unreadable)) {
    message += texts::kNotALayoutFile;
    dialogs.Information(message);
    return LayoutFileRead::kRefused;
  }
  if (first_unreadable != 0) {
    message += texts::kUnreadableLayoutPrefix;
    message += std::to_string(first_unreadable);
    message += texts::kUnreadableLayoutSuffix;
    dialogs.Information(message);
  }
  return LayoutFileRead::kRead;
}

// Makes no check of its own, so the layout should have passed CheckLayout: a line end in the name,
// for one, would split its line in two.
void SaveLayoutFile(const std::string& path, const Layout& layout) {
  SafeFileWriter writer(path);
  writer.Write(WriteLayout(layout));
  writer.Commit();
}

}  // namespace qv
