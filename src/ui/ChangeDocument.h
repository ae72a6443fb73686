// How the main window runs a command that changes the document.
#pragma once

#include <functional>

#include "convert/document.h"
#include "interaction/dialogs.h"
#include "interaction/progress.h"
#include "ui/MemoDocument.h"

namespace qv::ui {

class Memo;

// Runs `command` on a staged copy of the lines of the document `memo` shows.
// Its changes are written into a document of its own (Memo::NewDocument),
// which the memo shows before each message the command shows, so that a
// message stands over what the command did so far, and at the end, as one
// undo step (Memo::CommandDone); an Error it throws ends in the error
// report, after the lines so far are written. With word wrap on, the
// command works on the displayed lines as they are when it starts, and
// each line it replaces takes that line's place in its paragraph. Each
// write puts only what changed since the last one in: a command that shows
// many messages over a long text stays fast. Reading the memo's lines,
// writing them and laying out the long paragraphs among them step
// `progress`, and the memo shows the new document only once its last step
// is taken (Progress::Committing). A command the user stopped (Cancelled,
// from the command or from that reading and writing) leaves the memo as it
// was, showing the document it showed, with its undo steps: its own
// document is dropped.
void ChangeDocument(Memo& memo, Dialogs& dialogs,
                    const std::function<void(Document&, Dialogs&)>& command,
                    Progress& progress = Progress::None());

}  // namespace qv::ui
