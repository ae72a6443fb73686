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

std::string_view Trim(std::string_view field) { return TrimSpaces(field); }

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

RecordSplitter::RecordSplitter(Delimiter delimiter, bool quotes, std::vector<std::uint32_t> widths,
                               std::vector<int> slots)
    : delimiter_(delimiter == Delimiter::kTab ? '\t' : ','),
      quotes_(quotes && delimiter != Delimiter::kFixed),
      fixed_(delimiter == Delimiter::kFixed),
      widths_(std::move(widths)),
      slots_(std::move(slots)) {
  while (!slots_.empty() && slots_.back() < 0) slots_.pop_back();
  for (const int slot : slots_) {
    if (slot >= static_cast<int>(kMaxSlots)) throw std::invalid_argument("too many fields wanted");
  }
  MarkField(0);
}

void RecordSplitter::MarkField(std::size_t field) {
  marked_field_ = field;
  steps_.clear();
  for (std::size_t column = 1; column <= std::max(slots_.size(), field); ++column) {
    const int slot = column <= slots_.size() ? slots_[column - 1] : -1;
    if (column == field) marked_step_ = steps_.size();
    if (slot >= 0 || column == field) steps_.push_back({column, slot});
  }
}

RecordSplit RecordSplitter::Split(std::string_view text, std::size_t at,
                                  std::span<std::string_view> fields, std::string& scratch) const {
  if (fixed_) {
    std::fill(fields.begin(), fields.end(), std::string_view());
    return SplitFixed(text, at, fields);
  }
  FieldMarks marks = Marks(text);
  return Split(text, at, fields, scratch, marks);
}

RecordSplit RecordSplitter::Split(std::string_view text, std::size_t at,
                                  std::span<std::string_view> fields, std::string& scratch,
                                  FieldMarks& marks) const {
  std::fill(fields.begin(), fields.end(), std::string_view());
  if (fixed_) return SplitFixed(text, at, fields);
  RecordSplit record;
  if (SplitQuick(text, at, 1, fields, marks, record)) {
    scratch.clear();
    return record;
  }
  return SplitDelimited(text, at, 1, fields, scratch, marks);
}

RecordSplit RecordSplitter::SplitFrom(std::string_view text, std::size_t at, std::size_t field,
                                      std::span<std::string_view> fields, std::string& scratch,
                                      FieldMarks& marks) const {
  RecordSplit record;
  if (SplitNear(text, at, field, fields, record) ||
      SplitQuick(text, at, field, fields, marks, record)) {
    scratch.clear();
    return record;
  }
  std::fill(fields.begin(), fields.end(), std::string_view());
  return SplitDelimited(text, at, field, fields, scratch, marks);
}

bool RecordSplitter::SplitQuick(std::string_view text, std::size_t at, std::size_t first_field,
                                std::span<std::string_view> fields, FieldMarks& shared,
                                RecordSplit& record) const {
  // The members and the marks in locals, which the stores into `fields`
  // cannot change: they stay in registers.
  const char* const base = text.data();
  const std::size_t size = text.size();
  const char delimiter = delimiter_;
  const bool quotes = quotes_;
  const std::size_t marked_field = marked_field_;
  const std::size_t wanted = slots_.size();
  const Step* step = FirstStep(first_field);
  const Step* const last = steps_.data() + steps_.size();
  std::string_view* const out = fields.data();
  FieldMarks marks = shared;

  // The end of the field that starts at `p` (a delimiter, a line end or the
  // end of the text), and its view; npos for a field of another shape.
  const auto field_at = [&](std::size_t p, std::string_view& view) -> std::size_t {
    if (quotes && p < size && base[p] == '"') {
      const std::size_t close = marks.NextOther(p + 1);
      if (close >= size || base[close] != '"') return FieldMarks::npos;  // a line end inside
      const std::size_t end = close + 1;
      if (end < size && base[end] != delimiter && base[end] != '\r' && base[end] != '\n') {
        return FieldMarks::npos;  // a doubled quote, or text after the closing one
      }
      view = std::string_view(base + p + 1, close - p - 1);
      return end;
    }
    const std::size_t end = marks.Next(p);
    if (end < size && base[end] == '"') return FieldMarks::npos;  // a quote inside
    view = std::string_view(base + p, end - p);
    return end;
  };

  std::size_t p = at;  // the start of field `field`
  std::size_t field = first_field;
  bool ended = false;
  for (; step < last; ++step) {
    if (step->column > field) {
      p = marks.SkipDelimiters(p, step->column - field);
      if (p == FieldMarks::npos) return false;
      field = step->column;
    }
    if (field == marked_field) record.marked = p;
    std::string_view view;
    const std::size_t end = field_at(p, view);
    if (end == FieldMarks::npos) return false;
    if (step->slot >= 0) out[step->slot] = Trim(view);
    p = end;
    if (end >= size || base[end] != delimiter) {
      if (step + 1 < last) return false;  // fewer fields than wanted
      ended = true;
      break;
    }
    ++p;
    ++field;
  }
  // Past the last wanted field, to the line end that ends the record; a
  // quote there opens a field only where a field starts.
  while (!ended) {
    const std::size_t q = marks.NextOther(p);
    if (q >= size || base[q] != '"') {
      p = q;
      break;
    }
    if (q != at && base[q - 1] != delimiter) {
      p = q + 1;
      continue;
    }
    std::string_view view;
    p = field_at(q, view);
    if (p == FieldMarks::npos) return false;
  }
  record.line_ends = p < size ? 1 : 0;
  record.next = NextLine(text, p);
  record.fields = first_field <= wanted ? wanted : 0;
  record.plain = true;
  shared = marks;
  return true;
}

