/*
 * Turns system error numbers and failed conversions into the message texts that Error objects
 * carry; several errno values share one text, and the rest show their number.
 */
#include "text/errors.h"

#include <cerrno>

#include "text/texts.h"

namespace qv {

std::string IoErrorMessage(int error_number) {
  switch (error_number) {
    case ENOENT:
      return std::string(texts::kFileNotFoundError);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return std::string(texts::kInvalidFileNameError);
    case EMFILE:
    case ENFILE:
      return std::string(texts::kTooManyOpenFilesError);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return std::string(texts::kAccessDeniedError);
    default:
      return std::string(texts::kIoErrorPrefix) + std::to_string(error_number) + ")";
  }
}

IoError::IoError(int error_number)
    : Error(IoErrorMessage(error_number)), error_number_(error_number) {}

// Returned, not thrown: the caller throws it.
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
  // Compares byte values: letters, digits and, through the unsigned cast, UTF-8 bytes from 0x80 up
  // get a full stop, while '.', '!' and ')' do not exceed '.' and stay last.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace qv
