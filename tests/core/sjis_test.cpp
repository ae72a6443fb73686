#include "text/sjis.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <iconv.h>
#endif

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/utf8.h"

namespace qv {
namespace {

// The helpers copy char32_t values to and from UTF-32LE bytes without swapping, so U+0041 has to
// lie in memory as 41 00 00 00.
static_assert(std::endian::native == std::endian::little, "the iconv helpers use UTF-32LE");

// Makes failure messages readable: the bytes 81 40 print as "81 40".
std::string Hex(std::string_view bytes) {
  std::string out;
  // Taking the bytes as unsigned keeps the shift below in 0 to 15; a negative char would index
  // outside the digits.
  for (unsigned char b : bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The overload for decoded text prints code points, so selectors that are invisible on screen can
// be seen in a failure.
std::string Hex(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    char buf[16];
    // The longest output is a space, "U+" and eight digits, 11 characters plus the terminator, so
    // 16 bytes are enough even for values beyond Unicode.
    std::snprintf(buf, sizeof buf, "%sU+%04X", out.empty() ? "" : " ", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

#ifndef _WIN32
// The system's iconv, as an independent reference for the CP932 table.
class Iconv {
 public:
  // A failed iconv_open returns -1 converted to iconv_t and does not throw, so a caller that
  // cannot be sure of the encoding names asks ok() first.
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() { iconv_close(cd_); }
  // The object owns the descriptor; a copy would close it a second time.
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // All of `in` converted, or nothing when iconv refuses any of it.
  std::optional<std::string> operator()(std::string_view in) {
    // Puts the converter back in its initial state, so a call that failed part way cannot affect
    // the next one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // Room for the worst case here: one CP932 byte can become four bytes of UTF-32. The output is
    // therefore not expected to run out of space, and a failure means that the input was refused.
    std::string out(4 * in.size() + 16, '\0');
    // iconv takes a non-const pointer by its signature but does not write to the input.
    char* in_ptr = const_cast<char*>(in.data());
    std::size_t in_left = in.size();
    char* out_ptr = out.data();
    std::size_t out_left = out.size();
    // Covers both an invalid sequence and one cut off at the end, such as a lead byte on its own.
    if (iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    // out_left is what iconv did not use, so this trims the string to the bytes written.
    out.resize(out.size() - out_left);
    return out;
  }

 private:
  iconv_t cd_;
};

// Expects a multiple of four bytes, as UTF-32LE output is; a remainder would be dropped. memcpy
// avoids reading char32_t through a pointer that may not be aligned.
std::u32string FromUtf32Bytes(std::string_view bytes) {
  std::u32string text(bytes.size() / 4, U'\0');
  std::memcpy(text.data(), bytes.data(), 4 * text.size());
  return text;
}

std::string ToUtf32Bytes(std::u32string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), 4 * text.size());
}

#endif

// Widens unit by unit and does not combine surrogates. A surrogate pair in the UTF-16 form would
// thus differ from the single code point in the UTF-32 form.
std::u32string Widen(std::u16string_view text) { return std::u32string(text.begin(), text.end()); }

// UTF-8 from a reference that is not the codec's own: glibc's iconv, or
// where there is none the encoding rules written out.
std::string ReferenceUtf8(std::u32string_view text) {
#ifdef _WIN32
  std::string utf8;
  for (const char32_t c : text) utf8 += qv::testing::WrittenOutUtf8(c);
  return utf8;
#else
  // Static, so the converter is opened once and not for each of the many thousands of strings
  // checked.
  static Iconv utf32_to_utf8("UTF-8", "UTF-32LE");
  // value() throws if iconv refuses the text, so decoded text that is not valid Unicode fails the
  // test.
  return utf32_to_utf8(ToUtf32Bytes(text)).value();
#endif
}

// Every form decodes `bytes` to the same text, and every form encodes it back exactly.
void ExpectRoundTrip(std::string_view bytes) {
  // The assertions leave only this helper, not the test that called it. Loops over many strings
  // therefore ask HasFatalFailure afterwards and stop at the first bad one.
  const std::u32string text = DecodeSjis(bytes);
  ASSERT_EQ(EncodeSjis(text), bytes) << Hex(bytes) << " -> " << Hex(text);

  const std::u16string text16 = DecodeSjisToUtf16(bytes);
  ASSERT_EQ(Widen(text16), text) << Hex(bytes);
  ASSERT_EQ(EncodeSjisFromUtf16(text16), bytes) << Hex(bytes);

  const std::string utf8 = SjisToUtf8(bytes);
  // Compared with the reference before encoding back, because a wrong UTF-8 form that the codec
  // itself can read would pass the round trip.
  ASSERT_EQ(utf8, ReferenceUtf8(text)) << Hex(bytes);
  ASSERT_EQ(Utf8ToSjis(utf8), bytes) << Hex(bytes);
}

std::string TwoBytes(int a, int b) { return {static_cast<char>(a), static_cast<char>(b)}; }

// All 65,536 strings of two bytes: valid pairs, unassigned pairs and two separate single bytes
// alike.
TEST(SjisTest, EveryTwoByteStringRoundTrips) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      ExpectRoundTrip(TwoBytes(a, b));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// A Qt text document treats these specially, so no byte string may decode to them.
TEST(SjisTest, NoByteStringDecodesToACharacterTheTextWidgetTreatsSpecially) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      for (char32_t c : DecodeSjis(TwoBytes(a, b))) {
        // The bytes 0A and 0D pass because they decode to the pictures U+240A and U+240D, not to
        // the control characters.
        ASSERT_TRUE(c != 0x00A0 && c != 0x2028 && c != 0x2029 && c != 0xFDD0 && c != 0xFDD1 &&
                    c != U'\n' && c != U'\r')
            << Hex(TwoBytes(a, b)) << " -> " << Hex(DecodeSjis(TwoBytes(a, b)));
      }
    }
  }
}

TEST(SjisTest, RandomByteStringsRoundTrip) {
  // Pairs that share their character with another pair, so that the variation
  // selectors meet every neighbour.
  const char* const kDuplicatePairs[] = {"\x81\xCA", "\xEE\xF9", "\xFA\x54", "\x87\x90",
                                         "\x81\xE0", "\xED\x40", "\xFA\x5C", "\xFA\x4A"};
  // The fixed seed repeats the same strings on each run, so a failure can be reproduced.
  std::mt19937 rng(20240611);
  auto random_string = [&](std::size_t length) {
    std::string s;
    while (s.size() < length) {
      // Out of 20 parts, 8 are any byte, 6 a likely pair, 3 a line end or "A", and 3 a duplicate
      // pair. Uniform bytes alone would seldom put duplicate pairs side by side.
      const unsigned kind = rng() % 20;
      if (kind < 8) {  // any byte
        s += static_cast<char>(rng() % 256);
      } else if (kind < 14) {  // a lead byte and a byte from the trail range
        const unsigned lead = rng() % 60;
        // Values 0 to 30 give the lead bytes 81 to 9F and 31 to 59 give E0 to FC, skipping the
        // single-byte katakana between them.
        s += static_cast<char>(lead < 31 ? 0x81 + lead : 0xE0 + lead - 31);
        // Gives 40 to FC, which includes 7F, so some of these pairs are invalid on purpose.
        s += static_cast<char>(0x40 + rng() % (0xFD - 0x40));
      } else if (kind < 17) {
        // "A" is 41, within the trail range, so a lead byte just before it can take it as its
        // second byte, while CR and LF cannot be taken.
        s += "\r\nA"[rng() % 3];
      } else {
        s += kDuplicatePairs[rng() % std::size(kDuplicatePairs)];
      }
    }
    s.resize(length);  // may cut a pair, leaving a lone lead byte at the end
    return s;
  };
  // Lengths run from 0 to 64, the empty string included.
  for (int i = 0; i < 4000; ++i) {
    ExpectRoundTrip(random_string(rng() % 65));
    if (::testing::Test::HasFatalFailure()) return;
  }
  for (std::size_t length : {100'000u, 100'001u, 262'144u}) {
    ExpectRoundTrip(random_string(length));
  }
}

// Each byte and each pair decodes as glibc's CP932 says; where glibc refuses a
// pair, its bytes decode one by one; the pair a character encodes to in glibc
// decodes to the character alone, its other pairs (in byte order) add U+FE00,
// U+FE01, ...
TEST(SjisTest, FollowsTheSystemsCp932ForEveryByteAndPair) {
#ifdef _WIN32
  GTEST_SKIP() << "glibc's iconv CP932 is the reference table";
#else
  Iconv decode("UTF-32LE", "CP932");
  Iconv encode("CP932", "UTF-32LE");
  // Without this check, a system whose iconv lacks CP932 would seem to refuse all bytes.
  ASSERT_TRUE(decode.ok() && encode.ok());

  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    std::optional<std::string> reference = decode(byte);
    // Empty when iconv refuses the byte, which includes a lead byte that waits for its second
    // half.
    std::u32string expected = reference ? FromUtf32Bytes(*reference) : U"";
    // The codec shows line ends as pictures, so these two differ from the reference by design.
    if (expected == U"\n") expected = U"\u240A";
    if (expected == U"\r") expected = U"\u240D";
    // A byte without a character of its own maps to U+F700 plus its value: 81 becomes U+F781.
    if (expected.empty()) expected = std::u32string(1, 0xF700 + static_cast<char32_t>(b));
    EXPECT_EQ(DecodeSjis(byte), expected) << Hex(byte);
  }

  // Counts, for each character, the non-canonical pairs met so far. The loops below must run in
  // byte order, as this count decides which selector is expected.
  std::map<char32_t, int> others_seen;
  int valid_pairs = 0;
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::string pair = TwoBytes(a, b);
      const std::u32string text = DecodeSjis(pair);
      const std::optional<std::string> reference = decode(pair);
      const std::u32string character = reference ? FromUtf32Bytes(*reference) : U"";
      // Empty means that the pair was refused; two characters mean that the bytes stand alone, as
      // in "AB". Either way the text must be that of the two bytes decoded separately.
      if (character.size() != 1) {
        ASSERT_EQ(text, DecodeSjis(pair.substr(0, 1)) + DecodeSjis(pair.substr(1))) << Hex(pair);
        continue;
      }
      ++valid_pairs;
      ASSERT_EQ(text.substr(0, 1), character) << Hex(pair);
      // Encoding the character back shows which of its pairs glibc prefers; that one carries no
      // selector.
      const std::string canonical = encode(ToUtf32Bytes(character)).value();
      if (canonical == pair) {
        ASSERT_EQ(text.size(), 1u) << Hex(pair);
      } else {
        // The count before the increment is the selector's number. For U+FFE2 the canonical pair
        // is 81 CA, so EE F9 comes first with U+FE00 and FA 54 next with U+FE01.
        const int n = others_seen[character[0]]++;
        ASSERT_EQ(text, character + char32_t(0xFE00 + n)) << Hex(pair);
      }
    }
  }
  // glibc's CP932 has 9,604 valid pairs; fewer would mean the reference above
  // checked little or nothing.
  EXPECT_EQ(valid_pairs, 9604);
#endif
}

