// Unexpected failures. They abort the running command; the command boundary
// shows their message in the error report. Messages are Shift-JIS bytes.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace qv {

class Error : public std::exception {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A failed file operation, carrying the message chosen by the error number.
class IoError : public Error {
 public:
  explicit IoError(int error_number);
  int error_number() const noexcept { return error_number_; }

 private:
  int error_number_;
};

// The message for an operating-system error number (errno; GetLastError() on
// Windows):
//   ENOENT; 2                        -> "ファイルが見つかりません"
//   ENOTDIR, ENAMETOOLONG, ELOOP; 3  -> "不正なファイル名です"
//   EMFILE, ENFILE; 4                -> "オープンしたファイルが多すぎます"
//   EACCES, EPERM, EROFS, EISDIR; 5  -> "ファイルへのアクセスが拒否されました"
//   anything else, e.g. ENOSPC (28)  -> "I/O エラー (28)"
std::string IoErrorMessage(int error_number);

// Not enough memory for what a command needs: "I/O エラー (12)", or
// "I/O エラー (8)" on Windows (the system's own numbers).
IoError NotEnoughMemoryError();

// The product of a multiplication left the extended range.
Error OverflowError();
// `text` was refused as a number where nobody catches the refusal:
//   "'abc' は浮動小数点数ではありません"
Error NotANumberError(std::string_view text);

// The text of the error report for `message`: a "." is appended when the last
// byte is above "." (every double-byte character ends above it).
//   "I/O エラー (28)" -> "I/O エラー (28)"   (")" is below ".")
//   "ファイルが見つかりません" -> "ファイルが見つかりません."
//   "abc."            -> "abc."
//   ""                -> ""
std::string ErrorReportText(std::string_view message);

}  // namespace qv
