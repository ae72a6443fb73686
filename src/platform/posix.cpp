// The system seam on Linux and other POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#ifdef __linux__
#include <sys/sendfile.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <locale>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/temporary_name.h"

namespace qv::platform {

namespace {

constexpr std::size_t kHugePageBytes = 2 << 20;

[[noreturn]] void ThrowErrno() { throw IoError(errno); }
[[noreturn]] void ThrowErrno(const std::string& path) { throw IoError(errno, path); }

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

// The folder of scratch files: $TMPDIR, else /tmp.
std::string ScratchFolder() {
  const char* variable = std::getenv("TMPDIR");
  return variable != nullptr && *variable != '\0' ? variable : "/tmp";
}

// Which of the descriptors 0, 1 and 2 were closed when HoldStandardStreams()
// looked; none before it has looked.
ClosedStreams closed_at_start;
std::atomic<bool> streams_held{false};

bool ClosedAtStart(int fd) {
  if (!streams_held.load(std::memory_order_acquire)) return false;
  return fd == STDIN_FILENO    ? closed_at_start.input
         : fd == STDOUT_FILENO ? closed_at_start.output
                               : closed_at_start.error;
}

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

// The file a name stands for: links are followed, also to a file not made
// yet. A loop of links is refused, as opening it would be (ELOOP).
std::string FollowLinks(std::string path) {
  const std::string named = path;
  for (int hops = 0; hops < 40; ++hops) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      path = real;
      std::free(real);
      return path;
    }
    if (errno == ELOOP) throw IoError(ELOOP, named);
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
  throw IoError(ELOOP, named);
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

// The number a name spells in decimal, as the system spells descriptors and
// process ids: digits only, no leading zero, at most nine of them.
std::optional<int> DecimalNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) {
    return std::nullopt;
  }
  int number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

// A folder opened only to name files in it: search permission is enough.
#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

constexpr std::size_t kCopyBytes = std::size_t{1} << 20;

// ---------------------------------------------------------------------------
// Temporary files and signals

// The signals whose default action ends the program, but SIGKILL and
// SIGSTOP, which no program can catch: those sent to it, then the faults of
// its own instructions.
constexpr int kSentSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGPIPE, SIGALRM,   SIGTERM,
    SIGUSR1,   SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// The signals sent to the program, the real-time ones included.
sigset_t SentSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kSentSignals) sigaddset(&set, signal);
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
#endif
  return set;
}

// Holds back the signals sent to the program, in this thread for its
// lifetime: what is done meanwhile (a file made and its name noted) is done
// whole.
class InterruptsHeld {
 public:
  InterruptsHeld() {
    const sigset_t signals = SentSignals();
    ::pthread_sigmask(SIG_BLOCK, &signals, &saved_);
  }
  ~InterruptsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t saved_;
};

// The temporary files that exist now, as a fixed table that a signal handler
// may read: a slot holds a folder's descriptor and a name in it. A slot is
// claimed, its name written, and only then its folder published.
constexpr int kFreeSlot = -1;
constexpr int kClaimedSlot = -2;
static_assert(std::atomic<int>::is_always_lock_free);

struct LiveTemporary {
  std::atomic<int> folder{kFreeSlot};
  char name[detail::kTemporaryNameLength + 1] = {};
};

LiveTemporary live_temporaries[256];

// The slot now holding `name` in `folder`, or -1 when every slot is taken
// (that file is then left behind by an interrupt).
int NoteTemporary(int folder, const std::string& name) {
  if (name.size() > detail::kTemporaryNameLength) return -1;
  for (int i = 0; i < static_cast<int>(std::size(live_temporaries)); ++i) {
    LiveTemporary& slot = live_temporaries[i];
    int expected = kFreeSlot;
    if (slot.folder.compare_exchange_strong(expected, kClaimedSlot, std::memory_order_acquire)) {
      std::memcpy(slot.name, name.c_str(), name.size() + 1);
      slot.folder.store(folder, std::memory_order_release);
      return i;
    }
  }
  return -1;
}

