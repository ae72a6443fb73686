#include "text/textfile.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "support/systems.h"
#include "support/temp_dir.h"
#include "text/texts.h"

namespace qv {
namespace {

using qv::testing::ReadBytes;
using qv::testing::TempDir;
using qv::testing::WriteBytes;
using Lines = std::vector<std::string>;

using testing::kMissingFolderError;
using testing::kOnWindows;

std::string Bytes(std::string_view s) { return std::string(s); }

TEST(TextFileReading, SplitsLinesByTheLineEndRules) {
  struct Case {
    std::string bytes;
    Lines expected;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},      // a lone CR ends a line
      {"a\nb\nc", {"a\nb\nc"}},  // a lone LF is an ordinary byte
      {"a\n\r\nb", {"a\n", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {"\r", {""}},
      {"a\x1a\r\nb", {"a"}},  // 0x1A ends the file
      {"\x1a"
       "abc",
       {}},
      {"a\r\n\x1a", {"a"}},
      {Bytes(std::string_view("a\0b\r\n\0", 6)),
       {Bytes(std::string_view("a\0b", 3)), Bytes(std::string_view("\0", 1))}},
      {"\x83\x41\r\n\x81", {"\x83\x41", "\x81"}},  // bytes pass through unchanged
      {"\xEF\xBB\xBFx", {"\xEF\xBB\xBFx"}},        // no byte-order-mark handling
  };
  TempDir dir;
  for (const Case& c : cases) {
    Lines lines;
    ForEachLine(c.bytes, [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, c.expected) << ::testing::PrintToString(c.bytes);

    WriteBytes(dir / "f.txt", c.bytes);
    EXPECT_EQ(ReadTextFile(dir / "f.txt"), c.expected) << ::testing::PrintToString(c.bytes);
  }
}

TEST(PastedText, SplitsLinesAtEveryKindOfLineEnd) {
  struct Case {
    std::string bytes;
    std::vector<std::string_view> expected;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\nb\r\nc\rd", {"a", "b", "c", "d"}},
      {"a\n", {"a"}},  // a final line end adds no line
      {"\n\n", {"", ""}},
      {"\r\r\n\n", {"", "", ""}},
      {"a\n\r", {"a", ""}},          // LF then CR: two line ends
      {"a\x1a\nb", {"a\x1a", "b"}},  // 0x1A is an ordinary byte
      {"\x83\x41\n\x81", {"\x83\x41", "\x81"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitPastedLines(c.bytes), c.expected) << ::testing::PrintToString(c.bytes);
  }
}

TEST(TextFileReading, HasNoLimitOnLineLength) {
  TempDir dir;
  const std::string long_line(3 << 20, 'x');
  WriteBytes(dir / "long.txt", long_line + "\r\nend");
  EXPECT_EQ(ReadTextFile(dir / "long.txt"), (Lines{long_line, "end"}));
}

TEST(FileExists, IsTrueOnlyForAnExistingEntryThatIsNotAFolder) {
  TempDir dir;
  WriteBytes(dir / "file", "x");
  std::filesystem::create_directory(dir.path() / "folder");
  EXPECT_TRUE(FileExists(dir / "file"));
  EXPECT_FALSE(FileExists(dir / "folder"));
  EXPECT_FALSE(FileExists(dir / "missing"));
  EXPECT_FALSE(FileExists(""));
  std::filesystem::current_path(dir.path());
  EXPECT_TRUE(FileExists("file"));  // relative to the working directory
}

TEST(FileExists, IsTrueForLinksAndDevices) {
#ifdef _WIN32
  GTEST_SKIP() << "needs symbolic links, which Windows gives only with a privilege, and /dev/null";
#else
  TempDir dir;
  WriteBytes(dir / "file", "x");
  std::filesystem::create_symlink(dir / "file", dir / "link");
  EXPECT_TRUE(FileExists(dir / "link"));
  EXPECT_TRUE(FileExists("/dev/null"));
#endif
}

// Failures that hold even for root, which ignores file permissions.
TEST(InputFile, ReportsFailuresWithTheirMessages) {
  TempDir dir;
  WriteBytes(dir / "file", "x");
  std::filesystem::create_directory(dir.path() / "folder");
  struct Case {
    std::string path;
    std::string_view message;
  };
  const Case cases[] = {
      {dir / "missing", texts::kFileNotFoundError},
      {dir / "missing/child", kMissingFolderError},
      {dir / "file/child", texts::kInvalidFileNameError},  // ENOTDIR; 3
      {dir / "folder", texts::kAccessDeniedError},         // a folder opened as a file
  };
  for (const Case& c : cases) {
    try {
      InputFile file(c.path);
      ADD_FAILURE() << c.path.substr(0, 80) << " opened";
    } catch (const IoError& e) {
      EXPECT_EQ(e.message(), c.message) << c.path.substr(0, 80);
    }
  }
}

// ENAMETOOLONG. Windows' answer depends on its version and settings (206,
// the name past the limit; 2 under Wine): there, only the refusal counts.
TEST(InputFile, RefusesANameTooLong) {
  const std::string name(5000, 'n');
  try {
    InputFile file(name);
    ADD_FAILURE() << "opened";
  } catch (const IoError& e) {
    if (!kOnWindows) {
      EXPECT_EQ(e.message(), texts::kInvalidFileNameError);
    }
  }
}

// A file larger than the machine's memory gives an I/O error, not a crash.
TEST(InputFile, ReportsAFileTooLargeToHold) {
#ifdef _WIN32
  GTEST_SKIP() << "needs Linux's memory accounting (overcommit settings, sysinfo) to know a file "
                  "cannot be held";
#else
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator maps memory its own way";
#endif
  // Only where the kernel refuses a mapping larger than memory and swap.
  struct sysinfo info;
  const std::uint64_t size = std::uint64_t{1} << 40;
  if (ReadBytes("/proc/sys/vm/overcommit_memory").substr(0, 1) == "1" || ::sysinfo(&info) != 0 ||
      (std::uint64_t{info.totalram} + info.totalswap) * info.mem_unit >= size / 2) {
    GTEST_SKIP() << "this machine could map the whole file";
  }
  TempDir dir;
  WriteBytes(dir / "huge", "");
  if (::truncate((dir / "huge").c_str(), static_cast<off_t>(size)) != 0) {
    GTEST_SKIP() << "no sparse file of 1 TB here";
  }
  InputFile file(dir / "huge");
  try {
    file.ReadAll();
    ADD_FAILURE() << "read whole";
  } catch (const IoError& e) {
    EXPECT_EQ(e.message(), IoErrorMessage(ENOMEM));
  }
  EXPECT_EQ(file.Peek(4), std::string(4, '\0'));  // the start can still be looked at
#endif
}

class SafeFileWriterTest : public ::testing::Test {
 protected:
  // Names in the folder other than `keep`: the writer must leave no temporary file behind.
  std::vector<std::string> Leftovers(const std::string& keep) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      if (entry.path().filename() != keep) names.push_back(entry.path().filename().string());
    }
    return names;
  }

  TempDir dir_;
};

TEST_F(SafeFileWriterTest, WritesEachLineFollowedByCrLf) {
  const std::string path = dir_ / "out.txt";
  WriteTextFile(path, {"a", "", "\x83\x41\n", "b"});
  EXPECT_EQ(ReadBytes(path), "a\r\n\r\n\x83\x41\n\r\nb\r\n");
  WriteTextFile(path, {});
  EXPECT_EQ(ReadBytes(path),
            "");  // an existing file is replaced, an empty list gives an empty file
  EXPECT_TRUE(Leftovers("out.txt").empty());
}

TEST_F(SafeFileWriterTest, KeepsTheModeOfTheFileItReplaces) {
#ifdef _WIN32
  GTEST_SKIP() << "file modes are POSIX permissions";
#else
  const std::string path = dir_ / "out.txt";
  WriteBytes(path, "old");
  ::chmod(path.c_str(), 0640);
  WriteTextFile(path, {"new"});
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
#endif
}

TEST_F(SafeFileWriterTest, WritesThroughALinkToTheFileItNames) {
#ifdef _WIN32
  GTEST_SKIP() << "needs symbolic links, which Windows gives only with a privilege";
#else
  const std::string target = dir_ / "target.txt";
  WriteBytes(target, "old");
  std::filesystem::create_symlink(target, dir_ / "link.txt");
  WriteTextFile(dir_ / "link.txt", {"new"});
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.path() / "link.txt"));
  EXPECT_EQ(ReadBytes(target), "new\r\n");
#endif
}

TEST_F(SafeFileWriterTest, WritesThroughALinkToAFileNotMadeYet) {
#ifdef _WIN32
  GTEST_SKIP() << "needs symbolic links, which Windows gives only with a privilege";
#else
  std::filesystem::create_directory(dir_.path() / "sub");
  std::filesystem::create_symlink("sub/target.txt", dir_ / "link.txt");  // relative, dangling
  WriteTextFile(dir_ / "link.txt", {"new"});
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.path() / "link.txt"));
  EXPECT_EQ(ReadBytes(dir_ / "sub/target.txt"), "new\r\n");
