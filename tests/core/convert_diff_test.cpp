// The shipped CSV import and in-place conversion against the step-by-step
// routes, on generated databases, files and documents: the same lines, the
// same messages in the same order, the same error and the same document after
// it.
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "convert/convert_text.h"
#include "convert/csv_import.h"
#include "interaction/error_messages.h"
#include "support/fake_dialogs.h"
#include "support/reference_routes.h"
#include "support/temp_dir.h"
#include "text/number.h"
#include "text/texts.h"

#if defined(__SANITIZE_ADDRESS__)
// Divides the round counts of the tests below, so 2 turns 20000 rounds into 10000. __has_feature
// is asked in a nested #if, because a preprocessor that lacks it cannot parse the call even behind
// a defined() test on the same line.
constexpr int kScale = 2;  // the sanitizer build runs fewer cases
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kScale = 2;
#else
constexpr int kScale = 1;
#endif
#else
constexpr int kScale = 1;
#endif

namespace qv {
namespace {

using qv::testing::FakeDialogs;
using qv::testing::TempDir;
using qv::testing::WriteBytes;

// The cases come from one random engine, so in a given build a seed replays the same databases,
// lines and options. Adding, dropping or reordering a draw shifts the ones after it and so changes
// the later rounds too.
class Generator {
 public:
  explicit Generator(std::uint32_t seed) : random_(seed) {}

  // n must not be 0, as the remainder would be undefined. The result lies in 0 to n - 1.
  std::size_t Below(std::size_t n) { return random_() % n; }
  // Below(100) yields 0 to 99, so Chance(12) holds for the 12 values from 0 to 11.
  bool Chance(int percent) { return static_cast<int>(Below(100)) < percent; }
  // The list must not be empty, and it must outlive the use of the result, which refers into it.
  template <class T>
  const T& Pick(const std::vector<T>& from) {
    return from[Below(from.size())];
  }

  // Names: ASCII pieces that sit inside each other, double-byte characters
  // whose second byte is an ASCII letter or 0x5C, spaces at either end,
  // empty names and repeats.
  std::string Name(const std::vector<Item>& so_far) {
    // Repeats an earlier name as it stands; this is the direct source of duplicate names in a
    // database. The first item has nothing to repeat.
    if (!so_far.empty() && Chance(12)) return Pick(so_far).Name;
    if (Chance(6)) return "";
    // The escapes are split from the letters after them because a hex escape would take A or B as
    // a further digit. The lone 0x83 can also join the next piece: followed by "A" it gives the
    // same bytes as the double-byte piece above.
    static const std::vector<std::string> pieces = {"TP",
                                                    "T",
                                                    "P",
                                                    "A",
                                                    "AB",
                                                    "B",
                                                    "ALB",
                                                    "Na",
                                                    "K",
                                                    "1",
                                                    "\x83"
                                                    "A",
                                                    "\x83"
                                                    "B",
                                                    "\x95\\",
                                                    "\x82\xA0",
                                                    "A-",
                                                    "\x83"};
    std::string name;
    const std::size_t count = 1 + Below(3);
    for (std::size_t i = 0; i < count; ++i) name += Pick(pieces);
    if (Chance(8)) name.insert(0, " ");
    if (Chance(8)) name += ' ';
    // Puts a space inside the name, so that a space in the text does not have to mean the end of a
    // name.
    if (Chance(2)) name += " X";
    return name;
  }

  // An entry listed twice is drawn twice as often: an order of "1" comes up in 2 of 11 draws. An
  // order of 1e4000 is still usable by itself, but times a value of 1e4000 it overflows, which is
  // how the overflow cases arise.
  Item MakeItem(const std::vector<Item>& so_far) {
    static const std::vector<std::string> new_names = {"TP", "", "\x91\x8D\x92`\x94\x92", "N"};
    static const std::vector<std::string> orders = {"1",  "1", "10", "0.1",    "",       "x",
                                                    "-2", "0", " 3", "1e4000", "1e-4000"};
    static const std::vector<std::string> units = {"g/dl", "", "u", "\x83\xCAL"};
    static const std::vector<std::string> limits = {"", "", "5", "6.5", "-1", "1e4000", "abc"};
    Item item;
    item.Name = Name(so_far);
    item.NewName = Pick(new_names);
    item.Order = Pick(orders);
    item.Unit = Pick(units);
    item.Low = Pick(limits);
    item.High = Pick(limits);
    return item;
  }

