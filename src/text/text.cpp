/*
 * Searches, copies and erases in byte strings with positions counted from 1, which leaves 0 to
 * mean not found.
 */
#include "text/text.h"

namespace qv {

std::size_t Find(std::string_view text, std::string_view pattern) {
  if (pattern.empty() || text.empty()) return 0;
  const std::size_t at = text.find(pattern);
  return at == std::string_view::npos ? 0 : at + 1;
}

// A start below 1 becomes 1 without shortening count: Substring("abc", -1, 2) gives "ab".
std::string_view Substring(std::string_view s, std::ptrdiff_t start, std::ptrdiff_t count) {
  if (start < 1) start = 1;
  const auto size = static_cast<std::ptrdiff_t>(s.size());
  if (start > size || count <= 0) return {};
  const std::ptrdiff_t available = size - start + 1;
  return s.substr(static_cast<std::size_t>(start - 1),
                  static_cast<std::size_t>(count < available ? count : available));
}

// Unlike Substring, a start below 1 changes nothing; a count past the end erases up to the end.
void Delete(std::string& s, std::ptrdiff_t start, std::ptrdiff_t count) {
  const auto size = static_cast<std::ptrdiff_t>(s.size());
  if (start < 1 || start > size || count <= 0) return;
  s.erase(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

}  // namespace qv
