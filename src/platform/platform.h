// Everything the core and the batch converter ask of the operating system:
// files, large memory, the user's decimal separator, the standard streams
// and, on Windows, the system's own file dialogs.
// One source file per system implements it (posix.cpp, windows.cpp); no other
// source includes a system header, and this seam includes nothing above it.
//
// Paths are the file system's own bytes on POSIX systems and UTF-8 on
// Windows, where they become UTF-16 at the system boundary. Every failure
// throws IoError with the system's own error number (errno; GetLastError() on
// Windows) and, where there is one, the path it was about; the message a
// user reads is chosen above the seam (interaction/error_messages.h), by the
// kind of the number:
//   POSIX                                Windows     kind
//   ENOENT                               2           kFileNotFound
//   ENOTDIR, ENAMETOOLONG, ELOOP         3           kInvalidFileName
//   EMFILE, ENFILE                       4           kTooManyOpenFiles
//   EACCES, EPERM, EROFS, EISDIR         5           kAccessDenied
//   any other, e.g. ENOSPC (28)          e.g. 32     kOther (the number itself)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform {

// ---------------------------------------------------------------------------
// Error numbers

enum class ErrorKind { kFileNotFound, kInvalidFileName, kTooManyOpenFiles, kAccessDenied, kOther };

// Which of the fixed messages an error number takes (the table above).
ErrorKind KindOfError(int error_number);

// What a failure to make or write a file in a folder says of the folder:
// that it is missing (ENOENT, ENOTDIR; ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND, ERROR_DIRECTORY), that it is full (ENOSPC, EDQUOT;
// ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL), or neither.
enum class FolderProblem { kNone, kMissing, kFull };
FolderProblem FolderProblemOf(int error_number);

// The system's number for "not enough memory": ENOMEM (12), or
// ERROR_NOT_ENOUGH_MEMORY (8) on Windows.
int OutOfMemoryError();

// The system's number for a file that ends before bytes known to be there:
// EIO (5), or ERROR_HANDLE_EOF (38) on Windows.
int EndOfFileError();

// ---------------------------------------------------------------------------
// Files

// True only for an existing entry that is not a folder. Relative names
// resolve against the working folder.
bool FileExists(const std::string& path);

// An entry of a folder: its name (the file system's bytes; UTF-8 on Windows)
// and whether it is a folder itself (for a link: whether it leads to one; a
// link that leads nowhere is no folder).
struct FolderEntry {
  std::string name;
  bool is_folder = false;
};

// The entries of the folder `folder` (the working folder for ""), in no set
// order, without "." and "..": nothing when there is no such folder (no entry
// of that name, or one that is not a folder). Other failures (no right to
// read it) throw IoError.
//   "examples" -> {{"default.edb", false}, {"lab25.edl", false}, ...}
//   "no-such" -> nothing   "examples/default.edb" -> nothing
std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder);

// Whether the byte `c` ends an element of a path: "/", and on Windows "\"
// too (a UTF-8 path holds no other byte 0x5C; a POSIX name may, inside a
// Shift-JIS character).
constexpr bool IsPathSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// An open file. Reads and writes retry until done and throw IoError.
class File {
 public:
  // Whether opening a named pipe waits for a program to write to it.
  enum class Wait { kNever, kForWriter };
  // Opens an existing file for reading. A folder is refused as access denied.
  // kNever: opening never waits, so a named pipe that no program writes to
  // reads as an empty file (the window program's rule). kForWriter: a named
  // pipe is opened as a script expects, waiting for its writer and then read
  // to its end (the batch converter's rule).
  static File OpenForReading(const std::string& path, Wait wait = Wait::kNever);
  // The program's standard input, as a file of its own to read and close;
  // EBADF (ERROR_INVALID_HANDLE) when the program was started without one
  // (HoldStandardStreams).
  static File StandardInput();
  // An unnamed scratch file for bytes too many to hold in memory, in the
  // system's folder for temporary files ($TMPDIR, else /tmp; %TEMP% on
  // Windows). The system deletes it when it is closed or the program ends,
  // however it ends (O_TMPFILE or a file unlinked at once;
  // FILE_FLAG_DELETE_ON_CLOSE on Windows). Its failures, making it and
  // using it, are about the scratch space: IoError::Subject::kScratch, with
  // the folder as the path.
  static File CreateScratch();
  // The file behind `path` when the name stands for one of this program's
  // own open descriptors: "/dev/stdin", "/dev/stdout", "/dev/stderr",
  // "/dev/fd/N", "/proc/self/fd/N" and "/proc/<this process>/fd/N" with N
  // open. A duplicate of that descriptor, so that writing to it writes to the
  // descriptor as it is, appending where it appends; nothing for any other
  // name, and always nothing on Windows.
  static std::optional<File> OpenDescriptorName(const std::string& path);

  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  bool is_open() const { return handle_ != kClosed; }
  // The size of a regular file; nothing for a pipe or a device.
  std::optional<std::uint64_t> RegularSize() const;
  // Up to `size` bytes from the current position; 0 at the end.
  std::size_t Read(char* data, std::size_t size);
  // Up to `size` bytes from `offset`, leaving the position where it is;
  // nothing when the file cannot be read twice (a pipe).
  std::optional<std::size_t> ReadAt(char* data, std::size_t size, std::uint64_t offset);
  // All of the bytes, at the current position.
  void Write(const char* data, std::size_t size);
  // Moves the position back to the start (a scratch file, to read it back).
  void Rewind();
  // Moves the position to `offset` from the start.
  void Seek(std::uint64_t offset);
  // Closes the file, throwing when the system reports a failure.
  void Close();

