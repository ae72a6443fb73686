// The HL7 message reader and the results read from it, against a reading
// written out from the rules: lines, the header's delimiters and character
// set, each segment decoded (ISO-2022-JP through a table made by inverting
// the Shift-JIS arithmetic, UTF-8 through the strict conversion), then cut
// into characters by the codec's own decoding and split at delimiter
// characters; escapes resolved one character at a time; the results' rules
// in order. The input is a file of messages. Every place of every segment
// (each field, repetition, component and subcomponent, one past the last of
// each too) must give the same raw bytes and the same text or the same
// refusal, and the results the same values or the same refusal.
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "hl7/message.h"
#include "hl7/results.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace {

using qv::fuzz::Quoted;
using qv::hl7::CharacterSet;

// ---------------------------------------------------------------------------
// Characters

// Whether the two bytes at a place are one character: the codec's decoding
// of them takes them together.
bool Together(unsigned char lead, unsigned char trail) {
  static const std::vector<bool> table = [] {
    std::vector<bool> t(0x10000);
    for (unsigned l = 0x80; l < 0x100; ++l) {
      const char32_t alone = qv::DecodeSjis(std::string(1, static_cast<char>(l))).front();
      for (unsigned r = 0; r < 0x100; ++r) {
        const std::string two = {static_cast<char>(l), static_cast<char>(r)};
        t[l << 8 | r] = qv::DecodeSjis(two).front() != alone;
      }
    }
    return t;
  }();
  return table[static_cast<unsigned>(lead) << 8 | trail];
}

using Chars = std::vector<std::string>;

Chars CharactersOf(std::string_view bytes) {
  Chars chars;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = i + 1 < bytes.size() && Together(static_cast<unsigned char>(bytes[i]),
                                                           static_cast<unsigned char>(bytes[i + 1]))
                              ? 2
                              : 1;
    chars.emplace_back(bytes.substr(i, n));
    i += n;
  }
  return chars;
}

std::string Join(const Chars& chars, std::size_t from = 0, std::size_t to = std::string::npos) {
  std::string out;
  for (std::size_t i = from; i < chars.size() && i < to; ++i) out += chars[i];
  return out;
}

std::vector<Chars> SplitAt(const Chars& chars, char delimiter) {
  std::vector<Chars> parts(1);
  for (const std::string& c : chars) {
    if (c.size() == 1 && c[0] == delimiter) {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

// ---------------------------------------------------------------------------
// Decoding

struct Refused {
  std::size_t line;
  std::string segment;
  int field;
  std::string reason;
  std::string Message() const {
    return qv::hl7::MessageRefusal(line, segment, field, reason).message();
  }
};

// JIS X 0208 row and cell -> the Shift-JIS pair, from every pair the codec
// knows, by the inverse arithmetic; 0 where no pair gives the code.
const std::array<std::uint16_t, 0x10000>& JisTable() {
  static const std::array<std::uint16_t, 0x10000> table = [] {
    std::array<std::uint16_t, 0x10000> t{};
    for (unsigned lead = 0x81; lead <= 0xEF; ++lead) {
      if (lead > 0x9F && lead < 0xE0) continue;
      for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F ||
            !Together(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail))) {
          continue;
        }
        const unsigned row = (lead - (lead <= 0x9F ? 0x70 : 0xB0)) * 2 - (trail < 0x9F ? 1 : 0);
        const unsigned cell = trail < 0x9F ? trail - (trail >= 0x80 ? 0x20 : 0x1F) : trail - 0x7E;
        t[row << 8 | cell] = static_cast<std::uint16_t>(lead << 8 | trail);
      }
    }
    return t;
  }();
  return table;
}