void ForgetTemporary(int slot) {
  if (slot >= 0) live_temporaries[slot].folder.store(kFreeSlot, std::memory_order_release);
}

// Only async-signal-safe calls: unlinkat and raise.
void RemoveTemporariesAndEnd(int signal) {
  const int saved_errno = errno;
  for (const LiveTemporary& slot : live_temporaries) {
    const int folder = slot.folder.load(std::memory_order_acquire);
    if (folder >= 0) ::unlinkat(folder, slot.name, 0);
  }
  // The action is the default again (SA_RESETHAND): the signal, raised again,
  // ends the program as it would have ended it, once this handler returns.
  ::raise(signal);
  errno = saved_errno;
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

FolderProblem FolderProblemOf(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
      return FolderProblem::kMissing;
    case ENOSPC:
    case EDQUOT:
      return FolderProblem::kFull;
    default:
      return FolderProblem::kNone;
  }
}

int OutOfMemoryError() { return ENOMEM; }

int EndOfFileError() { return EIO; }

// ---------------------------------------------------------------------------
// Files

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    ThrowErrno();
  }
  DIR* const dir = ::fdopendir(fd);
  if (!dir) {
    const int error = errno;
    ::close(fd);
    throw IoError(error);
  }
  std::vector<FolderEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool is_folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat st;
      is_folder = ::fstatat(fd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    entries.push_back({std::string(name), is_folder});
  }
  const int error = errno;
  ::closedir(dir);
  if (error != 0) throw IoError(error);
  return entries;
}

File File::OpenForReading(const std::string& path, Wait wait) {
  const int fd = wait == Wait::kForWriter ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC)
                                          : OpenWithoutWaiting(path, O_RDONLY);
  if (fd < 0) ThrowErrno(path);
  File file(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) ThrowErrno(path);
  if (S_ISDIR(st.st_mode)) throw IoError(EISDIR, path);  // a folder is not a file to read
  return file;
}

File File::StandardInput() {
  if (ClosedAtStart(STDIN_FILENO)) throw IoError(EBADF);
  const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) ThrowErrno();
  return File(fd);
}

File File::CreateScratch() {
  const std::string folder = ScratchFolder();
  const auto scratch = [](int fd) {
    File file(fd);
    file.scratch_ = true;
    return file;
  };
#ifdef O_TMPFILE
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return scratch(fd);
#endif
  // Where the system or its file system has no unnamed files: a named one,
  // removed at once, with no interrupt in between.
  const InterruptsHeld held;
  for (int attempt = 0;; ++attempt) {
    const std::string name =
        folder + "/" + detail::TemporaryName(static_cast<std::uint64_t>(::getpid()));
    const int named = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (named >= 0) {
      ::unlink(name.c_str());
      return scratch(named);
    }
    if (errno != EEXIST || attempt > 100) throw IoError(errno, folder, IoError::Subject::kScratch);
  }
}

void File::Fail() const {
  if (scratch_) throw IoError(errno, ScratchFolder(), IoError::Subject::kScratch);
  ThrowErrno();
}

std::optional<File> File::OpenDescriptorName(const std::string& path) {
  const std::string_view name = path;
  std::optional<int> number;
  if (name == "/dev/stdin") {
    number = STDIN_FILENO;
  } else if (name == "/dev/stdout") {
    number = STDOUT_FILENO;
  } else if (name == "/dev/stderr") {
    number = STDERR_FILENO;
  } else if (name.starts_with("/dev/fd/")) {
    number = DecimalNumber(name.substr(8));
  } else if (name.starts_with("/proc/")) {
    std::string_view rest = name.substr(6);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view process = rest.substr(0, slash);
    if (process != "self" && DecimalNumber(process) != static_cast<int>(::getpid())) {
      return std::nullopt;
    }
    rest = rest.substr(slash + 1);
    if (!rest.starts_with("fd/")) return std::nullopt;
    number = DecimalNumber(rest.substr(3));
  }
  if (!number) return std::nullopt;
  const int fd = ::fcntl(*number, F_DUPFD_CLOEXEC, 0);
  if (fd >= 0) return File(fd);
  if (errno == EBADF) return std::nullopt;  // not open: an ordinary name
  ThrowErrno();
}

