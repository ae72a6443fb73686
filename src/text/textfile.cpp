/*
 * Reads files whole into memory, cuts bytes into lines, spools output of unknown size and writes
 * files through a buffered replacement. FileBytes is the growing buffer they share:
 * InputFile::ReadAll fills one, SpooledBytes keeps its newest bytes in one, and SafeFileWriter
 * gathers small writes in one. In a spool the scratch file holds the bytes before spilled_ and
 * memory those from there on, so memory has to be spilled before newer bytes go to the file. What
 * a SafeFileWriter was given takes effect through Commit, which flushes the buffer first.
 */
#include "text/textfile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/errors.h"
#include "text/sjis.h"

namespace qv {

namespace {

constexpr std::size_t kHugePageBytes = 2 << 20;
// The most that SpooledBytes::ForEach hands over at once.
constexpr std::size_t kSpoolPieceBytes = std::size_t{4} << 20;
// What a SpooledBytes::Reader reads of the scratch file at once.
constexpr std::size_t kSpoolReadBytes = std::size_t{1} << 20;

}  // namespace

bool FileExists(const std::string& path) { return platform::FileExists(path); }

// The views point into `bytes`, so its storage must outlive the result.
std::vector<std::string_view> SplitLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  ForEachLine(bytes, [&](std::string_view line) { lines.push_back(line); });
  return lines;
}

std::vector<std::string_view> SplitPastedLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    const char* q = p;
    while (q < end && *q != '\r' && *q != '\n') ++q;
    lines.emplace_back(p, static_cast<std::size_t>(q - p));
    // Steps onto the LF of a CR LF so that both are skipped: in "a\r\nb", q goes from 1 to 2 and
    // the next line starts at 3. Otherwise the LF would end an extra, empty line.
    if (q < end && *q == '\r' && q + 1 < end && q[1] == '\n') ++q;
    p = q + 1;
  }
  return lines;
}

InputFile InputFile::StandardInput() { return InputFile(platform::File::StandardInput()); }

InputFile::InputFile(const std::string& path, platform::File::Wait wait)
    : file_(platform::File::OpenForReading(path, wait)) {}

InputFile::~InputFile() = default;

FileBytes::~FileBytes() { Release(); }

// The source is left empty, so its destructor frees nothing; mapped_ travels with the pointer
// because it tells how to free it.
FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  // On self-assignment, Release would free the very bytes about to be taken over.
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

void FileBytes::Release() {
  // Each allocator needs its own release, and FreeLarge gets the rounded capacity that Reserve
  // asked of AllocateLarge.
  if (mapped_) {
    platform::FreeLarge(data_, capacity_);
  } else {
    delete[] data_;
  }
  data_ = nullptr;
  size_ = capacity_ = 0;
  mapped_ = false;
}

void FileBytes::Reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  char* data = nullptr;
  bool mapped = false;
  if (capacity >= kHugePageBytes) {
    // Rounds up to whole 2 MiB units: 3,000,000 becomes 4,194,304. capacity_ records the rounded
    // figure, so the extra room gets used.
    capacity = (capacity + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    data =
        static_cast<char*>(platform::AllocateLarge(capacity));  // a file too large to hold throws
    mapped = true;
  } else {
    data = new (std::nothrow) char[capacity];
    if (data == nullptr) throw NotEnoughMemoryError();
  }
  if (size_ > 0) std::memcpy(data, data_, size_);
  // Kept aside because Release sets size_ to zero. The old block goes after the copy, so a failed
  // allocation above leaves the held bytes intact.
  const std::size_t size = size_;
  Release();
  data_ = data;
  size_ = size;
  capacity_ = capacity;
  mapped_ = mapped;
}

char* FileBytes::Room(std::size_t count) {
  // At least doubling keeps repeated small appends from copying everything each time: with 90 of
  // 100 bytes used, asking for 20 gives 200, not 110. Growth may move the data, so pointers from
  // an earlier call become invalid.
  if (capacity_ - size_ < count) Reserve(std::max(size_ + count, 2 * capacity_));
  return data_ + size_;
}

FileBytes InputFile::ReadAll() {
  // The starting guess, 64 KiB, for input that has no known size or reports zero.
  std::size_t capacity = 1 << 16;
  if (const std::optional<std::uint64_t> size = file_.RegularSize(); size && *size > 0) {
    capacity = static_cast<std::size_t>(*size) + 1;  // +1 sees the end in one pass
  }
  FileBytes bytes;
  bytes.Reserve(capacity);
  for (;;) {
    // A full buffer must grow before the read: a request for zero bytes would return 0 and pass
    // for the end. A 100-byte file gets room for at least 101, so its final, empty read needs no
    // growth.
    if (bytes.size_ == bytes.capacity_) bytes.Reserve(bytes.capacity_ * 2);
    const std::size_t n = file_.Read(bytes.data_ + bytes.size_, bytes.capacity_ - bytes.size_);
    if (n == 0) break;
    bytes.size_ += n;
  }
  return bytes;
}

