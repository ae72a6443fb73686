// The system seam's files as the batch converter meets them: scratch files,
// names that stand for the program's own descriptors, named pipes read as a
// script writes them, and temporary files removed when the program is
// interrupted.
#include "platform/platform.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "interaction/error_messages.h"
#include "support/temp_dir.h"
#include "text/sjis.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace qv {
namespace {

using platform::File;
using platform::FileReplacement;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using Names = std::vector<std::string>;

std::string ReadToEnd(File& file) {
  std::string bytes;
  char buffer[4096];
  while (const std::size_t n = file.Read(buffer, sizeof buffer)) bytes.append(buffer, n);
  return bytes;
}

TEST(ScratchFile, GivesBackWhatWasWrittenToIt) {
  File scratch = File::CreateScratch();
  const std::string bytes = std::string(100000, 'x') + "end";
  scratch.Write(bytes.data(), bytes.size());
  EXPECT_EQ(scratch.RegularSize(), bytes.size());
  scratch.Rewind();
  EXPECT_EQ(ReadToEnd(scratch), bytes);
  char tail[3];
  EXPECT_EQ(scratch.ReadAt(tail, 3, bytes.size() - 3), 3u);
  EXPECT_EQ(std::string(tail, 3), "end");
}

#ifndef _WIN32

Names NamesIn(const std::filesystem::path& folder) {
  Names names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(testing::Utf8Of(entry.path().filename()));
  }
  return names;
}

// Runs `child` in a forked process; its wait status.
template <class F>
int StatusOfChild(F&& child) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    child();
    ::_exit(0);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

// Points $TMPDIR at `folder` while it lives.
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

// It lives in $TMPDIR without a name there; a $TMPDIR that is missing fails.
TEST(ScratchFile, HasNoNameInTheFolderForTemporaryFiles) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows scratch file has a name until it is closed";
#else
  TempDir folder;
  {
    const TemporaryFolderSetting setting(folder.path().string());
    File scratch = File::CreateScratch();
    scratch.Write("abc", 3);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  }
  const TemporaryFolderSetting missing(folder / "missing");
  try {
    File::CreateScratch();
    ADD_FAILURE() << "made";
  } catch (const IoError& e) {
    EXPECT_EQ(SjisToUtf8(ErrorMessage(e)),
              "一時ファイルを作れません: " + (folder / "missing") + "（フォルダがありません）");
  }
#endif
}

// "/dev/stdout" and its kin name the descriptor as it is: what is written
// through them goes where the descriptor goes, after what an appending
// descriptor already has, instead of replacing the file behind it.
TEST(DescriptorNames, StandForTheProgramsOwnOpenDescriptors) {
#ifdef _WIN32
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "CON"}) {
    EXPECT_FALSE(File::OpenDescriptorName(name)) << name;
  }
#else
  TempDir dir;
  const std::string log = dir / "log.txt";
  WriteBytes(log, "old\n");
  const int appending = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(appending, 0);
  const std::string number = std::to_string(appending);
  const std::string names[] = {"/dev/fd/" + number, "/proc/self/fd/" + number,
                               "/proc/" + std::to_string(::getpid()) + "/fd/" + number};
  std::string expected = "old\n";
  for (const std::string& name : names) {
    std::optional<File> file = File::OpenDescriptorName(name);
    ASSERT_TRUE(file) << name;
    file->Write(name.data(), name.size());
    file->Close();
    expected += name;
  }
  EXPECT_EQ(ReadBytes(log), expected);
  EXPECT_NE(::fcntl(appending, F_GETFD), -1) << "the descriptor itself stays open";

  // The standard streams, each made the log for a moment.
  for (const auto& [name, stream] :
       {std::pair{"/dev/stdout", STDOUT_FILENO}, std::pair{"/dev/stderr", STDERR_FILENO}}) {
    const int saved = ::dup(stream);
    ::dup2(appending, stream);
    std::optional<File> file = File::OpenDescriptorName(name);
    ::dup2(saved, stream);
    ::close(saved);
    ASSERT_TRUE(file) << name;
    file->Write(name, std::strlen(name));
    expected += name;
  }
  EXPECT_EQ(ReadBytes(log), expected);
  ::close(appending);

  const int saved_input = ::dup(STDIN_FILENO);
  const int reading = ::open(log.c_str(), O_RDONLY);
  ::dup2(reading, STDIN_FILENO);
  ::close(reading);
  std::optional<File> input = File::OpenDescriptorName("/dev/stdin");
  ::dup2(saved_input, STDIN_FILENO);
  ::close(saved_input);
  ASSERT_TRUE(input);
  EXPECT_EQ(ReadToEnd(*input), expected);
