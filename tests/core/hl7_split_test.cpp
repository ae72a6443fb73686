// Segments split by the reader, which finds the delimiters of many bytes at
// once and then takes out those that are the trail byte of a Shift-JIS pair,
// against a split written out from the rules: the bytes cut into
// characters one at a time, then into fields, repetitions, components and
// subcomponents at delimiter characters. Every place (and one past the last
// of each), the field and repetition counts and the components must be the
// same, for segments of random characters and for those where the cases
// meet: a trail byte equal to a delimiter, a pair across 64 bytes, a lead
// byte at the end.
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "hl7/message.h"
#include "text/sjis.h"

namespace qv::hl7 {
namespace {

using Chars = std::vector<std::string>;

Chars CharactersOf(std::string_view bytes) {
  Chars chars;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const std::size_t n =
        c >= 0x80 && i + 1 < bytes.size() && IsSjisPair(c, static_cast<unsigned char>(bytes[i + 1]))
            ? 2
            : 1;
    chars.emplace_back(bytes.substr(i, n));
    i += n;
  }
  return chars;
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

std::string Join(const Chars& chars) {
  std::string out;
  for (const std::string& c : chars) out += c;
  return out;
}

bool Holds(const Chars& chars, char delimiter) {
  for (const std::string& c : chars) {
    if (c.size() == 1 && c[0] == delimiter) return true;
  }
  return false;
}

// A segment as the rules split it: its fields as characters, numbered as
// Segment numbers them (in MSH, MSH-1 is the separator and MSH-2 the four
// characters after it).
struct Literal {
  Delimiters d;
  bool header = false;
  std::vector<Chars> fields;  // [0] is the name

  Literal(std::string_view bytes, const Delimiters& delimiters) : d(delimiters) {
    header = bytes.starts_with("MSH");
    if (header) {
      fields.push_back(CharactersOf(bytes.substr(0, 3)));
      fields.push_back(Chars{std::string(1, d.field)});
      fields.push_back(CharactersOf(bytes.substr(4, 4)));
      const std::vector<Chars> rest = SplitAt(CharactersOf(bytes.substr(8)), d.field);
      fields.back().insert(fields.back().end(), rest[0].begin(), rest[0].end());
      fields.insert(fields.end(), rest.begin() + 1, rest.end());
    } else {
      fields = SplitAt(CharactersOf(bytes), d.field);
    }
  }
  int field_count() const { return static_cast<int>(fields.size()) - 1; }

  std::string Raw(int field, int repetition, int component, int subcomponent) const {
    if (field < 1 || field >= static_cast<int>(fields.size())) return "";
    const Chars& whole = fields[static_cast<std::size_t>(field)];
    if (header && field <= 2) {
      return repetition <= 1 && component <= 1 && subcomponent <= 1 ? Join(whole) : "";
    }
    if (!Holds(whole, d.repetition) && !Holds(whole, d.component) &&
        !Holds(whole, d.subcomponent)) {
      return repetition <= 1 && component <= 1 && subcomponent <= 1 ? Join(whole) : "";
    }
    const auto part = [](const Chars& outer, char delimiter, int n) -> Chars {
      const std::vector<Chars> parts = SplitAt(outer, delimiter);
      return n >= 1 && n <= static_cast<int>(parts.size()) ? parts[static_cast<std::size_t>(n - 1)]
                                                           : Chars{};
    };
    if (repetition == 0) return Join(whole);
    const Chars one = part(whole, d.repetition, repetition);
    if (component == 0) return Join(one);
    const Chars inner = part(one, d.component, component);
    if (subcomponent == 0) return Join(inner);
    return Join(part(inner, d.subcomponent, subcomponent));
  }

