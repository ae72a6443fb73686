#include "hl7/iso2022_jp.h"

#include <cstring>

#include "text/sjis.h"

namespace qv::hl7 {

namespace {

constexpr char kEscape = '\x1B';

// The end of the run of bytes below 0x80 and other than ESC that starts at `p`.
const char* EndOfAsciiRun(const char* p, const char* end) {
  while (p < end) {
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x80 || c == 0x1B) break;
    ++p;
  }
  return p;
}

}  // namespace

bool AppendIso2022JpAsSjis(std::string& out, std::string_view text, std::size_t& refused_at) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  bool two_byte = false;
  const auto refuse = [&](const char* at) {
    refused_at = static_cast<std::size_t>(at - begin);
    return false;
  };
  while (p < end) {
    if (*p == kEscape) {
      const std::string_view rest(p, static_cast<std::size_t>(end - p));
      if (rest.starts_with("\x1B$B")) {
        two_byte = true;
      } else if (rest.starts_with("\x1B(B") || rest.starts_with("\x1B(J")) {
        two_byte = false;
      } else {
        return refuse(p);
      }
      p += 3;
      continue;
    }
    if (!two_byte) {
      const char* const run_end = EndOfAsciiRun(p, end);
      if (run_end == p) return refuse(p);  // a byte from 80 to FF
      out.append(p, static_cast<std::size_t>(run_end - p));
      p = run_end;
      continue;
    }
    if (end - p < 2) return refuse(p);
    const auto j1 = static_cast<unsigned char>(p[0]);
    const auto j2 = static_cast<unsigned char>(p[1]);
    if (j1 < 0x21 || j1 > 0x7E || j2 < 0x21 || j2 > 0x7E) return refuse(p);
    const std::uint16_t pair = JisToSjis(j1, j2);
    const auto lead = static_cast<unsigned char>(pair >> 8);
    const auto trail = static_cast<unsigned char>(pair & 0xFF);
    if (!IsSjisPair(lead, trail)) return refuse(p);
    out += static_cast<char>(lead);
    out += static_cast<char>(trail);
    p += 2;
  }
  if (two_byte) return refuse(end);
  return true;
}

}  // namespace qv::hl7
