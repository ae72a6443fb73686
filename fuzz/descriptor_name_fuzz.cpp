// The names that stand for the program's own descriptors, on any name:
// File::OpenDescriptorName gives a descriptor exactly for the names a
// regular expression of the rules accepts whose descriptor is open, and
// leaves no descriptor open behind it.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>

#include "fuzz_support.h"
#include "platform/platform.h"

using qv::fuzz::Quoted;

namespace {

// The descriptor a name stands for by the rules, open or not.
std::optional<int> ReferenceNumber(const std::string& name) {
  static const std::regex standard("/dev/std(in|out|err)");
  static const std::regex numbered("(/dev|/proc/(self|" + std::to_string(::getpid()) +
                                   "))/fd/(0|[1-9][0-9]{0,8})");
  std::smatch match;
  if (std::regex_match(name, match, standard)) {
    return match[1] == "in" ? 0 : match[1] == "out" ? 1 : 2;
  }
  if (std::regex_match(name, match, numbered)) return std::stoi(match[3]);
  return std::nullopt;
}

// The lowest descriptor not open: it moves when one is left open.
int LowestFree() {
  const int fd = ::dup(STDERR_FILENO);
  ::close(fd);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  if (name.find('\0') != std::string::npos) return 0;  // no such name reaches the system
  const std::optional<int> number = ReferenceNumber(name);
  const bool open = number && ::fcntl(*number, F_GETFD) != -1;
  const int free_before = LowestFree();
  {
    const std::optional<qv::platform::File> file = qv::platform::File::OpenDescriptorName(name);
    FUZZ_CHECK(file.has_value() == open,
               Quoted(name) + (file ? " gave a descriptor" : " gave none") +
                   (number ? ", names descriptor " + std::to_string(*number) +
                                 (open ? " (open)" : " (not open)")
                           : ", names no descriptor"));
  }
  FUZZ_CHECK(LowestFree() == free_before, Quoted(name) + " left a descriptor open");
  return 0;
}