const RecordSplitter::Step* RecordSplitter::FirstStep(std::size_t first_field) const {
  if (first_field == marked_field_) return steps_.data() + marked_step_;
  const Step* step = steps_.data();
  const Step* const last = step + steps_.size();
  while (step < last && step->column < first_field) ++step;
  return step;
}

bool RecordSplitter::SplitNear(std::string_view text, std::size_t at, std::size_t first_field,
                               std::span<std::string_view> fields, RecordSplit& record) const {
  if (text.size() - at < NearMarks::kSize) return false;
  const char* const p = text.data() + at;
  const NearMarks marks(p, delimiter_, quotes_);
  std::size_t end = marks.NextOther(0);  // the line end that ends the record, unless a quote
  if (end == NearMarks::kSize) return false;
  const Step* step = FirstStep(first_field);
  const Step* const last = steps_.data() + steps_.size();
  if (step == last) return false;
  // Where each field ends: the delimiters before `end`, then `end`. Field
  // first_field + k runs from just after ends[k - 1] to ends[k]; a quote at
  // `end` must come after the last wanted field.
  const std::size_t needed = last[-1].column - first_field;
  std::uint8_t ends[NearMarks::kSize + 1];
  const std::size_t count = marks.Delimiters(end, needed, ends);
  ends[count] = static_cast<std::uint8_t>(end);
  if (needed + (p[end] == '"' ? 1 : 0) > count) return false;  // too few fields, or a quote in one
  const std::size_t marked_field = marked_field_;
  std::string_view* const out = fields.data();
  for (; step < last; ++step) {
    const std::size_t k = step->column - first_field;
    const std::size_t start = k == 0 ? 0 : ends[k - 1] + std::size_t{1};
    if (step->column == marked_field) record.marked = at + start;
    if (step->slot >= 0) out[step->slot] = Trim(std::string_view(p + start, ends[k] - start));
  }
  end = marks.PastQuotedFields(end);
  if (end == NearMarks::kSize) return false;
  record.line_ends = 1;
  record.next = NextLine(text, at + end);
  record.fields = first_field <= slots_.size() ? slots_.size() : 0;
  record.plain = true;
  return true;
}

RecordSplit RecordSplitter::SplitDelimited(std::string_view text, std::size_t at,
                                           std::size_t first_field,
                                           std::span<std::string_view> fields, std::string& scratch,
                                           FieldMarks& marks) const {
  RecordSplit record;
  const char* const base = text.data();
  const std::size_t size = text.size();
  const std::size_t wanted = slots_.size();
  // Fields with doubled quotes, written out into `scratch`: where each starts.
  std::uint64_t in_scratch = 0;
  std::size_t scratch_start[kMaxSlots];
  std::size_t scratch_end[kMaxSlots];
  scratch.clear();

  // Past the last wanted field the fields are walked as the others are, so
  // that a quoted one may hold line ends.
  std::size_t p = at;
  for (std::size_t field = first_field;; ++field) {
    if (field == marked_field_) record.marked = p;
    int slot = -1;
    if (field <= wanted) {
      slot = slots_[field - 1];
      record.fields = field;
    }
    if (quotes_ && p < size && base[p] == '"') {
      // The closing quote: the first quote after it that is not doubled.
      bool doubled = false;
      std::size_t line_ends = 0;
      std::size_t q = p + 1;
      for (;; ++q) {
        q = marks.Next(q);
        if (q >= size) {
          record.error = SplitError::kUnclosedQuote;
          record.line_ends += CountLineEnds(text.substr(p));
          record.next = size;
          return record;
        }
        const char c = base[q];
        if (c == '"') {
          if (q + 1 < size && base[q + 1] == '"') {
            doubled = true;
            ++q;  // the second of the two
            continue;
          }
          break;
        }
        // A delimiter or a line end inside the quotes: CR LF counts once.
        if (c == '\n' || (c == '\r' && (q + 1 == size || base[q + 1] != '\n'))) ++line_ends;
      }
      const std::size_t close = q;
      record.line_ends += line_ends;
      const std::string_view inside = text.substr(p + 1, close - p - 1);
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
      // A quote inside an unquoted field is a byte of it.
      std::size_t q = marks.Next(p);
      while (quotes_ && q < size && base[q] == '"') q = marks.Next(q + 1);
      if (slot >= 0) fields[slot] = Trim(text.substr(p, q - p));
      p = q;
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
