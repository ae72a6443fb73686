// HL7 version 2 messages, as hospital systems and laboratories send results:
// a file's bytes become messages, each of segments, each of fields, split
// further into repetitions, components and subcomponents. Every segment is
// first decoded to the program's Shift-JIS bytes by the character set its
// message declares, and only then split, so that no delimiter is ever found
// inside a double-byte character: a JIS code may hold "^" or "|"
// (± is ESC $ B 21 5E), and so may a Shift-JIS trail byte (－ 81 7C,
// × 81 7E, ソ 83 5C).
//
// The file:
//   - a segment is a line; lines end at CR, CR LF or LF, and empty lines are
//     left out (but counted: a segment's line is the line an editor shows);
//     a UTF-8 byte-order mark before the first line is dropped;
//   - each MSH segment begins a message, and the file's first segment must
//     be one; MSH-1 is the field separator and MSH-2 the component,
//     repetition, escape and subcomponent characters, usually "|^~\&";
//   - MSH-18 says how the message's text is encoded (CharacterSet).
// A segment:
//   "PID|1||0001234567^^^^PI||山田^太郎" has PID-3 "0001234567^^^^PI", whose
//   first component is "0001234567", and PID-5 "山田^太郎". In MSH, MSH-1 is
//   the separator itself and MSH-2 the four characters, never split:
//   "MSH|^~\&|LAB" has MSH-1 "|", MSH-2 "^~\&" and MSH-3 "LAB".
// Anything the reader cannot read is refused with a MessageRefusal that names
// the line, the segment and the field; the callers then convert nothing.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interaction/error_messages.h"

namespace qv::hl7 {

// The delimiters a message declares in MSH-1 and MSH-2.
struct Delimiters {
  char field = '|';
  char component = '^';
  char repetition = '~';
  char escape = '\\';
  char subcomponent = '&';

  friend bool operator==(const Delimiters&, const Delimiters&) = default;
};

// How a message's text is encoded, by MSH-18 (a repeating field; an empty
// repetition and "ISO IR6" stand for ASCII, the default):
//   "", "ISO IR6"                   kAsIs: Shift-JIS bytes as they come
//   "~ISO IR87", "ISO IR87",
//   "ISO IR6~ISO IR87"              kIso2022Jp: ISO-2022-JP (iso2022_jp.h); MSH-20
//                                   may say "ISO2022-1994", which changes nothing
//   "UNICODE UTF-8"                 kUtf8: UTF-8, converted as UTF-8 result files
//                                   are (Utf8ToSjisStrict)
//   anything else                   refused: "ISO IR159", "UNICODE", "8859/1",
//                                   "UNICODE UTF-8~ISO IR87", "iso ir87"
enum class CharacterSet { kAsIs, kIso2022Jp, kUtf8 };
std::optional<CharacterSet> CharacterSetOf(std::string_view msh18, char repetition = '~');

// What the reader found that it cannot read, and where: the line (from 1),
// the segment's name ("" when the line is no segment) and the field (0 when
// the whole segment is meant). message() is the reason with its place,
// Shift-JIS bytes. A RefusalError, so that the error report shows message():
//   "5行目 PID-7: 19701301 は日付として読めません。"
//   "1行目 PID: メッセージがMSHで始まっていません。"
//   "3行目: セグメントとして読めません。"
class MessageRefusal : public RefusalError {
 public:
  MessageRefusal(std::size_t line, std::string_view segment, int field, std::string_view reason);
  std::size_t line() const { return line_; }
  const std::string& segment() const { return segment_; }
  int field() const { return field_; }
  const std::string& reason() const { return reason_; }