 private:
  friend class FileReplacement;
  static constexpr std::intptr_t kClosed = -1;
  explicit File(std::intptr_t handle) : handle_(handle) {}
  // The failure of the operation just made, with the system's last error.
  [[noreturn]] void Fail() const;
  std::intptr_t handle_ = kClosed;  // a descriptor, or a HANDLE on Windows
  bool scratch_ = false;            // made by CreateScratch
};

// A file that takes the place of another only once it is complete. The bytes
// go to a new file in the target's folder, with a short name of fixed length
// (".qv" + 8 random hex digits + ".tmp", so that any name the system takes can
// be saved), which replaces the target at Commit(), after it is flushed to the
// disk, with the target's permissions (POSIX) or attributes (Windows), and on
// POSIX its owner and group where this process may set them (root: both; the
// file's owner: a group it belongs to). Being a new file, it is no longer
// one of the old file's hard links. Until then the target is untouched, and
// a replacement destroyed without Commit() removes its file; so does a
// program ended by a signal where RemoveTemporaryFilesOnInterrupt() was
// called.
//
// Where the target cannot be replaced it is written in place: a device or a
// pipe (never replaced by a file), a file the folder does not let the user
// replace (a folder the user may not create files in, another user's file
// in a shared sticky folder; on Windows a folder that refuses new files).
// The target is opened for writing at construction, so that what refuses it
// refuses it before any work is done, but nothing is written to it, and a
// file is not truncated, before Commit(): the bytes are held until then (in a
// scratch file, File::CreateScratch), and Commit() truncates a file and
// writes them all at once. A run that fails before Commit() leaves the target
// as it was (a pipe's reader sees it closed with nothing written), and only a
// write that fails part-way through Commit() can leave it short.
// A link is written through to the file it names, on Windows too; a loop of
// links is refused as opening it is (ELOOP; ERROR_CANT_RESOLVE_FILENAME, the
// file-name error). A folder, a write-protected or read-only file is refused
// (access denied) before anything is written. On Windows a name in the device namespace
// ("\\.\pipe\NAME", "\\.\COM1") is opened as it is, never probed first,
// and a long path (MAX_PATH or more) is given to the system in its "\\?\" form.
class FileReplacement {
 public:
  explicit FileReplacement(const std::string& path);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  void Write(const char* data, std::size_t size);
  void Commit();

 private:
  void CommitInPlace();

  File file_;         // the new file, or the scratch file that holds the bytes
  File target_file_;  // written in place: the target, open but not yet written
  std::string target_;
  std::string temporary_;  // the new file's name; empty when written in place
  bool write_in_place_ = false;
  int registration_ = -1;  // the new file's entry among those removed on interrupts
#ifdef _WIN32
  unsigned long kept_attributes_ = 0;  // what the new file takes over
#else
  int folder_ = -1;  // the target's folder, open; temporary_ is a name in it
#endif
};

// From now on every signal whose default action ends the program (POSIX:
// SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
// SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, the real-time signals, and
// the faults SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS), or
// Ctrl+C, Ctrl+Break and closing the console (Windows), first removes every
// FileReplacement's temporary file, then ends the program as it would have
// (POSIX: the signal's default action, a core dump included, so that the
// exit status is the signal's). A signal whose action is not the default
// when this is called stays as it is: ignored when the program was started
// with it ignored (nohup, a background job). Only SIGKILL and a power loss
// can leave a temporary file behind. Called once, by a program's main.
void RemoveTemporaryFilesOnInterrupt();

