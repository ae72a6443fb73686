#include "text/sjis.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qv {
namespace {

#include "text/cp932_bestfit.inc"
#include "text/cp932_table.inc"

static_assert(kCp932MaxOthers <= 16, "one variation selector for each duplicate pair");

constexpr char32_t kByteBase = 0xF700;        // U+F700 + b stands for the byte b
constexpr char32_t kLfPicture = 0x240A;       // what LF decodes to
constexpr char32_t kCrPicture = 0x240D;       // what CR decodes to
constexpr char32_t kFirstSelector = 0xFE00;   // marks the first non-canonical pair
constexpr char32_t kBadInput = 0xFFFFFFFF;    // a lone surrogate or a bad UTF-8 byte
constexpr std::uint16_t kSingleByte = 0x100;  // in Tables::encode: kSingleByte | b
constexpr std::uint16_t kQuestionMark = kSingleByte | '?';

struct Fallback {
  char16_t ch;
  std::uint16_t bytes;  // as in Tables::encode
};
constexpr Fallback kFallbacks[] = {
    {0x301C, 0x8160}, {0x2212, 0x817C}, {0x00A5, kSingleByte | 0x5C}, {0x203E, kSingleByte | 0x7E},
    {0x2014, 0x815C},
};

constexpr bool BestFitIsSorted() {
  for (int i = 1; i < kCp932BestFitCount; ++i) {
    if (kCp932BestFit[i - 1].ch >= kCp932BestFit[i].ch) return false;
  }
  return true;
}
static_assert(BestFitIsSorted(), "the best-fit table is looked up by character");

// The codec's lookup tables, built once from the generated CP932 tables.
struct Tables {
  // Per byte: what the byte decodes to on its own (U+F700 + b for a lead byte).
  std::array<std::uint32_t, 256> single{};
  // Per byte: where its row starts in `pair`; 0, an empty row, unless it is a lead byte.
  std::array<std::uint16_t, 256> row_start{};
  // Per row_start[lead] + trail: the character, plus the variation selector << 16
  // for a non-canonical duplicate; 0 for an invalid pair.
  std::array<std::uint32_t, (kCp932LeadCount + 1) * 256> pair{};
  // Per BMP code point: kSingleByte | b for the byte b, lead << 8 | trail for
  // a pair; kQuestionMark when CP932 cannot hold it.
  std::array<std::uint16_t, 0x10000> encode{};

  Tables() {
    for (int row = 0; row < kCp932LeadCount; ++row) {
      row_start[kCp932Leads[row]] = static_cast<std::uint16_t>((row + 1) * 256);
    }
    for (std::uint32_t b = 0; b < 256; ++b) {
      const char32_t cp = kCp932Singles[b];
      if (cp == kCp932Lead || cp == kCp932Invalid) {
        single[b] = kByteBase + b;
      } else {
        single[b] = cp == U'\n' ? kLfPicture : cp == U'\r' ? kCrPicture : cp;
        encode[cp] = static_cast<std::uint16_t>(kSingleByte | b);
      }
      encode[kByteBase + b] = static_cast<std::uint16_t>(kSingleByte | b);
    }
    encode[kLfPicture] = kSingleByte | '\n';
    encode[kCrPicture] = kSingleByte | '\r';

    for (int row = 0; row < kCp932LeadCount; ++row) {
      const unsigned lead = kCp932Leads[row];
      for (unsigned trail = kCp932FirstTrail; trail <= kCp932LastTrail; ++trail) {
        const char16_t cp = kCp932Pairs[row][trail - kCp932FirstTrail];
        if (cp == 0) continue;
        pair[row_start[lead] + trail] = cp;
        if (encode[cp] == 0) encode[cp] = static_cast<std::uint16_t>(lead << 8 | trail);
      }
    }
    for (const Cp932Duplicate& d : kCp932Duplicates) {
      encode[d.ch] = d.canonical;
      for (int n = 0; n < kCp932MaxOthers && d.others[n] != 0; ++n) {
        pair[row_start[d.others[n] >> 8] + (d.others[n] & 0xFFu)] |=
            (kFirstSelector + static_cast<std::uint32_t>(n)) << 16;
      }
    }
    for (const Fallback& f : kFallbacks) {
      if (encode[f.ch] == 0) encode[f.ch] = f.bytes;
    }
    for (std::uint16_t& v : encode) {
      if (v == 0) v = kQuestionMark;
    }
  }
};

const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

// Calls emit(e) for every character `bytes` decode to, where e holds a BMP
// code point and, in its upper 16 bits, the variation selector that follows
// it or 0.
template <typename Emit>
inline void DecodeInto(std::string_view bytes, Emit&& emit) {
  const Tables& t = GetTables();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p != end) {
    const unsigned row = t.row_start[*p];
    if (row != 0 && end - p >= 2) {
      if (const std::uint32_t e = t.pair[row + p[1]]; e != 0) {
        emit(e);
        p += 2;
        continue;
      }
    }
    emit(t.single[*p]);
    ++p;
  }
}

