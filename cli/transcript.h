// What a run of the batch converter says, in the order it says it: the
// report for standard output and the messages for standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "platform/dialogs.h"
#include "text/textfile.h"

namespace qv::batch {

// Held until the run ends, so that a run that fails writes no report at all,
// and then written in order, so that with both streams on one file each
// message follows the report lines made before it. The report is spooled
// (memory up to a fixed amount, a scratch file beyond), so that a report of
// any size costs a fixed amount of memory.
//   report "A\r\n", message "m\n", report "B\r\n" -> out "A\r\nB\r\n", err "m\n";
//   with 2>&1: "A\r\nm\nB\r\n"
class Transcript {
 public:
  explicit Transcript(Console& console) : console_(console) {}

  // The report so far, to add to.
  SpooledBytes& report() { return report_; }
  void AddMessage(std::string utf8) { messages_.push_back({report_.size(), std::move(utf8)}); }

  // A point to come back to: RestartAt forgets what was said after it and
  // keeps what was said before (the database's messages, say).
  struct Mark {
    std::uint64_t report_size = 0;
    std::size_t message_count = 0;
  };
  Mark Here() const { return {report_.size(), messages_.size()}; }
  void RestartAt(const Mark& mark);

  // Writes the messages, and the report too when `with_report`. A report
  // that cannot be written is reported after the messages; false then. What
  // standard output took before such a failure stays written.
  bool WriteOut(bool with_report);

 private:
  struct Said {
    std::uint64_t report_size;  // how much of the report came before
    std::string text;
  };
  Console& console_;
  SpooledBytes report_;
  std::vector<Said> messages_;
};

// The program's messages, as it would show them, one per line in the
// transcript.
class TranscriptDialogs : public Dialogs {
 public:
  explicit TranscriptDialogs(Transcript& transcript) : transcript_(transcript) {}

  void Information(std::string_view message) override { Say(message); }
  ModalResult WarningConfirmation(std::string_view message) override {
    Say(message);
    return ModalResult::Yes;  // a batch run does not ask
  }
  void ErrorReport(std::string_view message) override;
  void CriticalNotice(std::string_view message) override { Say(message); }
  std::optional<ChosenFile> ChooseOpenFile(const FileDialogSetup&) override { return {}; }
  std::optional<ChosenFile> ChooseSaveFile(const FileDialogSetup&) override { return {}; }

  // A message of the batch converter's own, in UTF-8; the run fails.
  void Refuse(const std::string& utf8);

  bool failed = false;  // the run could not do its job
  bool spoke = false;   // a message was shown

 private:
  void Say(std::string_view message);

  Transcript& transcript_;
};

}  // namespace qv::batch
