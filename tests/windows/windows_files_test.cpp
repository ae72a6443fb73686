// Windows' own file rules, as the core meets them: the system's error
// numbers choose the messages, names with Japanese characters and long paths
// work, a save replaces a file only when the new one is complete, writes
// through a link and into a named pipe as it is, and leaves no temporary file
// when the console is interrupted; the user's regional setting gives the
// decimal separator.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "interaction/error_messages.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "text/number.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace qv {
namespace {

using testing::PathOf;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using Lines = std::vector<std::string>;

// The message of the IoError `f` throws, or "" when it throws none.
template <class F>
std::string FailureOf(F&& f) {
  try {
    f();
  } catch (const IoError& e) {
    return ErrorMessage(e);
  }
  return "";
}

// The names in a folder: a save leaves no temporary file behind.
Lines Names(const TempDir& dir) {
  Lines names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(testing::Utf8Of(entry.path().filename()));
  }
  return names;
}

// A file held open by another program that shares it with nobody.
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& path)
      : handle_(::CreateFileW(PathOf(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << path;
  }
  ~HeldOpen() { ::CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

TEST(WindowsErrorNumbers, ChooseTheFixedMessages) {
  struct Case {
    int error;
    std::string expected;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, std::string(texts::kFileNotFoundError)},
      {ERROR_PATH_NOT_FOUND, std::string(texts::kInvalidFileNameError)},
      {ERROR_TOO_MANY_OPEN_FILES, std::string(texts::kTooManyOpenFilesError)},
      {ERROR_ACCESS_DENIED, std::string(texts::kAccessDeniedError)},
      {ERROR_SHARING_VIOLATION, "I/O \x83G\x83\x89\x81[ (32)"},
      {ERROR_DISK_FULL, "I/O \x83G\x83\x89\x81[ (112)"},
      {ERROR_NOT_ENOUGH_MEMORY, "I/O \x83G\x83\x89\x81[ (8)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorMessage(IoError(c.error)), c.expected) << c.error;
  EXPECT_EQ(NotEnoughMemoryError().error_number(), ERROR_NOT_ENOUGH_MEMORY);
}

TEST(WindowsFiles, ReportTheSystemsErrorNumbers) {
  TempDir dir;
  WriteBytes(dir / "file.txt", "x");
  std::filesystem::create_directory(dir.path() / "folder");
  struct Case {
    std::string path;
    std::string_view expected;
  };
  const Case cases[] = {
      {dir / "missing.txt", texts::kFileNotFoundError},            // 2
      {dir / "missing\\child.txt", texts::kInvalidFileNameError},  // 3
      {dir / "folder", texts::kAccessDeniedError},                 // 5
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { InputFile file(c.path); }), c.expected) << c.path;
  }
  EXPECT_EQ(FailureOf([&] { WriteTextFile(dir / "missing\\out.txt", {"x"}); }),
            texts::kInvalidFileNameError);
  EXPECT_EQ(FailureOf([&] { WriteTextFile(dir / "folder", {"x"}); }), texts::kAccessDeniedError);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "folder"));
}

TEST(WindowsFiles, ReportAFileAnotherProgramHoldsOpen) {
  TempDir dir;
  WriteBytes(dir / "held.csv", "TP,7.2\r\n");
  const HeldOpen held(dir / "held.csv");
  EXPECT_EQ(FailureOf([&] { ReadTextFile(dir / "held.csv"); }), IoErrorMessage(32));
}

// The new file replaces the old one only once it is complete: a save that
// fails leaves the old file byte for byte and no temporary file.
TEST(WindowsFiles, AFailedSaveLeavesTheOldFile) {
  TempDir dir;
  const std::string path = dir / "report.txt";
  WriteBytes(path, "old\r\n");
  {
    const HeldOpen held(path);
    EXPECT_NE(FailureOf([&] { WriteTextFile(path, Lines(1000, std::string(100, 'x'))); }), "");
  }
  EXPECT_EQ(ReadBytes(path), "old\r\n");
  EXPECT_EQ(Names(dir), Lines{"report.txt"});
  WriteTextFile(path, {"new"});
  EXPECT_EQ(ReadBytes(path), "new\r\n");
}

