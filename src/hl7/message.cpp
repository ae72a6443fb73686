#include "hl7/message.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "hl7/iso2022_jp.h"
#include "text/sjis.h"
#include "text/texts.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv::hl7 {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsSegmentNameCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Whether `text` holds only bytes below 0x80 and no ESC: every character set
// reads it as it is. Eight bytes at a time: a byte is 80 or over where its
// top bit is set, and ESC where it is zero after an exclusive or with 1B.
bool IsPlainAscii(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kTops = 0x8080808080808080;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    const std::uint64_t escape = word ^ (kOnes * 0x1B);
    if (((word | ((escape - kOnes) & ~escape)) & kTops) != 0) return false;
  }
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80 || c == 0x1B) return false;
  }
  return true;
}

// The length of the character at `p`: 2 for a Shift-JIS pair, else 1.
std::size_t CharacterLength(const char* p, const char* end) {
  const auto c = static_cast<unsigned char>(*p);
  return c >= 0x80 && end - p >= 2 && IsSjisPair(c, static_cast<unsigned char>(p[1])) ? 2 : 1;
}

// The number of field separators in the Shift-JIS `text`, counted at
// character boundaries.
int CountSeparators(std::string_view text, char separator) {
  int count = 0;
  const char* const end = text.data() + text.size();
  for (const char* p = text.data(); p < end; p += CharacterLength(p, end)) {
    if (*p == separator) ++count;
  }
  return count;
}

// The field that the byte after `separators` field separators belongs to.
int FieldAfter(int separators, bool header) {
  return header && separators > 0 ? separators + 1 : separators;
}

std::string CodePoint(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  return code;
}

// The offset of the first UTF-8 form of U+F700..U+F7FF (EF 9C 80 .. EF 9F BF)
// in `text`, and the character; npos when there is none.
std::size_t FindPrivateByteCharacter(std::string_view text, char32_t& character) {
  for (std::size_t at = text.find('\xEF'); at != std::string_view::npos;
       at = text.find('\xEF', at + 1)) {
    if (text.size() - at < 3) break;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const auto third = static_cast<unsigned char>(text[at + 2]);
    if (second >= 0x9C && second <= 0x9F && (third & 0xC0) == 0x80) {
      character = 0xF000 | (second & 0x3Fu) << 6 | (third & 0x3Fu);
      return at;
    }
  }
  return std::string_view::npos;
}

// Appends the Shift-JIS form of the UTF-8 `text` (Utf8ToSjisStrict) to
// `out`. False at the first of what it refuses and of the characters
// U+F700..U+F7FF, with its offset and the reason; `out` then as it was.
bool AppendUtf8(std::string& out, std::string_view text, std::size_t& at, std::string& reason) {
  char32_t private_character = 0;
  const std::size_t private_at = FindPrivateByteCharacter(text, private_character);
  Utf8Refusal refusal;
  const std::size_t size = out.size();
  const bool converted = AppendUtf8ToSjisStrict(out, text, refusal);
  if (converted && private_at == std::string_view::npos) return true;
  out.resize(size);
  if (!converted && refusal.offset < private_at) {
    at = refusal.offset;
    reason = refusal.character == 0
                 ? std::string(texts::kNotUtf8)
                 : CodePoint(refusal.character) + std::string(texts::kNoShiftJisFormSuffix);
  } else {
    at = private_at;
    reason = CodePoint(private_character) + std::string(texts::kHl7NotTextSuffix);
  }
  return false;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return c - 'a' + 10;
}

// Whether `text` is empty or optional sign and digits: the n of "\.sp2\"
// and "\.in-2\".
bool IsOptionalNumber(std::string_view text, bool sign) {
  if (sign && !text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// CR LF, CR and LF in `out` from `from` on, each as one kLineBreak. No
// Shift-JIS character holds a CR or LF byte.
void JoinLineBreaks(std::string& out, std::size_t from) {
  std::size_t to = from;
  for (std::size_t i = from; i < out.size(); ++i) {
    if (out[i] == '\r') {
      out[to++] = kLineBreak;
      if (i + 1 < out.size() && out[i + 1] == '\n') ++i;
    } else {
      out[to++] = out[i] == '\n' ? kLineBreak : out[i];
    }
  }
  out.resize(to);
}

// The offset of the first CR or LF in `text`, else its size.
std::size_t LineEnd(std::string_view text) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const auto found = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
    if (found != 0) return i + static_cast<std::size_t>(std::countr_zero(found));
  }
#endif
  while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
  return i;
}