SpooledBytes::SpooledBytes(std::size_t memory_limit) : memory_limit_(memory_limit) {}

SpooledBytes::~SpooledBytes() = default;
SpooledBytes::SpooledBytes(SpooledBytes&&) noexcept = default;
SpooledBytes& SpooledBytes::operator=(SpooledBytes&&) noexcept = default;

// Relies on the file position standing at spilled_, which Truncate restores with Seek when it cuts
// into the file.
void SpooledBytes::Spill() {
  if (!file_) file_ = platform::File::CreateScratch();
  file_->Write(memory_.view().data(), memory_.size());
  spilled_ += memory_.size();
  memory_.Clear();
}

void SpooledBytes::Append(std::string_view bytes) {
  // With a limit of 10 and 8 bytes held, appending 5 spills the 8 and keeps the 5 in memory;
  // appending 12 spills the 8, then writes the 12 directly behind them.
  if (memory_.size() + bytes.size() > memory_limit_) {
    if (memory_.size() > 0) Spill();
    if (bytes.size() >= memory_limit_) {  // straight to the file, not through memory
      if (!file_) file_ = platform::File::CreateScratch();
      file_->Write(bytes.data(), bytes.size());
      spilled_ += bytes.size();
      return;
    }
  }
  if (bytes.empty()) return;
  char* room = memory_.Room(bytes.size());
  std::memcpy(room, bytes.data(), bytes.size());
  memory_.SetEnd(room + bytes.size());
}

void SpooledBytes::ForEach(std::uint64_t begin, std::uint64_t end,
                           const std::function<void(std::string_view)>& write) const {
  // A range reaching past the end is clipped, and one that starts there yields no pieces. `write`
  // must not change this object, since pieces from memory are views into it.
  end = std::min(end, size());
  if (begin < std::min(end, spilled_)) {
    const std::uint64_t file_end = std::min(end, spilled_);
    std::string buffer(
        static_cast<std::size_t>(std::min<std::uint64_t>(file_end - begin, kSpoolPieceBytes)),
        '\0');
    while (begin < file_end) {
      const auto count =
          static_cast<std::size_t>(std::min<std::uint64_t>(file_end - begin, buffer.size()));
      std::size_t done = 0;
      // ReadAt may deliver less than asked, so it is repeated until the piece is full. Getting
      // nothing here means bytes counted in spilled_ are not there; without the throw the loop
      // would never end.
      while (done < count) {
        const std::optional<std::size_t> n =
            file_->ReadAt(buffer.data() + done, count - done, begin + done);
        if (!n || *n == 0) throw IoError(platform::EndOfFileError());
        done += *n;
      }
      write(std::string_view(buffer.data(), count));
      begin += count;
    }
  }
  // Here begin is at or past spilled_, unless the range ended inside the file. With 10 bytes
  // spilled and 5 in memory, ForEach(8, 13) takes 2 from the file, then 3 from memory offset 0.
  while (begin < end) {
    const auto offset = static_cast<std::size_t>(begin - spilled_);
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(end - begin, kSpoolPieceBytes));
    write(memory_.view().substr(offset, count));
    begin += count;
  }
}

void SpooledBytes::Clear() {
  memory_.Clear();
  if (spilled_ > 0) file_->Rewind();
  spilled_ = 0;
}

void SpooledBytes::Truncate(std::uint64_t size) {
  if (size >= this->size()) return;
  // The cut falls in memory, or exactly where it starts: with 10 bytes spilled and 5 in memory,
  // Truncate(12) keeps 2 of the 5, while Truncate(7) drops them all and goes on below.
  if (size >= spilled_) {
    memory_.SetEnd(memory_.view().data() + (size - spilled_));
    return;
  }
  memory_.Clear();
  file_->Seek(size);  // what comes next is written from there
  spilled_ = size;
}