#endif
}

// A file the user may not write is refused, although the folder would let the
// writer replace it. Root may write anything, so the check runs as nobody.
TEST_F(SafeFileWriterTest, RefusesAWriteProtectedFile) {
#ifdef _WIN32
  GTEST_SKIP() << "needs another user to run as (fork, setuid); the read-only attribute is tested "
                  "on its own";
#else
  const std::string path = dir_ / "protected.txt";
  WriteBytes(path, "old");
  ::chmod(path.c_str(), 0444);
  ::chmod(dir_.path().c_str(), 0777);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(3);
    try {
      WriteTextFile(path, {"new"});
      ::_exit(1);
    } catch (const IoError& e) {
      ::_exit(e.message() == texts::kAccessDeniedError ? 0 : 2);
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written, 2: another message, 3: no user to run as";
  EXPECT_EQ(ReadBytes(path), "old");
#endif
}

// A file the user may write is written even where the folder does not let
// the user replace it: a read-only folder, another user's file in a shared
// (sticky) folder. Run as nobody, as root may replace anything.
TEST_F(SafeFileWriterTest, WritesInPlaceWhereTheFolderForbidsReplacing) {
#ifdef _WIN32
  GTEST_SKIP() << "needs POSIX folder permissions and another user to run as (fork, setuid)";
#else
  struct Case {
    const char* folder;
    ::mode_t mode;
  };
  const Case cases[] = {{"read-only", 0555}, {"shared", 01777}};
  for (const Case& c : cases) {
    const std::filesystem::path folder = dir_.path() / c.folder;
    std::filesystem::create_directory(folder);
    const std::string path = (folder / "file.txt").string();
    WriteBytes(path, "old");
    ::chmod(path.c_str(), 0666);
    ::chmod(folder.c_str(), c.mode);
    ::chmod(dir_.path().c_str(), 0755);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(3);
      try {
        WriteTextFile(path, {"new"});
        ::_exit(0);
      } catch (const IoError&) {
        ::_exit(2);
      }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.folder << ": 2 refused, 3 no user to run as";
    EXPECT_EQ(ReadBytes(path), "new\r\n") << c.folder;
    ::chmod(folder.c_str(), 0755);
  }
#endif
}

// A named pipe that no other program has open makes nobody wait: read, it is
// an empty file; written, it fails at once ("I/O エラー (6)", no reader).
TEST_F(SafeFileWriterTest, NeverWaitsOnANamedPipe) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a POSIX named pipe (mkfifo)";
#else
  const std::string pipe = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  ::alarm(30);  // a wait would end the test here
  EXPECT_EQ(ReadTextFile(pipe), Lines{});
  try {
    WriteTextFile(pipe, {"line"});
    ADD_FAILURE() << "written to a pipe without a reader";
  } catch (const IoError& e) {
    EXPECT_EQ(e.message(), IoErrorMessage(ENXIO));
  }
  ::alarm(0);
#endif
}