// Which of up to 64 bytes are each delimiter, and which are 80 to FF (bit
// i: byte i), found sixteen bytes at a time where the processor can.
struct BlockBits {
  std::uint64_t field = 0, repetition = 0, component = 0, subcomponent = 0, escape = 0, high = 0;
};

// The bits of the 64 bytes from `base` of the `size` bytes at `bytes` (those
// past the end: none).
BlockBits BitsOf(const unsigned char* bytes, std::uint32_t size, std::uint32_t base,
                 const Delimiters& d) {
  BlockBits bits;
#if defined(__SSE2__)
  const __m128i field = _mm_set1_epi8(d.field);
  const __m128i repetition = _mm_set1_epi8(d.repetition);
  const __m128i component = _mm_set1_epi8(d.component);
  const __m128i subcomponent = _mm_set1_epi8(d.subcomponent);
  const __m128i escape = _mm_set1_epi8(d.escape);
  for (std::uint32_t i = 0; i < 4; ++i) {
    const std::uint32_t at = base + 16 * i;
    if (at >= size) break;
    // Sixteen bytes; for the last few, the sixteen that end with them, their
    // bits then moved down to where they belong, or with fewer than sixteen
    // in all, a copy with zeros after it.
    const unsigned char* chunk = bytes + at;
    unsigned shift = 0;
    alignas(16) unsigned char copy[16] = {};
    if (size - at < 16) {
      if (size >= 16) {
        shift = 16 - (size - at);
        chunk = bytes + size - 16;
      } else {
        std::memcpy(copy, chunk, size - at);
        chunk = copy;
      }
    }
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk));
    const auto mask = [&](__m128i equal) {
      return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(equal)) >>
                                        shift)
             << (16 * i);
    };
    bits.field |= mask(_mm_cmpeq_epi8(v, field));
    bits.repetition |= mask(_mm_cmpeq_epi8(v, repetition));
    bits.component |= mask(_mm_cmpeq_epi8(v, component));
    bits.subcomponent |= mask(_mm_cmpeq_epi8(v, subcomponent));
    bits.escape |= mask(_mm_cmpeq_epi8(v, escape));
    bits.high |= mask(v);
  }
#else
  for (std::uint32_t i = 0; i < 64 && base + i < size; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    const unsigned char byte = bytes[base + i];
    const char c = static_cast<char>(byte);
    if (c == d.field) bits.field |= bit;
    if (c == d.repetition) bits.repetition |= bit;
    if (c == d.component) bits.component |= bit;
    if (c == d.subcomponent) bits.subcomponent |= bit;
    if (c == d.escape) bits.escape |= bit;
    if (byte >= 0x80) bits.high |= bit;
  }
#endif
  return bits;
}

}  // namespace