// Holds in both directions: bytes decode to text and text encodes to the same bytes. One-way
// conversions belong in EncodeCase.
struct DecodeCase {
  const char* what;
  std::string bytes;
  std::u32string text;
};

TEST(SjisTest, DecodesAndEncodesLiteralCases) {
  // An unassigned pair gives up its first byte only: 85 40 becomes U+F785 and then a plain "@".
  // Reading from the left, 82 88 9F takes 82 88 as a pair and leaves 9F alone, although 88 9F
  // would be a kanji. The case with NUL passes its length, since a plain literal would end at the
  // first zero.
  const DecodeCase kCases[] = {
      {"empty", "", U""},
      {"ASCII", "A,1 ~\\", U"A,1 ~\\"},
      {"NUL and other controls", std::string("\0\x1A\x1C\x7F", 4),
       std::u32string(U"\0\x1A\x1C\x7F", 4)},
      {"LF and CR", "a\r\nb\nc\rd", U"a\u240D\u240Ab\u240Ac\u240Dd"},
      {"half-width katakana", "\xA1\xB1\xDF", U"\uFF61\uFF71\uFF9F"},
      {"kanji and kana", "\x88\x9F\x82\xA0", U"亜あ"},
      {"full-width arrows", "\x81\xAB\x81\xAA", U"↓↑"},
      {"wave dash row", "\x81\x60\x81\x7C\x81\x5C", U"\uFF5E\uFF0D\u2015"},
      {"NEC row 13 duplicate, canonical", "\x81\xE0", U"\u2252"},
      {"NEC row 13 duplicate, other", "\x87\x90", U"\u2252\uFE00"},
      {"U+FFE2, canonical", "\x81\xCA", U"\uFFE2"},
      {"U+FFE2, NEC-selected IBM", "\xEE\xF9", U"\uFFE2\uFE00"},
      {"U+FFE2, IBM", "\xFA\x54", U"\uFFE2\uFE01"},
      {"IBM kanji, canonical in FA", "\xFA\x5C\xED\x40", U"\u7E8A\u7E8A\uFE00"},
      {"Roman numeral, NEC canonical", "\x87\x54\xFA\x4A", U"\u2160\u2160\uFE00"},
      {"user-defined area", "\xF0\x40\xF9\xFC", U"\uE000\uE757"},
      {"invalid single bytes", "\x80\xA0\xFD\xFE\xFF", U"\uF780\uF7A0\uF7FD\uF7FE\uF7FF"},
      {"lone trailing lead byte", "A\x81", U"A\uF781"},
      {"lead byte then LF", "\x81\n", U"\uF781\u240A"},
      {"lead byte then DEL", "\x81\x7F", U"\uF781\x7F"},
      {"lead byte then invalid byte", "\x81\xFD", U"\uF781\uF7FD"},
      {"unassigned pair", "\x85\x40", U"\uF785@"},
      {"pairs are taken from the left", "\x82\x88\x9F", U"\uFF48\uF79F"},
  };
  for (const DecodeCase& c : kCases) {
    EXPECT_EQ(DecodeSjis(c.bytes), c.text) << c.what;
    EXPECT_EQ(EncodeSjis(c.text), c.bytes) << c.what;
  }
}

