// Files given to the program from outside its menus: named on its command
// line (Explorer's "Open with", a file dropped on the program's icon, the
// desktop's file manager) or dropped on the main window. Each is opened by
// the menu command that opens its kind, as if the user had chosen it in that
// command's open dialog with the first filter.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interaction/dialogs.h"

namespace qv {

struct GivenFile {
  enum class Kind {
    kResults,   // opened as "開く(&O)..." opens it
    kDataBase,  // loaded as "データベース読込(&B)..." loads it
  };
  Kind kind;
  std::string path;  // the file the command opens
};

// What a given file is, by its name's extension, in any case. A ranges file
// stands for the database file it belongs to, whose ranges come with it.
//   "results.csv", "pasted.txt", "x", "a.edb/x"  -> kResults, the same path
//   "default.edb", "D:\\Lab\\A.EDB"              -> kDataBase, the same path
//   "dir/x.edr", "X.EDR"                         -> kDataBase "dir/x.edb", "X.edb"
GivenFile ClassifyGivenFile(std::string path);

// The given files in the order they are opened: every database first, so
// that results given with a database are made with it, then every result
// file; each kind in the order given.
//   {"a.csv", "x.edb", "b.csv"} -> x.edb, a.csv, b.csv
std::vector<GivenFile> GivenFilesInOrder(std::vector<std::string> paths);

// Dialogs for a command that opens a given file: its open dialog answers at
// once with the file and the first filter, as the user would choose them;
// every message, and any later file dialog, goes to `dialogs`.
class GivenFileDialogs : public Dialogs {
 public:
  GivenFileDialogs(Dialogs& dialogs, std::string path);

  void Information(std::string_view message) override;
  ModalResult WarningConfirmation(std::string_view message) override;
  void ErrorReport(std::string_view message) override;
  void CriticalNotice(std::string_view message) override;
  std::optional<ChosenFile> ChooseOpenFile(const FileDialogSetup& setup) override;
  std::optional<ChosenFile> ChooseSaveFile(const FileDialogSetup& setup) override;

 private:
  Dialogs& dialogs_;
  std::optional<std::string> path_;  // until the open dialog has answered
};

}  // namespace qv
