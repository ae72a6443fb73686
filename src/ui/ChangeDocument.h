// How the main window runs a command that changes the document.
#pragma once

#include <functional>

#include "convert/document.h"
#include "interaction/dialogs.h"
#include "interaction/progress.h"
#include "ui/MemoDocument.h"

namespace qv::ui {

// Runs `command` on a staged copy of `document`'s lines. Its changes are
// written to the memo at once, as one undo step, and before each message it
// shows, so that a message stands over what the command did so far; an Error
// it throws ends in the error report, after the lines so far are written.
// With word wrap on, the command works on the displayed lines as they are
// when it starts, and each line it replaces takes that line's place in its
// paragraph. Each write puts only what changed since the last one into the
// memo: a command that shows many messages over a long text stays fast.
// Reading the memo's lines and writing them steps `progress`. A command the
// user stopped (Cancelled, from the command or from that reading and
// writing) leaves the memo as it was: what was written of it is taken back,
// and it leaves no step to redo.
void ChangeDocument(MemoDocument& document, Dialogs& dialogs,
                    const std::function<void(Document&, Dialogs&)>& command,
                    Progress& progress = Progress::None());

}  // namespace qv::ui