std::optional<CharacterSet> CharacterSetOf(std::string_view msh18, char repetition) {
  bool jis = false;
  bool utf8 = false;
  int count = 0;
  for (std::size_t start = 0;;) {
    const std::size_t end = msh18.find(repetition, start);
    const std::string_view one = msh18.substr(start, end - start);
    ++count;
    if (one == "ISO IR87") {
      jis = true;
    } else if (one == "UNICODE UTF-8") {
      utf8 = true;
    } else if (!one.empty() && one != "ISO IR6") {
      return std::nullopt;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (utf8) return count == 1 ? std::optional(CharacterSet::kUtf8) : std::nullopt;
  return jis ? CharacterSet::kIso2022Jp : CharacterSet::kAsIs;
}

// ---------------------------------------------------------------------------
// Refusals

namespace {

std::string RefusalText(std::size_t line, std::string_view segment, int field,
                        std::string_view reason) {
  std::string text = std::to_string(line);
  if (segment.empty()) {
    text += texts::kLineNumberAlone;
  } else {
    text += texts::kLineNumberSuffix;
    text += segment;
    if (field > 0) {
      text += '-';
      text += std::to_string(field);
    }
    text += ": ";
  }
  text += reason;
  return text;
}

}  // namespace

MessageRefusal::MessageRefusal(std::size_t line, std::string_view segment, int field,
                               std::string_view reason)
    : RefusalError(RefusalText(line, segment, field, reason)),
      line_(line),
      segment_(segment),
      field_(field),
      reason_(reason) {}

std::string RefusalMessage(std::string_view path, const MessageRefusal& refusal) {
  // Both "/" and "\" end a folder's name: a path chosen on Windows may hold either.
  const std::size_t slash = path.find_last_of("/\\");
  std::string message = Utf8ToSjis(slash == std::string_view::npos ? path : path.substr(slash + 1));
  message += ": ";
  message += refusal.message();
  message += "\r\n";
  message += texts::kReadFailed;
  return message;
}

// ---------------------------------------------------------------------------
// Segments

Segment::Segment(const Segment& other) { *this = other; }

Segment& Segment::operator=(const Segment& other) {
  if (this == &other) return *this;
  own_.assign(other.bytes_);
  bytes_ = own_;
  line_ = other.line_;
  name_end_ = other.name_end_;
  header_ = other.header_;
  delimiters_ = other.delimiters_;
  character_set_ = other.character_set_;
  // Only what the segment uses.
  separator_count_ = other.separator_count_;
  separators_.assign(other.separators_.begin(), other.separators_.begin() + separator_count_);
  blocks_.assign(other.blocks_.begin(), other.blocks_.begin() + (bytes_.size() + 63) / 64);
  has_escape_ = other.has_escape_;
  return *this;
}

void Segment::SetDelimiters(const Delimiters& delimiters) { delimiters_ = delimiters; }

// The delimiters of each 64 bytes are found at once (BitsOf); those that are
// the trail byte of a Shift-JIS pair are then taken out, the bytes from 80
// to FF read a character at a time from a character boundary: the byte
// after one below 80 always begins a character.
//   "PID|ソ|" (83 5C): 5C at 5 is the trail of the pair at 4, no delimiter.
void Segment::Split(bool header) {
  header_ = header;
  const auto* const begin = reinterpret_cast<const unsigned char*>(bytes_.data());
  const auto size = static_cast<std::uint32_t>(bytes_.size());
  const auto* const end = begin + size;
  const std::uint32_t block_count = (size + 63) / 64;
  // Room for a separator at every byte, so that the loop below writes
  // without checking; the vectors only ever grow.
  if (separators_.size() < std::size_t{size} + 1) separators_.resize(std::size_t{size} + 1);
  if (blocks_.size() < block_count) blocks_.resize(block_count);
  std::uint32_t* const separators = separators_.data();
  std::uint32_t count = 0;
  std::uint64_t escape = 0;
  // In an MSH, MSH-1 (3) is the separator and MSH-2 [4, 8) is not split; the
  // reader has checked both.
  if (header) separators[count++] = 3;
  bool carried = false;  // the block's first byte is the trail of a pair
  for (std::uint32_t b = 0; b < block_count; ++b) {
    const std::uint32_t base = 64 * b;
    BlockBits bits = BitsOf(begin, size, base, delimiters_);
    if (bits.high != 0 || carried) {
      std::uint64_t trail = carried ? 1 : 0;
      std::uint64_t rest = bits.high & ~trail;
      carried = false;
      while (rest != 0) {
        const auto at = static_cast<std::uint32_t>(std::countr_zero(rest));
        const unsigned char* const p = begin + base + at;
        const std::uint32_t length = end - p >= 2 && IsSjisPair(p[0], p[1]) ? 2 : 1;
        if (length == 2) {
          if (at < 63) {
            trail |= std::uint64_t{1} << (at + 1);
          } else {
            carried = true;
          }
        }
        const std::uint32_t next = at + length;
        rest = next >= 64 ? 0 : rest & (~std::uint64_t{0} << next);
      }
      bits.field &= ~trail;
      bits.repetition &= ~trail;
      bits.component &= ~trail;
      bits.subcomponent &= ~trail;
      bits.escape &= ~trail;
    }
    if (header && b == 0) {
      const std::uint64_t after = ~std::uint64_t{0xFF};
      bits.field &= after;
      bits.repetition &= after;
      bits.component &= after;
      bits.subcomponent &= after;
      bits.escape &= after;
    }
    for (std::uint64_t f = bits.field; f != 0; f &= f - 1) {
      separators[count++] = base + static_cast<std::uint32_t>(std::countr_zero(f));
    }
    blocks_[b] = {bits.repetition, bits.component, bits.subcomponent,
                  bits.repetition | bits.component | bits.subcomponent};
    escape |= bits.escape;
  }
  separator_count_ = count;
  has_escape_ = escape != 0;
  name_end_ = count > 0 ? separators[0] : size;
}

int Segment::field_count() const { return static_cast<int>(separator_count_) + (header_ ? 1 : 0); }

int Segment::RepetitionCount(int field) const {
  if (header_ && field == 1) return 1;  // the field separator itself
  const Span span = Place(field, 0, 0, 0);
  if (span.begin == span.end) return 0;
  // One more than the repetition separators in the field.
  const std::uint32_t first = span.begin / 64;
  const std::uint32_t last = (span.end - 1) / 64;
  int count = 1;
  for (std::uint32_t b = first; b <= last; ++b) {
    std::uint64_t bits = blocks_[b].repetition;
    if (b == first) bits &= ~std::uint64_t{0} << (span.begin % 64);
    if (b == last) bits &= ~std::uint64_t{0} >> (63 - (span.end - 1) % 64);
    for (; bits != 0; bits &= bits - 1) ++count;
  }
  return count;
}

std::string Segment::Text(int field, int repetition, int component, int subcomponent) const {
  std::string text;
  AssignText(text, field, repetition, component, subcomponent);
  return text;
}

void Segment::AssignText(std::string& out, int field, int repetition, int component,
                         int subcomponent) const {
  AssignTextOf(out, Raw(field, repetition, component, subcomponent), field);
}

void Segment::Components(int field, int repetition, std::string_view* parts, int count) const {
  if (header_ && field <= 2) {
    for (int i = 0; i < count; ++i) parts[i] = Raw(field, repetition, i + 1);
    return;
  }
  const Span span = Place(field, repetition, 0, 0);
  // The component separators of the span, one block's at a time.
  std::uint32_t block = span.begin / 64;
  std::uint64_t bits = span.begin < span.end
                           ? blocks_[block].component & (~std::uint64_t{0} << (span.begin % 64))
                           : 0;
  const std::uint32_t last = span.end == 0 ? 0 : (span.end - 1) / 64;
  int number = 0;
  std::uint32_t begin = span.begin;
  for (; number < count; ++number) {
    while (bits == 0 && block < last) bits = blocks_[++block].component;
    std::uint32_t at = span.end;
    if (bits != 0) {
      at = std::min(at, 64 * block + static_cast<std::uint32_t>(std::countr_zero(bits)));
      bits &= bits - 1;
    }
    parts[number] = View({begin, at});
    if (at == span.end) break;
    begin = at + 1;
  }
  for (++number; number < count; ++number) parts[number] = {};
}

void Segment::AssignTextOf(std::string& out, std::string_view raw, int field) const {
  // MSH-1 and MSH-2 are the delimiters themselves.
  if (!has_escape_ || (header_ && field <= 2) ||
      raw.find(delimiters_.escape) == std::string_view::npos) {
    out.assign(raw);
    return;
  }
  out.clear();
  Unescape(out, raw, field);
}

std::string_view Segment::EscapedTextOf(std::string_view raw, int field,
                                        std::string& scratch) const {
  if ((header_ && field <= 2) || raw.find(delimiters_.escape) == std::string_view::npos) {
    return raw;
  }
  const std::size_t start = scratch.size();
  Unescape(scratch, raw, field);
  return std::string_view(scratch).substr(start);
}

void Segment::Unescape(std::string& out, std::string_view raw, int field) const {
  const char* const end = raw.data() + raw.size();
  const char escape = delimiters_.escape;
  for (const char* p = raw.data(); p < end;) {
    if (*p != escape) {
      const std::size_t n = CharacterLength(p, end);
      out.append(p, n);
      p += n;
      continue;
    }
    // The escape ends at the next escape character.
    const char* close = p + 1;
    while (close < end && *close != escape) close += CharacterLength(close, end);
    if (close >= end) {
      out.append(p, static_cast<std::size_t>(end - p));  // no end: as written
      return;
    }
    AppendEscaped(out, std::string_view(p + 1, static_cast<std::size_t>(close - p - 1)), field);
    p = close + 1;
  }
}

void Segment::AppendEscaped(std::string& out, std::string_view content, int field) const {
  const auto as_written = [&] {
    out += delimiters_.escape;
    out += content;
    out += delimiters_.escape;
  };
  if (content.size() == 1) {
    switch (content[0]) {
      case 'F':
        out += delimiters_.field;
        return;
      case 'S':
        out += delimiters_.component;
        return;
      case 'T':
        out += delimiters_.subcomponent;
        return;
      case 'R':
        out += delimiters_.repetition;
        return;
      case 'E':
        out += delimiters_.escape;
        return;
      case 'H':
      case 'N':
        return;
      default:
        break;
    }
  }
  if (content.empty()) return as_written();
  switch (content[0]) {
    case 'X':
      return AppendHexBytes(out, content, field);
    case 'C':
    case 'M':
      Refuse(field, texts::kHl7CharacterSetEscape);
    case '.': {
      const std::string_view command = content.substr(1, 2);
      const std::string_view number = content.substr(std::min<std::size_t>(content.size(), 3));
      if (command == "br" && number.empty()) {
        out += kLineBreak;
      } else if (command == "sp" && IsOptionalNumber(number, false)) {
        out += kLineBreak;
      } else if (command == "sk" && IsOptionalNumber(number, false)) {
        out += ' ';
      } else if ((command == "fi" || command == "nf" || command == "ce") && number.empty()) {
        // layout only
      } else if ((command == "in" || command == "ti") && IsOptionalNumber(number, true)) {
        // indents only
      } else {
        as_written();
      }
      return;
    }
    default:
      return as_written();
  }
}

void Segment::AppendHexBytes(std::string& out, std::string_view content, int field) const {
  const std::string_view hex = content.substr(1);
  bool digits = !hex.empty() && hex.size() % 2 == 0;
  for (const char c : hex) digits = digits && IsHexDigit(c);
  if (!digits) {
    out += delimiters_.escape;
    out += content;
    out += delimiters_.escape;
    return;
  }
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    bytes += static_cast<char>(HexValue(hex[i]) << 4 | HexValue(hex[i + 1]));
  }
  const std::size_t from = out.size();
  switch (character_set_) {
    case CharacterSet::kAsIs:
      out += bytes;
      break;
    case CharacterSet::kIso2022Jp: {
      std::size_t refused_at = 0;
      if (!AppendIso2022JpAsSjis(out, bytes, refused_at)) Refuse(field, texts::kHl7NotJis);
      break;
    }
    case CharacterSet::kUtf8: {
      std::size_t at = 0;
      std::string reason;
      if (!AppendUtf8(out, bytes, at, reason)) Refuse(field, reason);
      break;
    }
  }
  JoinLineBreaks(out, from);
}

void Segment::Refuse(int field, std::string_view reason) const {
  throw MessageRefusal(line_, name(), field, reason);
}

// ---------------------------------------------------------------------------
// The reader

MessageReader::MessageReader(std::string_view bytes) : rest_(bytes) {
  if (rest_.starts_with(kByteOrderMark)) rest_.remove_prefix(kByteOrderMark.size());
}

bool MessageReader::Next() {
  for (;;) {
    if (rest_.empty()) {
      if (!seen_header_) throw MessageRefusal(1, "", 0, texts::kHl7NoHeader);
      return false;
    }
    // CR and LF are never inside a character of any of the character sets.
    const std::size_t end = LineEnd(rest_);
    const std::string_view line = rest_.substr(0, end);
    std::size_t next = end;
    if (next < rest_.size()) next += rest_.substr(next).starts_with("\r\n") ? 2 : 1;
    rest_.remove_prefix(next);
    ++line_;
    if (line.empty()) continue;

    begins_message_ = line.starts_with("MSH");
    const bool named = line.size() >= 3 && IsSegmentNameCharacter(line[0]) &&
                       IsSegmentNameCharacter(line[1]) && IsSegmentNameCharacter(line[2]);
    if (!seen_header_ && !begins_message_) {
      throw MessageRefusal(line_, named ? line.substr(0, 3) : "", 0, texts::kHl7NoHeader);
    }
    segment_.line_ = line_;
    if (begins_message_) {
      ReadHeader(line);
      seen_header_ = true;
      return true;
    }
    if (!named || (line.size() > 3 && line[3] != delimiters_.field)) {
      throw MessageRefusal(line_, "", 0, texts::kHl7NotASegment);
    }
    segment_.bytes_ = Decode(line, character_set_);
    segment_.Split(false);
    return true;
  }
}

void MessageReader::ReadHeader(std::string_view line) {
  const auto refuse = [&](int field, std::string_view reason) {
    throw MessageRefusal(line_, "MSH", field, reason);
  };
  if (line.size() < 8) refuse(line.size() < 4 ? 1 : 2, texts::kHl7Truncated);
  const auto usable = [](char c) {
    return c > 0x20 && c < 0x7F && !IsSegmentNameCharacter(c) && !(c >= 'a' && c <= 'z');
  };
  if (!usable(line[3])) refuse(1, texts::kHl7BadDelimiters);
  for (std::size_t i = 4; i < 8; ++i) {
    if (!usable(line[i]) || line.substr(3, i - 3).find(line[i]) != std::string_view::npos) {
      refuse(2, texts::kHl7BadDelimiters);
    }
  }
  if (line.size() > 8 && line[8] != line[3]) refuse(2, texts::kHl7BadDelimiters);
  delimiters_ = {line[3], line[4], line[5], line[6], line[7]};
  segment_.SetDelimiters(delimiters_);

  if (IsPlainAscii(line)) {
    segment_.bytes_ = line;
    segment_.Split(true);
    const std::string_view msh18 = segment_.Raw(18);
    const std::optional<CharacterSet> set = CharacterSetOf(msh18, delimiters_.repetition);
    if (!set) refuse(18, std::string(msh18) + std::string(texts::kHl7UnknownCharacterSetSuffix));
    character_set_ = *set;
    segment_.character_set_ = *set;
    return;
  }
  // The fields before MSH-18 may hold other characters, which only the
  // character set MSH-18 names reads right: the set is the one that, read
  // in, declares itself. UTF-8 and ISO-2022-JP first, as Shift-JIS reads
  // almost any bytes and would find a wrong MSH-18 in them.
  for (const CharacterSet set :
       {CharacterSet::kUtf8, CharacterSet::kIso2022Jp, CharacterSet::kAsIs}) {
    try {
      segment_.bytes_ = Decode(line, set);
    } catch (const MessageRefusal&) {
      continue;
    }
    segment_.Split(true);
    if (CharacterSetOf(segment_.Raw(18), delimiters_.repetition) == set) {
      character_set_ = set;
      segment_.character_set_ = set;
      return;
    }
  }
  // None declares itself: the set that the bytes as they come declare, and
  // what reading in it refuses.
  segment_.bytes_ = line;
  segment_.Split(true);
  const std::string msh18(segment_.Raw(18));
  const std::optional<CharacterSet> declared = CharacterSetOf(msh18, delimiters_.repetition);
  if (declared) Decode(line, *declared);
  refuse(18, msh18 + std::string(texts::kHl7UnknownCharacterSetSuffix));
}

std::string_view MessageReader::Decode(std::string_view line, CharacterSet set) {
  const bool header = line.starts_with("MSH");
  const std::string_view name = line.substr(0, 3);
  std::string& out = segment_.own_;
  switch (set) {
    case CharacterSet::kAsIs:
      return line;
    case CharacterSet::kIso2022Jp: {
      if (IsPlainAscii(line)) return line;
      out.clear();
      std::size_t refused_at = 0;
      if (!AppendIso2022JpAsSjis(out, line, refused_at)) {
        throw MessageRefusal(line_, name,
                             FieldAfter(CountSeparators(out, delimiters_.field), header),
                             texts::kHl7NotJis);
      }
      return out;
    }
    case CharacterSet::kUtf8: {
      if (IsPlainAscii(line)) return line;
      out.clear();
      std::size_t at = 0;
      std::string reason;
      if (AppendUtf8(out, line, at, reason)) return out;
      // ASCII bytes are never inside a UTF-8 character.
      int separators = 0;
      for (std::size_t i = 0; i < at; ++i) separators += line[i] == delimiters_.field ? 1 : 0;
      throw MessageRefusal(line_, name, FieldAfter(separators, header), reason);
    }
  }
  return line;
}

std::vector<Message> ReadMessages(std::string_view bytes) {
  std::vector<Message> messages;
  MessageReader reader(bytes);
  while (reader.Next()) {
    if (reader.begins_message()) messages.emplace_back();
    messages.back().segments.push_back(reader.segment());
  }
  return messages;
}

}  // namespace qv::hl7