// ISO-2022-JP to Shift-JIS; false with what came before the failure in `out`.
bool ReferenceJis(std::string_view text, std::string& out) {
  bool two = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0x1B) {
      const std::string_view sequence = text.substr(i, 3);
      if (sequence == "\x1B$B") {
        two = true;
      } else if (sequence == "\x1B(B" || sequence == "\x1B(J") {
        two = false;
      } else {
        return false;
      }
      i += 3;
    } else if (!two) {
      if (c >= 0x80) return false;
      out += static_cast<char>(c);
      ++i;
    } else {
      if (i + 1 >= text.size()) return false;
      const auto c2 = static_cast<unsigned char>(text[i + 1]);
      if (c < 0x21 || c > 0x7E || c2 < 0x21 || c2 > 0x7E) return false;
      const std::uint16_t pair = JisTable()[c << 8 | c2];
      if (pair == 0) return false;
      out += static_cast<char>(pair >> 8);
      out += static_cast<char>(pair & 0xFF);
      i += 2;
    }
  }
  return !two;
}

std::string CodePoint(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  return code;
}

// UTF-8 to Shift-JIS: the strict conversion, and the private characters
// U+F700..U+F7FF found by decoding the text character by character; the
// first problem, with its offset.
bool ReferenceUtf8(std::string_view text, std::string& out, std::size_t& at, std::string& reason) {
  qv::Utf8Refusal refusal;
  const std::optional<std::string> sjis = qv::Utf8ToSjisStrict(text, refusal);
  const std::size_t valid = sjis ? text.size() : refusal.offset;
  // The text before `valid` is well-formed UTF-8.
  for (std::size_t i = 0; i < valid;) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (n == 3) {
      const char32_t c = (lead & 0x0Fu) << 12 | (text[i + 1] & 0x3Fu) << 6 | (text[i + 2] & 0x3Fu);
      if (c >= 0xF700 && c <= 0xF7FF) {
        at = i;
        reason = CodePoint(c) + std::string(qv::texts::kHl7NotTextSuffix);
        return false;
      }
    }
    i += n;
  }
  if (!sjis) {
    reason = refusal.character == 0
                 ? std::string(qv::texts::kNotUtf8)
                 : CodePoint(refusal.character) + std::string(qv::texts::kNoShiftJisFormSuffix);
    at = refusal.offset;
    return false;
  }
  out = *sjis;
  return true;
}

// ---------------------------------------------------------------------------
// Segments

struct RefSegment {
  std::size_t line = 0;
  std::string name;
  bool header = false;
  qv::hl7::Delimiters delimiters;
  CharacterSet set = CharacterSet::kAsIs;
  std::vector<Chars> fields;  // fields[n] is field n; fields[0] the name
  // The places found so far, as Place finds them.
  mutable std::map<std::array<int, 4>, std::optional<Chars>> places;
};

RefSegment SplitSegment(std::string_view bytes, bool header, const qv::hl7::Delimiters& d) {
  RefSegment s;
  s.header = header;
  s.delimiters = d;
  if (header) {
    s.fields.push_back(CharactersOf(bytes.substr(0, 3)));
    s.fields.push_back(Chars{std::string(1, d.field)});
    Chars encoding;
    for (const char c : bytes.substr(4, 4)) encoding.emplace_back(1, c);
    s.fields.push_back(encoding);
    if (bytes.size() > 8) {
      std::vector<Chars> rest = SplitAt(CharactersOf(bytes.substr(9)), d.field);
      for (Chars& field : rest) s.fields.push_back(std::move(field));
    }
  } else {
    s.fields = SplitAt(CharactersOf(bytes), d.field);
  }
  s.name = Join(s.fields[0]);
  return s;
}

std::optional<Chars> FindPlace(const RefSegment& s, int field, int repetition, int component,
                               int subcomponent) {
  if (field < 1 || field >= static_cast<int>(s.fields.size())) return std::nullopt;
  Chars part = s.fields[static_cast<std::size_t>(field)];
  if (s.header && field <= 2) {
    // Never split.
    if (repetition > 1 || component > 1 || subcomponent > 1) return std::nullopt;
    return part;
  }
  const auto nth = [](const Chars& chars, char delimiter, int n) -> std::optional<Chars> {
    const std::vector<Chars> parts = SplitAt(chars, delimiter);
    if (n > static_cast<int>(parts.size())) return std::nullopt;
    return parts[static_cast<std::size_t>(n - 1)];
  };
  if (repetition == 0) return part;
  std::optional<Chars> r = nth(part, s.delimiters.repetition, repetition);
  if (!r || component == 0) return r;
  std::optional<Chars> c = nth(*r, s.delimiters.component, component);
  if (!c || subcomponent == 0) return c;
  return nth(*c, s.delimiters.subcomponent, subcomponent);
}

