#include "transcript.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "interaction/error_messages.h"
#include "platform/errors.h"
#include "text/sjis.h"

namespace qv::batch {

void Transcript::RestartAt(const Mark& mark) {
  if (mark.report_size == 0) {
    report_.Clear();
  } else if (report_.size() != mark.report_size) {
    // Nothing is reported before a mark in a run that restarts.
    throw std::logic_error("a restart keeps no report");
  }
  messages_.resize(mark.message_count);
}

bool Transcript::WriteOut(bool with_report) {
  std::optional<std::string> failure;
  std::uint64_t written = 0;
  const auto write_report = [&](std::uint64_t end) {
    if (!with_report || failure || end == written) return;
    try {
      report_.ForEach(written, end, [&](std::string_view piece) { console_.WriteOutput(piece); });
    } catch (const IoError& e) {
      failure = SjisToUtf8(ErrorReportText(ErrorMessage(e))) + "\n";
    }
    written = end;
  };
  for (const Said& said : messages_) {
    write_report(said.report_size);
    console_.WriteText(platform::Stream::kError, said.text);
  }
  write_report(report_.size());
  if (failure) console_.WriteText(platform::Stream::kError, *failure);
  return !failure;
}

void TranscriptDialogs::ErrorReport(std::string_view message) {
  Say(ErrorReportText(message));
  failed = true;
}

void TranscriptDialogs::Refuse(const std::string& utf8) {
  transcript_.AddMessage("quorvantil-batch: " + utf8 + "\n");
  failed = true;
}

void TranscriptDialogs::Say(std::string_view message) {
  std::string text;
  for (;;) {  // CR LF in a message starts a new line
    const auto end = message.find("\r\n");
    AppendSjisToUtf8(text, message.substr(0, end));
    text += '\n';
    if (end == std::string_view::npos) break;
    message.remove_prefix(end + 2);
  }
  transcript_.AddMessage(std::move(text));
  spoke = true;
}

}  // namespace qv::batch
