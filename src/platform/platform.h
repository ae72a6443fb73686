// Everything the core and the batch converter ask of the operating system:
// files, large memory, the user's decimal separator, the standard streams
// and, on Windows, the system's own file dialogs.
// One source file per system implements it (posix.cpp, windows.cpp); no other
// source includes a system header.
//
// Paths are the file system's own bytes on POSIX systems and UTF-8 on
// Windows, where they become UTF-16 at the system boundary. Every failure
// throws IoError with the system's own error number (errno; GetLastError() on
// Windows), which chooses the message:
//   POSIX                                Windows     message
//   ENOENT                               2           "ファイルが見つかりません"
//   ENOTDIR, ENAMETOOLONG, ELOOP         3           "不正なファイル名です"
//   EMFILE, ENFILE                       4           "オープンしたファイルが多すぎます"
//   EACCES, EPERM, EROFS, EISDIR         5           "ファイルへのアクセスが拒否されました"
//   any other, e.g. ENOSPC (28)          e.g. 32     "I/O エラー (28)", "I/O エラー (32)"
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

// The system's number for "not enough memory": ENOMEM (12), or
// ERROR_NOT_ENOUGH_MEMORY (8) on Windows.
int OutOfMemoryError();

// ---------------------------------------------------------------------------
// Files

// True only for an existing entry that is not a folder. Relative names
// resolve against the working folder.
bool FileExists(const std::string& path);

// An open file. Reads and writes retry until done and throw IoError.
class File {
 public:
  // Opens an existing file for reading. Opening never waits: a named pipe
  // that no program writes to reads as an empty file. A folder is refused
  // as access denied.
  static File OpenForReading(const std::string& path);
  // The program's standard input, as a file of its own to read and close.
  static File StandardInput();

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
  // Closes the file, throwing when the system reports a failure.
  void Close();

 private:
  friend class FileReplacement;
  static constexpr std::intptr_t kClosed = -1;
  explicit File(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = kClosed;  // a descriptor, or a HANDLE on Windows
};

// A file that takes the place of another only once it is complete. The bytes
// go to a new file in the target's folder, which replaces the target at
// Commit(), after it is flushed to the disk, with the target's permissions
// (POSIX) or attributes (Windows). Until then the target is untouched, and a
// replacement destroyed without Commit() removes its file.
//
// Where the target cannot be replaced it is written in place, as a
// truncating write would: a device or a pipe (never replaced by a file), a
// file the folder does not let the user replace. A link is written through
// to the file it names. A folder, a write-protected or read-only file is
// refused (access denied) before anything is written.
class FileReplacement {
 public:
  explicit FileReplacement(const std::string& path);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  void Write(const char* data, std::size_t size) { file_.Write(data, size); }
  void Commit();

 private:
  File file_;
  std::string target_;
  std::string temporary_;              // empty when written in place
  unsigned long kept_attributes_ = 0;  // Windows: what the new file takes over
};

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

// The bytes as they are: no line-end or code-page translation. Throws IoError.
void WriteBytes(Stream stream, std::string_view bytes);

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
  std::string initial_path;       // the path chosen last, or empty
};

// Shows the dialog and waits for it: the chosen file's full path, or nothing
// when the user cancels. The dialog asks nothing before overwriting and does
// not check that an opened file exists (the commands do both), and it leaves
// the working folder where it was.
std::optional<std::string> ChooseFileWithSystemDialog(const SystemFileChoice& choice);
#endif

}  // namespace qv::platform