File::~File() {
  if (is_open()) ::close(Descriptor(handle_));
}

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)),
      scratch_(std::exchange(other.scratch_, false)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (is_open()) ::close(Descriptor(handle_));
    handle_ = std::exchange(other.handle_, kClosed);
    scratch_ = std::exchange(other.scratch_, false);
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
    if (errno != EINTR) Fail();
  }
}

std::optional<std::size_t> File::ReadAt(char* data, std::size_t size, std::uint64_t offset) {
  for (;;) {
    const ssize_t n = ::pread(Descriptor(handle_), data, size, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == ESPIPE) return std::nullopt;
    if (errno != EINTR) Fail();
  }
}

void File::Write(const char* data, std::size_t size) {
  if (!scratch_) return WriteAll(Descriptor(handle_), data, size);
  try {
    WriteAll(Descriptor(handle_), data, size);
  } catch (const IoError& e) {
    throw IoError(e.error_number(), ScratchFolder(), IoError::Subject::kScratch);
  }
}

void File::Rewind() { Seek(0); }

void File::Seek(std::uint64_t offset) {
  if (::lseek(Descriptor(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) Fail();
}

void File::Close() {
  const int fd = Descriptor(std::exchange(handle_, kClosed));
  if (::close(fd) != 0) ThrowErrno();
}

FileReplacement::FileReplacement(const std::string& path) : target_(FollowLinks(path)) {
  struct stat st;
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) throw IoError(EISDIR, target_);
  // Replacing needs only the folder's permission; a write-protected file stays protected.
  if (exists && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
    ThrowErrno(target_);
  }
  if (exists && (!S_ISREG(st.st_mode) || !CanReplace(target_, st))) {
    // Opened now, so that a refusal (a pipe without a reader) comes before
    // any work; written, and a file truncated, only at Commit().
    const int fd = OpenWithoutWaiting(target_, O_WRONLY);
    if (fd < 0) ThrowErrno(target_);
    target_file_ = File(fd);
    write_in_place_ = true;
    return;
  }
  const int folder = ::open(DirectoryOf(target_).c_str(), kFolderFlags);
  if (folder < 0) ThrowErrno(target_);
  folder_ = folder;
  try {
    // No interrupt comes between making the file and noting its name.
    const InterruptsHeld held;
    for (int attempt = 0;; ++attempt) {
      std::string name = detail::TemporaryName(static_cast<std::uint64_t>(::getpid()));
      const int fd =
          ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
      if (fd >= 0) {
        file_ = File(fd);
        temporary_ = std::move(name);
        registration_ = NoteTemporary(folder, temporary_);
        break;
      }
      if (errno != EEXIST || attempt > 100) ThrowErrno(target_);
    }
  } catch (...) {
    ::close(folder);
    throw;
  }
  if (exists) {
    // The old file's owner and group where this process may give them (root
    // both, the owner a group it belongs to), so that whoever read the file
    // before still can; then its mode, which a change of owner may clear
    // bits of. A refusal leaves the new file this process's own.
    const int fd = Descriptor(file_.handle_);
    if (::fchown(fd, st.st_uid, st.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
      // neither could be given
    }
    ::fchmod(fd, st.st_mode & 07777);
  }
}

void FileReplacement::Write(const char* data, std::size_t size) {
  if (write_in_place_ && !file_.is_open()) file_ = File::CreateScratch();
  file_.Write(data, size);
}

FileReplacement::~FileReplacement() {
  file_ = File();
  if (!temporary_.empty()) ::unlinkat(folder_, temporary_.c_str(), 0);
  ForgetTemporary(registration_);
  if (folder_ >= 0) ::close(folder_);
}

void FileReplacement::Commit() {
  if (write_in_place_) return CommitInPlace();
  if (::fsync(Descriptor(file_.handle_)) != 0) ThrowErrno();
  file_.Close();
  const auto slash = target_.find_last_of('/');
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  const int folder = folder_;
  if (::renameat(folder, temporary_.c_str(), folder, name.c_str()) != 0) ThrowErrno();
  temporary_.clear();
  ForgetTemporary(std::exchange(registration_, -1));
}

namespace {

// The bytes of the file `from` copied to the end of the regular file `to` by
// the system, without passing through the program, where it does so
// (Linux); false, with nothing copied, where it does not.
bool CopyBySystem(int from, int to) {
#ifdef __linux__
  struct stat st;
  if (::fstat(from, &st) != 0) return false;
  off_t offset = 0;
  while (offset < st.st_size) {
    const ssize_t n = ::sendfile(to, from, &offset, static_cast<std::size_t>(st.st_size - offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (offset == 0 && (errno == EINVAL || errno == ENOSYS)) return false;
      ThrowErrno();
    }
    if (n == 0) break;  // the file ended sooner
  }
  return true;
#else
  (void)from;
  (void)to;
  return false;
#endif
}

}  // namespace

void FileReplacement::CommitInPlace() {
  const int target = Descriptor(target_file_.handle_);
  struct stat st;
  if (::fstat(target, &st) != 0) ThrowErrno();
  if (S_ISREG(st.st_mode) && ::ftruncate(target, 0) != 0) ThrowErrno();
  if (file_.is_open()) {
    // A file takes the bytes from the system; a device or a pipe, through
    // the program, a piece at a time.
    if (!S_ISREG(st.st_mode) || !CopyBySystem(Descriptor(file_.handle_), target)) {
      file_.Rewind();
      std::vector<char> buffer(kCopyBytes);
      while (const std::size_t n = file_.Read(buffer.data(), buffer.size())) {
        target_file_.Write(buffer.data(), n);
      }
    }
    file_ = File();
  }
  target_file_.Close();
}

void RemoveTemporaryFilesOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporariesAndEnd;
  // While the handler runs, every other signal that ends the program waits.
  action.sa_mask = SentSignals();
  for (const int signal : kFaults) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESETHAND;  // the handler's raise() meets the default action
  const auto handle = [&](int signal) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0) return;
    // Ignored (nohup, a background job), or caught by someone else (a
    // sanitizer's handler of faults): left as it is.
    const bool default_action = !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL;
    if (default_action) ::sigaction(signal, &action, nullptr);
  };
  for (const int signal : kSentSignals) handle(signal);
  for (const int signal : kFaults) handle(signal);
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) handle(signal);
#endif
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