  int RepetitionCount(int field) const {
    const std::string whole = Raw(field, 0, 0, 0);
    if (whole.empty()) return 0;
    if (header && field <= 2) return 1;  // the delimiters themselves
    return static_cast<int>(SplitAt(fields[static_cast<std::size_t>(field)], d.repetition).size());
  }
};

// Every place of `segment` against the rules' split of its bytes.
void ExpectSplitAsTheRulesSay(const Segment& segment) {
  const Literal literal(segment.bytes(), segment.delimiters());
  const std::string shown = "in \"" + std::string(segment.bytes()) + "\"";
  ASSERT_EQ(segment.field_count(), literal.field_count()) << shown;
  EXPECT_EQ(segment.name(), Join(literal.fields[0])) << shown;
  for (int f = 0; f <= literal.field_count() + 1; ++f) {
    ASSERT_EQ(segment.RepetitionCount(f), literal.RepetitionCount(f)) << f << " " << shown;
    const int reps = literal.RepetitionCount(f) + 1;
    for (int r = -1; r <= reps; ++r) {
      std::string_view parts[4];
      segment.Components(f, r, parts, 4);
      for (int c = -1; c <= 5; ++c) {
        // Repetition 0 is the whole field, which Raw does not split further.
        if (r != 0 && c >= 1 && c <= 4) {
          ASSERT_EQ(parts[c - 1], literal.Raw(f, r, c, 0)) << f << "." << r << "." << c << shown;
        }
        for (int s = -1; s <= 3; ++s) {
          ASSERT_EQ(segment.Raw(f, r, c, s), literal.Raw(f, r, c, s))
              << f << "." << r << "." << c << "." << s << " " << shown;
        }
      }
    }
  }
}

// The segments after the MSH of a message with these delimiters, and the MSH.
std::vector<Segment> Read(const std::string& header, const std::vector<std::string>& segments) {
  std::string bytes = header + "\r";
  for (const std::string& segment : segments) bytes += segment + "\r";
  std::vector<Segment> read;
  for (const Message& message : ReadMessages(bytes)) {
    read.insert(read.end(), message.segments.begin(), message.segments.end());
  }
  return read;
}

// What random segments are made of: the delimiters, pairs whose trail byte
// is one ("ソ" 83 5C, "－" 81 7C, "×" 81 7E, "ゾ" 83 5E) or is 80 or over,
// a half-width katakana, a lead byte before a byte no pair takes (81 20),
// bytes no character begins with (80, FD), and plain text.
std::vector<std::string> Pieces(const Delimiters& d) {
  return {std::string(1, d.field),
          std::string(1, d.repetition),
          std::string(1, d.component),
          std::string(1, d.subcomponent),
          std::string(1, d.escape),
          "\x83\x5C",
          "\x81\x7C",
          "\x81\x7E",
          "\x83\x5E",
          "\x82\xA0",
          "\x88\x9F",
          "\xB1",
          "\x81 ",
          "\x80",
          "\xFD",
          "\x81",
          "A",
          "7.2",
          "mg/dL"};
}

TEST(SegmentSplit, GivesThePlacesTheRulesGiveForTrickyBytes) {
  const std::vector<std::string> segments = {
      "OBX|1|NM|3A010^\x83\x5C\x83\x5C^JC10||7.2|g/dL",
      "ZZZ|\x83\x5C|\x81\x7C^\x81\x7E~\x83\x5E&x",
      // A pair across the 64th and 65th bytes, its trail "|", and one with
      // a trail of 80 or over.
      "ZZZ|" + std::string(59, 'a') + "\x83|b|" + std::string(60, 'c') + "\x88\x9F|d",
      "ZZZ|" + std::string(59, 'a') + "\x88\x9F^e",
      // A lead byte at the very end, and before one.
      "ZZZ|a^b|\x81",
      "ZZZ|" + std::string(60, 'x') + "\x83",
      // Delimiters only, across several blocks.
      "ZZZ" + std::string(200, '|'),
      "ZZZ|" + std::string(130, '^') + "~" + std::string(70, '&'),
      "ZZZ",
      "ZZZ|",
  };
  for (const Segment& segment : Read("MSH|^~\\&|LAB|\x83\x5C^x|||||||||||||", segments)) {
    ExpectSplitAsTheRulesSay(segment);
  }
  // Other delimiters: a trail byte that equals "\" is no escape, nor is "|"
  // a separator, and the trail of "　" (81 40) is no "@".
  for (const Segment& segment :
       Read("MSH#!$%@#x#y!z", {"PID#\x83\x5C#a!b$c%d@e#\x81\x7C!f\x81\x40@g"})) {
    ExpectSplitAsTheRulesSay(segment);
  }
}

TEST(SegmentSplit, GivesThePlacesTheRulesGiveForRandomSegments) {
  std::mt19937 random(7);
  for (const std::string header : {"MSH|^~\\&", "MSH^|&~!"}) {
    const Delimiters d{header[3], header[4], header[5], header[6], header[7]};
    const std::vector<std::string> pieces = Pieces(d);
    std::vector<std::string> segments;
    for (int n = 0; n < 300; ++n) {
      std::string segment = "ZZZ";
      segment += d.field;
      const std::size_t length = random() % 90;
      for (std::size_t i = 0; i < length; ++i) segment += pieces[random() % pieces.size()];
      segments.push_back(segment);
    }
    for (const Segment& segment : Read(header + d.field + "A" + d.field + "\x83\x5C", segments)) {
      ExpectSplitAsTheRulesSay(segment);
    }
  }
}

}  // namespace
}  // namespace qv::hl7
