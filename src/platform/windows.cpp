// The system seam on Windows. Names are UTF-8 inside the program and UTF-16
// at every call into the system (the wide functions); error numbers are
// GetLastError()'s.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which they need.
#include <commdlg.h>
#include <shlobj.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/temporary_name.h"

namespace qv::platform {

namespace {

// The most one ReadFile or WriteFile call moves (its count is 32 bits).
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

[[noreturn]] void ThrowLastError() { throw IoError(static_cast<int>(::GetLastError())); }
[[noreturn]] void ThrowLastError(const std::string& path) {
  throw IoError(static_cast<int>(::GetLastError()), path);
}

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::intptr_t Stored(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(handle);
}

// UTF-8 to UTF-16. A three-byte form of a surrogate gives that surrogate
// alone, so that a name read from the system comes back unchanged; bytes
// that are not UTF-8 become U+FFFD.
std::wstring Wide(std::string_view utf8) {
  std::wstring wide;
  wide.reserve(utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const end = p + utf8.size();
  while (p < end) {
    const unsigned lead = *p;
    int length = lead < 0x80   ? 1
                 : lead < 0xC2 ? 0
                 : lead < 0xE0 ? 2
                 : lead < 0xF0 ? 3
                 : lead < 0xF5 ? 4
                               : 0;
    if (length == 0 || end - p < length) {
      wide += L'\xFFFD';
      ++p;
      continue;
    }
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    bool valid = true;
    for (int i = 1; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      c = (c << 6) | (p[i] & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!valid || c < kLeast[length] || c > 0x10FFFF) {
      wide += L'\xFFFD';
      ++p;
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      wide += static_cast<wchar_t>(0xD800 + (c >> 10));
      wide += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    } else {
      wide += static_cast<wchar_t>(c);
    }
    p += length;
  }
  return wide;
}

// UTF-16 to UTF-8; an unpaired surrogate keeps its three-byte form.
std::string Utf8(std::wstring_view wide) {
  std::string utf8;
  utf8.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = static_cast<char16_t>(wide[i]);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size()) {
      const char32_t low = static_cast<char16_t>(wide[i + 1]);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (c >> 18));
      utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

void WriteAll(HANDLE handle, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD written = 0;
    const auto count = static_cast<DWORD>(std::min(size, kMaxTransfer));
    if (!::WriteFile(handle, data, count, &written, nullptr)) ThrowLastError();
    data += written;
    size -= written;
  }
}

HANDLE StandardHandle(Stream stream) {
  return ::GetStdHandle(stream == Stream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool IsMissing(HANDLE handle) { return handle == nullptr || handle == INVALID_HANDLE_VALUE; }

// The folder of scratch files, %TEMP%, ending with a backslash; empty where
// the system cannot tell it.
std::wstring ScratchFolderWide() {
  const DWORD size = ::GetTempPathW(0, nullptr);
  std::wstring folder(size, L'\0');
  const DWORD length = ::GetTempPathW(size, folder.data());
  if (length == 0 || length >= size) return {};
  folder.resize(length);
  return folder;
}

// Names at the system boundary. A full path near MAX_PATH or past it is
// given in its "\\?\" form, which has no such limit: without the system's
// long-path setting, which the programs' manifests ask to use, Windows
// refuses it otherwise. Names in the device namespace ("\\.\pipe\NAME")
// and names already in the "\\?\" form pass as they are.
constexpr DWORD kLongPath = MAX_PATH - 12;  // what CreateDirectoryW still takes

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "\\.\" or "\\?\" (either slash) starts the name.
bool IsNamespaceName(std::wstring_view name, wchar_t kind) {
  return name.size() >= 4 && IsSeparator(name[0]) && IsSeparator(name[1]) && name[2] == kind &&
         IsSeparator(name[3]);
}

std::wstring SystemName(std::string_view utf8) {
  std::wstring name = Wide(utf8);
  if (name.empty() || IsNamespaceName(name, L'.') || IsNamespaceName(name, L'?')) return name;
  const DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);  // with the final 0
  if (size == 0 || size <= kLongPath) return name;
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return name;
  full.resize(length);
  if (full.size() > 2 && full[1] == L':' && IsSeparator(full[2])) return L"\\\\?\\" + full;
  if (full.size() > 2 && IsSeparator(full[0]) && IsSeparator(full[1]) && full[2] != L'.' &&
      full[2] != L'?') {
    return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share\...
  }
  return name;
}

// The path of the file `handle` has open, links followed; nothing where the
// system cannot tell it.
std::optional<std::string> FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      return Utf8(path);
    }
    path.resize(length);  // too short: the length asked for, with the final 0
  }
  return std::nullopt;
}

// What a symbolic link names, read from the link itself: nothing for any
// other name. The layout of the system's reparse data for a symbolic link.
struct SymbolicLinkData {
  DWORD tag;
  WORD data_length;
  WORD reserved;
  WORD substitute_offset;
  WORD substitute_length;
  WORD print_offset;
  WORD print_length;
  ULONG flags;  // 1: relative to the link's folder
};

std::optional<std::string> LinkTarget(const std::string& link) {
  const HANDLE handle =
      ::CreateFileW(SystemName(link).c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD size = 0;
  const BOOL read = ::DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                      static_cast<DWORD>(data.size()), &size, nullptr);
  ::CloseHandle(handle);
  SymbolicLinkData link_data;
  if (!read || size < sizeof link_data) return std::nullopt;
  std::memcpy(&link_data, data.data(), sizeof link_data);
  if (link_data.tag != IO_REPARSE_TAG_SYMLINK) return std::nullopt;
  // The name to show is the plain one; the substitute name may carry "\??\".
  const bool printed = link_data.print_length > 0;
  const std::size_t offset = printed ? link_data.print_offset : link_data.substitute_offset;
  const std::size_t length = printed ? link_data.print_length : link_data.substitute_length;
  if (sizeof link_data + offset + length > size || length % 2 != 0) return std::nullopt;
  std::wstring target(length / 2, L'\0');
  std::memcpy(target.data(), data.data() + sizeof link_data + offset, length);
  if (target.starts_with(L"\\??\\")) target.erase(0, 4);
  if (target.empty()) return std::nullopt;
  if (link_data.flags & SYMLINK_FLAG_RELATIVE) {
    const std::size_t name_start = link.find_last_of("/\\:") + 1;  // npos + 1 == 0
    return link.substr(0, name_start) + Utf8(target);
  }
  return Utf8(target);
}

// Copies what `from` holds, from its start, to `to`.
void CopyHeldBytes(File& from, File& to) {
  from.Rewind();
  std::vector<char> buffer(std::size_t{1} << 20);
  while (const std::size_t n = from.Read(buffer.data(), buffer.size())) to.Write(buffer.data(), n);
}

// ---------------------------------------------------------------------------
// Temporary files and console events

// The temporary files that exist now: open (their handle, which a console
// event marks for deletion) or, while they are being renamed, closed (their
// name). The console handler runs in a thread of its own; it takes the lock
// and keeps it, so that no file is renamed into place after it has run.
struct LiveTemporary {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::wstring name;
};

struct LiveTemporaries {
  SRWLOCK lock = SRWLOCK_INIT;
  std::map<int, LiveTemporary> files;
  int next = 0;
};

LiveTemporaries& Live() {
  static auto* const live = new LiveTemporaries;  // never destroyed: the handler may run at exit
  return *live;
}

class Locked {
 public:
  explicit Locked(LiveTemporaries& live) : live_(live) { ::AcquireSRWLockExclusive(&live_.lock); }
  ~Locked() { ::ReleaseSRWLockExclusive(&live_.lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  LiveTemporaries& live_;
};

int NoteTemporary(HANDLE handle, std::wstring name) {
  LiveTemporaries& live = Live();
  const Locked locked(live);
  const int id = live.next++;
  live.files[id] = LiveTemporary{handle, std::move(name)};
  return id;
}

// The file is about to be closed: from now on its name stands for it.
void NoteClosing(int id) {
  LiveTemporaries& live = Live();
  const Locked locked(live);
  if (const auto it = live.files.find(id); it != live.files.end()) {
    it->second.handle = INVALID_HANDLE_VALUE;
  }
}

void ForgetTemporary(int id) {
  if (id < 0) return;
  LiveTemporaries& live = Live();
  const Locked locked(live);
  live.files.erase(id);
}

// Marks an open file to be deleted when its last handle is closed.
bool DeleteOnClose(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition);
}

BOOL WINAPI RemoveTemporariesAndEnd(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  LiveTemporaries& live = Live();
  ::AcquireSRWLockExclusive(&live.lock);  // kept until the program ends
  for (const auto& [id, file] : live.files) {
    if (file.handle == INVALID_HANDLE_VALUE || !DeleteOnClose(file.handle)) {
      ::DeleteFileW(file.name.c_str());
    }
  }
  return FALSE;  // the next handler, the system's, ends the program
}

}  // namespace

// ---------------------------------------------------------------------------
// Error numbers

ErrorKind KindOfError(int error_number) {
  switch (error_number) {
    case ERROR_FILE_NOT_FOUND:
      return ErrorKind::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_CANT_RESOLVE_FILENAME:  // a loop of symbolic links
      return ErrorKind::kInvalidFileName;
    case ERROR_TOO_MANY_OPEN_FILES:
      return ErrorKind::kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
      return ErrorKind::kAccessDenied;
    default:
      return ErrorKind::kOther;
  }
}

FolderProblem FolderProblemOf(int error_number) {
  switch (error_number) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
      return FolderProblem::kMissing;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FolderProblem::kFull;
    default:
      return FolderProblem::kNone;
  }
}

