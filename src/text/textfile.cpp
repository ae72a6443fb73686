#include "text/textfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>
#include <random>
#include <utility>

#include "text/errors.h"

namespace qv {

namespace {

constexpr std::size_t kWriteBufferBytes = 1 << 20;
constexpr std::size_t kHugePageBytes = 2 << 20;

[[noreturn]] void ThrowErrno() { throw IoError(errno); }

// Writes all of `bytes` to `fd`, retrying short writes and interruptions.
void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno();
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a name stands for: links are followed, also to a file not made yet.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      path = real;
      std::free(real);
      return path;
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // A link that leads somewhere without a name (/dev/stdout to a pipe) is
    // opened as it is; only a link to a file not made yet is followed here.
    if (::stat(path.c_str(), &st) == 0) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0) return path;
    target.resize(static_cast<std::size_t>(n));
    path = target.front() == '/' ? target : DirectoryOf(path) + "/" + target;
  }
  return path;
}

// Opens without waiting: opening a named pipe no other program has open would
// wait for one for ever. Reads and writes then wait as usual (a pipe without
// a writer reads as an empty file).
int OpenWithoutWaiting(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Whether a file `path` (with status `st`) may be replaced by a new file in
// its folder: the folder must be writable, and a shared (sticky) folder lets
// only the owner of the file or of the folder replace it.
bool CanReplace(const std::string& path, const struct stat& st) {
  const std::string folder = DirectoryOf(path);
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return false;
  struct stat folder_st;
  if (::stat(folder.c_str(), &folder_st) != 0) return false;
  const uid_t user = ::geteuid();
  return !(folder_st.st_mode & S_ISVTX) || user == 0 || st.st_uid == user ||
         folder_st.st_uid == user;
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::vector<std::string_view> SplitLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  ForEachLine(bytes, [&](std::string_view line) { lines.push_back(line); });
  return lines;
}

InputFile::InputFile(const std::string& path) {
  fd_ = OpenWithoutWaiting(path, O_RDONLY);
  if (fd_ < 0) ThrowErrno();
  struct stat st;
  int error = 0;
  if (::fstat(fd_, &st) != 0) {
    error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    error = EISDIR;  // a folder is not a file to read
  }
  if (error != 0) {
    ::close(fd_);
    throw IoError(error);
  }
}

InputFile::~InputFile() { ::close(fd_); }

FileBytes::~FileBytes() { Release(); }

FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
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
  if (mapped_) {
    ::munmap(data_, capacity_);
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
    capacity = (capacity + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    void* p = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw IoError(ENOMEM);  // a file too large to hold
    ::madvise(p, capacity, MADV_HUGEPAGE);       // only a hint: ignored where unsupported
    data = static_cast<char*>(p);
    mapped = true;
  } else {
    data = new (std::nothrow) char[capacity];
    if (data == nullptr) throw IoError(ENOMEM);
  }
  if (size_ > 0) std::memcpy(data, data_, size_);
  const std::size_t size = size_;
  Release();
  data_ = data;
  size_ = size;
  capacity_ = capacity;
  mapped_ = mapped;
}

FileBytes InputFile::ReadAll() {
  struct stat st;
  std::size_t capacity = 1 << 16;
  if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    capacity = static_cast<std::size_t>(st.st_size) + 1;  // +1 sees the end in one pass
  }
  FileBytes bytes;
  bytes.Reserve(capacity);
  for (;;) {
    if (bytes.size_ == bytes.capacity_) bytes.Reserve(bytes.capacity_ * 2);
    const ssize_t n = ::read(fd_, bytes.data_ + bytes.size_, bytes.capacity_ - bytes.size_);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno();
    }
    if (n == 0) break;
    bytes.size_ += static_cast<std::size_t>(n);
  }
  return bytes;
}

std::optional<std::string> InputFile::Peek(std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t size = 0;
  while (size < count) {
    const ssize_t n = ::pread(fd_, bytes.data() + size, count - size, static_cast<off_t>(size));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == ESPIPE) return std::nullopt;
      ThrowErrno();
    }
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  bytes.resize(size);
  return bytes;
}

std::vector<std::string> ReadTextFile(const std::string& path) {
  InputFile file(path);
  const FileBytes bytes = file.ReadAll();
  std::vector<std::string> lines;
  ForEachLine(bytes, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

SafeFileWriter::SafeFileWriter(const std::string& path) : path_(FollowLinks(path)) {
  struct stat st;
  const bool exists = ::stat(path_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) throw IoError(EISDIR);
  // Replacing needs only the folder's permission; a write-protected file stays protected.
  if (exists && ::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) ThrowErrno();
  // A device or a pipe cannot be replaced by another file, nor can a file
  // the folder does not let this user replace (a read-only folder, another
  // user's file in a shared folder): those are written in place.
  if (exists && (!S_ISREG(st.st_mode) || !CanReplace(path_, st))) {
    fd_ = OpenWithoutWaiting(path_, O_WRONLY | O_TRUNC);  // a pipe without a reader fails
    if (fd_ < 0) ThrowErrno();
    return;
  }
  const std::string prefix = DirectoryOf(path_) + "/." + BaseNameOf(path_) + ".";
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temp_path_ = prefix + std::to_string(random() % 1000000000) + ".tmp";
    fd_ = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno != EEXIST || attempt > 100)) {
      temp_path_.clear();
      ThrowErrno();
    }
  }
  if (exists) ::fchmod(fd_, st.st_mode & 07777);
}

SafeFileWriter::~SafeFileWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
}

void SafeFileWriter::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kWriteBufferBytes) {
    Flush();
    if (bytes.size() > kWriteBufferBytes) return WriteAll(fd_, bytes.data(), bytes.size());
  }
  buffer_.append(bytes);
}

void SafeFileWriter::WriteLine(std::string_view line) {
  Write(line);
  Write("\r\n");
}

void SafeFileWriter::Flush() {
  // Emptied even when the write fails, so that no byte is ever written twice.
  struct Clear {
    std::string& buffer;
    ~Clear() { buffer.clear(); }
  } clear{buffer_};
  WriteAll(fd_, buffer_.data(), buffer_.size());
}

void SafeFileWriter::Commit() {
  Flush();
  if (temp_path_.empty()) {  // written in place
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) ThrowErrno();
    return;
  }
  if (::fsync(fd_) != 0) ThrowErrno();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) ThrowErrno();
  if (::rename(temp_path_.c_str(), path_.c_str()) != 0) ThrowErrno();
  temp_path_.clear();
}

void WriteTextFile(const std::string& path, const std::vector<std::string>& lines) {
  SafeFileWriter writer(path);
  for (const std::string& line : lines) writer.WriteLine(line);
  writer.Commit();
}

}  // namespace qv