ClosedStreams HoldStandardStreams() {
  static std::once_flag once;
  std::call_once(once, [] {
    bool* const closed[] = {&closed_at_start.input, &closed_at_start.output,
                            &closed_at_start.error};
    // In order, so that each /dev/null opened takes the lowest free number,
    // the one that is closed.
    for (int fd = 0; fd <= 2; ++fd) {
      if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
      *closed[fd] = true;
      const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (null >= 0 && null != fd) {
        ::dup2(null, fd);
        ::close(null);
      }
    }
    streams_held.store(true, std::memory_order_release);
  });
  return closed_at_start;
}

void WriteBytes(Stream stream, std::string_view bytes) {
  const int fd = stream == Stream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
  if (ClosedAtStart(fd)) throw IoError(EBADF);
  WriteAll(fd, bytes.data(), bytes.size());
}

bool NamesStandardStream(const std::string& path, Stream stream) {
  const int fd = stream == Stream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
  const std::string number = std::to_string(fd);
  if (path == (stream == Stream::kOutput ? "/dev/stdout" : "/dev/stderr") ||
      path == "/dev/fd/" + number || path == "/proc/self/fd/" + number ||
      path == "/proc/" + std::to_string(::getpid()) + "/fd/" + number) {
    return true;
  }
  if (ClosedAtStart(fd)) return false;  // its /dev/null is no name of it
  struct stat named;
  struct stat held;
  return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &held) == 0 &&
         named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

void WriteText(Stream stream, std::string_view utf8) {
  try {
    WriteBytes(stream, utf8);
  } catch (const IoError&) {
  }
}

}  // namespace qv::platform
