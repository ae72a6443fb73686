#include "interaction/error_messages.h"

#include <optional>

#include "platform/platform.h"
#include "text/number.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv {

namespace {

std::string PathInMessage(const std::string& path) {
  Utf8Refusal refusal;
  if (std::optional<std::string> sjis = Utf8ToSjisStrict(path, refusal)) return std::move(*sjis);
  return refusal.character == 0 ? path : Utf8ToSjis(path);
}

std::string MessageOfIoError(const IoError& error) {
  switch (error.subject()) {
    case IoError::Subject::kFile:
      break;
    case IoError::Subject::kNamedFile:
      return PathInMessage(error.path()) + ": " + IoErrorMessage(error.error_number());
    case IoError::Subject::kScratch: {
      std::string message(texts::kScratchFailed);
      message += PathInMessage(error.path());
      message += texts::kReasonOpen;
      switch (platform::FolderProblemOf(error.error_number())) {
        case platform::FolderProblem::kMissing:
          message += texts::kFolderMissing;
          break;
        case platform::FolderProblem::kFull:
          message += texts::kNoSpaceLeft;
          break;
        case platform::FolderProblem::kNone:
          message += IoErrorMessage(error.error_number());
          break;
      }
      message += texts::kReasonClose;
      return message;
    }
  }
  return IoErrorMessage(error.error_number());
}

}  // namespace

std::string IoErrorMessage(int error_number) {
  switch (platform::KindOfError(error_number)) {
    case platform::ErrorKind::kFileNotFound:
      return std::string(texts::kFileNotFoundError);
    case platform::ErrorKind::kInvalidFileName:
      return std::string(texts::kInvalidFileNameError);
    case platform::ErrorKind::kTooManyOpenFiles:
      return std::string(texts::kTooManyOpenFilesError);
    case platform::ErrorKind::kAccessDenied:
      return std::string(texts::kAccessDeniedError);
    case platform::ErrorKind::kOther:
      break;
  }
  return std::string(texts::kIoErrorPrefix) + std::to_string(error_number) + ")";
}

std::string ErrorMessage(const Error& error) {
  if (const auto* io = dynamic_cast<const IoError*>(&error)) return MessageOfIoError(*io);
  if (const auto* refused = dynamic_cast<const NotANumberError*>(&error)) {
    std::string message = "'";
    message += refused->text();
    message += '\'';
    message += texts::kNotANumberSuffix;
    return message;
  }
  if (dynamic_cast<const OverflowError*>(&error)) return std::string(texts::kOverflowError);
  if (const auto* refusal = dynamic_cast<const RefusalError*>(&error)) return refusal->message();
  return error.what();
}

std::string ErrorReportText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace qv