// A lead byte that ends the input is alone even when the bytes after the view would pair with it.
// Text cut into pieces at WholeCharacters decodes as the text whole does.
TEST(SjisTest, WholeCharactersHoldBackOnlyALeadByteThatMayPair) {
  struct Case {
    std::string_view bytes;
    std::size_t whole;
  };
  const Case cases[] = {
      {"", 0},
      {"ab", 2},
      {"a\x82", 1},         // a lead byte at the end
      {"\x82\xA0", 2},      // あ
      {"\x82\xA0\x82", 2},  // あ, then a lead byte
      {"\x82\x82", 2},      // a pair whose second byte is a lead byte
      {"\x82\x82\x82", 2},  // ... and a lead byte after it
      {"\x82\x20\x82", 2},  // a lead byte without its trail, a space, a lead byte
      {"\xA0\x80\xFD", 3},  // bytes that are never lead bytes
      {"\x83\x41\xE0", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WholeCharacters(c.bytes), c.whole) << ::testing::PrintToString(std::string(c.bytes));
  }
  std::mt19937 rng(29);
  for (int i = 0; i < 2000; ++i) {
    std::string text(rng() % 40, '\0');
    for (char& c : text) c = static_cast<char>(rng() % 3 == 0 ? 0x81 + rng() % 30 : rng() % 256);
    const std::size_t cut = rng() % (text.size() + 1);
    const std::size_t whole = WholeCharacters(std::string_view(text).substr(0, cut));
    EXPECT_EQ(SjisToUtf8(text.substr(0, whole)) + SjisToUtf8(text.substr(whole)), SjisToUtf8(text))
        << ::testing::PrintToString(text) << " cut at " << cut;
  }
}

