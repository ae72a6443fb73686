#include "transcript.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

#include "interaction/error_messages.h"
#include "platform/errors.h"
#include "text/sjis.h"

namespace qv::batch {

namespace {

// How much of a long message is converted at once, and the most of the
// report or of a message written at once.
constexpr std::size_t kPieceBytes = std::size_t{256} << 10;

// A Shift-JIS message into the transcript as UTF-8, however long, a piece
// at a time: each CR LF starts a new line, every other byte goes through the
// lossless codec, and the message ends with a line end. A character or a
// CR LF that a piece's end cuts through waits for the next piece.
//   "a\r\nb" -> "a\nb\n"
class MessageWriter {
 public:
  MessageWriter(Transcript& transcript, Transcript::Kind kind)
      : transcript_(transcript), kind_(kind) {}

  void Add(std::string_view sjis) {
    while (!sjis.empty()) {
      const std::size_t take = std::min(sjis.size(), kPieceBytes);
      held_.append(sjis.substr(0, take));
      sjis.remove_prefix(take);
      if (held_.size() >= kPieceBytes) Write(false);
    }
  }
  void Finish() { Write(true); }

 private:
  void Write(bool last) {
    std::size_t size = held_.size();
    if (!last) {
      size = WholeCharacters(held_);
      if (size > 0 && held_[size - 1] == '\r') --size;  // its LF may come next
    }
    std::string utf8;
    std::string_view sjis = std::string_view(held_).substr(0, size);
    for (;;) {
      const std::size_t end = sjis.find("\r\n");
      AppendSjisToUtf8(utf8, sjis.substr(0, end));
      if (end == std::string_view::npos) break;
      utf8 += '\n';
      sjis.remove_prefix(end + 2);
    }
    if (last) utf8 += '\n';
    held_.erase(0, size);
    transcript_.AddPiece(utf8, kind_, !last);
  }

  Transcript& transcript_;
  Transcript::Kind kind_;
  std::string held_;
};

}  // namespace

// A piece's header as it is spooled: the report's size before it and the
// piece's size (eight bytes each, in the machine's order), its kind, and
// whether the message goes on.
constexpr std::size_t kHeaderBytes = 18;

void Transcript::AddPiece(std::string_view utf8, Kind kind, bool more) {
  char header[kHeaderBytes];
  const std::uint64_t report_size = report_.size();
  const std::uint64_t size = utf8.size();
  std::memcpy(header, &report_size, 8);
  std::memcpy(header + 8, &size, 8);
  header[16] = static_cast<char>(kind);
  header[17] = more ? 1 : 0;
  messages_.Append(std::string_view(header, kHeaderBytes));
  messages_.Append(utf8);
}

void Transcript::RestartAt(const Mark& mark) {
  if (mark.report_size == 0) {
    report_.Clear();
  } else if (report_.size() != mark.report_size) {
    // Nothing is reported before a mark in a run that restarts.
    throw std::logic_error("a restart keeps no report");
  }
  messages_.Truncate(mark.messages_size);
}

bool Transcript::WriteOut(bool with_report) {
  std::optional<std::string> failure;
  SpooledBytes::Reader report(report_);
  const auto write_report = [&](std::uint64_t end) {
    if (!with_report || failure) return;
    try {
      while (report.position() < end) {
        const auto most =
            static_cast<std::size_t>(std::min<std::uint64_t>(end - report.position(), kPieceBytes));
        console_.WriteReport(report_stream_, report.Next(most));
      }
    } catch (const IoError& e) {
      failure = SjisToUtf8(ErrorReportText(ErrorMessage(e))) + "\n";
    }
  };
  SpooledBytes::Reader messages(messages_);
  std::string text;  // the message so far, written once whole (or long)
  std::string piece;
  char header[kHeaderBytes];
  while (messages.Read(header, kHeaderBytes)) {
    std::uint64_t report_size = 0;
    std::uint64_t size = 0;
    std::memcpy(&report_size, header, 8);
    std::memcpy(&size, header + 8, 8);
    const auto kind = static_cast<Kind>(header[16]);
    const bool more = header[17] != 0;
    piece.resize(static_cast<std::size_t>(size));
    if (!messages.Read(piece.data(), piece.size())) throw std::logic_error("a message cut short");
    write_report(report_size);
    // The notice lists the results of the report: without the report, none.
    if (kind != Kind::kCriticalNotice || (with_report && !failure)) text += piece;
    if (more && text.size() < kPieceBytes) continue;
    if (!text.empty()) console_.WriteText(platform::Stream::kError, text);
    text.clear();
  }
  write_report(report_.size());
  if (failure) console_.WriteText(platform::Stream::kError, *failure);
  return !failure;
}

void TranscriptDialogs::CriticalNoticeInPieces(const SpooledBytes& notice) {
  MessageWriter writer(transcript_, Transcript::Kind::kCriticalNotice);
  SpooledBytes::Reader reader(notice);
  for (std::string_view piece; !(piece = reader.Next(kPieceBytes)).empty();) writer.Add(piece);
  writer.Finish();
  spoke = true;
}

void TranscriptDialogs::ErrorReport(std::string_view message) {
  Say(ErrorReportText(message), Transcript::Kind::kMessage);
  failed = true;
}

void TranscriptDialogs::Refuse(const std::string& utf8) {
  transcript_.AddMessage("quorvantil-batch: " + utf8 + "\n");
  failed = true;
}

void TranscriptDialogs::Say(std::string_view message, Transcript::Kind kind) {
  MessageWriter writer(transcript_, kind);
  writer.Add(message);
  writer.Finish();
  spoke = true;
}

}  // namespace qv::batch
