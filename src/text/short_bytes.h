// The few bytes of a name, a number or a unit copied and compared inline:
// one or two words that may overlap, each inside the bytes, in place of a
// call to memcpy or memcmp, which costs more than the bytes themselves.
//   CopyShort(to, "mg/dL") -> to + 5, to holding "mg/dL"
//   SameShort("T00218", "T00218", 6) -> true
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qv {

namespace short_bytes {

template <class Word>
Word Load(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

template <class Word>
void Store(char* at, Word word) {
  std::memcpy(at, &word, sizeof word);
}

}  // namespace short_bytes

// Copies `n` bytes from `from` to `to` (which do not overlap); gives to + n.
inline char* CopyShort(char* to, const char* from, std::size_t n) {
  using short_bytes::Load;
  using short_bytes::Store;
  if (n >= 8 && n <= 16) {
    const auto head = Load<std::uint64_t>(from);
    const auto tail = Load<std::uint64_t>(from + n - 8);
    Store(to, head);
    Store(to + n - 8, tail);
  } else if (n >= 4 && n < 8) {
    const auto head = Load<std::uint32_t>(from);
    const auto tail = Load<std::uint32_t>(from + n - 4);
    Store(to, head);
    Store(to + n - 4, tail);
  } else if (n < 4) {
    if (n > 0) {  // the first, middle and last byte: all three for "7.2"
      const char first = from[0];
      const char middle = from[n / 2];
      const char last = from[n - 1];
      to[0] = first;
      to[n / 2] = middle;
      to[n - 1] = last;
    }
  } else {
    std::memcpy(to, from, n);
  }
  return to + n;
}

inline char* CopyShort(char* to, std::string_view from) {
  return CopyShort(to, from.data(), from.size());
}

// Whether the `n` bytes at `a` and at `b` are the same.
inline bool SameShort(const char* a, const char* b, std::size_t n) {
  using short_bytes::Load;
  if (n >= 8 && n <= 16) {
    return ((Load<std::uint64_t>(a) ^ Load<std::uint64_t>(b)) |
            (Load<std::uint64_t>(a + n - 8) ^ Load<std::uint64_t>(b + n - 8))) == 0;
  }
  if (n >= 4 && n < 8) {
    return ((Load<std::uint32_t>(a) ^ Load<std::uint32_t>(b)) |
            (Load<std::uint32_t>(a + n - 4) ^ Load<std::uint32_t>(b + n - 4))) == 0;
  }
  if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  return std::memcmp(a, b, n) == 0;
}

// Whether `a` and `b` hold the same bytes.
inline bool SameBytes(std::string_view a, std::string_view b) {
  return a.size() == b.size() && SameShort(a.data(), b.data(), a.size());
}

}  // namespace qv