// A lead byte that ends the input is alone even when the bytes after the view would pair with it.
TEST(SjisTest, LeadByteAtTheEndOfAViewDoesNotLookPastIt) {
  // The view covers 81 alone; the 40 behind it would complete a full-width space if the decoder
  // read on.
  const std::string_view bytes("\x81\x40", 1);
  EXPECT_EQ(DecodeSjis(bytes), U"\uF781");
  EXPECT_EQ(DecodeSjisToUtf16(bytes), u"\uF781");
  // EF 9E 81 is the UTF-8 form of U+F781.
  EXPECT_EQ(SjisToUtf8(bytes), "\xEF\x9E\x81");
}

// Encoding only: decoding these bytes gives other text, or the text has lost a character to "?".
struct EncodeCase {
  const char* what;
  std::u32string text;
  std::string bytes;
};

TEST(SjisTest, EncodesWhatNoByteStringDecodesTo) {
  // A selector counts only after a character that has that many other pairs. U+FFE2 has two,
  // numbered U+FE00 and U+FE01, so U+FE02 leaves the canonical 81 CA and becomes "?" itself. A
  // selector already used up by a pair cannot be followed by a second one.
  const EncodeCase kCases[] = {
      {"plain LF and CR", U"a\r\nb", "a\r\nb"},
      {"wave dash", U"\u301C", "\x81\x60"},
      {"minus sign", U"\u2212", "\x81\x7C"},
      {"yen sign", U"\u00A5", "\x5C"},
      {"overline", U"\u203E", "\x7E"},
      {"em dash", U"\u2014", "\x81\x5C"},
      {"byte code points", U"\uF741\uF781\uF700", std::string("A\x81\0", 3)},
      {"accented letter", U"caf\u00E9", "caf?"},
      {"broken bar", U"\u00A6", "?"},
      {"euro sign", U"\u20AC", "?"},
      {"outside the BMP", U"\U0001F600!", "?!"},
      {"surrogate code point", std::u32string(1, 0xD800), "?"},
      {"beyond Unicode", std::u32string(1, 0x110000), "?"},
      {"lone variation selector", U"\uFE00", "?"},
      {"selector after a character without duplicates", U"\u3042\uFE00", "\x82\xA0?"},
      {"selector no duplicate needs", U"\uFFE2\uFE02", "\x81\xCA?"},
      {"selector after a selector", U"\uFFE2\uFE00\uFE00", "\xEE\xF9?"},
      {"selector after an unencodable character", U"\u00E9\uFE00", "??"},
  };
  for (const EncodeCase& c : kCases) {
    EXPECT_EQ(EncodeSjis(c.text), c.bytes) << c.what;
  }
}

