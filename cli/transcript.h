// What a run of the batch converter says, in the order it says it: the
// report for standard output (or standard error) and the messages for
// standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console.h"
#include "interaction/dialogs.h"
#include "platform/platform.h"
#include "text/textfile.h"

namespace qv::batch {

// Held until the run ends, so that a run that fails writes no report at all,
// and then written in order, so that with both streams on one file each
// message follows the report lines made before it. The report and the
// messages are spooled (memory up to a fixed amount, a scratch file beyond),
// so that a run costs a fixed amount of memory however much it says.
//   report "A\r\n", message "m\n", report "B\r\n" -> out "A\r\nB\r\n", err "m\n";
//   with 2>&1: "A\r\nm\nB\r\n"
class Transcript {
 public:
  explicit Transcript(Console& console) : console_(console) {}

  // The report so far, to add to.
  SpooledBytes& report() { return report_; }
  // The stream the report goes to, where it goes to one: standard output, or
  // standard error where -o names it (it then keeps its order with the
  // messages there too).
  void SendReportTo(platform::Stream stream) { report_stream_ = stream; }
  platform::Stream report_stream() const { return report_stream_; }

  // What a message is: the critical notice is written only with the report
  // whose results it lists.
  enum class Kind : std::uint8_t { kMessage, kCriticalNotice };
  // A message in UTF-8, ending with its line end, after the report so far.
  void AddMessage(std::string_view utf8) { AddPiece(utf8, Kind::kMessage, false); }
  // A piece of a message; `more`: the message goes on in the next piece.
  void AddPiece(std::string_view utf8, Kind kind, bool more);
  // Whether anything was said.
  bool said() const { return messages_.size() > 0; }

  // A point to come back to: RestartAt forgets what was said after it and
  // keeps what was said before (the database's messages, say).
  struct Mark {
    std::uint64_t report_size = 0;
    std::uint64_t messages_size = 0;
  };
  Mark Here() const { return {report_.size(), messages_.size()}; }
  void RestartAt(const Mark& mark);

  // Writes the messages, and the report too when `with_report`; the
  // critical notice only with the report. A report that cannot be written
  // is reported after the messages, and its notice is not written; false
  // then. What the stream took before such a failure stays written.
  bool WriteOut(bool with_report);

 private:
  // The pieces of the messages, each a header (transcript.cpp) and its
  // UTF-8 bytes.
  static constexpr std::size_t kMessagesMemory = std::size_t{8} << 20;

  Console& console_;
  platform::Stream report_stream_ = platform::Stream::kOutput;
  SpooledBytes report_;
  SpooledBytes messages_{kMessagesMemory};
};

// The program's messages, as it would show them, one per line in the
// transcript.
class TranscriptDialogs : public Dialogs {
 public:
  explicit TranscriptDialogs(Transcript& transcript) : transcript_(transcript) {}

  void Information(std::string_view message) override { Say(message, Transcript::Kind::kMessage); }
  ModalResult WarningConfirmation(std::string_view message) override {
    Say(message, Transcript::Kind::kMessage);
    return ModalResult::Yes;  // a batch run does not ask
  }
  void ErrorReport(std::string_view message) override;
  void CriticalNotice(std::string_view message) override {
    Say(message, Transcript::Kind::kCriticalNotice);
  }
  void CriticalNoticeInPieces(const SpooledBytes& notice) override;
  std::optional<ChosenFile> ChooseOpenFile(const FileDialogSetup&) override { return {}; }
  std::optional<ChosenFile> ChooseSaveFile(const FileDialogSetup&) override { return {}; }

  // A message of the batch converter's own, in UTF-8; the run fails.
  void Refuse(const std::string& utf8);

  bool failed = false;  // the run could not do its job
  bool spoke = false;   // a message was shown

 private:
  // A Shift-JIS message, whose CR LF start new lines.
  void Say(std::string_view message, Transcript::Kind kind);

  Transcript& transcript_;
};

}  // namespace qv::batch