// The pair the duplicate character `c` followed by the variation selector
// U+FE00 + n stands for, or 0 when no pair of `c` is marked so.
std::uint16_t MarkedPair(char32_t c, std::uint32_t n) {
  int lo = 0;
  int hi = kCp932DuplicateCount;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (kCp932Duplicates[mid].ch < c) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == kCp932DuplicateCount || kCp932Duplicates[lo].ch != c ||
      n >= static_cast<std::uint32_t>(kCp932MaxOthers)) {
    return 0;
  }
  return kCp932Duplicates[lo].others[n];
}

// The bytes Windows' best fit for code page 932 gives `c` (as in
// Tables::encode), or 0 when it has none; only asked for characters that have
// no form of the codec's own.
std::uint16_t BestFit(char32_t c) {
  const Cp932BestFit* const end = kCp932BestFit + kCp932BestFitCount;
  const Cp932BestFit* const found = std::lower_bound(
      kCp932BestFit, end, c, [](const Cp932BestFit& entry, char32_t ch) { return entry.ch < ch; });
  if (found == end || found->ch != c) return 0;
  return found->bytes < 0x100 ? static_cast<std::uint16_t>(kSingleByte | found->bytes)
                              : found->bytes;
}

// Writes the bytes of a Tables::encode entry. Always stores two bytes (the
// output has room for two per input unit) and advances by one or two.
// Without branches, as single bytes and pairs alternate in mixed text.
inline char* PutBytes(std::uint16_t v, char* o) {
  const unsigned pair = v >= 0x200 ? 1 : 0;
  o[0] = static_cast<char>(v >> (8 * pair));
  o[1] = static_cast<char>(v);
  return o + 1 + pair;
}

// What becomes of a character that has no form of the codec's own.
enum class Unmapped {
  kQuestionMark,       // "?"
  kBestFitOrRefuse,    // Windows' best fit; without one the encoding stops
  kBestFitOrQuestion,  // Windows' best fit; without one "?", and the character is noted
};

