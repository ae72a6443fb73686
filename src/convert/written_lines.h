// Report lines written where the document keeps its lines (Document::
// AppendRoom), several lines to a room, then added at once: a line is made
// once, in its place, never copied. Where the document keeps no room (the
// window's), Room gives none and the lines go to Document::Append.
//   char* room = lines.Room(line_size);  // null: Append instead
//   lines.Written(WriteTheLine(room));   // its CR LF after it
//   ...
//   lines.Add();                         // before any other change or message
#pragma once

#include <cstddef>

#include "convert/document.h"

namespace qv {

class WrittenLines {
 public:
  explicit WrittenLines(Document& document) : document_(document) {}

  // Where a line of at most `size` bytes and its CR LF go, or null.
  char* Room(std::size_t size) {
    if (static_cast<std::size_t>(room_end_ - room_) >= size + 2) return room_;
    Add();
    if (!rooms_ || size + 2 > kRoomBytes) return nullptr;
    room_ = document_.AppendRoom(kRoomBytes);
    rooms_ = room_ != nullptr;  // a document that keeps no room never will
    room_end_ = room_ ? room_ + kRoomBytes : nullptr;
    return room_;
  }

  // The line written at the room Room gave ends at `end`.
  void Written(char* end) {
    end[0] = '\r';
    end[1] = '\n';
    room_ = end + 2;
    ++written_;
  }

  // Adds the lines written so far. Before anything else reaches the
  // document or the user (a message goes after the lines before it), and
  // when a line fails: the lines before it stay.
  void Add() noexcept {
    if (written_ > 0) document_.AppendWritten(room_, written_);
    room_ = room_end_ = nullptr;
    written_ = 0;
  }

 private:
  // The room asked for at once, for many lines.
  static constexpr std::size_t kRoomBytes = std::size_t{32} << 10;

  Document& document_;
  // The lines written in place and not yet added: `written_` of them,
  // before room_; the room ends at room_end_.
  char* room_ = nullptr;
  char* room_end_ = nullptr;
  std::size_t written_ = 0;
  bool rooms_ = true;  // false once the document gave no room
};

// Adds the lines written in place when a conversion ends, or stops.
struct AddWrittenLines {
  WrittenLines& lines;
  ~AddWrittenLines() { lines.Add(); }
};

}  // namespace qv
