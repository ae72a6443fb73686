// The marks of a delimited text, 64 bytes at a time, against a byte-by-byte
// reading: the vector form against the word-at-a-time one and both against
// a test of each byte, and every search at every place of texts of many
// lengths (the last, short block included).
#include "convert/field_marks.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Bytes that are marks, bytes close to them, Shift-JIS lead and trail bytes.
std::string RandomText(std::mt19937& random, std::size_t size) {
  static const char kBytes[] = {',',    '\t',   '\r',   '\n',   '"',    'a',    ' ',
                                '\x00', '\x2D', '\x0B', '\x22', '\x81', '\x2C', '\x8D',
                                '\xFC', '\x40', '\xA0', '\x7F', '\x0D', '\x0A'};
  std::string text;
  for (std::size_t i = 0; i < size; ++i) text += kBytes[random() % sizeof kBytes];
  return text;
}

MarkMasks LiteralMasks(const char* p, char delimiter, const char (&others)[3]) {
  MarkMasks masks;
  for (int i = 0; i < 64; ++i) {
    if (p[i] == delimiter) masks.delimiters |= std::uint64_t{1} << i;
    if (p[i] == others[0] || p[i] == others[1] || p[i] == others[2]) {
      masks.others |= std::uint64_t{1} << i;
    }
  }
  return masks;
}

TEST(FieldMarksTest, MasksOfEachForm) {
  std::mt19937 random(7);
  const char others[3] = {'\r', '\n', '"'};
  const char no_quote[3] = {'\r', '\n', '\r'};
  for (int round = 0; round < 2000; ++round) {
    const std::string text = RandomText(random, 64);
    for (const char delimiter : {',', '\t'}) {
      for (const auto* set : {&others, &no_quote}) {
        const MarkMasks literal = LiteralMasks(text.data(), delimiter, *set);
        const MarkMasks words = MarkMasksWords(text.data(), delimiter, *set);
        EXPECT_EQ(words.delimiters, literal.delimiters);
        EXPECT_EQ(words.others, literal.others);
#if defined(__SSE2__)
        const MarkMasks vector = MarkMasksVector(text.data(), delimiter, *set);
        EXPECT_EQ(vector.delimiters, literal.delimiters);
        EXPECT_EQ(vector.others, literal.others);
#endif
      }
    }
  }
}

TEST(FieldMarksTest, TheExamplesOfTheHeader) {
  const std::string text = "ab,\"c\",d\r\n";
  FieldMarks marks(text, ',', true);
  EXPECT_EQ(marks.Next(0), 2u);
  EXPECT_EQ(marks.Next(3), 3u);
  EXPECT_EQ(marks.NextOther(4), 5u);
  EXPECT_EQ(marks.Next(8), 8u);
  EXPECT_EQ(marks.SkipDelimiters(0, 1), 3u);
  EXPECT_EQ(marks.SkipDelimiters(0, 2), FieldMarks::npos);
  EXPECT_EQ(marks.Next(10), 10u);
  // Without quoting the quote is no mark.
  FieldMarks plain(text, ',', false);
  EXPECT_EQ(plain.NextOther(0), 8u);
  EXPECT_EQ(plain.SkipDelimiters(0, 2), 7u);
}

TEST(FieldMarksTest, TheMarksNearARecord) {
  const std::string record = "F,AST,45,\"a, b\"\r\n";
  const std::string text = record + std::string(128, 'x');
  const NearMarks marks(text.data(), ',', true);
  EXPECT_EQ(marks.NextOther(0), 9u);
  std::uint8_t ends[NearMarks::kSize + 1];
  ASSERT_EQ(marks.Delimiters(9, 8, ends), 3u);
  EXPECT_EQ(std::vector<int>(ends, ends + 3), (std::vector<int>{1, 5, 8}));
  EXPECT_EQ(marks.PastQuotedFields(9), 15u);
  // A quote inside a field is a byte of it; a quoted field with a line end,
  // a doubled quote or text after it, or a line end beyond the 128 bytes, is
  // not passed.
  struct Case {
    std::string record;
    std::size_t from;
    std::size_t end;
  };
  const Case cases[] = {
      {"a,b\"c,d\r\n", 3, 7},
      {"a,\"b\r\nc\",d\r\n", 2, NearMarks::kSize},
      {"a,\"b\"\"c\"\r\n", 2, NearMarks::kSize},
      {"a,\"b\"c\r\n", 2, NearMarks::kSize},
      {"a,\"b\",\"c\"\n", 2, 9},
      {"a,\"" + std::string(130, 'y') + "\"\r\n", 2, NearMarks::kSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    const std::string bytes = c.record + std::string(200, 'z');
    EXPECT_EQ(NearMarks(bytes.data(), ',', true).PastQuotedFields(c.from), c.end);
  }
  // Without quoting, the quote is no mark at all.
  EXPECT_EQ(NearMarks(text.data(), ',', false).NextOther(0), 15u);
}

TEST(FieldMarksTest, EverySearchAtEveryPlace) {
  std::mt19937 random(11);
  for (const std::size_t size : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 200u, 513u}) {
    for (int round = 0; round < 4; ++round) {
      const std::string text = RandomText(random, size);
      for (const bool quotes : {true, false}) {
        const auto is_other = [&](std::size_t i) {
          return text[i] == '\r' || text[i] == '\n' || (quotes && text[i] == '"');
        };
        const auto literal_next = [&](std::size_t p, bool delimiters) {
          while (p < size && !is_other(p) && !(delimiters && text[p] == ',')) ++p;
          return p;
        };
        const auto literal_skip = [&](std::size_t p, std::size_t count) -> std::size_t {
          for (; p < size; ++p) {
            if (is_other(p)) return FieldMarks::npos;
            if (text[p] == ',' && --count == 0) return p + 1;
          }
          return FieldMarks::npos;
        };
        // In rising order, as the splitter asks, then at random places.
        FieldMarks marks(text, ',', quotes);
        for (std::size_t p = 0; p <= size; ++p) {
          SCOPED_TRACE(testing::Message() << "size " << size << " at " << p);
          ASSERT_EQ(marks.Next(p), literal_next(p, true));
          ASSERT_EQ(marks.NextOther(p), literal_next(p, false));
          for (const std::size_t count : {1u, 2u, 5u}) {
            ASSERT_EQ(marks.SkipDelimiters(p, count), literal_skip(p, count));
          }
        }
        for (int i = 0; i < 200; ++i) {
          const std::size_t p = random() % (size + 1);
          const std::size_t count = 1 + random() % 9;
          ASSERT_EQ(marks.Next(p), literal_next(p, true));
          ASSERT_EQ(marks.SkipDelimiters(p, count), literal_skip(p, count));
          ASSERT_EQ(marks.NextOther(p), literal_next(p, false));
        }
      }
    }
  }
}

}  // namespace
}  // namespace qv
