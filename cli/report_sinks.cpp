#include "report_sinks.h"

#include <cstring>
#include <optional>
#include <utility>

#include "platform/platform.h"
#include "text/sjis.h"
#include "text/textfile.h"

namespace qv::batch {

namespace {

// Writes a report line at `o`, which has room for 3 * line.size() + 2
// bytes; gives the end of what was written.
char* WriteReportLine(char* o, std::string_view line, Encoding to) {
  if (to == Encoding::kUtf8) {
    o = WriteSjisAsUtf8(line, o);
    *o++ = '\n';
    return o;
  }
  std::memcpy(o, line.data(), line.size());
  o += line.size();
  *o++ = '\r';
  *o++ = '\n';
  return o;
}

// Standard output, through the transcript.
class StandardOutputSink : public ReportSink {
 public:
  StandardOutputSink(Transcript& transcript, Encoding to) : transcript_(transcript), to_(to) {}
  void WriteLine(std::string_view line) override {
    AppendReportLine(transcript_.report(), line, to_);
  }
  void Close() override {}

 private:
  Transcript& transcript_;
  Encoding to_;
};

// A file, replaced only when everything is written (or, where the folder
// does not let it be replaced, written in place then).
class FileSink : public ReportSink {
 public:
  FileSink(const std::string& path, Encoding to) : writer_(path), to_(to) {}
  void WriteLine(std::string_view line) override {
    line_.Clear();
    line_.SetEnd(WriteReportLine(line_.Room(3 * line.size() + 2), line, to_));
    writer_.Write(line_);
  }
  void Close() override { writer_.Commit(); }

 private:
  SafeFileWriter writer_;
  Encoding to_;
  FileBytes line_;
};

// One of the program's own descriptors, given by name: written as it is
// (appending where it appends), only once the whole report is there.
class DescriptorSink : public ReportSink {
 public:
  DescriptorSink(platform::File file, Encoding to) : file_(std::move(file)), to_(to) {}
  void WriteLine(std::string_view line) override { AppendReportLine(report_, line, to_); }
  void Close() override {
    report_.ForEach(0, report_.size(),
                    [&](std::string_view piece) { file_.Write(piece.data(), piece.size()); });
    file_.Close();
  }

 private:
  platform::File file_;
  Encoding to_;
  SpooledBytes report_;
};

}  // namespace

void AppendReportLine(SpooledBytes& out, std::string_view line, Encoding to) {
  out.SetEnd(WriteReportLine(out.Room(3 * line.size() + 2), line, to));
}

std::unique_ptr<ReportSink> OpenReportSink(const Options& options, Transcript& transcript) {
  if (!options.output || *options.output == "-" || platform::NamesStandardOutput(*options.output)) {
    return std::make_unique<StandardOutputSink>(transcript, options.to);
  }
  if (std::optional<platform::File> file = platform::File::OpenDescriptorName(*options.output)) {
    return std::make_unique<DescriptorSink>(std::move(*file), options.to);
  }
  return std::make_unique<FileSink>(*options.output, options.to);
}

}  // namespace qv::batch