 private:
  std::size_t line_;
  std::string segment_;
  int field_;
  std::string reason_;
};

// The window's message for a refused file: the file's name (the last part of
// `path`, UTF-8), the place and the reason, then that the data was not read.
//   "結果.hl7: 5行目 PID-7: 19701301 は日付として読めません。\r\n"
//   "データの読み込みに失敗しました。"
std::string RefusalMessage(std::string_view path, const MessageRefusal& refusal);

// A line break written in text as "\.br\" (and the other breaks of Text).
inline constexpr char kLineBreak = '\n';

// One segment, decoded to Shift-JIS. Places are numbered as HL7 numbers
// them, from 1: field, repetition, component, subcomponent; 0 (and leaving
// it out) means the whole of what holds it, and a place past the last one
// there is empty.
//   "OBX|1|SN|3A010^TP^JC10||<^0.1~x|g/dL"
//     Raw(3)          -> "3A010^TP^JC10"      Raw(3, 1, 2)  -> "TP"
//     Raw(5)          -> "<^0.1~x"            Raw(5, 1)     -> "<^0.1"
//     Raw(5, 1, 2)    -> "0.1"                Raw(5, 2, 1)  -> "x"
//     Raw(9), Raw(3, 1, 7), Raw(5, 3) -> ""
//     field_count()   -> 6                    RepetitionCount(5) -> 2
class Segment {
 public:
  Segment() = default;
  // A copy holds its own bytes.
  Segment(const Segment& other);
  Segment& operator=(const Segment& other);

  std::size_t line() const { return line_; }
  // The three characters before the first field separator: "PID".
  std::string_view name() const { return bytes_.substr(0, name_end_); }
  // The whole segment, decoded, without its line end.
  std::string_view bytes() const { return bytes_; }
  const Delimiters& delimiters() const { return delimiters_; }
  CharacterSet character_set() const { return character_set_; }

  // The number of the last field the segment has (in MSH, MSH-1 counts).
  int field_count() const;
  // The repetitions of a field: 0 for an empty or missing field, else 1 and
  // one more per repetition separator.
  int RepetitionCount(int field) const;

  // The place's bytes as written: escapes stay, and the delimiters inside a
  // whole field, repetition or component too.
  std::string_view Raw(int field, int repetition = 0, int component = 0,
                       int subcomponent = 0) const;

  // The place's text: Raw with its escapes resolved (the delimiters written
  // between its parts stay as they are). With "|^~\&":
  //   \F\ \S\ \R\ \T\ \E\  -> | ^ ~ & \      (the message's own delimiters)
  //   \X41E9\              -> the bytes 41 E9, read in the message's character set
  //                           (\X1B2442215E1B2842\ is ± in ISO IR87, \XC2B1\ in UTF-8);
  //                           a CR LF, CR or LF among them is one line break
  //   \.br\, \.sp\, \.sp2\ -> one line break (kLineBreak)
  //   \.sk\, \.sk3\        -> a space
  //   \H\ \N\, \.ce\ and other formatting (\.fi\ \.nf\ \.in2\ \.ti-1\)
  //                        -> nothing: emphasis and layout only
  //   \Zabc\ and any other escape, an escape with no end, a lone "\",
  //   \X\ with no pair or an odd count of digits
  //                        -> as written
  // Bytes that break the character set's rules, and the escapes \Cxxyy\ and
  // \Mxxyyzz\ (character sets switched by escapes, which this reader does not
  // take), are refused with the place's field named.
  //   "a\T\b"              -> "a&b"
  //   "\H\2+\N\"           -> "2+"
  //   "1\.br\2"            -> "1\n2"
  std::string Text(int field, int repetition = 0, int component = 0, int subcomponent = 0) const;
  // The same, into `out` (its bytes replaced), which keeps its room.
  void AssignText(std::string& out, int field, int repetition = 0, int component = 0,
                  int subcomponent = 0) const;

  // The first `count` components of a repetition as Raw gives them, in one
  // pass, into `parts` (empty where the repetition has fewer).
  //   "OBX|1|CWE|NEG^陰性^99Z01", Components(3, 1, parts, 2) -> {"NEG", "陰性"}
  void Components(int field, int repetition, std::string_view* parts, int count) const;
  // Text for `raw`, a place of this segment (from Raw or Components) in the
  // field `field`, into `out`.
  void AssignTextOf(std::string& out, std::string_view raw, int field) const;
  // The same without a copy where none is needed: `raw` itself when it holds
  // no escape; otherwise its text appended to `scratch` and that part of
  // `scratch` (never longer than `raw`), which stays valid as long as
  // `scratch` keeps its room.
  std::string_view TextOf(std::string_view raw, int field, std::string& scratch) const {
    return has_escape_ ? EscapedTextOf(raw, field, scratch) : raw;
  }

