// Text from outside the program as Windows converts it for code page 932: the
// codec's own forms, then Windows' best-fit table, then "?", alike for
// UTF-16 (the window) and UTF-8 (the batch converter).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "support/utf8.h"
#include "text/sjis.h"

namespace qv {
namespace {

std::string Code(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

std::u16string Utf16(char32_t c) {
  if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
  return {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
          static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
}

std::string Utf8(char32_t c) { return qv::testing::WrittenOutUtf8(c); }

// The WCTABLE entries of Windows' published best-fit file for the characters
// the codec has no form of its own for: character -> bytes.
std::map<char32_t, std::string> PublishedBestFit() {
  std::ifstream file(QV_TEST_DATA_DIR "/text/bestfit932_wctable.txt", std::ios::binary);
  std::map<char32_t, std::string> table;
  std::size_t declared = 0;
  for (std::string line; std::getline(file, line);) {
    line = line.substr(0, line.find(';'));
    std::istringstream fields(line);
    std::string first;
    std::string second;
    if (!(fields >> first >> second)) continue;
    if (first == "WCTABLE") {
      declared = std::stoul(second);
      continue;
    }
    const unsigned long bytes = std::stoul(second, nullptr, 16);
    table[static_cast<char32_t>(std::stoul(first, nullptr, 16))] =
        bytes < 0x100 ? std::string(1, static_cast<char>(bytes))
                      : std::string{static_cast<char>(bytes >> 8), static_cast<char>(bytes)};
  }
  EXPECT_EQ(table.size(), declared) << "the fixture's entries";
  return table;
}

// Every entry of the published table gives its bytes; every other character
// that the codec has no form for becomes "?": the generated table holds no
// more and no less than the published one.
TEST(SjisBestFitTest, FollowsWindowsPublishedBestFitTable) {
  const std::map<char32_t, std::string> published = PublishedBestFit();
  ASSERT_GT(published.size(), 80u);
  int checked = 0;
  for (char32_t c = 0; c < 0x10000; ++c) {
    const std::u16string text = Utf16(c);
    if (EncodeSjisFromUtf16(text) != "?" || c == U'?') continue;  // the codec's own form
    ++checked;
    char32_t unmapped = 0;
    const std::string bytes = EncodeSjisBestFit(text, &unmapped);
    const auto entry = published.find(c);
    if (entry == published.end()) {
      EXPECT_EQ(bytes, "?") << Code(c);
      EXPECT_EQ(unmapped, c) << Code(c);
    } else {
      EXPECT_EQ(bytes, entry->second) << Code(c);
      // The inverted question mark's best fit is the default character itself.
      EXPECT_EQ(unmapped, entry->second == "?" ? c : 0) << Code(c);
    }
  }
  for (const auto& [c, bytes] : published) {
    EXPECT_EQ(EncodeSjisFromUtf16(Utf16(c)), "?") << Code(c) << " has a form of the codec's own";
  }
  EXPECT_GT(checked, 50000);
}

TEST(SjisBestFitTest, ConvertsTextFromOutsideAsWindowsDoes) {
  struct Case {
    const char* what;
    std::u16string text;
    std::string bytes;
    char32_t unmapped = 0;
  };
  const Case cases[] = {
      {"micro sign, as lab systems write it", u" WBC 5400 /\u00B5L ", " WBC 5400 /\x83\xCAL "},
      {"superscript two", u"1.73m\u00B2", "1.73m2"},
      {"accented letters", u"caf\u00E9 \u00C5ngstr\u00F6m", "cafe Angstrom"},
      {"multiplication sign, a character of the code page", u"\u00D7", "\x81\x7E"},
      {"Greek mu itself", u"\u03BC", "\x83\xCA"},
      {"hiragana vu", u"\u3094", "\x83\x94"},
      {"emoji", u"a\U0001F600b", "a?b", 0x1F600},
      {"the first of several is named", u"\u20AC\u00B5\U0001F600", "?\x83\xCA?", 0x20AC},
      {"a question mark of its own", u"?", "?"},
      {"minus sign and wave dash keep the codec's fallbacks", u"\u2212\u301C", "\x81\x7C\x81\x60"},
      {"em dash and overline too", u"\u2014\u203E", "\x81\x5C\x7E"},
      {"yen sign", u"\u00A5", "\x5C"},
      {"lone high surrogate", std::u16string{u'a', 0xD83D, u'b'}, "a?b", 0xD83D},
      {"lone low surrogate", std::u16string{0xDE00}, "?", 0xDE00},
      {"surrogates in the wrong order", std::u16string{0xDE00, 0xD83D}, "??", 0xDE00},
      {"the codec's characters of bytes", u"\uF780\uF7A0\uF7FD\uF781", "\x80\xA0\xFD\x81"},
      {"Windows' private characters of the same bytes", u"\uF8F0\uF8F1\uF8F2\uF8F3",
       "\xA0\xFD\xFE\xFF"},
      {"U+0080, byte 80 on Windows", u"\u0080", "\x80"},
      {"pictures of CR and LF", u"\u240D\u240A", "\r\n"},
      {"a duplicate pair's mark", u"\uFFE2\uFE00", "\xEE\xF9"},
      {"a mark after a best-fit character", u"\u00E9\uFE00", "e?", 0xFE00},
      {"empty", u"", ""},
  };
  for (const Case& c : cases) {
    char32_t unmapped = 0xFFFF;  // set whatever it was before
    EXPECT_EQ(EncodeSjisBestFit(c.text, &unmapped), c.bytes) << c.what;
    EXPECT_EQ(unmapped, c.unmapped) << c.what;
    EXPECT_EQ(EncodeSjisBestFit(c.text), c.bytes) << c.what;
  }
}

// Text decoded from any bytes comes back to exactly those bytes: the codec's
// own forms come before the best fit (U+F7A0 stands for the byte A0; on
// Windows U+F8F0 does, which the best fit gives A0 too).
TEST(SjisBestFitTest, TextDecodedFromAnyBytesEncodesBackToThem) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      all += static_cast<char>(lead);
      all += static_cast<char>(trail);
      all += ' ';
    }
  }
  char32_t unmapped = 1;
  EXPECT_EQ(EncodeSjisBestFit(DecodeSjisToUtf16(all), &unmapped), all);
  EXPECT_EQ(unmapped, 0u);
}

// The batch converter's UTF-8 gives the window's bytes for every character,
// and refuses exactly the characters for which the window shows "?".
TEST(SjisBestFitTest, Utf8FromOutsideGivesTheWindowsBytesOrIsRefused) {
  for (char32_t c = 0; c <= 0x10FFFF; c = c == 0xFFFF ? 0x1F600 : c + 1) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // no UTF-8 form
    const std::string utf8 = "x" + Utf8(c);
    char32_t unmapped = 0;
    const std::string window = EncodeSjisBestFit(u"x" + Utf16(c), &unmapped);
    Utf8Refusal refusal;
    const std::optional<std::string> batch = Utf8ToSjisStrict(utf8, refusal);
    if (unmapped == 0) {
      EXPECT_EQ(batch, window) << Code(c);
    } else {
      EXPECT_EQ(batch, std::nullopt) << Code(c);
      EXPECT_EQ(refusal.offset, 1u) << Code(c);
      EXPECT_EQ(refusal.character, c) << Code(c);
    }
    if (c == 0x1F600) break;
  }
}

}  // namespace
}  // namespace qv