int OutOfMemoryError() { return ERROR_NOT_ENOUGH_MEMORY; }

int EndOfFileError() { return ERROR_HANDLE_EOF; }

// ---------------------------------------------------------------------------
// Files

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(SystemName(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder) {
  const std::wstring name = SystemName(folder.empty() ? "." : folder);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_INVALID_NAME || error == ERROR_DIRECTORY) {
      return std::nullopt;
    }
    throw IoError(static_cast<int>(error));
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  std::wstring pattern = name;
  if (pattern.empty() || !IsSeparator(pattern.back())) pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  const HANDLE search =
      ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                         FIND_FIRST_EX_LARGE_FETCH);
  std::vector<FolderEntry> entries;
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return entries;  // a drive's root with nothing in it
    // Gone meanwhile, or a name Wine takes for a file's: no folder to list.
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY || error == ERROR_INVALID_NAME) {
      return std::nullopt;
    }
    throw IoError(static_cast<int>(error));
  }
  do {
    const std::wstring_view entry = found.cFileName;
    if (entry == L"." || entry == L"..") continue;
    entries.push_back({Utf8(entry), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (::FindNextFileW(search, &found));
  const DWORD error = ::GetLastError();
  ::FindClose(search);
  if (error != ERROR_NO_MORE_FILES) throw IoError(static_cast<int>(error));
  return entries;
}

File File::OpenForReading(const std::string& path, Wait) {
  // Others may go on reading and writing it while it is read.
  const HANDLE handle =
      ::CreateFileW(SystemName(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) ThrowLastError(path);
  File file(Stored(handle));
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw IoError(ERROR_ACCESS_DENIED, path);  // a folder is not a file to read
  }
  return file;
}

File File::StandardInput() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) throw IoError(ERROR_INVALID_HANDLE);
  HANDLE copy = INVALID_HANDLE_VALUE;
  if (!::DuplicateHandle(::GetCurrentProcess(), input, ::GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    ThrowLastError();
  }
  return File(Stored(copy));
}

File File::CreateScratch() {
  const std::wstring folder = ScratchFolderWide();  // ends with a backslash
  if (folder.empty())
    throw IoError(static_cast<int>(::GetLastError()), {}, IoError::Subject::kScratch);
  const std::string prefix = Utf8(folder);
  for (int attempt = 0;; ++attempt) {
    const std::string name = prefix + detail::TemporaryName(::GetCurrentProcessId());
    const HANDLE handle =
        ::CreateFileW(SystemName(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      File file(Stored(handle));
      file.scratch_ = true;
      return file;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS || attempt > 100) {
      throw IoError(static_cast<int>(error), prefix, IoError::Subject::kScratch);
    }
  }
}

void File::Fail() const {
  const int error = static_cast<int>(::GetLastError());
  if (scratch_) throw IoError(error, Utf8(ScratchFolderWide()), IoError::Subject::kScratch);
  throw IoError(error);
}

std::optional<File> File::OpenDescriptorName(const std::string&) { return std::nullopt; }

File::~File() {
  if (is_open()) ::CloseHandle(Handle(handle_));
}

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)),
      scratch_(std::exchange(other.scratch_, false)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (is_open()) ::CloseHandle(Handle(handle_));
    handle_ = std::exchange(other.handle_, kClosed);
    scratch_ = std::exchange(other.scratch_, false);
  }
  return *this;
}