 private:
  friend class MessageReader;

  // Where a place's bytes are: bytes_ [begin, end).
  struct Span {
    std::uint32_t begin = 0, end = 0;
  };
  // Which of 64 bytes are repetition, component and subcomponent separators
  // (bit i: byte i), at character boundaries, and any of the three.
  struct Block {
    std::uint64_t repetition = 0, component = 0, subcomponent = 0, any = 0;
  };
  using Kind = std::uint64_t Block::*;

  // Sets the delimiters that Split finds.
  void SetDelimiters(const Delimiters& delimiters);
  // Finds the separators of bytes_; `header`: an MSH, whose MSH-2 is
  // bytes_ [4, 8) and never split.
  void Split(bool header);
  bool is_header() const { return header_; }
  Span Place(int field, int repetition, int component, int subcomponent) const;
  // The field after `index` field separators (0: the name).
  Span FieldSpan(std::uint32_t index) const;
  std::string_view View(Span span) const {
    return std::string_view(bytes_.data() + span.begin, span.end - span.begin);
  }
  // The offset of the first separator of `kind` in [from, to), else `to`.
  std::uint32_t FirstOf(Kind kind, std::uint32_t from, std::uint32_t to) const;
  // Whether [from, to) holds a separator other than the field separator.
  bool HasMarks(std::uint32_t from, std::uint32_t to) const;
  // The n-th part of `outer` between the separators of `kind`, from 1; an
  // empty span past the last.
  Span Part(Span outer, Kind kind, int n) const;
  // TextOf in a segment that holds an escape character.
  std::string_view EscapedTextOf(std::string_view raw, int field, std::string& scratch) const;
  void Unescape(std::string& out, std::string_view raw, int field) const;
  void AppendEscaped(std::string& out, std::string_view content, int field) const;
  void AppendHexBytes(std::string& out, std::string_view hex, int field) const;
  [[noreturn]] void Refuse(int field, std::string_view reason) const;

  std::string_view bytes_;  // the file's own bytes, or own_
  std::string own_;         // the bytes decoded, where they differ from the file's
  std::size_t line_ = 0;
  std::size_t name_end_ = 0;
  bool header_ = false;
  Delimiters delimiters_;
  CharacterSet character_set_ = CharacterSet::kAsIs;
  // The field separators' offsets, in order (in MSH, MSH-1's first), and
  // the other separators in blocks of 64 bytes; only the first
  // separator_count_ and the blocks of bytes_ are the segment's.
  std::vector<std::uint32_t> separators_;
  std::vector<Block> blocks_;
  std::uint32_t separator_count_ = 0;
  bool has_escape_ = false;  // an escape character somewhere in the bytes
};

// The segments of a file of messages, one at a time, in order: each is read,
// decoded and split when it is asked for, into the same Segment, so that a
// file of any size is read with the memory of its longest segment. The bytes
// must outlive the reader.
//   MessageReader reader(bytes);
//   while (reader.Next()) { const Segment& s = reader.segment(); ... }
// A refusal (MessageRefusal) can come at any segment; a caller that must
// change nothing reads the whole file before it uses any of it.
class MessageReader {
 public:
  explicit MessageReader(std::string_view bytes);

  // Reads the next segment; false after the last. Throws MessageRefusal:
  //   - the file's first segment is not MSH ("メッセージがMSHで始まっていません。");
  //   - a line that is no segment: its name not three capital letters or
  //     digits followed by the field separator or the line's end
  //     ("セグメントとして読めません。");
  //   - an MSH shorter than MSH-2 ("セグメントが途中で切れています。"); an MSH-1
  //     or MSH-2 that is not five different printable ASCII characters other
  //     than letters, digits and the space ("区切り文字が正しくありません。");
  //   - an MSH-18 other than those of CharacterSet, read in the character set
  //     it declares ("ISO IR159 は対応していない文字セットです。");
  //   - bytes that break the character set's rules, named with their field:
  //     "ISO IR87(JISコード)として読めないデータがあります。",
  //     "UTF-8として読めないデータがあります。",
  //     "U+1F600 はShift-JISで表せません。", and in UTF-8 the characters
  //     U+F700..U+F7FF, which stand for bytes that are no text
  //     ("U+F781 は文字として読めません。").
  bool Next();
  const Segment& segment() const { return segment_; }
  // Whether the segment read last begins a message (it is an MSH).
  bool begins_message() const { return begins_message_; }