// The characters of a place; nothing when it is not there.
const std::optional<Chars>& Place(const RefSegment& s, int field, int repetition, int component,
                                  int subcomponent) {
  const std::array<int, 4> key = {field, repetition, component, subcomponent};
  auto found = s.places.find(key);
  if (found == s.places.end()) {
    found = s.places.emplace(key, FindPlace(s, field, repetition, component, subcomponent)).first;
  }
  return found->second;
}

// The text of a place; a refusal's reason in `refused`.
std::string Text(const RefSegment& s, int field, int repetition, int component, int subcomponent,
                 std::optional<Refused>& refused) {
  const std::optional<Chars>& place = Place(s, field, repetition, component, subcomponent);
  if (!place) return {};
  if (s.header && field <= 2) return Join(*place);
  const Chars& chars = *place;
  const char escape = s.delimiters.escape;
  const auto is_escape = [&](const std::string& c) { return c.size() == 1 && c[0] == escape; };
  const auto refuse = [&](std::string_view reason) {
    refused = Refused{s.line, s.name, field, std::string(reason)};
  };
  const auto digits = [](std::string_view t, bool sign) {
    if (sign && !t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
    for (const char c : t) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  };
  std::string out;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (!is_escape(chars[i])) {
      out += chars[i];
      continue;
    }
    std::size_t j = i + 1;
    while (j < chars.size() && !is_escape(chars[j])) ++j;
    if (j == chars.size()) {
      out += Join(chars, i);
      break;
    }
    const std::string content = Join(chars, i + 1, j);
    const std::string written = escape + content + escape;
    i = j;
    const qv::hl7::Delimiters& d = s.delimiters;
    if (content == "F") {
      out += d.field;
    } else if (content == "S") {
      out += d.component;
    } else if (content == "T") {
      out += d.subcomponent;
    } else if (content == "R") {
      out += d.repetition;
    } else if (content == "E") {
      out += d.escape;
    } else if (content == "H" || content == "N") {
    } else if (!content.empty() && (content[0] == 'C' || content[0] == 'M')) {
      refuse(qv::texts::kHl7CharacterSetEscape);
      return {};
    } else if (static const std::regex hex("X([0-9A-Fa-f]{2})+"); std::regex_match(content, hex)) {
      std::string bytes;
      for (std::size_t k = 1; k < content.size(); k += 2) {
        bytes += static_cast<char>(std::stoi(content.substr(k, 2), nullptr, 16));
      }
      std::string decoded;
      if (s.set == CharacterSet::kAsIs) {
        decoded = bytes;
      } else if (s.set == CharacterSet::kIso2022Jp) {
        if (!ReferenceJis(bytes, decoded)) {
          refuse(qv::texts::kHl7NotJis);
          return {};
        }
      } else {
        std::size_t at = 0;
        std::string reason;
        if (!ReferenceUtf8(bytes, decoded, at, reason)) {
          refuse(reason);
          return {};
        }
      }
      for (std::size_t k = 0; k < decoded.size(); ++k) {
        if (decoded[k] == '\r' && k + 1 < decoded.size() && decoded[k + 1] == '\n') continue;
        out += decoded[k] == '\r' ? '\n' : decoded[k];
      }
    } else if (content == ".br" ||
               (content.starts_with(".sp") && digits(content.substr(3), false))) {
      out += '\n';
    } else if (content.starts_with(".sk") && digits(content.substr(3), false)) {
      out += ' ';
    } else if (content == ".fi" || content == ".nf" || content == ".ce" ||
               ((content.starts_with(".in") || content.starts_with(".ti")) &&
                digits(content.substr(3), true))) {
    } else {
      out += written;
    }
  }
  return out;
}

