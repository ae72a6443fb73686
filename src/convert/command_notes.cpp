#include "convert/command_notes.h"

#include <algorithm>

#include "text/texts.h"

namespace qv {

void CommandNotes::Add(std::string_view lead, std::string_view name) {
  auto note =
      std::find_if(notes_.begin(), notes_.end(), [&](const Note& n) { return n.lead == lead; });
  if (note == notes_.end()) note = notes_.insert(notes_.end(), Note{std::string(lead), {}});
  note->names.Add(name);
}

std::vector<std::string> CommandNotes::Messages() const {
  std::vector<std::string> messages;
  for (const Note& note : notes_) {
    std::string message = note.lead;
    for (std::size_t i = 0; i < note.names.size(); ++i) {
      if (i > 0) message += texts::kNoteNameSeparator;
      message += note.names.name(static_cast<std::uint32_t>(i));
    }
    messages.push_back(std::move(message));
  }
  return messages;
}

void CommandNotes::Show(Dialogs& dialogs) const {
  for (const std::string& message : Messages()) dialogs.Information(message);
}

}  // namespace qv
