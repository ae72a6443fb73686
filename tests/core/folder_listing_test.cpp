// Listing a folder through the system seam: names as the program takes them
// (UTF-8 on Windows), folders told from files, and nothing for a folder that
// is not there.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/platform.h"
#include "support/systems.h"
#include "support/temp_dir.h"

namespace qv::platform {
namespace {

using qv::testing::PathOf;
using qv::testing::TempDir;
using Entries = std::vector<std::pair<std::string, bool>>;

// Sorts by name, then by the folder flag, so a listing compares equal whatever order the system
// gave its entries in. Duplicates are kept, so an entry listed twice would not match.
Entries Sorted(const std::vector<FolderEntry>& entries) {
  Entries sorted;
  for (const FolderEntry& entry : entries) sorted.emplace_back(entry.name, entry.is_folder);
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

TEST(ListFolder, GivesEveryEntryAndWhetherItIsAFolder) {
  const TempDir dir;
  qv::testing::WriteBytes(dir / "a.txt", "a");
  std::filesystem::create_directory(PathOf(dir / "sub"));
  std::filesystem::create_directory(PathOf(dir / "結果"));
  // Lies one level down: it must be missing from the listing of the parent and appear, without its
  // folder's name, in that of 結果.
  qv::testing::WriteBytes(dir / "結果/総蛋白.hl7", "");
  std::filesystem::create_directory(PathOf(dir / "empty"));

  const std::optional<std::vector<FolderEntry>> entries = ListFolder(dir / "");
  // Fatal, because the dereference below needs a value.
  ASSERT_TRUE(entries.has_value());
  // In the order Sorted gives, by bytes: 結果 starts with 0xE7 in UTF-8 and so comes after "sub".
  const Entries expected = {{"a.txt", false}, {"empty", true}, {"sub", true}, {"結果", true}};
  EXPECT_EQ(Sorted(*entries), expected);
  // With or without a separator at the end.
  EXPECT_EQ(Sorted(ListFolder(qv::testing::Utf8Of(dir.path())).value()), expected);
  EXPECT_EQ(Sorted(ListFolder(dir / "結果").value()), (Entries{{"総蛋白.hl7", false}}));
  // An empty folder gives an empty vector, not nullopt, on which value() would throw.
  EXPECT_EQ(Sorted(ListFolder(dir / "empty").value()), Entries{});
}

TEST(ListFolder, GivesNothingForAFolderThatIsNotThere) {
  const TempDir dir;
  qv::testing::WriteBytes(dir / "a.txt", "a");
  EXPECT_FALSE(ListFolder(dir / "missing").has_value());
  EXPECT_FALSE(ListFolder(dir / "missing/deeper").has_value());
  // A path that exists but is a file, or leads through one, also gives nullopt and no exception.
  EXPECT_FALSE(ListFolder(dir / "a.txt").has_value());
  EXPECT_FALSE(ListFolder(dir / "a.txt/x").has_value());
}

TEST(ListFolder, FollowsLinksAndReportsAFolderItMayNotRead) {
#ifdef _WIN32
  GTEST_SKIP() << "needs POSIX links and permissions";
#else
  const TempDir dir;
  std::filesystem::create_directory(PathOf(dir / "real"));
  std::filesystem::create_directory_symlink(PathOf(dir / "real"), PathOf(dir / "link"));
  // The target "gone" is never created, so following this link fails: it is still listed, but as
  // no folder.
  std::filesystem::create_symlink(PathOf(dir / "gone"), PathOf(dir / "dangling"));
  EXPECT_EQ(Sorted(ListFolder(dir / "").value()),
            (Entries{{"dangling", false}, {"link", true}, {"real", true}}));
  EXPECT_TRUE(ListFolder(dir / "link").has_value());
  EXPECT_FALSE(ListFolder(dir / "dangling").has_value());

  // A folder that may not be read is no missing folder (the superuser reads every one).
  std::filesystem::permissions(PathOf(dir / "real"), std::filesystem::perms::none);
  if (::geteuid() != 0) {
    try {
      ListFolder(dir / "real");
      // Records the failure without leaving the test, so the permissions are still restored below.
      ADD_FAILURE() << "listed a folder that may not be read";
    } catch (const IoError& error) {
      EXPECT_EQ(error.error_number(), EACCES);
    }
  }
  // Restored while dir still exists, since without these rights an ordinary user could not open
  // the folder even to clear it.
  std::filesystem::permissions(PathOf(dir / "real"), std::filesystem::perms::owner_all);
#endif
}

}  // namespace
}  // namespace qv::platform
