#include "convert/record_splitter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qv {

namespace {

// The most fields a record can hand out: Split keeps a bit and an offset
// for each on the stack.
constexpr std::size_t kMaxSlots = 64;

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

std::string_view Trim(std::string_view field) {
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return field;
}

// Line ends in `span`: each LF, and each CR not followed by LF.
std::size_t CountLineEnds(std::string_view span) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < span.size(); ++i) {
    if (span[i] == '\n' || (span[i] == '\r' && (i + 1 == span.size() || span[i + 1] != '\n'))) {
      ++count;
    }
  }
  return count;
}

// Walks a line's characters forward, to tell whether a byte position lies
// between the two bytes of one character.
class CharacterWalk {
 public:
  explicit CharacterWalk(std::string_view line) : line_(line) {}

  // Whether `position` (never below the one asked before) is the second
  // byte of a double-byte character.
  bool Cuts(std::size_t position) {
    while (at_ < position && at_ < line_.size()) {
      const auto c = static_cast<unsigned char>(line_[at_]);
      const bool pair = IsLeadByte(c) && at_ + 1 < line_.size() &&
                        IsTrailByte(static_cast<unsigned char>(line_[at_ + 1]));
      at_ += pair ? 2 : 1;
    }
    return at_ > position && position < line_.size();
  }

 private:
  std::string_view line_;
  std::size_t at_ = 0;
};

}  // namespace

std::size_t LineEnd(std::string_view text, std::size_t at) {
  // In pieces, so that a text without one of the two bytes is not searched
  // to its end for every line.
  constexpr std::size_t kPiece = 512;
  const char* const base = text.data();
  for (std::size_t start = at; start < text.size(); start += kPiece) {
    const std::size_t n = std::min(kPiece, text.size() - start);
    const auto* cr = static_cast<const char*>(std::memchr(base + start, '\r', n));
    const std::size_t limit = cr ? static_cast<std::size_t>(cr - (base + start)) : n;
    const auto* lf = static_cast<const char*>(std::memchr(base + start, '\n', limit));
    if (lf) return static_cast<std::size_t>(lf - base);
    if (cr) return static_cast<std::size_t>(cr - base);
  }
  return text.size();
}

std::size_t NextLine(std::string_view text, std::size_t end) {
  if (end >= text.size()) return text.size();
  if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') return end + 2;
  return end + 1;
}

RecordSplitter::RecordSplitter(Delimiter delimiter, bool quotes, std::vector<std::uint32_t> widths,
                               std::vector<int> slots)
    : delimiter_(delimiter == Delimiter::kTab ? '\t' : ','),
      quotes_(quotes && delimiter != Delimiter::kFixed),
      fixed_(delimiter == Delimiter::kFixed),
      widths_(std::move(widths)),
      slots_(std::move(slots)) {
  stops_.fill(false);
  stops_[static_cast<unsigned char>(delimiter_)] = true;
  stops_['\r'] = true;
  stops_['\n'] = true;
  while (!slots_.empty() && slots_.back() < 0) slots_.pop_back();
  for (const int slot : slots_) {
    if (slot >= static_cast<int>(kMaxSlots)) throw std::invalid_argument("too many fields wanted");
  }
}

RecordSplit RecordSplitter::Split(std::string_view text, std::size_t at,
                                  std::span<std::string_view> fields, std::string& scratch) const {
  std::fill(fields.begin(), fields.end(), std::string_view());
  return fixed_ ? SplitFixed(text, at, fields) : SplitDelimited(text, at, 1, fields, scratch);
}

RecordSplit RecordSplitter::SplitFrom(std::string_view text, std::size_t at, std::size_t field,
                                      std::span<std::string_view> fields,
                                      std::string& scratch) const {
  std::fill(fields.begin(), fields.end(), std::string_view());
  return SplitDelimited(text, at, field, fields, scratch);
}

