// Where the batch converter's report goes, a line at a time: a standard
// stream (through the transcript), a file that is replaced once the report
// is whole (or, where it cannot be replaced, written in place then), or a
// descriptor the program was given by name ("-o /dev/fd/3").
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "options.h"
#include "platform/platform.h"
#include "stream_document.h"
#include "transcript.h"

namespace qv::batch {

// A sink: lines in, and Close() once the whole report is there. A sink
// destroyed without Close() leaves nothing behind: no file replaced, nothing
// written.
class ReportSink : public LineSink {
 public:
  virtual void Close() = 0;
};

// The standard stream the report goes to, when it goes to one: standard
// output without -o, with "-o -" and with a name of standard output
// ("/dev/stdout", "/dev//stdout", a link to it, the file it writes);
// standard error with a name of standard error, where the report keeps its
// order with the messages (platform::NamesStandardStream).
std::optional<platform::Stream> ReportStream(const Options& options);

// Opens the sink the options ask for: the transcript for the report stream
// (ReportStream); a descriptor as it is for a name of another of the
// program's descriptors; otherwise the file. A file that cannot be written
// throws IoError here, before the report is made.
std::unique_ptr<ReportSink> OpenReportSink(const Options& options, Transcript& transcript);

// Appends a report line in the report's encoding: the bytes and CR LF, or
// UTF-8 through the lossless codec and LF. A long line goes a piece at a
// time, so that its UTF-8 form is never held whole.
//   "TP 7.2 g/dl, ", Shift-JIS -> "TP 7.2 g/dl, \r\n"
//   "\x81\xAB", UTF-8          -> "\xE2\x86\x93\n" (↓)
void AppendReportLine(SpooledBytes& out, std::string_view line, Encoding to);

}  // namespace qv::batch