TEST_F(SafeFileWriterTest, AFailedWriteLeavesTheOldFileByteIdentical) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a file size limit (setrlimit) to make writes fail; a save over a file "
                  "another program holds open is tested instead";
#else
  // A file size limit makes writes fail even for root.
  const std::string path = dir_ / "out.txt";
  const std::string old_bytes = "old content\r\n";
  WriteBytes(path, old_bytes);
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  try {
    WriteTextFile(path, Lines(1000, std::string(100, 'x')));
    ADD_FAILURE() << "the write succeeded";
  } catch (const IoError& e) {
    EXPECT_EQ(e.error_number(), EFBIG);
    EXPECT_EQ(e.message(), IoErrorMessage(EFBIG));
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(ReadBytes(path), old_bytes);
  EXPECT_TRUE(Leftovers("out.txt").empty());
#endif
}

TEST_F(SafeFileWriterTest, ATemporaryFileThatVanishesMidWayFailsTheSave) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows removes no file that is open without sharing";
#else
  const std::string path = dir_ / "out.txt";
  WriteBytes(path, "old");
  try {
    SafeFileWriter writer(path);
    writer.WriteLine("new");
    for (const std::string& name : Leftovers("out.txt")) std::filesystem::remove(dir_ / name);
    writer.Commit();
    ADD_FAILURE() << "the save succeeded";
  } catch (const IoError& e) {
    EXPECT_EQ(e.message(), texts::kFileNotFoundError);
  }
  EXPECT_EQ(ReadBytes(path), "old");
