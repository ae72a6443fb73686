// A lossless Shift-JIS (code page 932) codec: every byte string decodes to a
// Unicode text that encodes back to exactly the same bytes.
//
// Decoding:
//   - ASCII to itself, except LF -> U+240A and CR -> U+240D (a text widget
//     would otherwise break the line there);
//   - A1..DF to the half-width katakana U+FF61..U+FF9F;
//   - a valid lead + trail pair to its character (the table follows glibc's
//     CP932); where several pairs stand for one character (the NEC and IBM
//     duplicates), the pair that the character encodes to decodes to the
//     character alone and the n-th other pair to the character followed by the
//     variation selector U+FE00 + n - 1;
//   - every other byte b (0x80, 0xA0, 0xFD..0xFF, a lead byte without a valid
//     trail) to U+F700 + b.
// Encoding reverses these rules. Characters CP932 cannot hold get the usual
// fallbacks (U+301C -> 81 60, U+2212 -> 81 7C, U+00A5 -> 5C, U+203E -> 7E,
// U+2014 -> 81 5C), a plain LF or CR becomes the byte itself, and anything else "?".
// These are the codec's own forms. Text from outside the program (pasted,
// dropped, typed, read as UTF-8) then goes, as on Windows, through Windows'
// best-fit table for code page 932 (µ -> 83 CA, the Greek mu; ² -> "2";
// é -> "e"), and only what that table has no entry for becomes "?"; see
// EncodeSjisBestFit and AppendUtf8ToSjisStrict.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

std::u32string DecodeSjis(std::string_view bytes);
std::string EncodeSjis(std::u32string_view text);

// UTF-16 forms, for the widget boundary.
std::u16string DecodeSjisToUtf16(std::string_view bytes);
std::string EncodeSjisFromUtf16(std::u16string_view text);

// Text from outside the program (pasted, dropped or typed into a window) as
// Shift-JIS, as Windows hands it to a code-page-932 program: each character by
// the codec's own forms first, so that text decoded from any bytes encodes
// back to exactly them; then by Windows' best-fit table for code page 932;
// what neither holds becomes "?". `unmapped`, when given, is set to the first
// character that became "?" (a lone surrogate as its own code), or 0.
//   u"5400 /µL"  -> "5400 /\x83\xCAL"      (the micro sign as the Greek mu)
//   u"1.73m²"    -> "1.73m2"
//   u"\u2212"    -> "\x81\x7C"             (the codec's fallback comes first)
//   u"a😀é😀"    -> "a?e?", unmapped U+1F600
std::string EncodeSjisBestFit(std::u16string_view text, char32_t* unmapped = nullptr);

// UTF-8 forms, for terminals and tests.
std::string SjisToUtf8(std::string_view bytes);
// How many of the first bytes of `bytes`, decoded from the start, make whole
// characters that no byte after them could change: all of them but a last
// lead byte, whose pair the next byte may complete. Where text arrives in
// pieces, each piece's part up to there decodes as the whole text does.
//   "ab" -> 2    "a\x82" -> 1    "\x82\xA0" -> 2    "\x82\xA0\x82" -> 2    "\x82" -> 0
std::size_t WholeCharacters(std::string_view bytes);
std::string Utf8ToSjis(std::string_view utf8);
// SjisToUtf8(bytes), appended to `out`, or written at `out`, which has room
// for 3 * bytes.size() bytes (the end of what was written is returned).
void AppendSjisToUtf8(std::string& out, std::string_view bytes);
char* WriteSjisAsUtf8(std::string_view bytes, char* out);

// UTF-8 text from outside the program (a file, a terminal) as Shift-JIS, as
// EncodeSjisBestFit converts the same characters (the window's bytes),
// refusing what would not come through: bytes that are not UTF-8 and
// characters that neither the codec nor the best-fit table has a form for
// ("?" itself is fine). A refusal gives the offset of the first such byte or
// character, and the character (0 for bytes that are not UTF-8).
//   "TP 7.2"      -> "TP 7.2"
//   "総蛋白 ～"    -> "\x91\x8D\x92\x60\x94\x92 \x81\x60"
//   "/µL é"       -> "/\x83\xCAL e"
//   "a\xFF"       -> refused at 1, 0 (not UTF-8)
//   "ab\u20AC"    -> refused at 2, U+20AC (no Shift-JIS form)
struct Utf8Refusal {
  std::size_t offset = 0;
  char32_t character = 0;
};
std::optional<std::string> Utf8ToSjisStrict(std::string_view utf8, Utf8Refusal& refusal);
// The same, appended to `out`; false on a refusal, `out` then as it was.
bool AppendUtf8ToSjisStrict(std::string& out, std::string_view utf8, Utf8Refusal& refusal);

// The same bytes with every NEC or IBM duplicate pair replaced by the pair
// its character encodes to, so that texts compare by the characters they
// stand for, as UTF-8 (which cannot tell the two codes of a character apart)
// sees them. Every other byte stays; the length never changes.
//   "\xFA\x54" (IBM ￢)        -> "\x81\xCA"
//   "\x87\x9A" (NEC ∵)         -> "\x81\xE6"
//   "\xED\x40" (NEC-selected 纊) -> "\xFA\x5C"
//   "\x81\xCA", "TP", "\x81"   -> unchanged
std::string CanonicalSjis(std::string_view bytes);
// True when CanonicalSjis(bytes) would change something.
bool HasNonCanonicalPairs(std::string_view bytes);

// Whether `lead` followed by `trail` is one double-byte character as the
// codec reads it (DecodeSjis); otherwise `lead` is a character of its own and
// `trail` starts the next one. Text split at single-byte delimiters is split
// only where this says no character goes on.
//   0x83 0x5C (ソ), 0x81 0x7C (－), 0x81 0x7E (×) -> true
//   0x85 0x40 (no character), 0x83 0x0D, 0x41 0x42, 0xB1 0x42 -> false
bool IsSjisPair(unsigned char lead, unsigned char trail);

}  // namespace qv
