#include "platform/errors.h"

#include "platform/platform.h"

namespace qv {

namespace {

std::string Describe(int error_number, const std::string& path, IoError::Subject subject) {
  std::string description =
      subject == IoError::Subject::kScratch ? "scratch file error " : "I/O error ";
  description += std::to_string(error_number);
  if (!path.empty()) description += ": " + path;
  return description;
}

}  // namespace

IoError::IoError(int error_number, std::string path, Subject subject)
    : Error(Describe(error_number, path, subject)),
      error_number_(error_number),
      path_(std::move(path)),
      subject_(subject) {}

IoError NotEnoughMemoryError() { return IoError(platform::OutOfMemoryError()); }

}  // namespace qv
