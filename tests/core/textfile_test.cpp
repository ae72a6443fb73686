#include "text/textfile.h"
#include "text/sjis.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "interaction/error_messages.h"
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
      EXPECT_EQ(ErrorMessage(e), c.message) << c.path.substr(0, 80);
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
      EXPECT_EQ(ErrorMessage(e), texts::kInvalidFileNameError);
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
    EXPECT_EQ(ErrorMessage(e), IoErrorMessage(ENOMEM));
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
      ::_exit(ErrorMessage(e) == texts::kAccessDeniedError ? 0 : 2);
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

// Written in place, the file is not touched before Commit(): a save that
// fails first (given up, or a write that fails) leaves it byte for byte. The
// bytes wait in a scratch file; a file size limit makes writing it fail.
TEST_F(SafeFileWriterTest, AFailedSaveInPlaceLeavesTheOldFile) {
#ifdef _WIN32
  GTEST_SKIP() << "needs POSIX folder permissions and another user to run as (fork, setuid)";
#else
  struct Case {
    const char* folder;
    ::mode_t mode;
    bool write_fails;  // else the writer is given up without Commit()
  };
  const Case cases[] = {{"read-only", 0555, false},
                        {"shared", 01777, false},
                        {"read-only-full", 0555, true},
                        {"shared-full", 01777, true}};
  const std::string old_bytes = "OLD\r\n";
  for (const Case& c : cases) {
    const std::filesystem::path folder = dir_.path() / c.folder;
    std::filesystem::create_directory(folder);
    const std::string path = (folder / "report.txt").string();
    WriteBytes(path, old_bytes);
    ::chmod(path.c_str(), 0666);
    ::chmod(folder.c_str(), c.mode);
    ::chmod(dir_.path().c_str(), 0755);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(3);
      if (c.write_fails) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = {4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(4);
      }
      try {
        {
          SafeFileWriter writer(path);  // more than its buffer: some bytes are written
          for (int i = 0; i < 100000; ++i) writer.WriteLine("new line " + std::to_string(i));
          if (c.write_fails) writer.Commit();
        }
        ::_exit(c.write_fails ? 1 : 0);
      } catch (const IoError& e) {
        ::_exit(c.write_fails && e.error_number() == EFBIG ? 0 : 2);
      }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << c.folder << ": 1 saved, 2 another failure, 3 no user to run as, 4 no limit";
    EXPECT_EQ(ReadBytes(path), old_bytes) << c.folder;
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << c.folder;
  }
#endif
}

// The temporary file beside the target has a short name of fixed length, so
// that a name as long as the file system takes (255 bytes) can be saved.
TEST_F(SafeFileWriterTest, SavesUnderTheLongestNameThroughAShortTemporaryName) {
  const std::string name = std::string(251, 'n') + ".txt";
  const std::string path = dir_ / name;
  WriteBytes(path, "old");
  {
    SafeFileWriter writer(path);
    writer.WriteLine("new");
    const Lines temporaries = Leftovers(name);
    ASSERT_EQ(temporaries.size(), 1u);
    const std::string& temporary = temporaries.front();
    EXPECT_TRUE(temporary.size() == 15 && temporary.starts_with(".qv") &&
                temporary.ends_with(".tmp") &&
                temporary.find_first_not_of("0123456789abcdef", 3) == 11)
        << temporary;
    writer.Commit();
  }
  EXPECT_EQ(ReadBytes(path), "new\r\n");
  EXPECT_TRUE(Leftovers(name).empty());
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
    EXPECT_EQ(ErrorMessage(e), IoErrorMessage(ENXIO));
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
    EXPECT_EQ(ErrorMessage(e), IoErrorMessage(EFBIG));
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
    EXPECT_EQ(ErrorMessage(e), texts::kFileNotFoundError);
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
      EXPECT_EQ(ErrorMessage(e), c.expected) << c.path;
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
    EXPECT_EQ(ErrorMessage(e), IoErrorMessage(ENOSPC));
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

// The bytes [begin, end) of `bytes` as ForEach hands them over, joined; the
// largest piece in `largest`.
std::string Collect(const SpooledBytes& bytes, std::uint64_t begin, std::uint64_t end,
                    std::size_t* largest = nullptr) {
  std::string joined;
  bytes.ForEach(begin, end, [&](std::string_view piece) {
    joined += piece;
    if (largest != nullptr) *largest = std::max(*largest, piece.size());
  });
  return joined;
}

// Bytes that show where each of them came from.
std::string Pattern(std::size_t size, std::size_t seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (seed + i * 7) % 26);
  return bytes;
}

TEST(SpooledBytes, ReadsBackAnyRangeExactlyOnceSpilled) {
  SpooledBytes bytes(16);  // a limit small enough to spill often
  std::string expected;
  for (std::size_t i = 0; i < 40; ++i) {
    const std::string piece = Pattern(i % 7 == 6 ? 40 : i % 5, i);  // some larger than the limit
    if (i % 2 == 0) {
      bytes.Append(piece);
    } else {  // filled as a report line is: more room than it uses
      char* room = bytes.Room(piece.size() + 3);
      std::copy(piece.begin(), piece.end(), room);
      bytes.SetEnd(room + piece.size());
    }
    expected += piece;
  }
  ASSERT_EQ(bytes.size(), expected.size());
  for (std::size_t begin = 0; begin <= expected.size(); ++begin) {
    for (std::size_t end = begin; end <= expected.size(); ++end) {
      ASSERT_EQ(Collect(bytes, begin, end), expected.substr(begin, end - begin))
          << begin << ", " << end;
    }
  }
}

