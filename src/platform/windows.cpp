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
// After windows.h, which it needs.
#include <commdlg.h>

#include <algorithm>
#include <random>
#include <utility>

#include "platform/errors.h"
#include "platform/platform.h"

namespace qv::platform {

namespace {

// The most one ReadFile or WriteFile call moves (its count is 32 bits).
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

[[noreturn]] void ThrowLastError() { throw IoError(static_cast<int>(::GetLastError())); }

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

}  // namespace

// ---------------------------------------------------------------------------
// Error numbers

ErrorKind KindOfError(int error_number) {
  switch (error_number) {
    case ERROR_FILE_NOT_FOUND:
      return ErrorKind::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
      return ErrorKind::kInvalidFileName;
    case ERROR_TOO_MANY_OPEN_FILES:
      return ErrorKind::kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
      return ErrorKind::kAccessDenied;
    default:
      return ErrorKind::kOther;
  }
}

int OutOfMemoryError() { return ERROR_NOT_ENOUGH_MEMORY; }

int EndOfFileError() { return ERROR_HANDLE_EOF; }

// ---------------------------------------------------------------------------
// Files

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

File File::OpenForReading(const std::string& path, Wait) {
  // Others may go on reading and writing it while it is read.
  const HANDLE handle =
      ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
  File file(Stored(handle));
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw IoError(ERROR_ACCESS_DENIED);  // a folder is not a file to read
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

File::~File() {
  if (is_open()) ::CloseHandle(Handle(handle_));
}

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (is_open()) ::CloseHandle(Handle(handle_));
    handle_ = std::exchange(other.handle_, kClosed);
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
    ThrowLastError();
  }
  return read;
}

std::optional<std::size_t> File::ReadAt(char* data, std::size_t size, std::uint64_t offset) {
  const HANDLE handle = Handle(handle_);
  if (::GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  LARGE_INTEGER position{};
  LARGE_INTEGER zero{};
  if (!::SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) ThrowLastError();
  LARGE_INTEGER target;
  target.QuadPart = static_cast<LONGLONG>(offset);
  if (!::SetFilePointerEx(handle, target, nullptr, FILE_BEGIN)) ThrowLastError();
  std::size_t total = 0;
  while (total < size) {
    const std::size_t n = Read(data + total, size - total);
    if (n == 0) break;
    total += n;
  }
  if (!::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN)) ThrowLastError();
  return total;
}

void File::Write(const char* data, std::size_t size) { WriteAll(Handle(handle_), data, size); }

void File::Rewind() {
  LARGE_INTEGER zero{};
  if (!::SetFilePointerEx(Handle(handle_), zero, nullptr, FILE_BEGIN)) ThrowLastError();
}

void File::Close() {
  const HANDLE handle = Handle(std::exchange(handle_, kClosed));
  if (!::CloseHandle(handle)) ThrowLastError();
}

FileReplacement::FileReplacement(const std::string& path) : target_(path) {
  const std::wstring target = Wide(path);
  bool exists = false;
  // What the name stands for now. Asking for its attributes alone never
  // conflicts with another program that has it open.
  const HANDLE probe = ::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) ThrowLastError();
  } else {
    exists = true;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk = ::GetFileType(probe) == FILE_TYPE_DISK;
    const bool known = disk && ::GetFileInformationByHandle(probe, &info);
    ::CloseHandle(probe);
    if (!disk) {  // a device or a pipe is written as it is
      const HANDLE handle = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
      file_ = File(Stored(handle));
      return;
    }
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
  }

  const std::size_t name_start = path.find_last_of("/\\:") + 1;  // npos + 1 == 0
  const std::string prefix = path.substr(0, name_start) + "." + path.substr(name_start) + ".";
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0;; ++attempt) {
    std::string name = prefix + std::to_string(random() % 1000000000) + ".tmp";
    const HANDLE handle = ::CreateFileW(Wide(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      file_ = File(Stored(handle));
      temporary_ = std::move(name);
      return;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED && exists) break;
    if (error != ERROR_FILE_EXISTS || attempt > 100) throw IoError(static_cast<int>(error));
  }
  // The folder takes no new file, but the file itself may be written.
  const HANDLE handle = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
  file_ = File(Stored(handle));
}

void FileReplacement::Write(const char* data, std::size_t size) { file_.Write(data, size); }

FileReplacement::~FileReplacement() {
  file_ = File();
  if (!temporary_.empty()) ::DeleteFileW(Wide(temporary_).c_str());
}

void FileReplacement::Commit() {
  if (temporary_.empty()) {  // written in place
    file_.Close();
    return;
  }
  if (!::FlushFileBuffers(Handle(file_.handle_))) ThrowLastError();
  file_.Close();
  const std::wstring target = Wide(target_);
  const std::wstring temporary = Wide(temporary_);
  // The new file takes the place of the old with the old one's attributes
  // (hidden, system, archive); a failure to set them is no reason to fail.
  if (kept_attributes_ != 0) ::SetFileAttributesW(temporary.c_str(), kept_attributes_);
  if (!::MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ThrowLastError();
  }
  temporary_.clear();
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

void WriteBytes(Stream stream, std::string_view bytes) {
  const HANDLE handle = StandardHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) throw IoError(ERROR_INVALID_HANDLE);
  WriteAll(handle, bytes.data(), bytes.size());
}

void WriteText(Stream stream, std::string_view utf8) {
  const HANDLE handle = StandardHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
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

std::optional<std::string> ChooseFileWithSystemDialog(const SystemFileChoice& choice) {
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
  return Utf8(file.c_str());
}

}  // namespace qv::platform
