// Windows' own file rules, as the core meets them: the system's error
// numbers choose the messages, names with Japanese characters work, a save
// replaces a file only when the new one is complete, and the user's regional
// setting gives the decimal separator.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/errors.h"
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
    return e.message();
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
  for (const Case& c : cases) EXPECT_EQ(IoError(c.error).message(), c.expected) << c.error;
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