int FieldOf(std::string_view decoded_prefix, char separator, bool header) {
  int count = 0;
  for (const std::string& c : CharactersOf(decoded_prefix)) count += c == std::string(1, separator);
  return header && count > 0 ? count + 1 : count;
}

// The segment's bytes in Shift-JIS, or the refusal.
std::optional<std::string> Decode(std::string_view line, std::size_t number, CharacterSet set,
                                  char separator, std::optional<Refused>& refused) {
  const bool header = line.starts_with("MSH");
  const std::string name(line.substr(0, 3));
  std::string out;
  if (set == CharacterSet::kAsIs) return std::string(line);
  if (set == CharacterSet::kIso2022Jp) {
    if (ReferenceJis(line, out)) return out;
    refused =
        Refused{number, name, FieldOf(out, separator, header), std::string(qv::texts::kHl7NotJis)};
    return std::nullopt;
  }
  std::size_t at = 0;
  std::string reason;
  if (ReferenceUtf8(line, out, at, reason)) return out;
  int count = 0;
  for (std::size_t i = 0; i < at; ++i) count += line[i] == separator;
  refused = Refused{number, name, header && count > 0 ? count + 1 : count, reason};
  return std::nullopt;
}

struct Reading {
  std::vector<RefSegment> segments;
  std::optional<Refused> refused;  // where the reading stopped
};

