// The system seam on Linux and other POSIX systems.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <locale>
#include <random>
#include <string>
#include <utility>

#include "platform/errors.h"
#include "platform/platform.h"

namespace qv::platform {

namespace {

constexpr std::size_t kHugePageBytes = 2 << 20;

[[noreturn]] void ThrowErrno() { throw IoError(errno); }

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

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

// ---------------------------------------------------------------------------
// Error numbers

ErrorKind KindOfError(int error_number) {
  switch (error_number) {
    case ENOENT:
      return ErrorKind::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return ErrorKind::kInvalidFileName;
    case EMFILE:
    case ENFILE:
      return ErrorKind::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:  // a folder opened or saved over as a file
      return ErrorKind::kAccessDenied;
    default:
      return ErrorKind::kOther;
  }
}

int OutOfMemoryError() { return ENOMEM; }

// ---------------------------------------------------------------------------
// Files

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

File File::OpenForReading(const std::string& path, Wait wait) {
  const int fd = wait == Wait::kForWriter ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC)
                                          : OpenWithoutWaiting(path, O_RDONLY);
  if (fd < 0) ThrowErrno();
  File file(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) ThrowErrno();
  if (S_ISDIR(st.st_mode)) throw IoError(EISDIR);  // a folder is not a file to read
  return file;
}

File File::StandardInput() {
  const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) ThrowErrno();
  return File(fd);
}

File::~File() {
  if (is_open()) ::close(Descriptor(handle_));
}

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (is_open()) ::close(Descriptor(handle_));
    handle_ = std::exchange(other.handle_, kClosed);
  }
  return *this;
}

std::optional<std::uint64_t> File::RegularSize() const {
  struct stat st;
  if (::fstat(Descriptor(handle_), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::size_t File::Read(char* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(Descriptor(handle_), data, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) ThrowErrno();
  }
}

std::optional<std::size_t> File::ReadAt(char* data, std::size_t size, std::uint64_t offset) {
  for (;;) {
    const ssize_t n = ::pread(Descriptor(handle_), data, size, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == ESPIPE) return std::nullopt;
    if (errno != EINTR) ThrowErrno();
  }
}

void File::Write(const char* data, std::size_t size) { WriteAll(Descriptor(handle_), data, size); }

void File::Rewind() {
  if (::lseek(Descriptor(handle_), 0, SEEK_SET) < 0) ThrowErrno();
}

void File::Close() {
  const int fd = Descriptor(std::exchange(handle_, kClosed));
  if (::close(fd) != 0) ThrowErrno();
}

FileReplacement::FileReplacement(const std::string& path) : target_(FollowLinks(path)) {
  struct stat st;
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) throw IoError(EISDIR);
  // Replacing needs only the folder's permission; a write-protected file stays protected.
  if (exists && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
    ThrowErrno();
  }
  if (exists && (!S_ISREG(st.st_mode) || !CanReplace(target_, st))) {
    const int fd =
        OpenWithoutWaiting(target_, O_WRONLY | O_TRUNC);  // a pipe without a reader fails
    if (fd < 0) ThrowErrno();
    file_ = File(fd);
    return;
  }
  const auto slash = target_.find_last_of('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::string prefix = target_.substr(0, name_start) + "." + target_.substr(name_start) + ".";
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0;; ++attempt) {
    std::string name = prefix + std::to_string(random() % 1000000000) + ".tmp";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file_ = File(fd);
      temporary_ = std::move(name);
      break;
    }
    if (errno != EEXIST || attempt > 100) ThrowErrno();
  }
  if (exists) ::fchmod(Descriptor(file_.handle_), st.st_mode & 07777);
}

void FileReplacement::Write(const char* data, std::size_t size) { file_.Write(data, size); }

FileReplacement::~FileReplacement() {
  file_ = File();
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void FileReplacement::Commit() {
  if (temporary_.empty()) {  // written in place
    file_.Close();
    return;
  }
  if (::fsync(Descriptor(file_.handle_)) != 0) ThrowErrno();
  file_.Close();
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) ThrowErrno();
  temporary_.clear();
}

// ---------------------------------------------------------------------------
// Memory

void* AllocateLarge(std::size_t bytes) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw IoError(ENOMEM);
  AdviseHugePages(p, bytes);
  return p;
}

void FreeLarge(void* data, std::size_t bytes) noexcept {
  if (data != nullptr) ::munmap(data, bytes);
}

void AdviseHugePages(const void* data, std::size_t bytes) noexcept {
  if (bytes < kHugePageBytes) return;  // too small to hold one huge page
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (start + page - 1) & ~(page - 1);
  const std::uintptr_t end = (start + bytes) & ~(page - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// ---------------------------------------------------------------------------
// The user's settings

char UserDecimalSeparator() {
  try {
    const std::locale user("");
    return std::use_facet<std::numpunct<char>>(user).decimal_point();
  } catch (...) {
    return 0;  // a locale the C library does not know
  }
}

// ---------------------------------------------------------------------------
// Standard streams

void WriteBytes(Stream stream, std::string_view bytes) {
  WriteAll(stream == Stream::kOutput ? STDOUT_FILENO : STDERR_FILENO, bytes.data(), bytes.size());
}

bool NamesStandardOutput(const std::string& path) {
  if (path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1") return true;
  return path == "/proc/" + std::to_string(::getpid()) + "/fd/1";
}

void WriteText(Stream stream, std::string_view utf8) {
  try {
    WriteBytes(stream, utf8);
  } catch (const IoError&) {
  }
}

}  // namespace qv::platform
