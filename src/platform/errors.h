// Unexpected failures. They abort the running command, and the command
// boundary reports them (RunCommand). A failure carries what it is about (an
// error number, a path, a text that is not a number); the message a user
// reads is chosen where it is reported, from the fixed texts
// (interaction/error_messages.h), so that the system seam knows no text.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace qv {

class Error : public std::exception {
 public:
  // A short description for developers, in ASCII; never shown to a user.
  const char* what() const noexcept override { return description_.c_str(); }

 protected:
  explicit Error(std::string description) : description_(std::move(description)) {}

 private:
  std::string description_;
};

// A failed operation of the system: its error number (errno; GetLastError()
// on Windows) and, where the system seam knows it, the file or folder the
// operation was about.
class IoError : public Error {
 public:
  // What the failure is about, which decides how the message names it:
  //   kFile:      a file; the message is the fixed text of the number alone
  //               (ENOENT -> "ファイルが見つかりません")
  //   kNamedFile: a file the message names, for files the user did not
  //               choose (the ranges file beside a database):
  //               "default.edr: ファイルへのアクセスが拒否されました"
  //   kScratch:   the scratch space (File::CreateScratch), `path` its folder:
  //               "一時ファイルを作れません: /tmp（空き容量がありません）"
  enum class Subject : std::uint8_t { kFile, kNamedFile, kScratch };

  explicit IoError(int error_number, std::string path = {}, Subject subject = Subject::kFile);

  int error_number() const noexcept { return error_number_; }
  const std::string& path() const noexcept { return path_; }
  Subject subject() const noexcept { return subject_; }

  // The same failure about `subject`.
  IoError About(Subject subject) const { return IoError(error_number_, path_, subject); }

 private:
  int error_number_;
  std::string path_;
  Subject subject_;
};

// Runs `f`: a failure of the system in it is about the file `path`, which
// its message names (IoError::Subject::kNamedFile).
template <class F>
decltype(auto) NamingTheFile(const std::string& path, F&& f) {
  try {
    return f();
  } catch (const IoError& e) {
    throw IoError(e.error_number(), path, IoError::Subject::kNamedFile);
  }
}

// Not enough memory for what a command needs: the system's own number,
// ENOMEM (12), or ERROR_NOT_ENOUGH_MEMORY (8) on Windows.
IoError NotEnoughMemoryError();

}  // namespace qv