Reading ReadFile(std::string_view bytes) {
  Reading reading;
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::vector<std::string_view> lines;
  for (std::size_t i = 0, start = 0; i <= bytes.size(); ++i) {
    if (i == bytes.size() || bytes[i] == '\r' || bytes[i] == '\n') {
      if (i < bytes.size() || start < i) lines.push_back(bytes.substr(start, i - start));
      if (i + 1 < bytes.size() && bytes[i] == '\r' && bytes[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  qv::hl7::Delimiters d;
  CharacterSet set = CharacterSet::kAsIs;
  bool seen = false;
  const auto refuse = [&](std::size_t line, std::string_view segment, int field,
                          std::string_view reason) {
    reading.refused = Refused{line, std::string(segment), field, std::string(reason)};
  };
  const auto capital = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    const std::size_t number = n + 1;
    if (line.empty()) continue;
    const bool header = line.starts_with("MSH");
    const bool named = line.size() >= 3 && capital(line[0]) && capital(line[1]) && capital(line[2]);
    if (!seen && !header) {
      refuse(number, named ? line.substr(0, 3) : "", 0, qv::texts::kHl7NoHeader);
      return reading;
    }
    if (header) {
      if (line.size() < 8) {
        refuse(number, "MSH", line.size() < 4 ? 1 : 2, qv::texts::kHl7Truncated);
        return reading;
      }
      const auto usable = [](char c) {
        return c >= 0x21 && c <= 0x7E && !std::isalnum(static_cast<unsigned char>(c));
      };
      if (!usable(line[3])) {
        refuse(number, "MSH", 1, qv::texts::kHl7BadDelimiters);
        return reading;
      }
      const std::string five(line.substr(3, 5));
      bool good = true;
      for (std::size_t i = 1; i < 5; ++i) {
        good = good && usable(five[i]) && five.substr(0, i).find(five[i]) == std::string::npos;
      }
      if (!good || (line.size() > 8 && line[8] != line[3])) {
        refuse(number, "MSH", 2, qv::texts::kHl7BadDelimiters);
        return reading;
      }
      d = {five[0], five[1], five[2], five[3], five[4]};
      const auto declared_in = [&](const std::string& decoded) {
        const RefSegment s = SplitSegment(decoded, true, d);
        return s.fields.size() > 18 ? Join(s.fields[18]) : std::string();
      };
      std::optional<CharacterSet> chosen;
      for (const CharacterSet candidate :
           {CharacterSet::kUtf8, CharacterSet::kIso2022Jp, CharacterSet::kAsIs}) {
        std::optional<Refused> ignored;
        const std::optional<std::string> decoded =
            Decode(line, number, candidate, d.field, ignored);
        if (decoded && qv::hl7::CharacterSetOf(declared_in(*decoded), d.repetition) == candidate) {
          chosen = candidate;
          break;
        }
      }
      if (!chosen) {
        const std::string msh18 = declared_in(std::string(line));
        const std::optional<CharacterSet> declared = qv::hl7::CharacterSetOf(msh18, d.repetition);
        std::optional<Refused> refused;
        if (declared && !Decode(line, number, *declared, d.field, refused)) {
          reading.refused = refused;
          return reading;
        }
        refuse(number, "MSH", 18, msh18 + std::string(qv::texts::kHl7UnknownCharacterSetSuffix));
        return reading;
      }
      set = *chosen;
      seen = true;
    } else if (!named || (line.size() > 3 && line[3] != d.field)) {
      refuse(number, "", 0, qv::texts::kHl7NotASegment);
      return reading;
    }
    std::optional<Refused> refused;
    const std::optional<std::string> decoded = Decode(line, number, set, d.field, refused);
    if (!decoded) {
      reading.refused = refused;
      return reading;
    }
    RefSegment s = SplitSegment(*decoded, header, d);
    s.line = number;
    s.set = set;
    reading.segments.push_back(std::move(s));
  }
  if (!seen) refuse(1, "", 0, qv::texts::kHl7NoHeader);
  return reading;
}

// ---------------------------------------------------------------------------
// Results

struct RefResult {
  std::string code, text, value, comparator, number, status;
  std::vector<std::string> flags;
};

struct RefResults {
  std::vector<RefResult> results;
  std::optional<Refused> refused;
};

RefResults ReadResults(const Reading& reading) {
  RefResults out;
  std::optional<Refused> refused;
  // The reader stops at the first refusal: later places are not read.
  const auto text = [&](const RefSegment& s, int f, int r = 0, int c = 0, int sub = 0) {
    return refused ? std::string() : Text(s, f, r, c, sub, refused);
  };
  const auto stop = [&](const RefSegment& s, int field, std::string reason) {
    out.refused = Refused{s.line, s.name, field, std::move(reason)};
  };
  bool patient = false;
  std::optional<qv::hl7::Date> birth;
  std::string specimen, order, time;
  const auto count = [](const RefSegment& s) { return static_cast<int>(s.fields.size()) - 1; };
  const auto raw = [](const RefSegment& s, int f, int r = 0, int c = 0) {
    const std::optional<Chars>& place = Place(s, f, r, c, 0);
    return place ? Join(*place) : std::string();
  };
  for (const RefSegment& s : reading.segments) {
    refused.reset();
    if (s.header) {
      if (count(s) < 9) return stop(s, 9, std::string(qv::texts::kHl7Truncated)), out;
      const std::string type = raw(s, 9, 1, 1) + "^" + raw(s, 9, 1, 2);
      if (type != "OUL^R22" && type != "ORU^R01") {
        const std::string shown = text(s, 9, 1);
        if (refused) return out.refused = refused, out;
        return stop(s, 9, shown + std::string(qv::texts::kHl7NotResultsSuffix)), out;
      }
      patient = false;
      birth.reset();
      specimen.clear();
      order.clear();
      time.clear();
    } else if (s.name == "PID") {
      // Each place as the reader reads it, in its order, so that a refusal
      // of one comes where the reader's does.
      (void)text(s, 3, 1, 1);
      const int names = static_cast<int>(
          SplitAt(s.fields.size() > 5 ? s.fields[5] : Chars{}, s.delimiters.repetition).size());
      for (int r = 1; !refused && r <= (s.fields.size() > 5 && !s.fields[5].empty() ? names : 0);
           ++r) {
        const std::string family = text(s, 5, r, 1);
        const std::string given = text(s, 5, r, 2);
        if (!family.empty() || !given.empty()) break;
      }
      const std::string born = refused ? "" : text(s, 7, 1, 1);
      if (refused) return out.refused = refused, out;
      birth.reset();
      if (!born.empty()) {
        birth = qv::hl7::ParseDate(born);
        if (!birth) return stop(s, 7, born + std::string(qv::texts::kHl7NotADateSuffix)), out;
      }
      (void)text(s, 8);
      if (refused) return out.refused = refused, out;
      patient = true;
      specimen.clear();
      order.clear();
      time.clear();
    } else if (s.name == "SPM" || s.name == "OBR") {
      const int field = s.name == "SPM" ? 17 : 7;
      const std::string value = text(s, field, 1, 1);
      if (refused) return out.refused = refused, out;
      if (!value.empty() && !qv::hl7::ParseDate(value)) {
        return stop(s, field, value + std::string(qv::texts::kHl7NotADateSuffix)), out;
      }
      if (s.name == "SPM") {
        specimen = value;
        order.clear();
      } else {
        order = value;
      }
      const std::string now = specimen.empty() ? order : specimen;
      if (now != time) {
        time = now;
        if (birth && !time.empty()) {
          const std::optional<long double> age =
              qv::hl7::AgeInYears(*birth, *qv::hl7::ParseDate(time));
          if (!age) return stop(s, field, std::string(qv::texts::kHl7CollectedBeforeBirth)), out;
          if (*age > 150) return stop(s, field, std::string(qv::texts::kHl7AgeOver150)), out;
        }
      }
    } else if (s.name == "OBX") {
      if (!patient) return stop(s, 0, std::string(qv::texts::kHl7NoPatient)), out;
      if (count(s) < 11) return stop(s, 11, std::string(qv::texts::kHl7Truncated)), out;
      RefResult r;
      const std::string type = text(s, 2);
      r.code = text(s, 3, 1, 1);
      r.text = text(s, 3, 1, 2);
      for (int c = 3; c <= 6; ++c) (void)text(s, 3, 1, c);
      if (refused) return out.refused = refused, out;
      const std::vector<Chars> reps =
          SplitAt(s.fields.size() > 5 ? s.fields[5] : Chars{}, s.delimiters.repetition);
      const int repetitions =
          s.fields.size() > 5 && !s.fields[5].empty() ? static_cast<int>(reps.size()) : 0;
      if ((type == "NM" || type == "SN") && repetitions > 1) {
        return stop(s, 5, std::string(qv::texts::kHl7RepeatedNumber)), out;
      }
      if (type == "SN") {
        std::string parts[4];
        for (int c = 0; c < 4; ++c) parts[c] = text(s, 5, 1, c + 1);
        if (refused) return out.refused = refused, out;
        static const std::regex comparator("|<|>|<=|>=|=|<>");
        static const std::regex separator("|[-+/.:]");
        static const std::regex number("([+-]?([0-9]+[.]?[0-9]*|[.][0-9]+))?");
        const bool readable =
            std::regex_match(parts[0], comparator) && std::regex_match(parts[2], separator) &&
            std::regex_match(parts[1], number) && std::regex_match(parts[3], number) &&
            (!parts[1].empty() || (parts[0] + parts[2] + parts[3]).empty()) &&
            (parts[3].empty() || !parts[2].empty()) && raw(s, 5, 1, 5).empty();
        if (!readable) {
          return stop(s, 5, raw(s, 5) + std::string(qv::texts::kHl7NotStructuredNumericSuffix)),
                 out;
        }
        r.value = parts[0] + parts[1] + parts[2] + parts[3];
        if (parts[2].empty()) {
          r.comparator = parts[0];
          r.number = parts[1];
        }
      } else if (type == "ST" || type == "TX" || type == "FT" || type == "CWE" || type == "CE" ||
                 type == "CNE") {
        const bool coded = type[0] == 'C';
        for (int i = 1; i <= repetitions; ++i) {
          if (i > 1) r.value += '\n';
          if (!coded) {
            r.value += text(s, 5, i);
          } else {
            for (const int c : {2, 5, 9, 1, 4}) {
              const std::string part = text(s, 5, i, c);
              if (refused) break;
              if (!part.empty()) {
                r.value += part;
                break;
              }
            }
          }
          if (refused) break;
        }
      } else {
        r.value = text(s, 5);
      }
      (void)text(s, 6, 1, 1);
      (void)text(s, 6, 1, 2);
      (void)text(s, 7);
      if (refused) return out.refused = refused, out;
      const std::vector<Chars> flags =
          SplitAt(s.fields.size() > 8 ? s.fields[8] : Chars{}, s.delimiters.repetition);
      for (std::size_t i = 0; i < flags.size() && s.fields.size() > 8 && !s.fields[8].empty();
           ++i) {
        if (flags[i].empty()) continue;
        r.flags.push_back(text(s, 8, static_cast<int>(i + 1)));
      }
      r.status = text(s, 11);
      if (refused) return out.refused = refused, out;
      out.results.push_back(std::move(r));
    }
  }
  return out;
}

std::string Describe(const std::optional<Refused>& refused) {
  return refused ? Quoted(refused->Message()) : std::string("(none)");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const Reading reading = ReadFile(input);

  // The segments, place by place.
  std::size_t index = 0;
  std::optional<std::string> shipped_refusal;
  try {
    for (qv::hl7::MessageReader reader(input); reader.Next(); ++index) {
      const qv::hl7::Segment& segment = reader.segment();
      FUZZ_CHECK(index < reading.segments.size(), "a segment the reference does not read, line " +
                                                      std::to_string(segment.line()) + " in " +
                                                      Quoted(input));
      const RefSegment& ref = reading.segments[index];
      const std::string where = "line " + std::to_string(ref.line) + " of " + Quoted(input);
      FUZZ_CHECK(segment.line() == ref.line && segment.name() == ref.name &&
                     reader.begins_message() == ref.header && segment.character_set() == ref.set,
                 "another segment: " + Quoted(segment.name()) + " at " +
                     std::to_string(segment.line()) + ", expected " + where);
      FUZZ_CHECK(segment.field_count() == static_cast<int>(ref.fields.size()) - 1,
                 "another field count at " + where);
      const auto check = [&](int f, int r, int c, int s) {
        const std::optional<Chars>& place = Place(ref, f, r, c, s);
        const std::string raw = place ? Join(*place) : std::string();
        const std::string at = std::to_string(f) + "." + std::to_string(r) + "." +
                               std::to_string(c) + "." + std::to_string(s) + " at " + where;
        FUZZ_CHECK(segment.Raw(f, r, c, s) == raw, "raw " + Quoted(segment.Raw(f, r, c, s)) +
                                                       ", expected " + Quoted(raw) + ", " + at);
        std::optional<Refused> refused;
        const std::string text = Text(ref, f, r, c, s, refused);
        try {
          const std::string shipped = segment.Text(f, r, c, s);
          std::string scratch = "x";
          FUZZ_CHECK(segment.TextOf(segment.Raw(f, r, c, s), f, scratch) == shipped &&
                         scratch.size() <= 1 + segment.Raw(f, r, c, s).size(),
                     "TextOf is not Text, " + at);
          FUZZ_CHECK(!refused, "text " + Quoted(shipped) + " where the reference refuses " +
                                   Describe(refused) + ", " + at);
          FUZZ_CHECK(shipped == text,
                     "text " + Quoted(shipped) + ", expected " + Quoted(text) + ", " + at);
        } catch (const qv::hl7::MessageRefusal& refusal) {
          FUZZ_CHECK(refused && refusal.message() == refused->Message(),
                     "refused " + Quoted(refusal.message()) + ", expected " + Describe(refused) +
                         ", " + at);
        }
      };
      const int fields = static_cast<int>(ref.fields.size());
      for (int f = 0; f <= fields; ++f) {
        check(f, 0, 0, 0);
        const int reps =
            f < fields ? static_cast<int>(SplitAt(ref.fields[f], ref.delimiters.repetition).size())
                       : 0;
        for (int r = 1; r <= reps + 1; ++r) {
          check(f, r, 0, 0);
          const std::optional<Chars>& rep = Place(ref, f, r, 0, 0);
          const int comps =
              rep ? static_cast<int>(SplitAt(*rep, ref.delimiters.component).size()) : 0;
          std::vector<std::string_view> parts(static_cast<std::size_t>(comps + 1));
          segment.Components(f, r, parts.data(), comps + 1);
          for (int c = 1; c <= comps + 1; ++c) {
            FUZZ_CHECK(parts[static_cast<std::size_t>(c - 1)] == segment.Raw(f, r, c),
                       "component " + std::to_string(c) + " of " + std::to_string(f) + "." +
                           std::to_string(r) + " is " +
                           Quoted(parts[static_cast<std::size_t>(c - 1)]) + ", not " +
                           Quoted(segment.Raw(f, r, c)) + " at " + where);
            check(f, r, c, 0);
            const std::optional<Chars>& comp = Place(ref, f, r, c, 0);
            const int subs =
                comp ? static_cast<int>(SplitAt(*comp, ref.delimiters.subcomponent).size()) : 0;
            for (int s = 1; s <= subs + 1; ++s) check(f, r, c, s);
          }
        }
      }
    }
  } catch (const qv::hl7::MessageRefusal& refusal) {
    shipped_refusal = refusal.message();
  }
  FUZZ_CHECK(shipped_refusal.has_value() == reading.refused.has_value() &&
                 (!shipped_refusal || *shipped_refusal == reading.refused->Message()),
             "the reader refused " + (shipped_refusal ? Quoted(*shipped_refusal) : "nothing") +
                 ", expected " + Describe(reading.refused) + " in " + Quoted(input));
  FUZZ_CHECK(shipped_refusal || index == reading.segments.size(),
             "the reader read " + std::to_string(index) + " segments of " +
                 std::to_string(reading.segments.size()) + " in " + Quoted(input));
  if (reading.refused) return 0;

  // The results.
  const RefResults expected = ReadResults(reading);
  std::vector<qv::hl7::Result> results;
  std::optional<std::string> refused;
  std::size_t grouped = 0;
  try {
    qv::hl7::ResultReader reader(input);
    while (const qv::hl7::ResultView* result = reader.Next()) {
      results.push_back(qv::hl7::ToResult(*result));
    }
    for (const qv::hl7::ResultGroup& group : qv::hl7::ReadResultGroups(input)) {
      grouped += group.results.size();
    }
  } catch (const qv::hl7::MessageRefusal& refusal) {
    refused = refusal.message();
  }
  FUZZ_CHECK(refused.has_value() == expected.refused.has_value() &&
                 (!refused || *refused == expected.refused->Message()),
             "the results refused " + (refused ? Quoted(*refused) : "nothing") + ", expected " +
                 Describe(expected.refused) + " in " + Quoted(input));
  if (refused) return 0;
  FUZZ_CHECK(results.size() == expected.results.size() && grouped == results.size(),
             "another count of results in " + Quoted(input));
  for (std::size_t i = 0; i < results.size(); ++i) {
    const qv::hl7::Result& r = results[i];
    const RefResult& e = expected.results[i];
    FUZZ_CHECK(r.code == e.code && r.text == e.text && r.value == e.value &&
                   r.comparator == e.comparator && r.number == e.number && r.status == e.status &&
                   r.abnormal_flags == e.flags,
               "result " + std::to_string(i + 1) + ": " + Quoted(r.value) + " " +
                   Quoted(r.comparator) + " " + Quoted(r.number) + ", expected " + Quoted(e.value) +
                   " " + Quoted(e.comparator) + " " + Quoted(e.number) + " in " + Quoted(input));
  }
  return 0;
}
