// Records and fields of a result file's Shift-JIS text, cut as a layout says:
// at a delimiter with RFC 4180 quoting, at a delimiter alone, or at fixed
// widths in bytes. The fields are views into the text (a quoted field with
// doubled quotes is written out once into a scratch buffer); nothing is
// allocated per field.
//
// A record ends at CR LF, a lone CR or a lone LF, or at the end of the text;
// with quoting, not inside a quoted field. The spaces (0x20) around each
// field are not part of it. With comma and quoting:
//   a,"b,c",d\r\n        -> "a" | "b,c" | "d"
//   "say ""hi""",x       -> "say \"hi\"" | "x"
//   "two\r\nlines",x\r\n -> "two\r\nlines" | "x"       (one record, two lines)
//    a , b               -> "a" | "b"
//   a"b,c                -> "a\"b" | "c"          (a quote inside a field is a byte)
//   "ab"c,d              -> refused: text after the closing quote
//   "ab,c\r\nd           -> refused: the quote is not closed (to the end of the text)
// Without quoting every byte but the delimiter and the line ends belongs to
// its field. With fixed widths 2,3,2:
//   AB123xy   -> "AB" | "123" | "xy"
//   AB12      -> "AB" | "12" | ""                 (a short line: empty fields)
//   Aｱ総x    (41 B1 91 8D 78)  -> "A\xB1" | "\x91\x8D" "x" ...
// and where a width ends inside a double-byte character (a lead byte
// 81-9F or E0-FC followed by a trail byte 40-7E or 80-FC), a field that is
// wanted and has that byte at its start or end is refused, never cut:
//   A総B, widths 2,2 (41 91 8D 42) -> refused at field 1 (and 2)
// In Shift-JIS no trail byte is a comma, tab, quote, CR, LF or space, so
// the delimited forms never cut a character.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/field_marks.h"
#include "convert/layout.h"

namespace qv {

enum class SplitError : std::uint8_t {
  kNone,
  kUnclosedQuote,   // a quoted field runs to the end of the text
  kTextAfterQuote,  // a closing quote followed by something other than a delimiter or line end
  kCutCharacter,    // a width ends inside a double-byte character of a wanted field
};

// What Split found of one record.
struct RecordSplit {
  std::size_t next = 0;       // where the next record starts in the text
  std::size_t line_ends = 0;  // line ends passed: inside quoted fields and the record's own
  // The fields the record has, counted up to the last wanted one (for a
  // fixed-width layout: the number of widths).
  std::size_t fields = 0;
  SplitError error = SplitError::kNone;
  std::size_t error_field = 0;  // kCutCharacter: the field (from 1) that would be cut
  // Where the marked field (MarkField) starts in the text, when the record
  // has it; SIZE_MAX otherwise.
  std::size_t marked = SIZE_MAX;
  // Every field of the record on one line and a view into the text (none
  // written out into the scratch).
  bool plain = false;
};

// Cuts records into their wanted fields: `slots[c]` is where field c + 1 goes
// (an index into Split's `fields`), or -1 when it is not wanted.
class RecordSplitter {
 public:
  RecordSplitter(Delimiter delimiter, bool quotes, std::vector<std::uint32_t> widths,
                 std::vector<int> slots);

  // Splits the record that starts at `at` (before the end of `text`): each
  // wanted field's view into `fields` (a field the record does not have:
  // empty), views into `text` or `scratch`, which is rewritten. On an error
  // the fields are unspecified and `next` is past the line end after the
  // place of the error (the end of the text for an unclosed quote).
  RecordSplit Split(std::string_view text, std::size_t at, std::span<std::string_view> fields,
                    std::string& scratch) const;
  // The same with `marks`, Marks(text), kept from record to record: records
  // split in file order then read each block of the text once.
  RecordSplit Split(std::string_view text, std::size_t at, std::span<std::string_view> fields,
                    std::string& scratch, FieldMarks& marks) const;

  // SplitFrom on a record that starts at `at`, once an earlier Split of it
  // gave where field `field` starts (RecordSplit::marked): that field's
  // position, and the fields before it are not read again (nor wanted: their
  // slots are left as they are). Delimited records only.
  RecordSplit SplitFrom(std::string_view text, std::size_t at, std::size_t field,
                        std::span<std::string_view> fields, std::string& scratch,
                        FieldMarks& marks) const;

  // The marks of `text` that Split and SplitFrom read (delimited records).
  FieldMarks Marks(std::string_view text) const { return FieldMarks(text, delimiter_, quotes_); }

  // The field (from 1) whose start Split gives in RecordSplit::marked; 0 for none.
  void MarkField(std::size_t field);

  // The number of fields a record needs: the last wanted field.
  std::size_t wanted_fields() const { return slots_.size(); }

 private:
  // A field Split reads: its column (from 1) and its slot (-1: only its
  // start is wanted, the marked field's).
  struct Step {
    std::size_t column;
    int slot;
  };

  // Split of the records of the usual shape, by their marks alone: each
  // quoted field on one line with no doubled quote, no quote inside an
  // unquoted field, and every wanted field there. False, with nothing
  // given, for any other record, which SplitDelimited reads.
  bool SplitQuick(std::string_view text, std::size_t at, std::size_t first_field,
                  std::span<std::string_view> fields, FieldMarks& marks, RecordSplit& record) const;
  // SplitQuick for the commonest shape of all, by the marks of the 128
  // bytes from `at` alone: the record's line end among them, and no quote
  // before it but in quoted fields after the last wanted one. False, with
  // nothing given, for any other record.
  bool SplitNear(std::string_view text, std::size_t at, std::size_t first_field,
                 std::span<std::string_view> fields, RecordSplit& record) const;
  // The first step of a record read from field `first_field` on.
  const Step* FirstStep(std::size_t first_field) const;
  RecordSplit SplitDelimited(std::string_view text, std::size_t at, std::size_t first_field,
                             std::span<std::string_view> fields, std::string& scratch,
                             FieldMarks& marks) const;
  RecordSplit SplitFixed(std::string_view text, std::size_t at,
                         std::span<std::string_view> fields) const;

  char delimiter_;
  bool quotes_;
  bool fixed_;
  std::vector<std::uint32_t> widths_;
  std::vector<int> slots_;  // up to the last wanted field
  std::size_t marked_field_ = 0;
  std::vector<Step> steps_;      // the wanted fields and the marked one, in column order
  std::size_t marked_step_ = 0;  // the marked field's
};

// `field` without the spaces (0x20) around it.
inline std::string_view TrimSpaces(std::string_view field) {
  if (field.empty() || (field.front() != ' ' && field.back() != ' ')) return field;
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return field;
}

// The end of the line that starts at `at`: the first CR or LF from there, or
// the end of the text.
std::size_t LineEnd(std::string_view text, std::size_t at);
// Where the line after the line end at `end` starts (past CR LF, CR or LF).
inline std::size_t NextLine(std::string_view text, std::size_t end) {
  if (end >= text.size()) return text.size();
  if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') return end + 2;
  return end + 1;
}

}  // namespace qv
