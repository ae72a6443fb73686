// What the targets that run the batch converter in process share: a console
// whose standard input is the bytes given, and which keeps what goes to
// standard output and standard error, in order.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "fuzz_support.h"
#include "text/textfile.h"

namespace qv::fuzz {

struct Said {
  std::size_t report_bytes;  // how much of standard output came before
  std::string text;
};

class FakeConsole : public batch::Console {
 public:
  explicit FakeConsole(std::string_view input) : input_(input) {}

  FileBytes ReadInput() override {
    FileBytes bytes;
    if (input_.empty()) return bytes;
    char* end = bytes.Room(input_.size());
    std::memcpy(end, input_.data(), input_.size());
    bytes.SetEnd(end + input_.size());
    return bytes;
  }
  void WriteReport(platform::Stream stream, std::string_view bytes) override {
    if (stream != platform::Stream::kOutput) Fail("report on standard error");
    out.append(bytes);
  }
  void WriteText(platform::Stream stream, std::string_view utf8) override {
    if (stream != platform::Stream::kError) Fail("text on standard output: " + Quoted(utf8));
    said.push_back({out.size(), std::string(utf8)});
  }

  std::string out;
  std::vector<Said> said;

 private:
  std::string_view input_;
};

}  // namespace qv::fuzz