RecordSplit RecordSplitter::SplitDelimited(std::string_view text, std::size_t at,
                                           std::size_t first_field,
                                           std::span<std::string_view> fields,
                                           std::string& scratch) const {
  RecordSplit record;
  const char* const base = text.data();
  const std::size_t size = text.size();
  const std::size_t wanted = slots_.size();
  // Fields with doubled quotes, written out into `scratch`: where each starts.
  std::uint64_t in_scratch = 0;
  std::size_t scratch_start[kMaxSlots];
  std::size_t scratch_end[kMaxSlots];
  scratch.clear();

  std::size_t p = at;
  for (std::size_t field = first_field;; ++field) {
    if (field == marked_field_) record.marked = p;
    int slot = -1;
    if (field <= wanted) {
      slot = slots_[field - 1];
      record.fields = field;
    } else {
      // Past the last wanted field: straight to the line end, unless a quote
      // may hide one.
      const std::size_t end = LineEnd(text, p);
      if (!quotes_ || !std::memchr(base + p, '"', end - p)) {
        record.line_ends += end < size ? 1 : 0;
        record.next = NextLine(text, end);
        break;
      }
    }
    if (quotes_ && p < size && base[p] == '"') {
      std::size_t search = p + 1;
      std::size_t close = 0;
      bool doubled = false;
      for (;;) {
        const auto* quote =
            static_cast<const char*>(std::memchr(base + search, '"', size - search));
        if (!quote) {
          record.error = SplitError::kUnclosedQuote;
          record.line_ends += CountLineEnds(text.substr(p));
          record.next = size;
          return record;
        }
        const auto q = static_cast<std::size_t>(quote - base);
        if (q + 1 < size && base[q + 1] == '"') {
          doubled = true;
          search = q + 2;
          continue;
        }
        close = q;
        break;
      }
      const std::string_view inside = text.substr(p + 1, close - p - 1);
      record.line_ends += CountLineEnds(inside);
      if (slot >= 0 && doubled) {
        const std::size_t start = scratch.size();
        for (std::size_t i = 0; i < inside.size(); ++i) {
          scratch += inside[i];
          if (inside[i] == '"') ++i;  // the second of a doubled quote
        }
        in_scratch |= std::uint64_t{1} << slot;
        scratch_start[slot] = start;
        scratch_end[slot] = scratch.size();
      } else if (slot >= 0) {
        fields[slot] = Trim(inside);
      }
      p = close + 1;
      if (p < size && base[p] != delimiter_ && base[p] != '\r' && base[p] != '\n') {
        record.error = SplitError::kTextAfterQuote;
        const std::size_t end = LineEnd(text, p);
        record.line_ends += end < size ? 1 : 0;
        record.next = NextLine(text, end);
        return record;
      }
    } else {
      const std::size_t begin = p;
      while (p < size && !stops_[static_cast<unsigned char>(base[p])]) ++p;
      if (slot >= 0) fields[slot] = Trim(text.substr(begin, p - begin));
    }
    if (p >= size) {
      record.next = size;
      break;
    }
    if (base[p] == delimiter_) {
      ++p;
      continue;
    }
    record.line_ends += 1;
    record.next = NextLine(text, p);
    break;
  }
  // Views into the scratch only now that it no longer grows.
  for (std::size_t slot = 0; in_scratch != 0; ++slot, in_scratch >>= 1) {
    if (in_scratch & 1) {
      fields[slot] = Trim(std::string_view(scratch).substr(
          scratch_start[slot], scratch_end[slot] - scratch_start[slot]));
    }
  }
  return record;
}

RecordSplit RecordSplitter::SplitFixed(std::string_view text, std::size_t at,
                                       std::span<std::string_view> fields) const {
  RecordSplit record;
  const std::size_t end = LineEnd(text, at);
  const std::string_view line = text.substr(at, end - at);
  record.line_ends = end < text.size() ? 1 : 0;
  record.next = NextLine(text, end);
  record.fields = widths_.size();
  CharacterWalk walk(line);
  std::size_t start = 0;
  for (std::size_t field = 0; field < slots_.size() && field < widths_.size(); ++field) {
    const std::size_t stop = start + widths_[field];
    const int slot = slots_[field];
    if (slot >= 0) {
      if (walk.Cuts(start) || walk.Cuts(stop)) {
        record.error = SplitError::kCutCharacter;
        record.error_field = field + 1;
        return record;
      }
      if (start < line.size()) fields[slot] = Trim(line.substr(start, stop - start));
    }
    start = stop;
  }
  return record;
}

}  // namespace qv
