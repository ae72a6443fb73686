// Messages a command shows once it has ended, after its last line and its
// critical notice: each a fixed lead followed by the names gathered for it,
// so that a route that meets the same thing on many lines says it once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "database/name_table.h"
#include "interaction/dialogs.h"

namespace qv {

// Each name once, in the order it first came; one information box per lead,
// in the order each lead got its first name.
//   Add(kNoBandForAgeNote, "ALP"); Add(kNoBandForAgeNote, "Cr"); Add(kNoBandForAgeNote, "ALP");
//   Messages() -> {"次の項目には…判定しました: ALP, Cr"}
//   nothing added -> no message
class CommandNotes {
 public:
  void Add(std::string_view lead, std::string_view name);
  bool empty() const { return notes_.empty(); }

  // The messages, lead and names joined by ", ".
  std::vector<std::string> Messages() const;
  // Shows each of Messages() in an information box.
  void Show(Dialogs& dialogs) const;

 private:
  // The names in the order they came (their ids), each looked up at once
  // however many there are.
  struct Note {
    std::string lead;
    NameTable names;
  };
  std::vector<Note> notes_;
};

}  // namespace qv
