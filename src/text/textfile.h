// Text files: lines of Shift-JIS bytes, read and written without translation.
//
// Reading:
//   - a line ends at CR LF or at a lone CR; neither belongs to the line;
//   - a lone LF is an ordinary byte inside the line;
//   - the byte 0x1A ends the file: it and everything after it are ignored;
//   - a final line end adds no empty line; an empty file gives no lines.
//     "a\r\nb"     -> {"a", "b"}
//     "a\r\n"      -> {"a"}
//     "a\rb\nc"    -> {"a", "b\nc"}
//     "\r\n\r\n"   -> {"", ""}
//     "a\x1a\r\nb" -> {"a"}
//     ""           -> {}
// Writing puts each line followed by CR LF.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace qv {

// True only for an existing entry that is not a directory. Relative names
// resolve against the working directory.
bool FileExists(const std::string& path);

// The part of a file's bytes that holds text: everything before the first 0x1A.
inline std::string_view TextPart(std::string_view bytes) {
  if (bytes.empty()) return bytes;
  const void* eof = std::memchr(bytes.data(), 0x1A, bytes.size());
  return eof ? bytes.substr(0, static_cast<const char*>(eof) - bytes.data()) : bytes;
}

// Calls `f(std::string_view line)` for each line of `bytes`, by the rules above.
template <class F>
void ForEachLine(std::string_view bytes, F&& f) {
  std::string_view rest = TextPart(bytes);
  const char* p = rest.data();
  const char* end = p + rest.size();
  while (p < end) {
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', end - p));
    if (!cr) {
      f(std::string_view(p, end - p));
      return;
    }
    f(std::string_view(p, cr - p));
    p = cr + 1;
    if (p < end && *p == '\n') ++p;
  }
}

std::vector<std::string_view> SplitLines(std::string_view bytes);

// The lines of pasted text, as the main window takes them: a line ends at
// CR LF, a lone CR or a lone LF; a final line end adds no empty line; 0x1A is
// an ordinary byte.
//   "a\nb\r\nc\rd" -> {"a", "b", "c", "d"}
//   "a\n"          -> {"a"}
//   "\n\n"         -> {"", ""}
//   "a\x1a\nb"     -> {"a\x1a", "b"}
//   ""             -> {}
std::vector<std::string_view> SplitPastedLines(std::string_view bytes);

// Bytes held in bulk: a file's content read whole, or a report being made.
// Large contents live in memory that the system may back with huge pages,
// which it fills many times faster than ordinary pages: a 100 MB file then
// reads at memory speed.
class FileBytes {
 public:
  FileBytes() = default;
  ~FileBytes();
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;

  std::string_view view() const { return {data_, size_}; }
  operator std::string_view() const { return view(); }
  std::size_t size() const { return size_; }

  // Filling it: room for at least `count` more bytes after the end, the
  // bytes held so far kept; then the new end, inside that room.
  char* Room(std::size_t count);
  void SetEnd(const char* end) { size_ = static_cast<std::size_t>(end - data_); }
  void Clear() { size_ = 0; }

 private:
  friend class InputFile;
  void Reserve(std::size_t capacity);  // keeps the bytes held so far
  void Release();

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool mapped_ = false;
};

// Bytes to write out later, of any number: up to `memory_limit` bytes are
// held in memory, the rest in a scratch file (File::CreateScratch) that the
// system deletes by itself, so that holding a report of any size costs a
// fixed amount of memory. Filled as FileBytes is (Room, SetEnd) or with
// Append, as fast as FileBytes while under the limit; read back in pieces, in
// order. Every failure throws IoError; after a failure the bytes held are
// lost until Clear().
//   Append("ab"); Append("cd"); ForEach(1, 3, f) -> f("bc"), perhaps in pieces
class SpooledBytes {
 public:
  static constexpr std::size_t kDefaultMemoryLimit = std::size_t{64} << 20;

  explicit SpooledBytes(std::size_t memory_limit = kDefaultMemoryLimit);
  ~SpooledBytes();
  SpooledBytes(SpooledBytes&&) noexcept;
  SpooledBytes& operator=(SpooledBytes&&) noexcept;

  std::uint64_t size() const { return spilled_ + memory_.size(); }
  // Room for `count` more bytes after the end, then the new end inside it.
  // The room is in memory: more than the limit when `count` asks for more.
  char* Room(std::size_t count) {
    if (memory_.size() + count > memory_limit_ && memory_.size() > 0) Spill();
    return memory_.Room(count);
  }
  void SetEnd(const char* end) { memory_.SetEnd(end); }
  // Room for `bytes` bytes in memory from now on (at most the memory limit),
  // so that a report whose size is foreseen seldom moves as it grows; memory
  // not written to costs nothing.
  void Reserve(std::size_t bytes) {
    const std::size_t room = std::min(bytes, memory_limit_);
    if (room > memory_.size()) memory_.Room(room - memory_.size());
  }
  void Append(std::string_view bytes);
  // Calls `write(std::string_view piece)` for the bytes [begin, end), in
  // order, in pieces of at most a few megabytes.
  void ForEach(std::uint64_t begin, std::uint64_t end,
               const std::function<void(std::string_view)>& write) const;
  // Forgets every byte; the scratch file, if any, is kept for reuse.
  void Clear();
  // Forgets the bytes from `size` on; nothing when there are no more.
  //   "abcd", Truncate(1) -> "a"
  void Truncate(std::uint64_t size);