#endif
}

TEST(DescriptorNames, AreNothingElse) {
#ifdef _WIN32
  GTEST_SKIP() << "no name stands for a descriptor on Windows (tested above)";
#else
  int closed = ::dup(STDERR_FILENO);
  ::close(closed);
  const std::string names[] = {
      "/dev/fd/" + std::to_string(closed),  // not open
      "/dev/fd/01",
      "/dev/fd/1x",
      "/dev/fd/-1",
      "/dev/fd/",
      "/dev/fd/99999999999",
      "/proc/" + std::to_string(::getppid()) + "/fd/1",  // another program's
      "/proc/self/fd",
      "/proc/self/fdinfo/1",
      "/proc/self/fd/1/",
      "dev/stdout",
      "/dev/stdout/",
      "/dev/stdoutx",
      "/dev/tty",
      "",
  };
  for (const std::string& name : names) {
    EXPECT_FALSE(File::OpenDescriptorName(name)) << name;
  }
#endif
}

// The batch converter's rule: a named pipe is read as a script expects,
// waiting for its writer and then to its end, however the writer pauses.
// (The window program's rule, never to wait, is tested with SafeFileWriter.)
TEST(NamedPipes, AreReadToTheirEndOnceTheirWriterComes) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a POSIX named pipe (mkfifo)";
#else
  TempDir dir;
  const std::string pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  const std::string first = "TP,7.2\r\n";
  const std::string second(100000, 'x');
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Without waiting: with no reader waiting (a reader that did not wait)
    // the test fails instead of hanging.
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, 0);
    [[maybe_unused]] ssize_t n = ::write(fd, first.data(), first.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (std::size_t done = 0; done < second.size(); done += static_cast<std::size_t>(n)) {
      n = ::write(fd, second.data() + done, second.size() - done);
      if (n <= 0) break;
    }
    ::close(fd);
  });
  ::alarm(30);  // a reader that never sees the end ends the test here
  std::string read;
  try {
    InputFile file(pipe, File::Wait::kForWriter);
    read = std::string(file.ReadAll().view());
  } catch (const IoError& e) {
    ADD_FAILURE() << ErrorMessage(e);
  }
  ::alarm(0);
  writer.join();
  EXPECT_EQ(read.size(), first.size() + second.size());
  EXPECT_TRUE(read == first + second);
#endif
}

#ifndef _WIN32
// Every signal whose default action ends the program, those that dump core
// included, but SIGKILL and SIGSTOP.
std::vector<int> TerminatingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,  SIGPIPE,      SIGALRM,   SIGTERM,
                              SIGUSR1, SIGUSR2, SIGXCPU,  SIGXFSZ,      SIGVTALRM, SIGPROF,
                              SIGPOLL, SIGSEGV, SIGBUS,   SIGFPE,       SIGILL,    SIGABRT,
                              SIGTRAP, SIGSYS,  SIGRTMIN, SIGRTMIN + 1, SIGRTMAX};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
  return signals;
}

// Whether `signal`'s action is the default one here: a sanitizer catches
// the faults itself, and its handler is left as it is.
bool HasDefaultAction(int signal) {
  struct sigaction action {};
  return ::sigaction(signal, nullptr, &action) == 0 && !(action.sa_flags & SA_SIGINFO) &&
         action.sa_handler == SIG_DFL;
}
#endif