TEST(SpooledBytes, HandsOverALargeContentInPiecesOfAFewMegabytes) {
  SpooledBytes bytes(std::size_t{8} << 20);
  std::string expected;
  while (expected.size() < (std::size_t{24} << 20)) {
    expected += Pattern(std::size_t{1} << 16, expected.size());
    bytes.Append(std::string_view(expected).substr(expected.size() - (std::size_t{1} << 16)));
  }
  std::size_t largest = 0;
  EXPECT_TRUE(Collect(bytes, 0, bytes.size(), &largest) == expected);
  EXPECT_LE(largest, std::size_t{8} << 20);
  EXPECT_TRUE(Collect(bytes, 5, bytes.size() - 5) == expected.substr(5, expected.size() - 10));
}

TEST(SpooledBytes, StartsAgainEmptyAfterClear) {
  SpooledBytes bytes(8);
  bytes.Append(Pattern(50, 1));
  bytes.Clear();
  EXPECT_EQ(bytes.size(), 0u);
  EXPECT_EQ(Collect(bytes, 0, 0), "");
  bytes.Append("short");  // fewer bytes than the scratch file still holds
  EXPECT_EQ(Collect(bytes, 0, bytes.size()), "short");
  const std::string more = Pattern(30, 2);
  bytes.Append(more);  // spilled again, from the start of the scratch file
  EXPECT_EQ(Collect(bytes, 0, bytes.size()), "short" + more);
  EXPECT_EQ(Collect(bytes, 3, 9), ("short" + more).substr(3, 6));
}

// A reader gives the bytes back in order, in pieces of any size, across
// the scratch file and memory; truncating keeps what comes before and lets
// the bytes grow again from there, in memory or in the file.
TEST(SpooledBytes, ReadsBackInOrderAndTruncatesAnywhere) {
  SpooledBytes bytes(16);
  std::string expected;
  for (std::size_t i = 0; i < 30; ++i) {
    const std::string piece = Pattern(i % 9, i);
    bytes.Append(piece);
    expected += piece;
  }
  const auto read_all = [&](std::size_t begin, std::size_t step) {
    SpooledBytes::Reader reader(bytes, begin);
    std::string read;
    for (std::string_view piece; !(piece = reader.Next(step)).empty();) {
      EXPECT_LE(piece.size(), step);
      read += piece;
    }
    EXPECT_EQ(reader.position(), bytes.size());
    return read;
  };
  for (const std::size_t step : {1u, 3u, 16u, 1000u}) {
    EXPECT_EQ(read_all(0, step), expected) << step;
    EXPECT_EQ(read_all(7, step), expected.substr(7)) << step;
  }
  SpooledBytes::Reader exact(bytes);
  std::string first(10, '\0');
  EXPECT_TRUE(exact.Read(first.data(), first.size()));
  EXPECT_EQ(first, expected.substr(0, 10));
  std::string rest(expected.size(), '\0');
  EXPECT_FALSE(exact.Read(rest.data(), rest.size()));  // fewer were left

  for (const std::size_t size :
       {expected.size(), expected.size() - 2, std::size_t{20}, std::size_t{5}, std::size_t{0}}) {
    bytes.Truncate(size);
    expected.resize(size);
    ASSERT_EQ(Collect(bytes, 0, bytes.size()), expected) << size;
    const std::string more = Pattern(25, size);  // spilled again from there
    bytes.Append(more);
    expected += more;
    ASSERT_EQ(read_all(0, 4), expected) << size;
  }
}

#ifndef _WIN32
// Points $TMPDIR at a folder of the test's own while it lives.
class TemporaryFolderSetting {
 public:
  explicit TemporaryFolderSetting(const std::string& folder) {
    if (const char* old = std::getenv("TMPDIR")) saved_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolderSetting() {
    if (saved_) {
      ::setenv("TMPDIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> saved_;
};
#endif

// The scratch file has no name: nothing shows in the folder for temporary
// files, even while it holds bytes, and nothing is left there afterwards.
TEST(SpooledBytes, LeavesNoFileInTheFolderForTemporaryFiles) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows scratch file has a name until it is closed";
#else
  TempDir folder;
  const TemporaryFolderSetting setting(folder.path().string());
  {
    SpooledBytes bytes(4);
    bytes.Append(Pattern(100, 3));
    EXPECT_EQ(Collect(bytes, 0, 100), Pattern(100, 3));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  // A folder for temporary files that is not there fails the spill only,
  // and the message names it.
  const TemporaryFolderSetting missing(folder / "missing");
  SpooledBytes bytes(4);
  bytes.Append("abc");
  try {
    bytes.Append("defgh");
    ADD_FAILURE() << "spilled";
  } catch (const IoError& e) {
    EXPECT_EQ(SjisToUtf8(ErrorMessage(e)),
              "一時ファイルを作れません: " + (folder / "missing") + "（フォルダがありません）");
  }
#endif
}

}  // namespace
}  // namespace qv
