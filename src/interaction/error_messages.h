// The messages of failures, as the error report shows them: chosen from the
// fixed texts by what each failure carries. Messages are Shift-JIS bytes.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/errors.h"

namespace qv {

// Input a command cannot use, refused with the message that says why
// (Shift-JIS), chosen where the input was read: a layout the check refuses,
// say.
class RefusalError : public Error {
 public:
  explicit RefusalError(std::string message)
      : Error("refused input"), message_(std::move(message)) {}
  const std::string& message() const noexcept { return message_; }

 private:
  std::string message_;
};

// The message for an operating-system error number (errno; GetLastError() on
// Windows):
//   ENOENT; 2                        -> "ファイルが見つかりません"
//   ENOTDIR, ENAMETOOLONG, ELOOP; 3  -> "不正なファイル名です"
//   EMFILE, ENFILE; 4                -> "オープンしたファイルが多すぎます"
//   EACCES, EPERM, EROFS, EISDIR; 5  -> "ファイルへのアクセスが拒否されました"
//   anything else, e.g. ENOSPC (28)  -> "I/O エラー (28)"
std::string IoErrorMessage(int error_number);

// The message of `error`:
//   IoError(ENOENT, "x.csv")              -> "ファイルが見つかりません"
//   IoError(EACCES, "a.edr", kNamedFile)  -> "a.edr: ファイルへのアクセスが拒否されました"
//   IoError(ENOSPC, "/tmp", kScratch)
//     -> "一時ファイルを作れません: /tmp（空き容量がありません）"
//   IoError(ENOENT, "/gone", kScratch)
//     -> "一時ファイルを作れません: /gone（フォルダがありません）"
//   IoError(EACCES, "/ro", kScratch)
//     -> "一時ファイルを作れません: /ro（ファイルへのアクセスが拒否されました）"
//   OverflowError()                       -> "浮動小数点数のオーバーフロー"
//   NotANumberError("abc")                -> "'abc' は浮動小数点数ではありません"
//   RefusalError("結果の列を指定してください。") -> "結果の列を指定してください。"
// A path in a message is its characters in Shift-JIS (a character Shift-JIS
// lacks as "?"), or its bytes as they are where it is not UTF-8.
std::string ErrorMessage(const Error& error);

// The text of the error report for `message`: a "." is appended when the last
// byte is above "." (every double-byte character ends above it).
//   "I/O エラー (28)" -> "I/O エラー (28)"   (")" is below ".")
//   "ファイルが見つかりません" -> "ファイルが見つかりません."
//   "abc."            -> "abc."
//   ""                -> ""
std::string ErrorReportText(std::string_view message);

}  // namespace qv