// Interrupted while writing, by any signal that ends it, the program removes
// its temporary files, leaves the targets as they were, and ends by the
// signal as it would have. The replacements made and given up before do not
// use up the table of live temporary files.
TEST(Interrupts, RemoveTemporaryFilesAndEndTheProgramByTheSignal) {
#ifdef _WIN32
  GTEST_SKIP() << "needs POSIX signals; Windows' console events are tested on their own";
#else
  for (const int signal : TerminatingSignals()) {
    if (!HasDefaultAction(signal)) continue;
    TempDir dir;
    WriteBytes(dir / "a.txt", "old a");
    WriteBytes(dir / "b.txt", "old b");
    const int status = StatusOfChild([&] {
      const struct rlimit no_core = {0, 0};  // the signals that dump core dump none here
      ::setrlimit(RLIMIT_CORE, &no_core);
      platform::RemoveTemporaryFilesOnInterrupt();
      for (int i = 0; i < 300; ++i) FileReplacement given_up(dir / "a.txt");
      FileReplacement a(dir / "a.txt");
      FileReplacement b(dir / "b.txt");
      const std::string bytes(1 << 20, 'n');
      a.Write(bytes.data(), bytes.size());
      b.Write(bytes.data(), bytes.size());
      ::raise(signal);
      ::_exit(1);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
        << ::strsignal(signal) << ": status " << status;
    EXPECT_EQ(NamesIn(dir.path()).size(), 2u) << ::strsignal(signal);
    EXPECT_EQ(ReadBytes(dir / "a.txt"), "old a");
    EXPECT_EQ(ReadBytes(dir / "b.txt"), "old b");
  }
#endif
}

// A name stands for standard output or standard error when it opens what
// the stream has open, however it is spelled, and not otherwise.
TEST(StandardStreams, AreNamedByWhatTheNameOpens) {
#ifdef _WIN32
  GTEST_SKIP() << "needs /dev/stdout and symbolic links";
#else
  TempDir dir;
  WriteBytes(dir / "out.txt", "");
  WriteBytes(dir / "err.txt", "");
  WriteBytes(dir / "other.txt", "");
  ASSERT_EQ(::symlink("/dev/stdout", (dir / "to-stdout").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "err.txt").c_str(), (dir / "to-err").c_str()), 0);
  const int status = StatusOfChild([&] {
    const int out = ::open((dir / "out.txt").c_str(), O_WRONLY);
    const int err = ::open((dir / "err.txt").c_str(), O_WRONLY);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    using platform::NamesStandardStream;
    using platform::Stream;
    const bool right = NamesStandardStream("/dev/stdout", Stream::kOutput) &&
                       NamesStandardStream("/dev//stdout", Stream::kOutput) &&
                       NamesStandardStream("/dev/fd/1", Stream::kOutput) &&
                       NamesStandardStream("/proc/self/fd/1", Stream::kOutput) &&
                       NamesStandardStream(dir / "to-stdout", Stream::kOutput) &&
                       NamesStandardStream(dir / "out.txt", Stream::kOutput) &&
                       !NamesStandardStream(dir / "err.txt", Stream::kOutput) &&
                       !NamesStandardStream(dir / "other.txt", Stream::kOutput) &&
                       !NamesStandardStream(dir / "missing.txt", Stream::kOutput) &&
                       !NamesStandardStream("/dev/stderr", Stream::kOutput) &&
                       NamesStandardStream("/dev/stderr", Stream::kError) &&
                       NamesStandardStream("/dev///fd/2", Stream::kError) &&
                       NamesStandardStream(dir / "to-err", Stream::kError) &&
                       !NamesStandardStream(dir / "out.txt", Stream::kError);
    ::_exit(right ? 0 : 1);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  // A stream closed at the start holds /dev/null in its place, which is
  // not a name of it; its own names still are, and writing fails.
  const int closed = StatusOfChild([&] {
    ::close(STDOUT_FILENO);
    const platform::ClosedStreams streams = platform::HoldStandardStreams();
    const bool right = streams.output && !streams.input && !streams.error &&
                       ::fcntl(STDOUT_FILENO, F_GETFD) != -1 &&
                       platform::NamesStandardStream("/dev/stdout", platform::Stream::kOutput) &&
                       !platform::NamesStandardStream("/dev/null", platform::Stream::kOutput);
    bool refused = false;
    try {
      platform::WriteBytes(platform::Stream::kOutput, "x");
    } catch (const IoError& e) {
      refused = e.error_number() == EBADF;
    }
    ::_exit(right && refused ? 0 : 1);
  });
  EXPECT_TRUE(WIFEXITED(closed) && WEXITSTATUS(closed) == 0) << closed;
#endif
}

// A replacement keeps the owner and group of the file it replaces where it
// may set them (here as root), and its mode.
TEST(FileReplacements, KeepTheOwnerGroupAndModeOfTheFileTheyReplace) {
#ifdef _WIN32
  GTEST_SKIP() << "needs POSIX owners";
#else
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another user";
  TempDir dir;
  const std::string path = dir / "report.txt";
  WriteBytes(path, "old");
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  FileReplacement replacement(path);
  replacement.Write("new", 3);
  replacement.Commit();
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadBytes(path), "new");
#endif
}

// A loop of links is refused as opening it is, with the file-name error,
// and stays as it was.
TEST(FileReplacements, RefuseALoopOfLinks) {
#ifdef _WIN32
  GTEST_SKIP() << "needs symbolic links, which Windows gives only with a privilege";
#else
  TempDir dir;
  ASSERT_EQ(::symlink("self", (dir / "self").c_str()), 0);
  ASSERT_EQ(::symlink("b", (dir / "a").c_str()), 0);
  ASSERT_EQ(::symlink("a", (dir / "b").c_str()), 0);
  for (const char* name : {"self", "a"}) {
    try {
      FileReplacement replacement(dir / name);
      ADD_FAILURE() << name << " was opened";
    } catch (const IoError& e) {
      EXPECT_EQ(e.error_number(), ELOOP) << name;
      EXPECT_EQ(ErrorMessage(e), texts::kInvalidFileNameError) << name;
    }
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "self"));
  EXPECT_EQ(NamesIn(dir.path()).size(), 3u);
#endif
}

// A program started with a signal ignored (nohup, a background job) goes on
// through it, and its save completes.
TEST(Interrupts, LeaveASignalThatIsIgnoredIgnored) {
#ifdef _WIN32
  GTEST_SKIP() << "needs POSIX signals";
#else
  TempDir dir;
  WriteBytes(dir / "out.txt", "old");
  const int status = StatusOfChild([&] {
    ::signal(SIGHUP, SIG_IGN);
    platform::RemoveTemporaryFilesOnInterrupt();
    FileReplacement out(dir / "out.txt");
    out.Write("new", 3);
    ::raise(SIGHUP);
    out.Commit();
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadBytes(dir / "out.txt"), "new");
  EXPECT_EQ(NamesIn(dir.path()), Names{"out.txt"});
#endif
}

// The files of a folder, by the names the core opens them by (UTF-8 on
// Windows), as the layouts' folder is listed: folders are not files, a link
// to a file is; a folder that is not there has no list at all.
std::optional<Names> FilesIn(const std::string& folder) {
  std::optional<std::vector<platform::FolderEntry>> entries = platform::ListFolder(folder);
  if (!entries) return std::nullopt;
  Names names;
  for (const platform::FolderEntry& entry : *entries) {
    if (!entry.is_folder) names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ListFolder, NamesEveryFileAndNoFolder) {
  TempDir dir;
  WriteBytes(dir / "lab25.edl", "x");
  WriteBytes(dir / "検査センター.edl", "x");
  WriteBytes(dir / ".hidden", "x");
  std::filesystem::create_directory(testing::PathOf(dir / "folder.edl"));
  Names expected = {".hidden", "lab25.edl", "検査センター.edl"};
#ifndef _WIN32
  std::filesystem::create_symlink(testing::PathOf(dir / "lab25.edl"),
                                  testing::PathOf(dir / "link.edl"));
  expected.push_back("link.edl");
#endif
  std::sort(expected.begin(), expected.end());
  for (const std::string& folder : {dir / "", dir / "folder.edl" + std::string("/..")}) {
    std::optional<Names> names = FilesIn(folder);
    ASSERT_TRUE(names.has_value()) << folder;
    EXPECT_EQ(*names, expected) << folder;
    for (const std::string& name : *names) EXPECT_TRUE(FileExists(dir / name)) << name;
  }
  EXPECT_EQ(FilesIn(dir / "folder.edl"), Names{});
  EXPECT_EQ(FilesIn(dir / "no-such-folder"), std::nullopt);
  EXPECT_EQ(FilesIn(dir / "lab25.edl"), std::nullopt);  // a file is no folder
}

}  // namespace
}  // namespace qv
