// The byte-string operations of the system's text rules, written out as the
// rules state them, for the reference routes of the tests. Every text is a
// string of Shift-JIS (code page 932) bytes; positions and lengths count
// bytes from 1.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::testing {

// 1-based position of the leftmost occurrence of `pattern` in `text`, or 0.
// Bytes are compared one by one, so a match may start on the second byte of
// a double-byte character.
//   Find("a,b,c", ",")    -> 2
//   Find("abc", "")       -> 0
//   Find("", "a")         -> 0
//   Find("\x83\x41\x41", "\x41\x41") -> 2
inline std::size_t Find(std::string_view text, std::string_view pattern) {
  if (pattern.empty() || text.empty()) return 0;
  const std::size_t at = text.find(pattern);
  return at == std::string_view::npos ? 0 : at + 1;
}

// `count` bytes of `s` from the 1-based `start`. A start below 1 counts as 1
// without shortening the count; a start past the end, a negative count or an
// empty source give the empty text; a count running past the end stops there.
//   Substring("abcdef", 2, 3)  -> "bcd"
//   Substring("abcdef", 0, 1)  -> "a"
//   Substring("abcdef", -5, 2) -> "ab"
//   Substring("abcdef", 7, 1)  -> ""
//   Substring("abcdef", 5, 99) -> "ef"
//   Substring("abcdef", 1, -1) -> ""
inline std::string_view Substring(std::string_view s, std::ptrdiff_t start, std::ptrdiff_t count) {
  if (start < 1) start = 1;
  const auto size = static_cast<std::ptrdiff_t>(s.size());
  if (start > size || count <= 0) return {};
  const std::ptrdiff_t available = size - start + 1;
  return s.substr(static_cast<std::size_t>(start - 1),
                  static_cast<std::size_t>(count < available ? count : available));
}

// Removes `count` bytes of `s` from the 1-based `start`. A start below 1 or
// past the end, or a count of 0 or less, changes nothing; a count running past
// the end deletes to the end.
//   Delete("abcdef", 2, 3)  -> "aef"
//   Delete("abcdef", 0, 3)  -> "abcdef"
//   Delete("abcdef", 5, 99) -> "abcd"
inline void Delete(std::string& s, std::ptrdiff_t start, std::ptrdiff_t count) {
  const auto size = static_cast<std::ptrdiff_t>(s.size());
  if (start < 1 || start > size || count <= 0) return;
  s.erase(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

}  // namespace qv::testing
