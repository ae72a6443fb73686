// ISO-2022-JP text, which HL7 messages declare as "ISO IR87" in MSH-18, as
// the program's Shift-JIS bytes: the JIS X 0208 codes become Shift-JIS by
// arithmetic on their row and cell, with no round trip through Unicode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::hl7 {

// The Shift-JIS pair (lead << 8 | trail) of the JIS X 0208 code `j1` `j2`,
// each from 0x21 to 0x7E. Two rows share one lead byte; the odd row takes
// the trail bytes 40..7E and 80..9E, the even row 9F..FC:
//   0x21 0x21 (　) -> 0x8140   0x21 0x5E (±) -> 0x817D   0x21 0x60 (÷) -> 0x8180
//   0x24 0x22 (あ) -> 0x82A0   0x30 0x21 (亜) -> 0x889F   0x2D 0x21 (①) -> 0x8740
//   0x5F 0x21 (row 63) -> 0xE040                           0x7E 0x7E -> 0xEFFC
constexpr std::uint16_t JisToSjis(unsigned j1, unsigned j2) {
  const unsigned lead = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
  const unsigned trail = (j1 & 1) != 0 ? j2 + (j2 >= 0x60 ? 0x20 : 0x1F) : j2 + 0x7E;
  return static_cast<std::uint16_t>(lead << 8 | trail);
}

// Appends the Shift-JIS form of the ISO-2022-JP `text` to `out`. The text
// starts in ASCII; ESC $ B switches to JIS X 0208, ESC ( B back to ASCII, and
// ESC ( J to JIS X 0201 Roman, whose bytes are taken as ASCII's (its yen sign
// and overline are 5C and 7E, as in Shift-JIS). In JIS X 0208 every two bytes
// from 21 to 7E are one code, which must be a character the program's
// Shift-JIS codec knows (JIS X 0208, and the NEC row 13 and the rows 89..92
// that Windows' ISO-2022-JP writes for code page 932's extensions). The text
// must end in ASCII or Roman, as a line of ISO-2022-JP does.
//   "TP"                          -> "TP"
//   "\x1B$B!^\x1B(B"              -> "\x81\x7D" (±, whose code holds "^")
//   "\x1B$BAmCAGr\x1B(B g/dL"     -> "\x91\x8D\x92\x60\x94\x92 g/dL" (総蛋白)
//   "\x1B(J\\\x1B(B"              -> "\\"
// Returns false at the first byte that breaks these rules: a byte from 80 to
// FF, an escape sequence other than the three (ESC $ @ and ESC ( I
// included), in JIS X 0208 a byte outside 21..7E or a code the codec has no
// character for, a code cut off by the end or an escape, and the end reached
// in JIS X 0208. `refused_at` is then its offset in `text` (text.size() for the end),
// and `out` holds the form of what came before the code or sequence it
// starts.
//   "a\x80"                       -> false, 1
//   "\x1B$B!"                     -> false, 3 (half a code)
//   "\x1B$B!!"                    -> false, 5 (the end in JIS X 0208)
//   "\x1B$B)!\x1B(B"              -> false, 3 (row 9 has no characters)
bool AppendIso2022JpAsSjis(std::string& out, std::string_view text, std::size_t& refused_at);

}  // namespace qv::hl7
