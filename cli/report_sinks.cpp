#include "report_sinks.h"

#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "text/sjis.h"
#include "text/textfile.h"

namespace qv::batch {

namespace {

// Lines up to this long are made whole, in one go; longer ones a piece of
// about this size at a time.
constexpr std::size_t kWholeLineBytes = std::size_t{64} << 10;

// Whether `size` bytes of lines are written in place, in the sink's own
// bytes: Shift-JIS, at most a whole line's size at once.
bool InPlace(Encoding to, std::size_t size) {
  return to == Encoding::kShiftJis && size <= kWholeLineBytes;
}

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

// Report lines given in pieces, in the report's encoding, with buffers of
// its own that every line reuses. A line is the pieces joined: in UTF-8 a
// character whose bytes two pieces share is that character.
class PiecesEncoder {
 public:
  explicit PiecesEncoder(Encoding to) : to_(to) {}

  // The line's bytes for `write(std::string_view)`: at once where it is
  // short, else a piece of at most a few hundred kilobytes at a time,
  // Shift-JIS as it is, UTF-8 up to the last whole character of each piece
  // (what is left goes with the next), so that no copy of it is held whole.
  template <class Write>
  void Encode(std::initializer_list<std::string_view> pieces, Write&& write) {
    std::size_t size = 0;
    for (const std::string_view piece : pieces) size += piece.size();
    if (size <= kWholeLineBytes) {
      joined_.clear();
      for (const std::string_view piece : pieces) joined_.append(piece);
      utf8_.resize(3 * joined_.size() + 2);
      const char* const end = WriteReportLine(utf8_.data(), joined_, to_);
      return write(std::string_view(utf8_.data(), static_cast<std::size_t>(end - utf8_.data())));
    }
    if (to_ == Encoding::kShiftJis) {
      for (const std::string_view piece : pieces) {
        if (!piece.empty()) write(piece);
      }
      return write("\r\n");
    }
    joined_.clear();  // what is left of the pieces before, then the next part
    const auto convert = [&](std::size_t count) {
      utf8_.resize(3 * count);
      const char* const end =
          WriteSjisAsUtf8(std::string_view(joined_).substr(0, count), utf8_.data());
      write(std::string_view(utf8_.data(), static_cast<std::size_t>(end - utf8_.data())));
      joined_.erase(0, count);
    };
    for (std::string_view piece : pieces) {
      while (!piece.empty()) {
        const std::size_t take = std::min(piece.size(), kWholeLineBytes);
        joined_.append(piece.substr(0, take));
        piece.remove_prefix(take);
        if (joined_.size() >= kWholeLineBytes) convert(WholeCharacters(joined_));
      }
    }
    convert(joined_.size());
    write("\n");
  }
  void Encode(std::initializer_list<std::string_view> pieces, SpooledBytes& out) {
    Encode(pieces, [&](std::string_view bytes) { out.Append(bytes); });
  }

 private:
  Encoding to_;
  std::string joined_;
  std::string utf8_;
};

// A standard stream, through the transcript.
class StandardStreamSink : public ReportSink {
 public:
  StandardStreamSink(Transcript& transcript, Encoding to)
      : transcript_(transcript), to_(to), pieces_(to) {}
  void WriteLine(std::string_view line) override {
    AppendReportLine(transcript_.report(), line, to_);
  }
  void WritePieces(std::initializer_list<std::string_view> pieces) override {
    pieces_.Encode(pieces, transcript_.report());
  }
  char* LineRoom(std::size_t size) override {
    return InPlace(to_, size) ? transcript_.report().Room(size) : nullptr;
  }
  void LinesWritten(char* end) override { transcript_.report().SetEnd(end); }
  void Close() override {}

 private:
  Transcript& transcript_;
  Encoding to_;
  PiecesEncoder pieces_;
};

// A file, replaced only when everything is written (or, where the folder
// does not let it be replaced, written in place then).
class FileSink : public ReportSink {
 public:
  FileSink(const std::string& path, Encoding to) : writer_(path), to_(to), pieces_(to) {}
  void WriteLine(std::string_view line) override {
    if (line.size() > kWholeLineBytes) return WritePieces({line});
    line_.Clear();
    line_.SetEnd(WriteReportLine(line_.Room(3 * line.size() + 2), line, to_));
    writer_.Write(line_);
  }
  void WritePieces(std::initializer_list<std::string_view> pieces) override {
    pieces_.Encode(pieces, [&](std::string_view bytes) { writer_.Write(bytes); });
  }
  char* LineRoom(std::size_t size) override {
    return InPlace(to_, size) ? writer_.Room(size) : nullptr;
  }
  void LinesWritten(char* end) override { writer_.SetEnd(end); }
  void Close() override { writer_.Commit(); }

 private:
  SafeFileWriter writer_;
  Encoding to_;
  FileBytes line_;
  PiecesEncoder pieces_;
};

// One of the program's own descriptors, given by name: written as it is
// (appending where it appends), only once the whole report is there.
class DescriptorSink : public ReportSink {
 public:
  DescriptorSink(platform::File file, Encoding to) : file_(std::move(file)), to_(to), pieces_(to) {}
  void WriteLine(std::string_view line) override { AppendReportLine(report_, line, to_); }
  void WritePieces(std::initializer_list<std::string_view> pieces) override {
    pieces_.Encode(pieces, report_);
  }
  char* LineRoom(std::size_t size) override {
    return InPlace(to_, size) ? report_.Room(size) : nullptr;
  }
  void LinesWritten(char* end) override { report_.SetEnd(end); }
  void Close() override {
    report_.ForEach(0, report_.size(),
                    [&](std::string_view piece) { file_.Write(piece.data(), piece.size()); });
    file_.Close();
  }

 private:
  platform::File file_;
  Encoding to_;
  PiecesEncoder pieces_;
  SpooledBytes report_;
};

}  // namespace

void AppendReportLine(SpooledBytes& out, std::string_view line, Encoding to) {
  if (line.size() > kWholeLineBytes) return PiecesEncoder(to).Encode({line}, out);
  out.SetEnd(WriteReportLine(out.Room(3 * line.size() + 2), line, to));
}

std::optional<platform::Stream> ReportStream(const Options& options) {
  if (!options.output || *options.output == "-" ||
      platform::NamesStandardStream(*options.output, platform::Stream::kOutput)) {
    return platform::Stream::kOutput;
  }
  if (platform::NamesStandardStream(*options.output, platform::Stream::kError)) {
    return platform::Stream::kError;
  }
  return std::nullopt;
}

std::unique_ptr<ReportSink> OpenReportSink(const Options& options, Transcript& transcript) {
  if (const std::optional<platform::Stream> stream = ReportStream(options)) {
    transcript.SendReportTo(*stream);
    return std::make_unique<StandardStreamSink>(transcript, options.to);
  }
  if (std::optional<platform::File> file = platform::File::OpenDescriptorName(*options.output)) {
    return std::make_unique<DescriptorSink>(std::move(*file), options.to);
  }
  return std::make_unique<FileSink>(*options.output, options.to);
}

}  // namespace qv::batch