TEST(SjisTest, Utf16SurrogatesCombineAndLoneOnesGiveQuestionMarks) {
  struct Case {
    std::u16string text;
    std::string bytes;
  };
  // A high surrogate without its partner must not swallow what follows: D83D and "A" give "?A". In
  // D83D D83D DE00 the first is alone and the other two form one character, so the result is two
  // question marks, not three.
  const Case kCases[] = {
      {u"\U0001F600", "?"},
      {u"a\U0001F600b", "a?b"},
      {std::u16string{0xD83D}, "?"},
      {std::u16string{0xDE00}, "?"},
      {std::u16string{0xD83D, u'A'}, "?A"},
      {std::u16string{0xDE00, 0xD83D}, "??"},
      {std::u16string{0xDE00, 0xDE00}, "??"},
      {std::u16string{0xD83D, 0xD83D, 0xDE00}, "??"},
      {u"\uFFE2\uFE01\u301C", "\xFA\x54\x81\x60"},
  };
  for (const Case& c : kCases) {
    // Widened for the message, so that lone surrogates can be printed as code points.
    EXPECT_EQ(EncodeSjisFromUtf16(c.text), c.bytes) << Hex(Widen(c.text));
  }
}

TEST(SjisTest, Utf8FormsDecodeToUtf8AndTreatEachBadByteAsAQuestionMark) {
  EXPECT_EQ(SjisToUtf8("\x82\xA0\n\x81\xCA\xEE\xF9\x80"),
            "\xE3\x81\x82\xE2\x90\x8A\xEF\xBF\xA2\xEF\xBF\xA2\xEF\xB8\x80\xEF\x9E\x80");
  struct Case {
    const char* what;
    std::string utf8;
    std::string bytes;
  };
  // A well-formed character without a Shift-JIS form gives one "?", while a malformed sequence
  // gives one per byte: F0 9F 98 80 becomes "?", but the overlong C0 AF and E0 80 AF become five.
  // The "A" after E3 81 survives, and its literal is split because a hex escape would otherwise
  // take the A as a digit.
  const Case kCases[] = {
      {"kana, LF picture, duplicate", "\xE3\x81\x82\xE2\x90\x8A\xEF\xBF\xA2\xEF\xB8\x80",
       "\x82\xA0\n\xEE\xF9"},
      {"two-byte sequence", "\xC2\xA7", "\x81\x98"},
      {"four-byte sequence", "\xF0\x9F\x98\x80", "?"},
      {"stray continuation byte", "a\x80z", "a?z"},
      {"invalid lead bytes", "\xC0\xC1\xF5\xFF", "????"},
      {"truncated sequence",
       "\xE3\x81"
       "A",
       "??A"},
      {"truncated at the end", "A\xE3\x81", "A??"},
      {"overlong", "\xC0\xAF\xE0\x80\xAF", "?????"},
      {"encoded surrogate", "\xED\xA0\x80", "???"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"U+10FFFF itself", "\xF4\x8F\xBF\xBF", "?"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Utf8ToSjis(c.utf8), c.bytes) << c.what;
  }
}