#endif
}

TEST_F(SafeFileWriterTest, ReportsTargetsItCannotWrite) {
  std::filesystem::create_directory(dir_.path() / "folder");
  WriteBytes(dir_ / "file", "x");
  struct Case {
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {dir_ / "folder", std::string(texts::kAccessDeniedError)},
      {dir_ / "missing/out.txt", std::string(kMissingFolderError)},
      {dir_ / "file/out.txt", std::string(texts::kInvalidFileNameError)},
  };
  for (const Case& c : cases) {
    try {
      WriteTextFile(c.path, {"line"});
      ADD_FAILURE() << c.path << " written";
    } catch (const IoError& e) {
      EXPECT_EQ(e.message(), c.expected) << c.path;
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "folder"));
  EXPECT_EQ(ReadBytes(dir_ / "file"), "x");
  EXPECT_EQ(Leftovers("file"), Lines{"folder"});  // no temporary file left behind
}

TEST_F(SafeFileWriterTest, WritesADeviceInPlace) {
#ifdef _WIN32
  GTEST_SKIP() << "needs /dev/full, a device that is always full";
#else
  try {
    WriteTextFile("/dev/full", {"line"});
    ADD_FAILURE() << "written";
  } catch (const IoError& e) {
    EXPECT_EQ(e.message(), IoErrorMessage(ENOSPC));
  }
  struct stat st;  // a device is never replaced
  ASSERT_EQ(::stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
#endif
}

TEST_F(SafeFileWriterTest, WritesLargeFilesWhole) {
  const std::string path = dir_ / "big.txt";
  Lines lines;
  std::string expected;
  for (int i = 0; i < 100000; ++i) {
    lines.push_back(std::to_string(i) + std::string(i % 50, 'y'));
    expected += lines.back() + "\r\n";
  }
  lines.push_back(std::string(3 << 20, 'z'));  // larger than the write buffer
  expected += lines.back() + "\r\n";
  WriteTextFile(path, lines);
  EXPECT_EQ(ReadBytes(path), expected);
  EXPECT_EQ(ReadTextFile(path), lines);
}

}  // namespace
}  // namespace qv