// Encodes what `source` yields from `o` on, which has room for two bytes per
// input unit and one more (PutBytes stores two bytes at a time); returns the
// end of what was written. A source has Done(); Take(), the next code point
// (kBadInput for an ill-formed unit); and Selector(), the n of a variation
// selector U+FE00 + n that comes next (or -1), with SkipSelector() to consume
// it. A character without a form of the codec's own is encoded as `kUnmapped`
// says. kBestFitOrRefuse: an ill-formed unit or a character without a best
// fit stops the encoding, leaves `source` where it stands, sets `*unmapped` to
// the character (kBadInput for the unit) and returns nullptr.
// kBestFitOrQuestion: `*unmapped` is set to the first character that became
// "?" (while it is 0). EncodeOne encodes one character.
template <Unmapped kUnmapped = Unmapped::kQuestionMark, typename Source>
inline char* EncodeOne(Source& source, char* o, [[maybe_unused]] char32_t* unmapped) {
  const Tables& t = GetTables();
  [[maybe_unused]] const Source before = source;
  const char32_t c = source.Take();
  if (const int n = source.Selector(); n >= 0) [[unlikely]] {
    if (const std::uint16_t marked = MarkedPair(c, static_cast<std::uint32_t>(n))) {
      source.SkipSelector();
      return PutBytes(marked, o);
    }
  }
  std::uint16_t bytes = c < 0x10000 ? t.encode[c] : kQuestionMark;
  if constexpr (kUnmapped != Unmapped::kQuestionMark) {
    if (bytes == kQuestionMark && c != U'?') [[unlikely]] {
      if (const std::uint16_t fit = BestFit(c)) {
        bytes = fit;
      } else if constexpr (kUnmapped == Unmapped::kBestFitOrRefuse) {
        source = before;
        *unmapped = c;
        return nullptr;
      } else if (*unmapped == 0) {
        *unmapped = c;
      }
    }
  }
  return PutBytes(bytes, o);
}

template <Unmapped kUnmapped = Unmapped::kQuestionMark, typename Source>
char* EncodeInto(Source& source, char* o, char32_t* unmapped = nullptr) {
  while (o && !source.Done()) o = EncodeOne<kUnmapped>(source, o, unmapped);
  return o;
}

// What `source` encodes to, in at most `max_bytes` bytes.
template <typename Source>
std::string EncodeFrom(Source source, std::size_t max_bytes) {
  std::string out(max_bytes + 1, '\0');  // one spare byte for PutBytes
  out.resize(static_cast<std::size_t>(EncodeInto(source, out.data()) - out.data()));
  return out;
}

inline char* PutUtf8(std::uint32_t c, char* o) {
  if (c < 0x80) {
    *o++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *o++ = static_cast<char>(0xC0 | c >> 6);
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *o++ = static_cast<char>(0xE0 | c >> 12);
    *o++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return o;
}

struct Utf32Source {
  const char32_t* p;
  const char32_t* end;
  bool Done() const { return p == end; }
  char32_t Take() { return *p++; }
  int Selector() const {
    return p != end && (*p & 0xFFFFFFF0) == kFirstSelector ? static_cast<int>(*p & 0xF) : -1;
  }
  void SkipSelector() { ++p; }
};

struct Utf16Source {
  const char16_t* p;
  const char16_t* end;
  bool Done() const { return p == end; }
  char32_t Take() {
    const char16_t u = *p++;
    if ((u & 0xF800) != 0xD800) [[likely]] {
      return u;
    }
    if (u < 0xDC00 && p != end && (*p & 0xFC00) == 0xDC00) {
      return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (*p++ - 0xDC00u);
    }
    return u;  // a lone surrogate: no character has a form for it
  }
  int Selector() const {
    return p != end && (*p & 0xFFF0) == kFirstSelector ? static_cast<int>(*p & 0xF) : -1;
  }
  void SkipSelector() { ++p; }
};

struct Utf8Source {
  const unsigned char* p;
  const unsigned char* end;
  bool Done() const { return p == end; }
  char32_t Take() {
    const unsigned char b = *p;
    if (b < 0x80) [[likely]] {
      ++p;
      return b;
    }
    std::ptrdiff_t length = 0;
    char32_t cp = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      cp = b & 0x07u;
    }
    bool good = length != 0 && end - p >= length;
    for (std::ptrdiff_t k = 1; good && k < length; ++k) {
      good = (p[k] & 0xC0) == 0x80;
      cp = cp << 6 | (p[k] & 0x3Fu);
    }
    if (good) {
      good = (length != 3 || (cp >= 0x800 && (cp & 0xFFFFF800) != 0xD800)) &&
             (length != 4 || (cp >= 0x10000 && cp <= 0x10FFFF));
    }
    if (!good) {
      ++p;
      return kBadInput;
    }
    p += length;
    return cp;
  }
  // U+FE00..U+FE0F is EF B8 80..8F.
  int Selector() const {
    return end - p >= 3 && p[0] == 0xEF && p[1] == 0xB8 && (p[2] & 0xF0) == 0x80 ? p[2] & 0xF : -1;
  }
  void SkipSelector() { p += 3; }
};

}  // namespace