// For a refusal, offset is the byte position where the offending sequence starts. A character of 0
// means that the bytes there are not valid UTF-8, so there is no character to name.
TEST(SjisTest, StrictUtf8ConversionRefusesWhatHasNoShiftJisForm) {
  struct Case {
    const char* what;
    std::string utf8;
    std::optional<std::string> sjis;
    std::size_t offset = 0;
    char32_t character = 0;
  };
  // In "ab" followed by U+20AC the refusal is at byte 2. A literal "?" is accepted, so looking for
  // "?" in the output would not tell a refusal from real text.
  const Case cases[] = {
      {"ASCII", "TP 7.2", "TP 7.2"},
      {"kanji and the wave dash's fallback", "総蛋白 〜", "\x91\x8D\x92\x60\x94\x92 \x81\x60"},
      {"a question mark of its own", "?", "?"},
      {"the codec's forms of bytes", "\uF780\u240A\u240D", "\x80\n\r"},
      {"empty", "", ""},
      {"Windows' best fit", "/\u00B5L ab\u00E9c", "/\x83\xCAL abec"},
      {"no Shift-JIS form", "ab\u20ACc", std::nullopt, 2, 0x20AC},
      {"outside the BMP", "a\U0001F600", std::nullopt, 1, 0x1F600},
      {"a stray byte", "a\xFF", std::nullopt, 1},
      {"a cut sequence", "ab\xE3\x81", std::nullopt, 2},
      {"an overlong form", "\xC0\xAF", std::nullopt, 0},
      {"a surrogate", "x\xED\xA0\x80", std::nullopt, 1},
  };
  for (const Case& c : cases) {
    Utf8Refusal refusal;
    const std::optional<std::string> sjis = Utf8ToSjisStrict(c.utf8, refusal);
    EXPECT_EQ(sjis, c.sjis) << c.what;
    // The refusal is looked at only when there is no result; a refusal that should not have
    // happened is caught by the comparison above.
    if (!sjis) {
      EXPECT_EQ(refusal.offset, c.offset) << c.what;
      EXPECT_EQ(refusal.character, c.character) << c.what;
    }
  }
}