  // Reads the bytes back in order, a piece at a time, through a buffer of its
  // own for those in the scratch file: one read of the file per megabyte,
  // however small the pieces asked for. The bytes must not change meanwhile.
  class Reader {
   public:
    explicit Reader(const SpooledBytes& bytes, std::uint64_t begin = 0)
        : bytes_(bytes), position_(begin) {}
    // Up to `most` of the next bytes, at least one unless none are left;
    // valid until the next call.
    std::string_view Next(std::size_t most);
    // The next `size` bytes into `out`; false when fewer were left.
    bool Read(char* out, std::size_t size);
    std::uint64_t position() const { return position_; }

   private:
    const SpooledBytes& bytes_;
    std::uint64_t position_;
    std::string buffer_;  // bytes of the file, from buffer_start_
    std::uint64_t buffer_start_ = 0;
  };

 private:
  void Spill();  // moves the bytes in memory to the end of the scratch file

  std::size_t memory_limit_;
  FileBytes memory_;                            // the bytes from spilled_ on
  mutable std::optional<platform::File> file_;  // the bytes before spilled_
  std::uint64_t spilled_ = 0;
};

// A file opened for reading. Opening and reading throw IoError.
class InputFile {
 public:
  explicit InputFile(const std::string& path,
                     platform::File::Wait wait = platform::File::Wait::kNever);
  // The program's standard input, read as a file.
  static InputFile StandardInput();
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // The whole content, read in bulk.
  FileBytes ReadAll();

  // Up to `count` bytes from the start, leaving the position where it is; fewer
  // at the end of the file. Empty when the file cannot be read twice (a pipe).
  std::optional<std::string> Peek(std::size_t count);

 private:
  explicit InputFile(platform::File file) : file_(std::move(file)) {}
  platform::File file_;
};

// Reads a whole text file into lines. Throws IoError.
std::vector<std::string> ReadTextFile(const std::string& path);

// Writes a file so that a failure never damages the file already there: the
// bytes go to a temporary file in the same folder, which replaces the target
// only when everything is written and flushed. Until Commit() succeeds the
// target is untouched; a writer destroyed without Commit() removes its
// temporary file. Where the target is written in place instead (a device, a
// pipe, a file its folder does not let the user replace), the bytes are held
// until Commit() writes them all at once (platform::FileReplacement). Every
// failure throws IoError.
class SafeFileWriter {
 public:
  explicit SafeFileWriter(const std::string& path);
  ~SafeFileWriter();
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  void Write(std::string_view bytes);
  // The line's bytes followed by CR LF.
  void WriteLine(std::string_view line);
  // Written in place, as FileBytes is filled: room for `count` more bytes
  // in the writer's buffer, then the new end inside it.
  char* Room(std::size_t count) {
    if (buffer_.size() + count > kBufferBytes) Flush();
    return buffer_.Room(count);
  }
  void SetEnd(const char* end) { buffer_.SetEnd(end); }
  void Commit();

 private:
  static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
  void Flush();

  platform::FileReplacement file_;
  FileBytes buffer_;
};

// Called before each line is written, with the number of lines written so
// far: a long write tells there how far it has come, and an exception thrown
// there (the user stopped it) commits nothing, so the file stays as it was.
using BeforeLine = std::function<void(std::uint64_t written)>;
// Called once every line is written, right before the file takes the place
// of the one there: from then on the write is for good.
using BeforeCommit = std::function<void()>;

// Writes `lines`, each followed by CR LF, through SafeFileWriter, calling
// `before_line`, when given, before each, and `before_commit` before the
// file takes its place.
void WriteTextFile(const std::string& path, const std::vector<std::string>& lines,
                   const BeforeLine& before_line = {}, const BeforeCommit& before_commit = {});

// How a file's text is encoded: the program's own Shift-JIS bytes, or UTF-8.
enum class TextEncoding { kShiftJis, kUtf8 };

// Writes `lines` as UTF-8 without a byte-order mark, each decoded by the
// lossless codec (SjisToUtf8: a byte that is not Shift-JIS becomes U+F700
// plus its value, a CR or LF inside a line U+240D or U+240A) and followed by
// CR LF, through SafeFileWriter, calling `before_line` and `before_commit` as
// WriteTextFile does.
//   {"\x83\x41", "\x80"} -> "ア\r\n\uF780\r\n"
void WriteUtf8TextFile(const std::string& path, const std::vector<std::string>& lines,
                       const BeforeLine& before_line = {}, const BeforeCommit& before_commit = {});

}  // namespace qv