std::optional<std::uint64_t> File::RegularSize() const {
  LARGE_INTEGER size;
  if (::GetFileType(Handle(handle_)) != FILE_TYPE_DISK || !::GetFileSizeEx(Handle(handle_), &size))
    return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t File::Read(char* data, std::size_t size) {
  DWORD read = 0;
  if (!::ReadFile(Handle(handle_), data, static_cast<DWORD>(std::min(size, kMaxTransfer)), &read,
                  nullptr)) {
    if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;  // the writer has closed its end
    Fail();
  }
  return read;
}

std::optional<std::size_t> File::ReadAt(char* data, std::size_t size, std::uint64_t offset) {
  const HANDLE handle = Handle(handle_);
  if (::GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  LARGE_INTEGER position{};
  LARGE_INTEGER zero{};
  if (!::SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) Fail();
  LARGE_INTEGER target;
  target.QuadPart = static_cast<LONGLONG>(offset);
  if (!::SetFilePointerEx(handle, target, nullptr, FILE_BEGIN)) Fail();
  std::size_t total = 0;
  while (total < size) {
    const std::size_t n = Read(data + total, size - total);
    if (n == 0) break;
    total += n;
  }
  if (!::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN)) Fail();
  return total;
}

void File::Write(const char* data, std::size_t size) {
  if (!scratch_) return WriteAll(Handle(handle_), data, size);
  try {
    WriteAll(Handle(handle_), data, size);
  } catch (const IoError& e) {
    throw IoError(e.error_number(), Utf8(ScratchFolderWide()), IoError::Subject::kScratch);
  }
}

void File::Rewind() { Seek(0); }

void File::Seek(std::uint64_t offset) {
  LARGE_INTEGER target;
  target.QuadPart = static_cast<LONGLONG>(offset);
  if (!::SetFilePointerEx(Handle(handle_), target, nullptr, FILE_BEGIN)) Fail();
}

void File::Close() {
  const HANDLE handle = Handle(std::exchange(handle_, kClosed));
  if (!::CloseHandle(handle)) ThrowLastError();
}

FileReplacement::FileReplacement(const std::string& path) : target_(path) {
  // A device or a pipe by its own name: opening it for a probe would use it
  // (a pipe's one instance), so it is opened once, to be written.
  const auto open_in_place = [this] {
    const HANDLE handle = ::CreateFileW(SystemName(target_).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) ThrowLastError(target_);
    target_file_ = File(Stored(handle));
    write_in_place_ = true;
  };
  if (IsNamespaceName(Wide(path), L'.')) {
    open_in_place();
    return;
  }

  bool exists = false;
  // What the name stands for now, links followed. Asking for its attributes
  // alone never conflicts with another program that has it open.
  for (int hops = 0;; ++hops) {
    const HANDLE probe = ::CreateFileW(SystemName(target_).c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
      exists = true;
      BY_HANDLE_FILE_INFORMATION info{};
      const bool disk = ::GetFileType(probe) == FILE_TYPE_DISK;
      const bool known = disk && ::GetFileInformationByHandle(probe, &info);
      // The file itself, where a link names it: the new file goes beside it.
      std::optional<std::string> final_path = disk ? FinalPath(probe) : std::nullopt;
      ::CloseHandle(probe);
      if (!disk) {  // a device or a pipe is written as it is
        open_in_place();
        return;
      }
      if (final_path) target_ = std::move(*final_path);
      // A folder, and a read-only file even where the system would let this
      // user write it (an administrator), are refused as a truncating write
      // would be refused.
      if (known && (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
        throw IoError(ERROR_ACCESS_DENIED);
      }
      if (known) {
        kept_attributes_ =
            info.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
      }
      break;
    }
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) ThrowLastError(target_);
    // Nothing there, or a link to a file not made yet: that file is made.
    std::optional<std::string> next = hops < 40 ? LinkTarget(target_) : std::nullopt;
    if (!next) break;
    target_ = std::move(*next);
  }

  const std::size_t name_start = target_.find_last_of("/\\:") + 1;  // npos + 1 == 0
  const std::string folder = target_.substr(0, name_start);
  for (int attempt = 0;; ++attempt) {
    std::string name = folder + detail::TemporaryName(::GetCurrentProcessId());
    std::wstring system_name = SystemName(name);
    // DELETE: a console event marks it for deletion through this handle.
    const HANDLE handle = ::CreateFileW(system_name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      file_ = File(Stored(handle));
      temporary_ = std::move(name);
      registration_ = NoteTemporary(handle, std::move(system_name));
      return;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED && exists) break;
    if (error != ERROR_FILE_EXISTS || attempt > 100) {
      throw IoError(static_cast<int>(error), target_);
    }
  }
  // The folder takes no new file, but the file itself may be written.
  open_in_place();
}

void FileReplacement::Write(const char* data, std::size_t size) {
  if (write_in_place_ && !file_.is_open()) file_ = File::CreateScratch();
  file_.Write(data, size);
}

FileReplacement::~FileReplacement() {
  const bool deleted =
      !temporary_.empty() && file_.is_open() && DeleteOnClose(Handle(file_.handle_));
  ForgetTemporary(registration_);
  file_ = File();
  if (!temporary_.empty() && !deleted) ::DeleteFileW(SystemName(temporary_).c_str());
}

void FileReplacement::Commit() {
  if (write_in_place_) return CommitInPlace();
  if (!::FlushFileBuffers(Handle(file_.handle_))) ThrowLastError();
  NoteClosing(registration_);
  file_.Close();
  const std::wstring target = SystemName(target_);
  const std::wstring temporary = SystemName(temporary_);
  // The new file takes the place of the old with the old one's attributes
  // (hidden, system, archive); a failure to set them is no reason to fail.
  if (kept_attributes_ != 0) ::SetFileAttributesW(temporary.c_str(), kept_attributes_);
  if (!::MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ThrowLastError(target_);
  }
  temporary_.clear();
  ForgetTemporary(std::exchange(registration_, -1));
}

void FileReplacement::CommitInPlace() {
  const HANDLE target = Handle(target_file_.handle_);
  if (::GetFileType(target) == FILE_TYPE_DISK) {
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(target, zero, nullptr, FILE_BEGIN) || !::SetEndOfFile(target)) {
      ThrowLastError();
    }
  }
  if (file_.is_open()) {
    CopyHeldBytes(file_, target_file_);
    file_ = File();
  }
  target_file_.Close();
}