std::string_view SpooledBytes::Reader::Next(std::size_t most) {
  const SpooledBytes& bytes = bytes_;
  if (most == 0 || position_ >= bytes.size()) return {};
  // Bytes in memory are handed out as a view, without passing through buffer_.
  if (position_ >= bytes.spilled_) {
    const auto offset = static_cast<std::size_t>(position_ - bytes.spilled_);
    const std::size_t count = std::min(most, bytes.memory_.size() - offset);
    position_ += count;
    return bytes.memory_.view().substr(offset, count);
  }
  // Refills from position_ on, stopping at spilled_. The buffer starts out empty, so the first
  // read of the file always comes here.
  if (position_ < buffer_start_ || position_ >= buffer_start_ + buffer_.size()) {
    const auto count = static_cast<std::size_t>(
        std::min<std::uint64_t>(bytes.spilled_ - position_, kSpoolReadBytes));
    buffer_.resize(count);
    for (std::size_t done = 0; done < count;) {
      const std::optional<std::size_t> n =
          bytes.file_->ReadAt(buffer_.data() + done, count - done, position_ + done);
      if (!n || *n == 0) throw IoError(platform::EndOfFileError());
      done += *n;
    }
    buffer_start_ = position_;
  }
  const auto offset = static_cast<std::size_t>(position_ - buffer_start_);
  // A piece stops at the end of the buffer, so it can be shorter than `most` with more still to
  // come; Read loops for that reason.
  const std::size_t count = std::min(most, buffer_.size() - offset);
  position_ += count;
  return std::string_view(buffer_).substr(offset, count);
}

bool SpooledBytes::Reader::Read(char* out, std::size_t size) {
  while (size > 0) {
    const std::string_view piece = Next(size);
    // On false, the bytes that were left have already been copied to `out` and the position stands
    // at the end.
    if (piece.empty()) return false;
    std::memcpy(out, piece.data(), piece.size());
    out += piece.size();
    size -= piece.size();
  }
  return true;
}

std::optional<std::string> InputFile::Peek(std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t size = 0;
  while (size < count) {
    const std::optional<std::size_t> n = file_.ReadAt(bytes.data() + size, count - size, size);
    // No value means the file cannot be read at a position; zero means its end, which just
    // shortens the result.
    if (!n) return std::nullopt;
    if (*n == 0) break;
    size += *n;
  }
  bytes.resize(size);
  return bytes;
}

std::vector<std::string> ReadTextFile(const std::string& path) {
  InputFile file(path);
  const FileBytes bytes = file.ReadAll();
  std::vector<std::string> lines;
  // Lines are copied because `bytes` is freed on return.
  ForEachLine(bytes, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

SafeFileWriter::SafeFileWriter(const std::string& path) : file_(path) {}

SafeFileWriter::~SafeFileWriter() = default;

void SafeFileWriter::Write(std::string_view bytes) {
  if (bytes.size() > kBufferBytes) {
    // Earlier bytes still in the buffer must reach the file before this large piece, or the order
    // would change.
    Flush();
    return file_.Write(bytes.data(), bytes.size());
  }
  char* const room = Room(bytes.size());
  // With nothing buffered yet, room may be null, which memcpy does not accept even for zero bytes.
  if (!bytes.empty()) std::memcpy(room, bytes.data(), bytes.size());
  SetEnd(room + bytes.size());
}

void SafeFileWriter::WriteLine(std::string_view line) {
  Write(line);
  Write("\r\n");
}

void SafeFileWriter::Flush() {
  // Emptied even when the write fails, so that no byte is ever written twice.
  struct Clear {
    FileBytes& buffer;
    ~Clear() { buffer.Clear(); }
  } clear{buffer_};
  if (buffer_.size() > 0) file_.Write(buffer_.view().data(), buffer_.size());
}

void SafeFileWriter::Commit() {
  // Up to a full buffer may still be waiting; if writing it throws, the replacement is not
  // committed.
  Flush();
  file_.Commit();
}

void WriteTextFile(const std::string& path, const std::vector<std::string>& lines,
                   const BeforeLine& before_line, const BeforeCommit& before_commit) {
  SafeFileWriter writer(path);
  std::uint64_t done = 0;
  for (const std::string& line : lines) {
    // The count is taken before it is raised: three lines report 0, 1 and 2.
    if (before_line) before_line(done++);
    writer.WriteLine(line);
  }
  if (before_commit) before_commit();
  writer.Commit();
}

void WriteUtf8TextFile(const std::string& path, const std::vector<std::string>& lines,
                       const BeforeLine& before_line, const BeforeCommit& before_commit) {
  SafeFileWriter writer(path);
  std::uint64_t done = 0;
  std::string utf8;
  for (const std::string& line : lines) {
    if (before_line) before_line(done++);
    // The conversion appends, so without this each line would repeat the ones before it.
    utf8.clear();
    AppendSjisToUtf8(utf8, line);
    writer.WriteLine(utf8);
  }
  if (before_commit) before_commit();
  writer.Commit();
}

}  // namespace qv
