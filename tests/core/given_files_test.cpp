#include "convert/given_files.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_dialogs.h"
#include "text/texts.h"

namespace qv {
namespace {

using qv::testing::FakeDialogs;
using qv::testing::Info;
using qv::testing::Shown;
using Kind = GivenFile::Kind;

TEST(ClassifyGivenFile, TellsDatabasesFromResultsByTheExtension) {
  struct Case {
    const char* path;
    Kind kind;
    const char* opened;
  };
  const Case cases[] = {
      {"results.csv", Kind::kResults, "results.csv"},
      {"pasted.txt", Kind::kResults, "pasted.txt"},
      {"x", Kind::kResults, "x"},
      {"", Kind::kResults, ""},
      {"x.edbx", Kind::kResults, "x.edbx"},
      {"a.edb/x", Kind::kResults, "a.edb/x"},  // a folder's dot is not the file's
      {".edb", Kind::kResults, ".edb"},        // a leading dot starts the name
      {"default.edb", Kind::kDataBase, "default.edb"},
      {"D:\\Lab\\A.EDB", Kind::kDataBase, "D:\\Lab\\A.EDB"},
      {"x.Edb", Kind::kDataBase, "x.Edb"},
      // A ranges file: the database it belongs to, which brings it along.
      {"dir/x.edr", Kind::kDataBase, "dir/x.edb"},
      {"X.EDR", Kind::kDataBase, "X.edb"},
      {"x.tar.edr", Kind::kDataBase, "x.tar.edb"},
      // Shift-JIS bytes before the extension stay as they are: 検査.edb
      {"\x8C\x9F\x8D\xB8.edr", Kind::kDataBase, "\x8C\x9F\x8D\xB8.edb"},
  };
  for (const Case& c : cases) {
    const GivenFile file = ClassifyGivenFile(c.path);
    EXPECT_EQ(file.kind, c.kind) << c.path;
    EXPECT_EQ(file.path, c.opened) << c.path;
  }
}

TEST(GivenFilesInOrder, OpensTheDatabasesFirstThenTheResultsEachInTheOrderGiven) {
  const std::vector<GivenFile> files =
      GivenFilesInOrder({"a.csv", "x.edb", "b.txt", "y.edr", "c.csv"});
  std::vector<std::string> paths;
  for (const GivenFile& file : files) paths.push_back(file.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"x.edb", "y.edb", "a.csv", "b.txt", "c.csv"}));
  EXPECT_EQ(files[1].kind, Kind::kDataBase);
  EXPECT_EQ(files[2].kind, Kind::kResults);
  EXPECT_TRUE(GivenFilesInOrder({}).empty());
}

// The first open dialog is answered with the file and the first filter,
// whatever the command's setup; everything else reaches the real dialogs.
TEST(GivenFileDialogs, AnswerTheFirstOpenDialogAndPassEverythingElseOn) {
  FakeDialogs real;
  GivenFileDialogs given(real, "results.csv");
  const FileDialogSetup setup{texts::kCsvExtension, texts::kCsvFilter, 2};
  const std::optional<ChosenFile> chosen = given.ChooseOpenFile(setup);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->path, "results.csv");
  EXPECT_EQ(chosen->filter_index, 1);
  EXPECT_TRUE(real.shown.empty());  // no dialog showed

  given.Information("i");
  real.confirmations = {ModalResult::No};
  EXPECT_EQ(given.WarningConfirmation("w"), ModalResult::No);
  given.ErrorReport("e");
  real.open_files = {std::nullopt};
  real.save_files = {"report.txt"};
  EXPECT_FALSE(given.ChooseOpenFile(setup));  // a second one is the user's
  const std::optional<ChosenFile> saved = given.ChooseSaveFile(setup);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->path, "report.txt");
  EXPECT_EQ(real.shown, (std::vector<Shown>{
                            Info("i"),
                            qv::testing::Warning("w"),
                            qv::testing::ErrorBox("e"),
                            {Shown::kOpenDialog, std::string(texts::kCsvFilter),
                             std::string(texts::kCsvExtension), 2},
                            {Shown::kSaveDialog, std::string(texts::kCsvFilter),
                             std::string(texts::kCsvExtension), 2},
                        }));
}

}  // namespace
}  // namespace qv