void RemoveTemporaryFilesOnInterrupt() {
  Live();  // made now, not in the handler's thread
  ::SetConsoleCtrlHandler(RemoveTemporariesAndEnd, TRUE);
}

// ---------------------------------------------------------------------------
// Memory

void* AllocateLarge(std::size_t bytes) {
  void* p = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (p == nullptr) throw IoError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}

void FreeLarge(void* data, std::size_t) noexcept {
  if (data != nullptr) ::VirtualFree(data, 0, MEM_RELEASE);
}

// Large pages need a privilege that users do not hold: nothing to ask for.
void AdviseHugePages(const void*, std::size_t) noexcept {}

// ---------------------------------------------------------------------------
// The user's settings

char UserDecimalSeparator() {
  wchar_t setting[8] = {};
  if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, setting, 8) < 2) return 0;
  return setting[0] < 0x80 ? static_cast<char>(setting[0]) : 0;
}

// ---------------------------------------------------------------------------
// Standard streams

ClosedStreams HoldStandardStreams() {
  static const ClosedStreams closed = {IsMissing(::GetStdHandle(STD_INPUT_HANDLE)),
                                       IsMissing(::GetStdHandle(STD_OUTPUT_HANDLE)),
                                       IsMissing(::GetStdHandle(STD_ERROR_HANDLE))};
  return closed;
}

