#include "console.h"

namespace qv::batch {

namespace {

class SystemStreams : public Console {
 public:
  FileBytes ReadInput() override { return InputFile::StandardInput().ReadAll(); }
  void WriteOutput(std::string_view bytes) override {
    platform::WriteBytes(platform::Stream::kOutput, bytes);
  }
  void WriteText(platform::Stream stream, std::string_view utf8) override {
    platform::WriteText(stream, utf8);
  }
};

}  // namespace

Console& SystemConsole() {
  static SystemStreams streams;
  return streams;
}

}  // namespace qv::batch