std::u32string DecodeSjis(std::string_view bytes) {
  std::u32string out(bytes.size(), U'\0');
  char32_t* o = out.data();
  DecodeInto(bytes, [&o](std::uint32_t e) {
    *o++ = e & 0xFFFF;
    if (e > 0xFFFF) *o++ = e >> 16;
  });
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

std::string EncodeSjis(std::u32string_view text) {
  return EncodeFrom(Utf32Source{text.data(), text.data() + text.size()}, 2 * text.size());
}

std::u16string DecodeSjisToUtf16(std::string_view bytes) {
  std::u16string out(bytes.size(), u'\0');
  char16_t* o = out.data();
  DecodeInto(bytes, [&o](std::uint32_t e) {
    *o++ = static_cast<char16_t>(e);
    if (e > 0xFFFF) *o++ = static_cast<char16_t>(e >> 16);
  });
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

std::string EncodeSjisFromUtf16(std::u16string_view text) {
  return EncodeFrom(Utf16Source{text.data(), text.data() + text.size()}, 2 * text.size());
}

std::string EncodeSjisBestFit(std::u16string_view text, char32_t* unmapped) {
  Utf16Source source{text.data(), text.data() + text.size()};
  std::string out(2 * text.size() + 1, '\0');  // one spare byte for PutBytes
  char32_t first = 0;
  char* const end = EncodeInto<Unmapped::kBestFitOrQuestion>(source, out.data(), &first);
  out.resize(static_cast<std::size_t>(end - out.data()));
  if (unmapped) *unmapped = first;
  return out;
}

std::string SjisToUtf8(std::string_view bytes) {
  std::string out;
  AppendSjisToUtf8(out, bytes);
  return out;
}

void AppendSjisToUtf8(std::string& out, std::string_view bytes) {
  const std::size_t start = out.size();
  out.resize(start + 3 * bytes.size());
  char* const end = WriteSjisAsUtf8(bytes, out.data() + start);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

std::size_t WholeCharacters(std::string_view bytes) {
  const Tables& t = GetTables();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p != end) {
    if (const unsigned row = t.row_start[*p]; row != 0) {
      if (end - p == 1) return bytes.size() - 1;  // a lead byte that the next may complete
      if (t.pair[row + p[1]] != 0) {
        p += 2;
        continue;
      }
    }
    ++p;
  }
  return bytes.size();
}

char* WriteSjisAsUtf8(std::string_view bytes, char* out) {
  // Eight bytes at a time while they are ASCII other than CR and LF, which
  // stand for themselves; each other byte or pair through the tables.
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  const auto has_byte = [](std::uint64_t w, std::uint64_t b) {
    const std::uint64_t x = w ^ (kOnes * b);
    return ((x - kOnes) & ~x & kHighBits) != 0;
  };
  const Tables& t = GetTables();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p != end) {
    std::uint64_t w;
    if (end - p >= 8 && (std::memcpy(&w, p, 8), (w & kHighBits) == 0) && !has_byte(w, '\n') &&
        !has_byte(w, '\r')) {
      std::memcpy(out, p, 8);
      out += 8;
      p += 8;
      continue;
    }
    std::uint32_t e = t.single[*p];
    std::ptrdiff_t length = 1;
    if (const unsigned row = t.row_start[*p]; row != 0 && end - p >= 2) {
      if (const std::uint32_t pair = t.pair[row + p[1]]; pair != 0) {
        e = pair;
        length = 2;
      }
    }
    out = PutUtf8(e & 0xFFFF, out);
    if (e > 0xFFFF) out = PutUtf8(e >> 16, out);
    p += length;
  }
  return out;
}

std::string Utf8ToSjis(std::string_view utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  return EncodeFrom(Utf8Source{p, p + utf8.size()}, utf8.size());
}

bool AppendUtf8ToSjisStrict(std::string& out, std::string_view utf8, Utf8Refusal& refusal) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  Utf8Source source{p, p + utf8.size()};
  const std::size_t start = out.size();
  out.resize(start + utf8.size() + 1);  // one spare byte for PutBytes
  char32_t refused = 0;
  char* o = out.data() + start;
  // ASCII, most of a result file, is itself in Shift-JIS: it is copied in
  // runs, eight bytes checked at a time.
  while (o && !source.Done()) {
    const unsigned char* run = source.p;
    for (std::uint64_t w; source.end - run >= 8; run += 8) {
      std::memcpy(&w, run, 8);
      if (w & 0x8080808080808080u) break;
    }
    while (run != source.end && *run < 0x80) ++run;
    std::memcpy(o, source.p, static_cast<std::size_t>(run - source.p));
    o += run - source.p;
    source.p = run;
    if (!source.Done()) o = EncodeOne<Unmapped::kBestFitOrRefuse>(source, o, &refused);
  }
  char* const end = o;
  if (!end) {
    out.resize(start);
    refusal.offset = static_cast<std::size_t>(source.p - p);
    refusal.character = refused == kBadInput ? 0 : refused;
    return false;
  }
  out.resize(static_cast<std::size_t>(end - out.data()));
  return true;
}