void WriteBytes(Stream stream, std::string_view bytes) {
  const HANDLE handle = StandardHandle(stream);
  if (IsMissing(handle)) throw IoError(ERROR_INVALID_HANDLE);
  WriteAll(handle, bytes.data(), bytes.size());
}

bool NamesStandardStream(const std::string& path, Stream stream) {
  const HANDLE held = StandardHandle(stream);
  BY_HANDLE_FILE_INFORMATION held_info{};
  // A device or a pipe by its own name is never opened to be looked at.
  if (IsMissing(held) || ::GetFileType(held) != FILE_TYPE_DISK ||
      IsNamespaceName(Wide(path), L'.') || !::GetFileInformationByHandle(held, &held_info)) {
    return false;
  }
  const HANDLE named = ::CreateFileW(SystemName(path).c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION named_info{};
  const bool same = ::GetFileType(named) == FILE_TYPE_DISK &&
                    ::GetFileInformationByHandle(named, &named_info) &&
                    named_info.dwVolumeSerialNumber == held_info.dwVolumeSerialNumber &&
                    named_info.nFileIndexHigh == held_info.nFileIndexHigh &&
                    named_info.nFileIndexLow == held_info.nFileIndexLow;
  ::CloseHandle(named);
  return same;
}

void WriteText(Stream stream, std::string_view utf8) {
  const HANDLE handle = StandardHandle(stream);
  if (IsMissing(handle)) return;
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    const std::wstring wide = Wide(utf8);
    std::size_t done = 0;
    while (done < wide.size()) {
      DWORD written = 0;
      const auto count = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
      if (!::WriteConsoleW(handle, wide.data() + done, count, &written, nullptr) || written == 0)
        return;
      done += written;
    }
    return;
  }
  try {
    WriteAll(handle, utf8.data(), utf8.size());
  } catch (const IoError&) {
  }
}