// Names read from UTF-8 compare by their characters: each NEC or IBM
// duplicate pair becomes the pair its character encodes to, and nothing else
// moves, a lead byte cut off at the end and a pair that is not valid included.
TEST(SjisTest, CanonicalFormReplacesDuplicatePairsOnly) {
  struct Case {
    std::string bytes;
    std::string canonical;
  };
  // Pairs are taken from the left here too: in 81 87 9A the 87 belongs to the first pair, so the
  // 87 9A inside it must not be replaced. A plain search for the bytes of a duplicate would get
  // this wrong.
  const Case cases[] = {
      {"\xFA\x54", "\x81\xCA"},                        // IBM ￢
      {"\xEE\xF9", "\x81\xCA"},                        // NEC-selected IBM ￢
      {"\x87\x9A", "\x81\xE6"},                        // NEC ∵
      {"\xFA\x5B", "\x81\xE6"},                        // IBM ∵
      {"\xED\x40", "\xFA\x5C"},                        // NEC-selected 纊
      {"\xEE\xE0x\xEE\xE0", "\xFB\xFCx\xFB\xFC"},      // 髙, twice
      {"\x81\xCA\xFA\x5C TP", "\x81\xCA\xFA\x5C TP"},  // already canonical
      {"a\x87\x9A\xFA", "a\x81\xE6\xFA"},              // a lead byte at the end stays
      {"\x81\x87\x9A", "\x81\x87\x9A"},                // 81 87 is one pair: 9A stands alone
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(CanonicalSjis(c.bytes)), Hex(c.canonical)) << Hex(c.bytes);
    // The quick check must agree with the conversion: true exactly when converting changes the
    // bytes.
    EXPECT_EQ(HasNonCanonicalPairs(c.bytes), c.bytes != c.canonical) << Hex(c.bytes);
    // Every character is still the same one.
    std::u32string plain;
    // Drops the selectors U+FE00 to U+FE0F, which mark just the choice of pair. FA 54 decodes to
    // U+FFE2 U+FE01; without the selector it equals the text of its canonical pair 81 CA.
    for (const char32_t ch : DecodeSjis(c.bytes)) {
      if (ch < 0xFE00 || ch > 0xFE0F) plain += ch;
    }
    EXPECT_EQ(DecodeSjis(CanonicalSjis(c.bytes)), plain) << Hex(c.bytes);
  }
}

// A pair is one character exactly where decoding the two bytes takes them
// together: its first character is then not the lead byte's own.
TEST(SjisTest, PairsAreTheTwoByteCharactersOfTheDecoding) {
  for (unsigned lead = 0; lead < 0x100; ++lead) {
    const std::u32string alone = DecodeSjis(std::string(1, static_cast<char>(lead)));
    for (unsigned trail = 0; trail < 0x100; ++trail) {
      const std::string bytes = {static_cast<char>(lead), static_cast<char>(trail)};
      const bool together = DecodeSjis(bytes).front() != alone.front();
      ASSERT_EQ(IsSjisPair(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)),
                together)
          << Hex(bytes);
    }
  }
  EXPECT_TRUE(IsSjisPair(0x83, 0x5C));   // ソ
  EXPECT_TRUE(IsSjisPair(0x81, 0x7C));   // －
  EXPECT_FALSE(IsSjisPair(0x85, 0x40));  // no character
  EXPECT_FALSE(IsSjisPair(0xB1, 0x42));  // ｱ, then B
}

}  // namespace
}  // namespace qv
