// Where the bytes that end or open a field of a delimited record are in a
// text, found 64 bytes at a time as one bit per byte, so that a record's
// fields are found without a test on each of their bytes: the delimiters,
// and the others (CR, LF and, with quoting, the double quote). Every one of
// these bytes is below 0x40, so none can be the second byte of a Shift-JIS
// character: a bit is always a character of its own. With a comma and
// quotes, in the text  ab,"c",d\r\n  (10 bytes):
//   Next(0) -> 2   Next(3) -> 3   NextOther(4) -> 5   Next(8) -> 8 (CR)
//   SkipDelimiters(0, 1) -> 3 (past the first comma)
//   SkipDelimiters(0, 2) -> npos (a quote comes before the second comma)
//   Next(10) -> 10 (the end of the text)
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv {

// The two masks of 64 bytes: bit i for byte i.
struct MarkMasks {
  std::uint64_t delimiters = 0;
  std::uint64_t others = 0;
};

// The masks of the 64 bytes at `p`, eight bytes at a time in plain C++: the
// form where the vector one is not built, and the one it is tested against.
// `others` are three bytes (one may be given twice).
inline MarkMasks MarkMasksWords(const char* p, char delimiter, const char (&others)[3]) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  // The high bit of each byte of `word` that is `c`, and no other bit.
  const auto equal = [](std::uint64_t word, char c) {
    const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
    return ~(((x & kLow7) + kLow7) | x | kLow7);
  };
  // The eight high bits gathered into one byte: byte j's to bit j.
  const auto gather = [](std::uint64_t highs) {
    return ((highs >> 7) * 0x0102040810204080u) >> 56;
  };
  MarkMasks masks;
  for (int i = 0; i < 8; ++i) {
    std::uint64_t word;
    std::memcpy(&word, p + 8 * i, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    const std::uint64_t other =
        equal(word, others[0]) | equal(word, others[1]) | equal(word, others[2]);
    masks.delimiters |= gather(equal(word, delimiter)) << (8 * i);
    masks.others |= gather(other) << (8 * i);
  }
  return masks;
}

#if defined(__SSE2__)
// The same, sixteen bytes at a time (every x86-64 processor has SSE2).
inline MarkMasks MarkMasksVector(const char* p, char delimiter, const char (&others)[3]) {
  const __m128i d = _mm_set1_epi8(delimiter);
  const __m128i a = _mm_set1_epi8(others[0]);
  const __m128i b = _mm_set1_epi8(others[1]);
  const __m128i c = _mm_set1_epi8(others[2]);
  MarkMasks masks;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i other = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b)),
                                       _mm_cmpeq_epi8(v, c));
    const auto bits = [](__m128i found) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(found)) & 0xFFFF);
    };
    masks.delimiters |= bits(_mm_cmpeq_epi8(v, d)) << (16 * i);
    masks.others |= bits(other) << (16 * i);
  }
  return masks;
}
#endif

inline MarkMasks MarkMasksOf(const char* p, char delimiter, const char (&others)[3]) {
#if defined(__SSE2__)
  return MarkMasksVector(p, delimiter, others);
#else
  return MarkMasksWords(p, delimiter, others);
#endif
}

// The marks of one text, read a block of 64 bytes at a time (the blocks at
// multiples of 64 from its start): asked in rising order, each block is read
// once. The end of the text counts as one of the others, so that every
// search ends there.
class FieldMarks {
 public:
  static constexpr std::size_t npos = SIZE_MAX;

  FieldMarks(std::string_view text, char delimiter, bool quotes)
      : data_(text.data()),
        size_(text.size()),
        delimiter_(delimiter),
        others_{'\r', '\n', quotes ? '"' : '\r'} {
    Load(0);
  }

  // The first mark at or after `p` (at most the text's size): a delimiter,
  // one of the others, or the end.
  std::size_t Next(std::size_t p) {
    for (;;) {
      if (p - base_ >= 64) Load(p);  // also for p before the block
      if (const std::uint64_t found = (masks_.delimiters | masks_.others) >> (p - base_)) {
        return p + static_cast<std::size_t>(std::countr_zero(found));
      }
      p = base_ + 64;
    }
  }

  // The first of the others at or after `p`, or the end.
  std::size_t NextOther(std::size_t p) {
    for (;;) {
      if (p - base_ >= 64) Load(p);
      if (const std::uint64_t found = masks_.others >> (p - base_)) {
        return p + static_cast<std::size_t>(std::countr_zero(found));
      }
      p = base_ + 64;
    }
  }

