// Records of a result file cut into fields: RFC 4180 quoting, line ends,
// spaces, fixed widths and the double-byte characters they may cut.
#include "convert/record_splitter.h"

#include <array>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/sjis.h"

namespace qv {
namespace {

struct Cut {
  std::vector<std::string> fields;  // the wanted ones, in slot order
  SplitError error = SplitError::kNone;
  std::size_t fields_seen = 0;
  std::size_t line_ends = 0;

  friend bool operator==(const Cut&, const Cut&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Cut& c) {
    out << "{";
    for (const std::string& f : c.fields) out << ::testing::PrintToString(f) << " ";
    return out << "error " << static_cast<int>(c.error) << ", " << c.fields_seen << " fields, "
               << c.line_ends << " line ends}";
  }
};

// Every record of `text`, with the fields of `columns` (from 1) wanted.
std::vector<Cut> SplitAll(std::string_view text, Delimiter delimiter, bool quotes,
                          std::vector<std::uint32_t> widths, std::vector<int> columns) {
  std::vector<int> slots;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (slots.size() < static_cast<std::size_t>(columns[i])) slots.resize(columns[i], -1);
    slots[columns[i] - 1] = static_cast<int>(i);
  }
  const RecordSplitter splitter(delimiter, quotes, widths, slots);
  std::vector<Cut> cuts;
  std::array<std::string_view, 8> fields;
  std::string scratch;
  for (std::size_t at = 0; at < text.size();) {
    const RecordSplit record =
        splitter.Split(text, at, std::span(fields).first(columns.size()), scratch);
    Cut cut{{}, record.error, record.fields, record.line_ends};
    if (record.error == SplitError::kNone) {
      for (std::size_t i = 0; i < columns.size(); ++i) cut.fields.emplace_back(fields[i]);
    }
    cuts.push_back(cut);
    EXPECT_GT(record.next, at);
    if (record.next <= at) break;
    at = record.next;
  }
  return cuts;
}

TEST(RecordSplitterTest, CommaWithQuotes) {
  struct Case {
    std::string text;
    std::vector<Cut> records;  // fields 1, 2 and 3 wanted
  };
  using E = SplitError;
  const Case cases[] = {
      {"a,b,c\r\nd,e,f\r\n",
       {{{"a", "b", "c"}, E::kNone, 3, 1}, {{"d", "e", "f"}, E::kNone, 3, 1}}},
      // The last line end is optional; CR and LF alone end a record too.
      {"a,b,c", {{{"a", "b", "c"}, E::kNone, 3, 0}}},
      {"a,b,c\rd,e,f\ng,h,i",
       {{{"a", "b", "c"}, E::kNone, 3, 1},
        {{"d", "e", "f"}, E::kNone, 3, 1},
        {{"g", "h", "i"}, E::kNone, 3, 0}}},
      // A quoted field holds the delimiter, doubled quotes and line breaks.
      {"\"a,b\",\"say \"\"hi\"\"\",c\r\n", {{{"a,b", "say \"hi\"", "c"}, E::kNone, 3, 1}}},
      {"\"two\r\nlines\",\"x\ry\",\"p\nq\"\r\n",
       {{{"two\r\nlines", "x\ry", "p\nq"}, E::kNone, 3, 4}}},
      {"\"\",\"\"\"\",\"\"\"\"\"\"\r\n", {{{"", "\"", "\"\""}, E::kNone, 3, 1}}},
      // Spaces around a field are not part of it, inside quotes or not.
      {" a , \" b \" ,c \r\n", {{{"a", "\" b \"", "c"}, E::kNone, 3, 1}}},
      {"\" a \",b,c", {{{"a", "b", "c"}, E::kNone, 3, 0}}},
      // A quote that does not open a field is a byte of it.
      {"a\"b,c\"\",d", {{{"a\"b", "c\"\"", "d"}, E::kNone, 3, 0}}},
      // Missing fields are counted; more are not read.
      {"a,b\r\n", {{{"a", "b", ""}, E::kNone, 2, 1}}},
      {"a,b,\r\n", {{{"a", "b", ""}, E::kNone, 3, 1}}},
      {"a,b,c,d,\"e\r\nf\",g\r\nh,i,j",
       {{{"a", "b", "c"}, E::kNone, 3, 2}, {{"h", "i", "j"}, E::kNone, 3, 0}}},
      {"a,b,c,\"d,e", {{{}, E::kUnclosedQuote, 3, 0}}},
      // Errors: text after a closing quote ends at the line end; an open
      // quote takes the rest of the text.
      {"\"ab\"c,d,e\r\nf,g,h\r\n",
       {{{}, E::kTextAfterQuote, 1, 1}, {{"f", "g", "h"}, E::kNone, 3, 1}}},
      {"a,\"b\r\nc,d\r\n", {{{}, E::kUnclosedQuote, 2, 2}}},
      // Shift-JIS: no trail byte is a comma or a quote (ソ is 83 5C, 表 95 5C).
      {"\x83\x5C,\"\x95\x5C\",\xB1\r\n", {{{"\x83\x5C", "\x95\x5C", "\xB1"}, E::kNone, 3, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(SplitAll(c.text, Delimiter::kComma, true, {}, {1, 2, 3}), c.records);
  }
}

TEST(RecordSplitterTest, WithoutQuotesAndWithTabs) {
  // Without quoting, a quote is a byte like any other.
  EXPECT_EQ(SplitAll("\"a,b\",c\r\n", Delimiter::kComma, false, {}, {1, 2, 3}),
            (std::vector<Cut>{{{"\"a", "b\"", "c"}, SplitError::kNone, 3, 1}}));
  EXPECT_EQ(
      SplitAll("\"a\r\nb\"", Delimiter::kComma, false, {}, {1}),
      (std::vector<Cut>{{{"\"a"}, SplitError::kNone, 1, 1}, {{"b\""}, SplitError::kNone, 1, 0}}));
  // A tab layout keeps commas in its fields.
  EXPECT_EQ(SplitAll("a,b\t\"c\td\"\te\r\n", Delimiter::kTab, true, {}, {1, 2, 3}),
            (std::vector<Cut>{{{"a,b", "c\td", "e"}, SplitError::kNone, 3, 1}}));
}

TEST(RecordSplitterTest, OnlyTheWantedFieldsInTheirSlots) {
  // Fields 4 and 2 wanted, in that order.
  EXPECT_EQ(SplitAll("a,\"b\"\"\",c,d,e,\"f\r\n\",g\r\n", Delimiter::kComma, true, {}, {4, 2}),
            (std::vector<Cut>{{{"d", "b\""}, SplitError::kNone, 4, 2}}));
}

// A record read byte by byte as the rules say: what Split gives of it.
struct LiteralRecord {
  std::vector<std::string> fields;  // by column, from 1, every field the record has
  SplitError error = SplitError::kNone;
  std::size_t line_ends = 0;
  std::size_t next = 0;
  std::vector<std::size_t> starts;  // where each field starts
};

LiteralRecord LiteralSplit(std::string_view t, std::size_t i, char delimiter, bool quotes) {
  LiteralRecord record;
  const auto line_end = [&](std::size_t k) { return t[k] == '\r' || t[k] == '\n'; };
  const auto past_line_end = [&](std::size_t k) {
    return t[k] == '\r' && k + 1 < t.size() && t[k + 1] == '\n' ? k + 2 : k + 1;
  };
  const auto trim = [](std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  for (;;) {
    record.starts.push_back(i);
    std::string value;
    if (quotes && i < t.size() && t[i] == '"') {
      ++i;
      bool closed = false;
      while (i < t.size()) {
        if (t[i] == '"') {
          if (i + 1 < t.size() && t[i + 1] == '"') {
            value += '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        if (t[i] == '\n' || (t[i] == '\r' && !(i + 1 < t.size() && t[i + 1] == '\n'))) {
          ++record.line_ends;
        }
        value += t[i++];
      }
      if (!closed) {
        record.error = SplitError::kUnclosedQuote;
        record.next = t.size();
        return record;
      }
      if (i < t.size() && t[i] != delimiter && !line_end(i)) {
        record.error = SplitError::kTextAfterQuote;
        while (i < t.size() && !line_end(i)) ++i;
        if (i < t.size()) ++record.line_ends;
        record.next = i < t.size() ? past_line_end(i) : i;
        return record;
      }
    } else {
      while (i < t.size() && t[i] != delimiter && !line_end(i)) value += t[i++];
    }
    record.fields.push_back(trim(value));
    if (i >= t.size()) {
      record.next = i;
      return record;
    }
    if (t[i] != delimiter) {
      ++record.line_ends;
      record.next = past_line_end(i);
      return record;
    }
    ++i;
  }
}

// Records of every shape the bytes below can make, Split against the
// literal reading with a few columns wanted (one of them marked), and
// SplitFrom at the marked field against Split.
TEST(RecordSplitterTest, AsTheLiteralReadingOfEveryShape) {
  static const char* const kPieces[] = {"a",          "bc",      " ",        ",",      ",",
                                        ",",          "\t",      "\"",       "\"\"",   "\r\n",
                                        "\r",         "\n",      "\x83\x5C", "\x95\"", "\"x,y\"",
                                        "\"p\r\nq\"", "\" s \"", "\"\"\"\"", "0.1",    "ｱ"};
  std::mt19937 random(31);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int pieces = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < pieces; ++i) text += kPieces[random() % std::size(kPieces)];
    if (text.size() < 80 && random() % 3 == 0) text = std::string(60, 'z') + "," + text;
    // Records with more than 128 bytes after them, and one that ends past them.
    if (random() % 2 == 0) text += "\r\n" + std::string(random() % 2 ? 140 : 40, 'w');
    const char delimiter = random() % 4 == 0 ? '\t' : ',';
    const bool quotes = random() % 5 != 0;
    // Two to four wanted columns among the first eight, in random slots.
    std::vector<int> slots(1 + random() % 8, -1);
    int next_slot = 0;
    for (std::size_t c = 0; c < slots.size(); ++c) {
      if (c + 1 == slots.size() || random() % 3 == 0) slots[c] = next_slot++;
    }
    RecordSplitter splitter(delimiter == '\t' ? Delimiter::kTab : Delimiter::kComma, quotes, {},
                            slots);
    const std::size_t marked = 1 + random() % slots.size();
    splitter.MarkField(marked);
    SCOPED_TRACE(::testing::PrintToString(text) + " slots " + ::testing::PrintToString(slots) +
                 " marked " + std::to_string(marked) + (quotes ? " quotes" : "") +
                 (delimiter == '\t' ? " tab" : ""));

    FieldMarks marks = splitter.Marks(text);
    std::array<std::string_view, 8> fields;
    std::string scratch;
    for (std::size_t at = 0; at < text.size();) {
      const LiteralRecord literal = LiteralSplit(text, at, delimiter, quotes);
      const RecordSplit record = splitter.Split(text, at, fields, scratch, marks);
      ASSERT_EQ(record.error, literal.error) << "at " << at;
      ASSERT_EQ(record.next, literal.next) << "at " << at;
      ASSERT_EQ(record.line_ends, literal.line_ends) << "at " << at;
      if (literal.error == SplitError::kNone) {
        ASSERT_EQ(record.fields, std::min(literal.fields.size(), slots.size())) << "at " << at;
        for (std::size_t c = 0; c < slots.size(); ++c) {
          if (slots[c] < 0) continue;
          const std::string expected = c < literal.fields.size() ? literal.fields[c] : "";
          ASSERT_EQ(fields[slots[c]], expected) << "column " << c + 1 << " at " << at;
        }
        ASSERT_EQ(record.marked,
                  marked <= literal.starts.size() ? literal.starts[marked - 1] : SIZE_MAX);
        if (record.marked != SIZE_MAX) {
          // The same record cut again from its marked field, with marks of their own.
          std::array<std::string_view, 8> again;
          std::string scratch_again;
          FieldMarks own = splitter.Marks(text);
          const RecordSplit from =
              splitter.SplitFrom(text, record.marked, marked, again, scratch_again, own);
          ASSERT_EQ(from.next, record.next);
          ASSERT_EQ(from.fields, marked <= slots.size() ? record.fields : 0u);
          for (std::size_t c = marked - 1; c < slots.size(); ++c) {
            if (slots[c] >= 0) {
              ASSERT_EQ(again[slots[c]], fields[slots[c]]);
            }
          }
        }
      }
      at = record.next;
    }
  }
}

TEST(RecordSplitterTest, FixedWidthsInShiftJisBytes) {
  struct Case {
    std::string text;
    std::vector<int> columns;
    std::vector<Cut> records;
  };
  using E = SplitError;
  // Widths 2, 3 and 2 bytes.
  const std::string so = "\x83\x5C";   // ソ
  const std::string kan = "\x8A\xBF";  // 漢
  const Case cases[] = {
      {"AB123xy\r\nCD456zw\r\n",
       {1, 2, 3},
       {{{"AB", "123", "xy"}, E::kNone, 3, 1}, {{"CD", "456", "zw"}, E::kNone, 3, 1}}},
      // Padding spaces are dropped; a short line has empty fields; bytes past
      // the widths are not read.
      {"A 1  x\r\n", {1, 2, 3}, {{{"A", "1", "x"}, E::kNone, 3, 1}}},
      {"AB12", {1, 2, 3}, {{{"AB", "12", ""}, E::kNone, 3, 0}}},
      {"AB123xyMORE", {1, 2, 3}, {{{"AB", "123", "xy"}, E::kNone, 3, 0}}},
      // Double-byte characters that fit.
      {so + kan + "x" + kan, {1, 2, 3}, {{{so, kan + "x", kan}, E::kNone, 3, 0}}},
      // Half-width katakana are one byte each.
      {"\xB1\xB2\xB3\xB4\xB5\xB6\xB7",
       {1, 2, 3},
       {{{"\xB1\xB2", "\xB3\xB4\xB5", "\xB6\xB7"}, E::kNone, 3, 0}}},
      // A width that ends inside a character: the fields on either side are refused.
      {"A" + kan + "12xy", {1, 2, 3}, {{{}, E::kCutCharacter, 3, 0}}},
      {"A" + kan + "12xy", {2}, {{{}, E::kCutCharacter, 3, 0}}},
      // ... unless neither is wanted.
      {"A" + kan + "12xy", {3}, {{{"xy"}, E::kNone, 3, 0}}},
      // A lead byte without its trail is a byte of its own.
      {"A\x8A"
       "123xy",
       {1, 2, 3},
       {{{"A\x8A", "123", "xy"}, E::kNone, 3, 0}}},
      // Line ends: CR LF, CR, LF; a quote means nothing.
      {"\"B123x\ry\nC",
       {1, 2},
       {{{"\"B", "123"}, E::kNone, 3, 1},
        {{"y", ""}, E::kNone, 3, 1},
        {{"C", ""}, E::kNone, 3, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(SplitAll(c.text, Delimiter::kFixed, true, {2, 3, 2}, c.columns), c.records);
  }
}

TEST(RecordSplitterTest, TheCutFieldIsNamed) {
  const std::string text = "AB1\x8A\xBFxy";  // widths 2, 2, 3: 漢 across fields 2 and 3
  const RecordSplitter splitter(Delimiter::kFixed, false, {2, 2, 3}, {0, 1, 2});
  std::array<std::string_view, 3> fields;
  std::string scratch;
  const RecordSplit record = splitter.Split(text, 0, fields, scratch);
  EXPECT_EQ(record.error, SplitError::kCutCharacter);
  EXPECT_EQ(record.error_field, 2u);
  EXPECT_EQ(record.next, text.size());
}

TEST(RecordSplitterTest, LineEnds) {
  struct Case {
    std::string text;
    std::size_t at;
    std::size_t end;
    std::size_t next;
  };
  const std::string long_line(2000, 'x');  // longer than one search piece
  const Case cases[] = {
      {"ab\r\ncd", 0, 2, 4},
      {"ab\rcd", 0, 2, 3},
      {"ab\ncd", 0, 2, 3},
      {"ab\n\rcd", 0, 2, 3},
      {"ab", 0, 2, 2},
      {"ab\r\ncd", 4, 6, 6},
      {"\r\n", 0, 0, 2},
      {long_line + "\n", 0, 2000, 2001},
      {long_line + "\r", 0, 2000, 2001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text.substr(0, 10)));
    EXPECT_EQ(LineEnd(c.text, c.at), c.end);
    EXPECT_EQ(NextLine(c.text, c.end), c.next);
  }
}

}  // namespace
}  // namespace qv