std::optional<std::string> Utf8ToSjisStrict(std::string_view utf8, Utf8Refusal& refusal) {
  std::string out;
  if (!AppendUtf8ToSjisStrict(out, utf8, refusal)) return std::nullopt;
  return out;
}

namespace {

// Calls at(offset, canonical) for every non-canonical duplicate pair in
// `bytes`, with the pair its character encodes to; stops when it returns false.
template <typename At>
void ForEachNonCanonicalPair(std::string_view bytes, At&& at) {
  const Tables& t = GetTables();
  const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = begin + bytes.size();
  for (const auto* p = begin; p < end;) {
    // At a character's start an ASCII byte is a character of its own: runs of
    // them, most of a result file, are passed over eight bytes at a time.
    if (*p < 0x80) {
      for (std::uint64_t w; end - p >= 8; p += 8) {
        std::memcpy(&w, p, 8);
        if (w & 0x8080808080808080u) break;
      }
      while (p < end && *p < 0x80) ++p;
      continue;
    }
    const unsigned row = t.row_start[*p];
    if (row != 0 && end - p >= 2) {
      if (const std::uint32_t e = t.pair[row + p[1]]; e != 0) {
        if (e >> 16 != 0 && !at(static_cast<std::size_t>(p - begin), t.encode[e & 0xFFFF])) return;
        p += 2;
        continue;
      }
    }
    ++p;
  }
}

}  // namespace

std::string CanonicalSjis(std::string_view bytes) {
  std::string out(bytes);
  ForEachNonCanonicalPair(bytes, [&](std::size_t at, std::uint16_t canonical) {
    out[at] = static_cast<char>(canonical >> 8);
    out[at + 1] = static_cast<char>(canonical & 0xFF);
    return true;
  });
  return out;
}

bool HasNonCanonicalPairs(std::string_view bytes) {
  bool found = false;
  ForEachNonCanonicalPair(bytes, [&](std::size_t, std::uint16_t) {
    found = true;
    return false;
  });
  return found;
}

bool IsSjisPair(unsigned char lead, unsigned char trail) {
  const Tables& t = GetTables();
  const unsigned row = t.row_start[lead];
  return row != 0 && t.pair[row + trail] != 0;
}

}  // namespace qv