// ---------------------------------------------------------------------------
// Memory

// At least `bytes` bytes of fresh memory for one large buffer, which the
// system may back with huge pages; freed with FreeLarge and the same size.
// Throws IoError(OutOfMemoryError()) when there is not enough.
void* AllocateLarge(std::size_t bytes);
void FreeLarge(void* data, std::size_t bytes) noexcept;

// Asks for huge pages under the whole pages of [data, data + bytes), before
// they are first touched. Only a hint: where the system does not offer them,
// and for ranges under one huge page, nothing happens.
void AdviseHugePages(const void* data, std::size_t bytes) noexcept;

// ---------------------------------------------------------------------------
// The user's settings

// The first character of the user's setting for the decimal separator, or
// 0 when there is none or it is not a single-byte character.
char UserDecimalSeparator();

// ---------------------------------------------------------------------------
// Standard streams

enum class Stream { kOutput, kError };

// The standard streams the program was started without.
struct ClosedStreams {
  bool input = false;
  bool output = false;
  bool error = false;
};

// Called by a program's main before it opens anything. POSIX: each of the
// descriptors 0, 1 and 2 that is closed is opened on /dev/null, so that no
// file the program opens takes its number (a report for standard output
// would go into that file); standard input then reads as closed
// (File::StandardInput) and writing to the stream fails (WriteBytes), as
// without the stand-in. Windows: a standard handle that is missing. Gives
// which were closed; later calls give the same.
ClosedStreams HoldStandardStreams();

// The bytes as they are: no line-end or code-page translation. Throws IoError,
// EBADF (ERROR_INVALID_HANDLE) for a stream the program was started without.
void WriteBytes(Stream stream, std::string_view bytes);

// Whether `path` names this program's standard output (or standard error):
// it is one of the stream's own names ("/dev/stdout", "/dev/fd/1",
// "/proc/self/fd/1", "/proc/<this process>/fd/1"; "/dev/stderr" and the
// names of 2), or it opens what the stream has open, the same device and
// inode, however it is spelled ("/dev//stdout", a link to "/dev/stdout",
// the file or terminal itself). A stream the program was started without is
// named by its own names only. On Windows: a file on a disk that the stream
// has open (the same volume and file index).
bool NamesStandardStream(const std::string& path, Stream stream);

// UTF-8 text for a person. A Windows console shows it through its UTF-16
// interface; everywhere else the bytes are written as they are. A failure to
// show it is ignored.
void WriteText(Stream stream, std::string_view utf8);

#ifdef _WIN32
// The command line that wmain receives, as UTF-8 (unpaired surrogates kept
// as their three-byte forms, so that every name comes back as it was).
std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv);

// ---------------------------------------------------------------------------
// File dialogs (Windows only)

// What Windows' own open or save dialog shows. Texts and paths are UTF-8.
struct SystemFileChoice {
  std::uintptr_t owner = 0;       // the owning window (an HWND)
  bool save = false;              // the save dialog, else the open dialog
  std::string filter;             // "CSV (*.csv)|*.csv|All (*.*)|*.*"
  int filter_index = 1;           // 1 for the first filter
  std::string default_extension;  // "csv", or empty for none
  std::string initial_path;       // the path to open on; a folder ends in a separator
};

// The file the user chose and the filter chosen with it (1 for the first).
struct SystemFileChosen {
  std::string path;  // the full path
  int filter_index = 1;
};

// Shows the dialog and waits for it: the chosen file and filter, or nothing
// when the user cancels. The dialog asks nothing before overwriting and does
// not check that an opened file exists (the commands do both), and it leaves
// the working folder where it was.
std::optional<SystemFileChosen> ChooseFileWithSystemDialog(const SystemFileChoice& choice);

// Shows Windows' own folder dialog over `owner` (an HWND, or 0) with the
// text `title`, on the folder `initial` (none when empty or not a folder),
// and waits for it: the full path of the folder chosen, or nothing when the
// user cancels. Texts and paths are UTF-8.
std::optional<std::string> ChooseFolderWithSystemDialog(std::uintptr_t owner,
                                                        const std::string& title,
                                                        const std::string& initial);
#endif

}  // namespace qv::platform