TEST(WindowsFiles, ASaveKeepsTheAttributesOfTheFileItReplaces) {
  TempDir dir;
  const std::string path = dir / "hidden.txt";
  WriteBytes(path, "old");
  ASSERT_TRUE(::SetFileAttributesW(PathOf(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
  WriteTextFile(path, {"new"});
  EXPECT_EQ(ReadBytes(path), "new\r\n");
  EXPECT_NE(::GetFileAttributesW(PathOf(path).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(Names(dir), Lines{"hidden.txt"});
}

// A read-only file is refused as a truncating write would refuse it, even
// where the system would let this user write it (Wine running as root).
TEST(WindowsFiles, RefuseToSaveOverAReadOnlyFile) {
  TempDir dir;
  const std::string path = dir / "locked.txt";
  WriteBytes(path, "old");
  ASSERT_TRUE(::SetFileAttributesW(PathOf(path).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(FailureOf([&] { WriteTextFile(path, {"new"}); }), texts::kAccessDeniedError);
  ::SetFileAttributesW(PathOf(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(Names(dir), Lines{"locked.txt"});
}

TEST(WindowsFiles, TakeNamesWithJapaneseCharacters) {
  TempDir dir;
  std::filesystem::create_directory(PathOf(dir / "検査結果"));
  const std::string path = dir / "検査結果\\総蛋白.txt";
  WriteTextFile(path, {"\x91\x8D\x92\x60\x94\x92 7.2"});
  EXPECT_TRUE(FileExists(path));
  EXPECT_TRUE(std::filesystem::exists(PathOf(path)));
  EXPECT_EQ(ReadTextFile(path), Lines{"\x91\x8D\x92\x60\x94\x92 7.2"});
  WriteTextFile(path, {"replaced"});
  EXPECT_EQ(ReadTextFile(path), Lines{"replaced"});
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PathOf(dir / "検査結果")), {}), 1);
}

// Running under Wine, which shows some of Windows' rules only in part.
bool UnderWine() {
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The system's name for a folder or file, long paths included.
std::wstring LongName(const std::string& path) { return L"\\\\?\\" + PathOf(path).wstring(); }

// Makes `link`, a symbolic link to `target` (relative to the link's folder):
// through Windows where it lets this user make links (developer mode, an
// administrator), else under Wine as a link of the host system, which Wine
// follows as Windows does. False when neither can.
bool MakeSymbolicLink(const std::string& link, const std::string& target) {
  if (::CreateSymbolicLinkW(PathOf(link).c_str(), PathOf(target).c_str(),
                            SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    const DWORD attributes = ::GetFileAttributesW(PathOf(link).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return true;
    }
  }
  using UnixName = char*(CDECL*)(const wchar_t*);
  const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unix_name == nullptr) return false;
  char* name = unix_name(PathOf(link).c_str());
  if (name == nullptr) return false;
  std::wstring command = L"/bin/ln -s " + PathOf(target).wstring() + L" " + PathOf(name).wstring();
  ::HeapFree(::GetProcessHeap(), 0, name);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(L"Z:\\bin\\ln", command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
    return false;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // Wine does not wait for a program of the host: the link shows when it is made.
  for (int i = 0; i < 100; ++i) {
    if (::GetFileAttributesW(PathOf(link).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The names in a folder of any path length.
Lines NamesInLongFolder(const std::string& folder) {
  Lines names;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW((LongName(folder) + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(testing::Utf8Of(name));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

// A path longer than MAX_PATH saves, replaces and reads back.
TEST(WindowsFiles, TakeLongPaths) {
  TempDir dir;
  std::string folder = dir / "";
  for (int i = 0; i < 4; ++i) {
    folder += std::string(70, static_cast<char>('a' + i)) + "\\";
    ASSERT_TRUE(::CreateDirectoryW(LongName(folder).c_str(), nullptr)) << ::GetLastError();
  }
  const std::string path = folder + "report.txt";
  ASSERT_GT(path.size(), std::size_t{MAX_PATH});
  WriteTextFile(path, {"old"});
  WriteTextFile(path, {"new"});
  EXPECT_TRUE(FileExists(path));
  EXPECT_EQ(ReadTextFile(path), Lines{"new"});
  EXPECT_EQ(NamesInLongFolder(folder), Lines{"report.txt"});
}

// A save through a symbolic link writes the file it names, as on Linux; the
// link stays a link.
TEST(WindowsFiles, WriteThroughALinkToTheFileItNames) {
  TempDir dir;
  WriteBytes(dir / "target.txt", "old");
  if (!MakeSymbolicLink(dir / "link.txt", "target.txt")) {
    GTEST_SKIP() << "needs a symbolic link, which this user may not make";
  }
  WriteTextFile(dir / "link.txt", {"new"});
  EXPECT_EQ(ReadBytes(dir / "target.txt"), "new\r\n");
  EXPECT_EQ(ReadBytes(dir / "link.txt"), "new\r\n");
  if (!UnderWine()) {
    EXPECT_NE(::GetFileAttributesW(PathOf(dir / "link.txt").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT,
              0u);
  }
  EXPECT_EQ(Names(dir).size(), 2u);
  // Removed while it names a file: Wine shows no link that names nothing.
  ::DeleteFileW(PathOf(dir / "link.txt").c_str());
}

TEST(WindowsFiles, WriteThroughALinkToAFileNotMadeYet) {
  if (UnderWine()) {
    GTEST_SKIP() << "Wine shows a link to a missing file as no file at all, and no link's data";
  }
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "sub");
  if (!MakeSymbolicLink(dir / "link.txt", "sub\\target.txt")) {
    GTEST_SKIP() << "needs a symbolic link, which this user may not make";
  }
  WriteTextFile(dir / "link.txt", {"new"});
  EXPECT_EQ(ReadBytes(dir / "sub\\target.txt"), "new\r\n");
  EXPECT_NE(::GetFileAttributesW(PathOf(dir / "link.txt").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT,
            0u);
}

// A named pipe with one instance, reading all that its one client writes.
// The server is listening before the constructor returns (an overlapped
// connect), so a client that writes and closes at once is still heard.
class PipeServer {
 public:
  explicit PipeServer(const std::string& name)
      : handle_(::CreateNamedPipeW(PathOf(name).c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
                                   PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 0, 65536, 0,
                                   nullptr)),
        event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << name;
    connect_.hEvent = event_;
    bool connected = ::ConnectNamedPipe(handle_, &connect_) != 0;
    DWORD error = connected ? ERROR_SUCCESS : ::GetLastError();
    connected = connected || error == ERROR_PIPE_CONNECTED;
    bool pending = error == ERROR_IO_PENDING;
    reader_ = std::thread([this, connected, pending]() mutable {
      DWORD n = 0;
      if (pending) connected = ::GetOverlappedResult(handle_, &connect_, &n, TRUE) != 0;
      if (!connected) return;
      char buffer[4096];
      for (;;) {
        OVERLAPPED read{};
        read.hEvent = event_;
        if (!::ReadFile(handle_, buffer, sizeof buffer, nullptr, &read) &&
            ::GetLastError() != ERROR_IO_PENDING) {
          return;
        }
        if (!::GetOverlappedResult(handle_, &read, &n, TRUE) || n == 0) return;
        received_.append(buffer, n);
      }
    });
  }
  ~PipeServer() {
    if (reader_.joinable()) reader_.join();
    ::CloseHandle(handle_);
    ::CloseHandle(event_);
  }
  // All the client wrote, once it has closed its end.
  std::string Received() {
    reader_.join();
    return received_;
  }

 private:
  HANDLE handle_;
  HANDLE event_;
  OVERLAPPED connect_{};  // the kernel's until the connection is made
  std::thread reader_;
  std::string received_;
};

// A pipe is opened once, as it is: probing it first would take its one
// instance ("I/O エラー (231)", all instances busy). What is written waits
// for Commit(): a save given up sends nothing.
TEST(WindowsFiles, WriteANamedPipeAsItIs) {
  const std::string name = "\\\\.\\pipe\\qv-test-" + std::to_string(::GetCurrentProcessId());
  {
    PipeServer server(name);
    EXPECT_EQ(FailureOf([&] { WriteTextFile(name, {"TP 7.2", "ALB 4.1"}); }), "");
    EXPECT_EQ(server.Received(), "TP 7.2\r\nALB 4.1\r\n");
  }
  {
    PipeServer server(name);
    EXPECT_EQ(FailureOf([&] {
                SafeFileWriter writer(name);
                writer.WriteLine("TP 7.2");
              }),
              "");
    EXPECT_EQ(server.Received(), "");
  }
}

// A scratch file lives in the folder for temporary files (%TMP%) only while
// it is open.
TEST(WindowsFiles, LeaveNoScratchFileBehind) {
  TempDir dir;
  wchar_t saved[MAX_PATH + 1] = {};
  const DWORD had = ::GetEnvironmentVariableW(L"TMP", saved, MAX_PATH + 1);
  ASSERT_TRUE(::SetEnvironmentVariableW(L"TMP", PathOf(dir / "").c_str()));
  {
    platform::File scratch = platform::File::CreateScratch();
    scratch.Write("abc", 3);
    EXPECT_EQ(Names(dir).size(), 1u);
  }
  ::SetEnvironmentVariableW(L"TMP", had > 0 && had <= MAX_PATH ? saved : nullptr);
  EXPECT_EQ(Names(dir), Lines{});
}

// Ctrl+C while a save is being written: the temporary file goes, the target
// stays as it was. The save runs in a child process, this program again,
// which runs only ChildSavesUntilInterrupted.
constexpr wchar_t kInterruptFolder[] = L"QV_INTERRUPT_FOLDER";

TEST(WindowsInterrupts, ChildSavesUntilInterrupted) {
  wchar_t folder[32768];
  if (::GetEnvironmentVariableW(kInterruptFolder, folder, 32768) == 0) {
    GTEST_SKIP() << "the child of RemoveTheTemporaryFileOnCtrlC";
  }
  platform::RemoveTemporaryFilesOnInterrupt();
  platform::FileReplacement out(testing::Utf8Of(std::filesystem::path(folder) / "out.txt"));
  const std::string bytes(1 << 20, 'n');
  out.Write(bytes.data(), bytes.size());
  ::Sleep(60000);  // interrupted long before this ends
  out.Commit();
}

BOOL WINAPI IgnoreCtrlC(DWORD event) { return event == CTRL_C_EVENT; }

TEST(WindowsInterrupts, RemoveTheTemporaryFileOnCtrlC) {
  if (::GetConsoleWindow() == nullptr) {
    GTEST_SKIP() << "needs a console to send Ctrl+C through (Wine gives one only on a terminal)";
  }
  TempDir dir;
  WriteBytes(dir / "out.txt", "old");
  wchar_t program[32768];
  ASSERT_GT(::GetModuleFileNameW(nullptr, program, 32768), 0u);
  std::wstring command = L"\"" + std::wstring(program) +
                         L"\" --gtest_filter=WindowsInterrupts.ChildSavesUntilInterrupted";
  ASSERT_TRUE(::SetEnvironmentVariableW(kInterruptFolder, dir.path().c_str()));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  const BOOL started = ::CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &child);
  ::SetEnvironmentVariableW(kInterruptFolder, nullptr);
  ASSERT_TRUE(started) << ::GetLastError();
  ::CloseHandle(child.hThread);
  // Ctrl+C goes to every program on the console: this one lets it pass.
  ::SetConsoleCtrlHandler(IgnoreCtrlC, TRUE);
  for (int i = 0; i < 200 && Names(dir).size() < 2; ++i) ::Sleep(50);
  EXPECT_EQ(Names(dir).size(), 2u) << "the child's temporary file";
  ::Sleep(200);
  EXPECT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << ::GetLastError();
  const DWORD waited = ::WaitForSingleObject(child.hProcess, 30000);
  if (waited != WAIT_OBJECT_0) ::TerminateProcess(child.hProcess, 1);
  ::CloseHandle(child.hProcess);
  ::Sleep(100);  // the console's event reaches this program too, on a thread of its own
  ::SetConsoleCtrlHandler(IgnoreCtrlC, FALSE);
  EXPECT_EQ(waited, WAIT_OBJECT_0) << "the child went on";
  EXPECT_EQ(ReadBytes(dir / "out.txt"), "old");
  EXPECT_EQ(Names(dir), Lines{"out.txt"});
}

// The separator comes from the user's regional setting, read once per
// process: each setting is checked in a fresh child process.
class UserDecimalSetting : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\International", 0,
                              KEY_QUERY_VALUE | KEY_SET_VALUE, &key_),
              ERROR_SUCCESS);
    DWORD size = sizeof saved_;
    had_value_ = ::RegQueryValueExW(key_, L"sDecimal", nullptr, nullptr,
                                    reinterpret_cast<BYTE*>(saved_), &size) == ERROR_SUCCESS;
  }
  void TearDown() override {
    if (had_value_) {
      Set(saved_);
    } else {
      ::RegDeleteValueW(key_, L"sDecimal");
    }
    ::RegCloseKey(key_);
  }
  void Set(const wchar_t* value) {
    ::RegSetValueExW(key_, L"sDecimal", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                     static_cast<DWORD>((std::wcslen(value) + 1) * sizeof(wchar_t)));
  }

 private:
  HKEY key_ = nullptr;
  wchar_t saved_[16] = {};
  bool had_value_ = false;
};

TEST_F(UserDecimalSetting, GivesTheSeparator) {
  Set(L",");
  EXPECT_EXIT(
      std::exit(SystemDecimalSeparator() == ',' && FormatNumber(2.5L, ',') == "2,5" ? 0 : 1),
      ::testing::ExitedWithCode(0), "");
  Set(L"\x066B");  // the Arabic decimal separator: not a single byte
  EXPECT_EXIT(std::exit(SystemDecimalSeparator() == '.' ? 0 : 1), ::testing::ExitedWithCode(0), "");
  Set(L"5");  // a digit would break the grammar
  EXPECT_EXIT(std::exit(SystemDecimalSeparator() == '.' ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qv