  // The place just after the `count`-th delimiter (count >= 1) from `p`
  // on, or npos when one of the others (or the end) comes first.
  std::size_t SkipDelimiters(std::size_t p, std::size_t count) {
    for (;;) {
      if (p - base_ >= 64) Load(p);
      const std::size_t offset = p - base_;
      std::uint64_t delimiters = masks_.delimiters >> offset;
      const std::uint64_t others = masks_.others >> offset;
      while (delimiters != 0) {
        if (--count == 0) {
          const int at = std::countr_zero(delimiters);
          if (others & ((std::uint64_t{1} << at) - 1)) return npos;
          return p + static_cast<std::size_t>(at) + 1;
        }
        delimiters &= delimiters - 1;
      }
      if (others != 0) return npos;
      p = base_ + 64;
    }
  }

 private:
  // Reads the block that holds `p` (at most the text's size). The masks
  // are made out of line and given back, so that a caller's copy of the
  // marks can stay in registers.
  void Load(std::size_t p) {
    base_ = p & ~std::size_t{63};
    masks_ = BlockMasks(data_, size_, base_, delimiter_, others_[0], others_[1], others_[2]);
  }
  static MarkMasks BlockMasks(const char* data, std::size_t size, std::size_t base, char delimiter,
                              char a, char b, char c);

  const char* data_;
  std::size_t size_;
  char delimiter_;
  char others_[3];
  std::size_t base_ = 0;  // the block's first byte
  MarkMasks masks_;
};

// The marks of the 128 bytes at `p`, all of them in the text, for a record
// that lies among them: the splitter's quickest reading (SplitNear) and the
// layout reader's of rows that start alike (ReadAlike). With a comma and
// quotes, for  F,AST,45,"a, b"\r\n  and 128 bytes more:
//   NextOther(0) -> 9 (the quote)   Delimiters(9, 8, ends) -> 3: {1, 5, 8}
//   PastQuotedFields(9) -> 15 (the CR)
class NearMarks {
 public:
  static constexpr std::size_t kSize = 128;

  NearMarks(const char* p, char delimiter, bool quotes) : p_(p), delimiter_(delimiter) {
    const char others[3] = {'\r', '\n', quotes ? '"' : '\r'};
    head_ = MarkMasksOf(p, delimiter, others);
    tail_ = MarkMasksOf(p + 64, delimiter, others);
  }

  // The first of the others at or after `from`, or kSize for none.
  std::size_t NextOther(std::size_t from) const {
    if (from < 64) {
      if (const std::uint64_t found = head_.others >> from) {
        return from + static_cast<std::size_t>(std::countr_zero(found));
      }
      from = 64;
    }
    if (from < kSize) {
      if (const std::uint64_t found = tail_.others >> (from - 64)) {
        return from + static_cast<std::size_t>(std::countr_zero(found));
      }
    }
    return kSize;
  }

  // The places of the delimiters before `end` (below kSize) into `ends`, in
  // order, and how many: all of the first 64 bytes, then as many more as
  // make `enough` + 1 (or all there are).
  std::size_t Delimiters(std::size_t end, std::size_t enough, std::uint8_t* ends) const {
    std::size_t count = 0;
    for (std::uint64_t d = end >= 64 ? head_.delimiters
                                     : head_.delimiters & ((std::uint64_t{1} << end) - 1);
         d != 0; d &= d - 1) {
      ends[count++] = static_cast<std::uint8_t>(std::countr_zero(d));
    }
    if (end > 64) {
      for (std::uint64_t d = tail_.delimiters & ((std::uint64_t{1} << (end - 64)) - 1);
           d != 0 && count <= enough; d &= d - 1) {
        ends[count++] = static_cast<std::uint8_t>(64 + std::countr_zero(d));
      }
    }
    return count;
  }

  // From a quote at `end`, after the last field wanted: past the quoted
  // fields, each on its line, to the line end that ends the record (a quote
  // opens a field only where a field starts). kSize where that is not among
  // the bytes, or a quoted field has a line end in it, a doubled quote or
  // text after it.
  std::size_t PastQuotedFields(std::size_t end) const {
    while (end < kSize && p_[end] == '"') {
      if (p_[end - 1] != delimiter_) {
        end = NextOther(end + 1);
        continue;
      }
      const std::size_t close = NextOther(end + 1);
      if (close >= kSize - 1 || p_[close] != '"') return kSize;
      const char after = p_[close + 1];
      if (after != delimiter_ && after != '\r' && after != '\n') return kSize;
      end = NextOther(close + 1);
    }
    return end;
  }

 private:
  const char* p_;
  char delimiter_;
  MarkMasks head_;
  MarkMasks tail_;
};

}  // namespace qv