  ItemDatabase Database(std::size_t max_items) {
    // Built in a plain vector first, because MakeItem needs the items so far to repeat their
    // names. The count runs from 0 to max_items inclusive, so empty databases occur too.
    std::vector<Item> items;
    const std::size_t count = Below(max_items + 1);
    for (std::size_t i = 0; i < count; ++i) items.push_back(MakeItem(items));
    ItemDatabase database;
    for (Item& item : items) database.Append(std::move(item));
    return database;
  }

  std::string Value() {
    static const std::vector<std::string> values = {
        "7.2", "3", "-1", "0", "1e4000", "x", "<0.1", "", "6.5", "1,5", "\x81@5", "5E-5", "."};
    return Pick(values);
  }

  std::string Spaces() { return std::string(1 + Below(3), ' '); }

  // A line of pasted text: names, values, spaces and other bytes.
  std::string TextLine(const ItemDatabase& database) {
    std::string line;
    if (Chance(40)) line += Spaces();
    const std::size_t tokens = Below(8);
    for (std::size_t i = 0; i < tokens; ++i) {
      // Of the ten kinds, 0 to 3 give a name, 4 to 6 a value, 7 one of the odd pieces and 8 to 9 a
      // random byte. With an empty database the kinds 0 to 3 fall through to a value.
      const std::size_t kind = Below(10);
      if (kind < 4 && !database.empty()) {
        line += database[Below(database.size())].Name;
      } else if (kind < 7) {
        line += Value();
      } else if (kind < 8) {
        // The NUL is built with a count, since the literal "\0" would convert to an empty string.
        static const std::vector<std::string> others = {"\t",
                                                        "\x81@",
                                                        "X",
                                                        "\x83",
                                                        "\x83"
                                                        "A",
                                                        "g/dl",
                                                        "\r",
                                                        std::string(1, '\0')};
        line += Pick(others);
      } else {
        line += static_cast<char>(Below(256));
      }
      // One token in five gets no spaces after it and runs into the next, which breaks the
      // delimiting of a name or value.
      if (Chance(80)) line += Spaces();
    }
    if (Chance(3)) {
      // Past 4096 bytes: a match before byte 4096, or a name across it.
      std::string filler(4096 - 4 - Below(8), Chance(50) ? 'x' : ' ');
      // The filler is 4085 to 4092 bytes long. With 4092 in front of " TP 7.2" the name sits at
      // offsets 4093 and 4094 and the value starts at 4096. The other form calls TextLine again
      // for the tail; that happens in about 3 of 200 lines, so the recursion soon ends.
      line = Chance(50) ? line + filler + TextLine(database) : filler + line;
    }
    return line;
  }

  // A line of a result file: a name, a comma, a value, or odd bytes.
  std::string CsvLine(const ItemDatabase& database) {
    std::string line;
    if (Chance(75) && !database.empty()) {
      line = database[Below(database.size())].Name;
    } else if (Chance(50)) {
      // A fresh name is mostly one the database lacks. With an empty list Name has nothing to
      // repeat; when this branch is missed as well, the name stays empty.
      line = Name({});
    }
    // Without the comma the name and value run together, and the import takes the whole line as
    // the value of an empty name.
    if (Chance(90)) line += ',';
    line += Value();
    if (Chance(5)) line += "," + Value();
    // The random byte may be a CR or 0x1A, which ends the line or the file early.
    if (Chance(5)) line += static_cast<char>(Below(256));
    return line;
  }