std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(Utf8(argv[i]));
  return arguments;
}

// ---------------------------------------------------------------------------
// File dialogs

std::optional<SystemFileChosen> ChooseFileWithSystemDialog(const SystemFileChoice& choice) {
  // "description|pattern|..." as the dialog takes it: "description\0pattern\0...\0\0".
  std::wstring filter = Wide(choice.filter);
  std::replace(filter.begin(), filter.end(), L'|', L'\0');
  filter.append(2, L'\0');
  const std::wstring extension = Wide(choice.default_extension);
  std::wstring file = Wide(choice.initial_path);
  file.resize(std::max<std::size_t>(file.size() + 1, 32768), L'\0');

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = reinterpret_cast<HWND>(choice.owner);
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = static_cast<DWORD>(choice.filter_index);
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
  const BOOL chosen = choice.save ? ::GetSaveFileNameW(&dialog) : ::GetOpenFileNameW(&dialog);
  if (!chosen) return std::nullopt;
  // The dialog leaves the filter chosen in nFilterIndex.
  return SystemFileChosen{Utf8(file.c_str()), static_cast<int>(dialog.nFilterIndex)};
}

namespace {

// The folder dialog opens on the folder its data names.
int CALLBACK SelectInitialFolder(HWND window, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED && data != 0) {
    ::SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
  }
  return 0;
}

}  // namespace

std::optional<std::string> ChooseFolderWithSystemDialog(std::uintptr_t owner,
                                                        const std::string& title,
                                                        const std::string& initial) {
  const std::wstring text = Wide(title);
  const std::wstring start = Wide(initial);
  BROWSEINFOW dialog{};
  dialog.hwndOwner = reinterpret_cast<HWND>(owner);
  dialog.lpszTitle = text.c_str();
  dialog.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  dialog.lpfn = SelectInitialFolder;
  dialog.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
  PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&dialog);
  if (!chosen) return std::nullopt;
  std::wstring path(32768, L'\0');
  const BOOL found =
      ::SHGetPathFromIDListEx(chosen, path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT);
  ::CoTaskMemFree(chosen);
  if (!found) return std::nullopt;
  return Utf8(path.c_str());
}

}  // namespace qv::platform
