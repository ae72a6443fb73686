#include "platform/errors.h"

#include "platform/platform.h"
#include "text/texts.h"

namespace qv {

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

IoError::IoError(int error_number)
    : Error(IoErrorMessage(error_number)), error_number_(error_number) {}

IoError NotEnoughMemoryError() { return IoError(platform::OutOfMemoryError()); }

Error OverflowError() { return Error(std::string(texts::kOverflowError)); }

Error NotANumberError(std::string_view text) {
  std::string message = "'";
  message.append(text);
  message += '\'';
  message.append(texts::kNotANumberSuffix);
  return Error(std::move(message));
}

std::string ErrorReportText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace qv