  // The first member turns the high and low marks on. A braced list is evaluated from left to
  // right, so the two draws keep their order.
  ConvertOptions Options() { return {Chance(60), Chance(85) ? '.' : ','}; }

 private:
  std::mt19937 random_;
};

// What a route left behind.
struct Outcome {
  std::vector<std::string> lines;
  std::vector<qv::testing::Shown> shown;
  std::string error;
  // Stays false when the route throws, since the assignment is then not reached.
  bool returned = false;
};

// Runs `route(document, dialogs)` on a document holding `before`.
template <class Route>
Outcome RunRoute(const std::vector<std::string>& before, Route route) {
  Outcome outcome;
  FakeDialogs dialogs;
  LineDocument document(before);
  // Only Error is turned into an outcome; another exception type leaves the function and fails the
  // test.
  try {
    outcome.returned = route(document, dialogs);
  } catch (const Error& e) {
    outcome.error = ErrorMessage(e);
  }
  // Copied after the catch, so the lines and messages a failed route left behind are compared as
  // well.
  outcome.lines = document.lines();
  outcome.shown = dialogs.shown;
  return outcome;
}

// How much of each kind the generated cases held: a guard against a
// generator that stops producing what the comparison is about.
struct Seen {
  std::size_t matches = 0, duplicates = 0, overflows = 0, not_numbers = 0;
  void Note(const Outcome& o, std::string_view not_found) {
    for (const std::string& line : o.lines) {
      // A line that does not end in the not-found text counts as a match. The size test comes
      // first because the subtraction after it would wrap on a shorter line.
      if (line.size() < not_found.size() ||
          line.compare(line.size() - not_found.size(), not_found.size(), not_found) != 0) {
        ++matches;
      }
    }
    duplicates += o.shown.size();
    // The comparison adds 0 or 1. An error other than the overflow goes to not_numbers below.
    overflows += o.error == ErrorMessage(OverflowError());
    not_numbers += !o.error.empty() && o.error != ErrorMessage(OverflowError());
  }
  void ExpectAll() const {
    EXPECT_GT(matches, 0u);
    EXPECT_GT(duplicates, 0u);
    EXPECT_GT(overflows, 0u);
    EXPECT_GT(not_numbers, 0u);
  }
};

// Both routes start from the same lines, each with its own document and dialogs, so neither sees
// the other's changes. The lambdas return true only to fit RunRoute, so `returned` is not compared
// here.
TEST(ConvertDiffTest, InPlaceConversionAgreesWithTheSteps) {
  Generator generate(20240517);
  Seen seen;
  for (int round = 0; round < 20000 / kScale; ++round) {
    // Rounds 0, 10, 20 and so on may have up to 60 items, the others up to 10.
    const ItemDatabase database = generate.Database(round % 10 == 0 ? 60 : 10);
    std::vector<std::string> lines(1 + generate.Below(6));
    for (std::string& line : lines) line = generate.TextLine(database);
    const ConvertOptions options = generate.Options();

    const Outcome expected = RunRoute(lines, [&](Document& document, FakeDialogs& dialogs) {
      testing::reference::ConvertDocument(database, document, dialogs, options);
      return true;
    });
    const Outcome actual = RunRoute(lines, [&](Document& document, FakeDialogs& dialogs) {
      ConvertDocument(database, document, dialogs, options);
      return true;
    });
    // Counted from the reference outcome, so the tallies do not depend on the code under test.
    seen.Note(expected, texts::kNotInDataBase);

    // ASSERT stops at the first round that differs, and the round number tells where to look in
    // the seeded sequence.
    ASSERT_EQ(actual.lines, expected.lines) << "round " << round;
    ASSERT_EQ(actual.shown, expected.shown) << "round " << round;
    ASSERT_EQ(actual.error, expected.error) << "round " << round;
  }
  seen.ExpectAll();
}

TEST(ConvertDiffTest, CsvImportAgreesWithTheSteps) {
  Generator generate(7);
  Seen seen;
  TempDir dir;
  const std::string path = dir / "results.csv";
  // CR LF is listed three times, so it ends three lines in five.
  static const std::vector<std::string> line_ends = {"\r\n", "\r\n", "\r\n", "\r", "\n"};
  for (int round = 0; round < 5000 / kScale; ++round) {
    const ItemDatabase database = generate.Database(round % 10 == 0 ? 60 : 10);
    std::string bytes;
    const std::size_t count = generate.Below(8);
    for (std::size_t i = 0; i < count; ++i) {
      bytes += generate.CsvLine(database);
      // Lines are always separated, but the last one goes without a line end in one file of five.
      if (i + 1 < count || generate.Chance(80)) bytes += generate.Pick(line_ends);
    }
    // The + 1 allows the position after the last byte and keeps the argument of Below above 0 for
    // an empty file.
    if (generate.Chance(3)) bytes.insert(generate.Below(bytes.size() + 1), "\x1A");
    WriteBytes(path, bytes);
    const ConvertOptions options = generate.Options();

    // Old lines in the document show whether both routes clear it before they append.
    const std::vector<std::string> before = {"old", "lines"};
    const Outcome expected = RunRoute(before, [&](Document& document, FakeDialogs& dialogs) {
      return testing::reference::ImportCsvFile(path, database, document, dialogs, options);
    });
    const Outcome actual = RunRoute(before, [&](Document& document, FakeDialogs& dialogs) {
      return ImportCsvFile(path, database, document, dialogs, options);
    });
    seen.Note(expected, texts::kNotInDataBase);

    ASSERT_EQ(actual.lines, expected.lines) << "round " << round;
    ASSERT_EQ(actual.shown, expected.shown) << "round " << round;
    ASSERT_EQ(actual.error, expected.error) << "round " << round;
    ASSERT_EQ(actual.returned, expected.returned) << "round " << round;
  }
  seen.ExpectAll();
}

// Many names in one automaton: names inside names, shared prefixes and
// suffixes, and lines dense with them.
TEST(ConvertDiffTest, LargeDatabaseOfOverlappingNames) {
  Generator generate(99);
  std::vector<Item> items;
  // "ab" has the same bytes as "a" followed by "b", so different draws can give equal names as
  // well as nested ones.
  static const std::vector<std::string> letters = {"a", "b",
                                                   "\x83"
                                                   "a",
                                                   " ", "ab"};
  for (int i = 0; i < 400; ++i) {
    std::string name;
    const std::size_t length = 1 + generate.Below(5);
    for (std::size_t k = 0; k < length; ++k) name += generate.Pick(letters);
    // The new name carries the index, so a differing line shows which item was chosen. Order 1 and
    // empty limits keep these items from raising errors, which this test does not catch.
    items.push_back({name, "N" + std::to_string(i), "1", "u", "", ""});
  }
  ItemDatabase database;
  for (const Item& item : items) database.Append(item);
  for (int round = 0; round < 400 / kScale; ++round) {
    std::vector<std::string> lines(4);
    for (std::string& line : lines) {
      const std::size_t length = generate.Below(60);
      for (std::size_t k = 0; k < length; ++k) line += generate.Pick(letters);
      // Gives a name that ends the random part a space after it and a value to read.
      line += " 1 ";
    }
    const ConvertOptions options = generate.Options();
    LineDocument expected(lines);
    LineDocument actual(lines);
    FakeDialogs expected_dialogs;
    FakeDialogs actual_dialogs;
    testing::reference::ConvertDocument(database, expected, expected_dialogs, options);
    ConvertDocument(database, actual, actual_dialogs, options);
    ASSERT_EQ(actual.lines(), expected.lines()) << "round " << round;
    ASSERT_EQ(actual_dialogs.shown, expected_dialogs.shown) << "round " << round;
  }
}

}  // namespace
}  // namespace qv
