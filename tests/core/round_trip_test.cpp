// Nothing is lost on the way through the system's files.
#include <random>

#include <gtest/gtest.h>

#include "convert/csv_import.h"
#include "convert/document.h"
#include "database/database_file.h"
#include "support/fake_dialogs.h"
#include "support/temp_dir.h"
#include "text/number.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace qv {
namespace {

using testing::FakeDialogs;
using testing::TempDir;
using testing::WriteBytes;

std::string RandomBytes(std::mt19937& random, std::size_t max_length, std::string_view excluded) {
  std::string text(random() % (max_length + 1), '\0');
  for (char& c : text) {
    do {
      c = static_cast<char>(random() % 256);
    } while (excluded.find(c) != std::string_view::npos);
  }
  return text;
}

// Any list whose fields hold no comma, CR or end-of-file byte (0x1A), whose
// number fields hold numbers or nothing and whose names differ, is saved and
// loaded back unchanged, in order.
TEST(RoundTrip, ADatabaseSavedAndLoadedIsTheSameList) {
  std::mt19937 random(17);
  const std::string_view excluded(",\r\x1a", 3);
  const std::vector<std::string> numbers = {"",   "1",   "0.001", "10", "6.5",
                                            "-2", "1e3", "1.",    ".5", " 7 "};
  TempDir dir;
  for (int round = 0; round < 20; ++round) {
    ItemDatabase database;
    for (int i = 0; i < 300; ++i) {
      Item item{RandomBytes(random, 12, excluded),  RandomBytes(random, 12, excluded),
                numbers[random() % numbers.size()], RandomBytes(random, 8, excluded),
                numbers[random() % numbers.size()], numbers[random() % numbers.size()]};
      if (!database.ContainsName(item.Name)) database.Append(std::move(item));
    }
    SaveDataBaseFile(dir / "db.edb", database);
    ItemDatabase loaded;
    FakeDialogs dialogs;
    LoadDataBaseFile(dir / "db.edb", loaded, dialogs, '.');
    EXPECT_EQ(dialogs.shown, std::vector<testing::Shown>{}) << "round " << round;
    ASSERT_EQ(loaded.items(), database.items()) << "round " << round;
  }
}

// With no known test, every line of any file becomes its name (the text
// before its first comma, or nothing) followed by the note.
TEST(RoundTrip, ACsvOfUnknownNamesGivesEachNameWithTheNote) {
  std::mt19937 random(23);
  TempDir dir;
  const ItemDatabase empty;
  for (int round = 0; round < 50; ++round) {
    std::string bytes;
    for (int i = 0; i < 200; ++i) bytes += RandomBytes(random, 30, "");
    WriteBytes(dir / "r.csv", bytes);
    std::vector<std::string> expected;
    ForEachLine(bytes, [&](std::string_view line) {
      const std::size_t comma = line.find(',');
      expected.push_back(std::string(comma == std::string_view::npos ? std::string_view()
                                                                     : line.substr(0, comma)) +
                         std::string(texts::kNotInDataBase));
    });
    LineDocument document({"old"});
    FakeDialogs dialogs;
    ASSERT_TRUE(ImportCsvFile(dir / "r.csv", empty, document, dialogs, {}));
    EXPECT_EQ(document.lines(), expected) << "round " << round;
    EXPECT_TRUE(dialogs.shown.empty());
  }
}

}  // namespace
}  // namespace qv
