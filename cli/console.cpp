#include "console.h"

namespace qv::batch {

namespace {

class SystemStreams : public Console {
 public:
  FileBytes ReadInput() override { return InputFile::StandardInput().ReadAll(); }
  void WriteReport(platform::Stream stream, std::string_view bytes) override {
    platform::WriteBytes(stream, bytes);
  }
  void WriteText(platform::Stream stream, std::string_view utf8) override {
    platform::WriteText(stream, utf8);
  }
  bool Closed(platform::Stream stream) const override {
    const platform::ClosedStreams closed = platform::HoldStandardStreams();
    return stream == platform::Stream::kOutput ? closed.output : closed.error;
  }
};

}  // namespace

Console& SystemConsole() {
  static SystemStreams streams;
  return streams;
}

}  // namespace qv::batch
