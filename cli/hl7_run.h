// The batch converter's "hl7 MESSAGES" and "ss-mix2 ROOT": results from
// hospital systems, a file of HL7 result messages or one date of a patient
// in SS-MIX2 standardized storage, as the window's 開く(&O)... and its
// storage command convert them.
//   hl7 msg.hl7                                   -> the report of its one group
//   --patient 0000000022 --date 20240116 hl7 two.hl7  -> that patient's collection
//   --each out hl7 two.hl7                        -> out/0000000011_20240115.txt, ...
//   --patient 0001234567 ss-mix2 /srv/ssmix2      -> the newest date's current messages
//   --patient 0001234567 --date - ss-mix2 ROOT    -> those of the date not known
#pragma once

#include "database/item_database.h"
#include "input.h"
#include "layout_run.h"
#include "options.h"
#include "transcript.h"

namespace qv::batch {

// Converts the messages of `input` with `database` as the options ask,
// one group as a layout's (RunGroups). Messages the reader refuses stop the
// run, their line, segment and field named; so do messages without a result.
LayoutRunEnd RunMessages(const Options& options, const Input& input, const ItemDatabase& database,
                         TranscriptDialogs& dialogs, Transcript& transcript);

// Converts the current OML-11 messages of options.patient_text's date
// (options.date, "-" with options.date_unknown, the newest date with results
// without either) in the storage at options.input as one report. An ID that
// is not a storage ID is refused before any path is made of it; a wrong
// root, a patient or date without results, a damaged message or one of
// another patient stop the run with the storage's message. Where the
// messages of the date judge the patient differently (their sex or birth
// dates differ), the run is refused too, the reports listed: which one is
// right is for the staff to find out.
LayoutRunEnd RunStorage(const Options& options, const ItemDatabase& database,
                        TranscriptDialogs& dialogs, Transcript& transcript);

}  // namespace qv::batch