 private:
  void ReadHeader(std::string_view line);
  // The segment's bytes in `set`: `line` itself, or its form decoded into
  // the segment's own bytes.
  std::string_view Decode(std::string_view line, CharacterSet set);

  std::string_view rest_;
  std::size_t line_ = 0;  // the line read last
  bool begins_message_ = false;
  bool seen_header_ = false;
  Delimiters delimiters_;
  CharacterSet character_set_ = CharacterSet::kAsIs;
  Segment segment_;
};

// A message's segments, each a copy, for tests and small files.
struct Message {
  std::vector<Segment> segments;
};

// Every message of a file. Throws MessageRefusal.
std::vector<Message> ReadMessages(std::string_view bytes);

// ---------------------------------------------------------------------------
// Segment's place lookups, inline: a result reads a dozen places of each OBX.

inline Segment::Span Segment::FieldSpan(std::uint32_t index) const {
  return {
      index == 0 ? 0 : separators_[index - 1] + 1,
      index < separator_count_ ? separators_[index] : static_cast<std::uint32_t>(bytes_.size())};
}

inline std::uint32_t Segment::FirstOf(Kind kind, std::uint32_t from, std::uint32_t to) const {
  if (from >= to) return to;
  std::uint32_t b = from / 64;
  const std::uint32_t last = (to - 1) / 64;
  std::uint64_t bits = blocks_[b].*kind & (~std::uint64_t{0} << (from % 64));
  if (b == last) {
    // Most places lie within 64 bytes.
    bits &= ~std::uint64_t{0} >> (63 - (to - 1) % 64);
    return bits == 0 ? to : 64 * b + static_cast<std::uint32_t>(std::countr_zero(bits));
  }
  while (bits == 0) {
    if (b == last) return to;
    bits = blocks_[++b].*kind;
  }
  const std::uint32_t at = 64 * b + static_cast<std::uint32_t>(std::countr_zero(bits));
  return at < to ? at : to;
}

inline bool Segment::HasMarks(std::uint32_t from, std::uint32_t to) const {
  return FirstOf(&Block::any, from, to) != to;
}

inline Segment::Span Segment::Part(Span outer, Kind kind, int n) const {
  if (n < 1) return {};
  std::uint32_t begin = outer.begin;
  for (int number = 1; number < n; ++number) {
    const std::uint32_t at = FirstOf(kind, begin, outer.end);
    if (at == outer.end) return {};
    begin = at + 1;
  }
  return {begin, FirstOf(kind, begin, outer.end)};
}

inline Segment::Span Segment::Place(int field, int repetition, int component,
                                    int subcomponent) const {
  const int index = header_ ? field - 1 : field;
  if (field < 1 || index < 1 || index > static_cast<int>(separator_count_)) return {};
  Span span = FieldSpan(static_cast<std::uint32_t>(index));
  if (!HasMarks(span.begin, span.end)) {
    // Most fields: one repetition of one component of one subcomponent.
    return repetition <= 1 && component <= 1 && subcomponent <= 1 ? span : Span{};
  }
  if (repetition == 0) return span;
  span = Part(span, &Block::repetition, repetition);
  if (component == 0) return span;
  span = Part(span, &Block::component, component);
  if (subcomponent == 0) return span;
  return Part(span, &Block::subcomponent, subcomponent);
}

inline std::string_view Segment::Raw(int field, int repetition, int component,
                                     int subcomponent) const {
  if (header_ && field == 1) {
    return repetition <= 1 && component <= 1 && subcomponent <= 1 ? bytes_.substr(3, 1)
                                                                  : std::string_view();
  }
  return View(Place(field, repetition, component, subcomponent));
}

}  // namespace qv::hl7
