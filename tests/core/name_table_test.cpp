#include "database/name_table.h"

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qv {
namespace {

constexpr std::uint32_t kNone = NameTable::kNone;

// Adds, in order, and the id each one gives; then lookups and what they find.
TEST(NameTable, GivesIdsInTheOrderNamesFirstCome) {
  struct Add {
    std::string name;
    std::uint32_t id;
  };
  const Add adds[] = {
      {"TP", 0},
      {"ALB", 1},
      {"TP", 0},                     // again: its first id
      {"", 2},                       // the empty name is a name
      {"tp", 3},                     // case-sensitive
      {"\x91\x8D\x92`\x94\x92", 4},  // double-byte
      {std::string("A\0B", 3), 5},   // a NUL byte inside
      {std::string("A\0C", 3), 6},   // differs after it
      {"ALB", 1},
      {std::string(40000, 'n'), 7},  // far longer than a word
  };
  NameTable table;
  EXPECT_EQ(table.Find("TP"), kNone);  // an empty table finds nothing
  EXPECT_EQ(table.Find(""), kNone);
  for (const Add& add : adds) {
    EXPECT_EQ(table.Add(add.name), add.id) << add.name.size();
    EXPECT_EQ(table.name(add.id), add.name);
  }
  EXPECT_EQ(table.size(), 8u);

  struct Lookup {
    std::string name;
    std::uint32_t id;
  };
  const Lookup lookups[] = {
      {"TP", 0},
      {"ALB", 1},
      {"", 2},
      {"tp", 3},
      {std::string("A\0C", 3), 6},
      {"T", kNone},    // a prefix
      {"TP ", kNone},  // a longer name
      {"Tp", kNone},
      {"A", kNone},         // stops at the NUL byte
      {"\x91\x8D", kNone},  // half a name
      {std::string(39999, 'n'), kNone},
      {std::string(40000, 'n'), 7},
  };
  for (const Lookup& lookup : lookups) {
    EXPECT_EQ(table.Find(lookup.name), lookup.id) << lookup.name;
    EXPECT_EQ(table.Find(lookup.name, NameTable::Hash(lookup.name)), lookup.id) << lookup.name;
  }
  EXPECT_EQ(table.Find(std::string_view("TPX", 2)), 0u);  // a view, not a C string
}

// Enough names to grow the slots many times: every name keeps its id and its
// bytes, and names never added are not found.
TEST(NameTable, KeepsEveryNameThroughGrowth) {
  NameTable table;
  std::vector<std::string> names;
  for (int i = 0; i < 100000; ++i) {
    names.push_back((i % 3 == 0 ? "\x83"
                                  "A"
                                : "N") +
                    std::to_string(i));
    ASSERT_EQ(table.Add(names.back()), static_cast<std::uint32_t>(i));
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(table.Find(names[i]), i);
    ASSERT_EQ(table.name(static_cast<std::uint32_t>(i)), names[i]);
    ASSERT_EQ(table.Add(names[i]), i);
    ASSERT_EQ(table.Find("M" + std::to_string(i)), kNone);
  }
  EXPECT_EQ(table.size(), names.size());
}

TEST(NameTable, ReserveAndClear) {
  NameTable table;
  table.Reserve(1000);
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.Add("A"), 0u);
  EXPECT_EQ(table.Add("B"), 1u);
  table.Clear();
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.Find("A"), kNone);
  EXPECT_EQ(table.Add("B"), 0u);  // ids start again
  table.Reserve(10);              // less than there is room for: nothing lost
  EXPECT_EQ(table.Find("B"), 0u);
}

// The lookup in steps, as a caller takes it: the candidate, checked against
// the name, then Find when it is not the name; the answer is always Find's.
TEST(NameTable, TheLookupInStepsGivesWhatFindGives) {
  NameTable table;
  std::mt19937 random(5);
  for (int i = 0; i < 5000; ++i) table.Add(std::to_string(random() % 20000));
  for (int i = 0; i < 20000; ++i) {
    const std::string name = std::to_string(i);
    const std::uint64_t hash = NameTable::Hash(name);
    table.Prefetch(hash);
    std::uint32_t id = table.Candidate(hash);
    if (id != kNone) {
      table.PrefetchWhere(id);
      table.PrefetchBytes(id);
      if (table.name(id) != name) id = table.Find(name, hash);
    }
    ASSERT_EQ(id, table.Find(name)) << name;
  }
}

// Every byte of a name counts in its hash, whatever the name's length: the
// short tails are read as overlapping words.
TEST(NameTable, EveryByteChangesTheHash) {
  for (std::size_t length = 1; length <= 40; ++length) {
    const std::string name(length, 'a');
    const std::uint64_t hash = NameTable::Hash(name);
    EXPECT_EQ(NameTable::Hash(std::string(length, 'a')), hash);
    std::set<std::uint64_t> seen{hash, NameTable::Hash(name + 'a'),
                                 NameTable::Hash(name.substr(1))};
    for (std::size_t at = 0; at < length; ++at) {
      std::string changed = name;
      changed[at] = 'b';
      seen.insert(NameTable::Hash(changed));
    }
    EXPECT_EQ(seen.size(), length + 3) << length;
  }
}

// A few short names fit inside a short string's own bytes; a view of one
// must still read the name after the table has moved.
TEST(NameTable, ViewsOfNamesSurviveAMoveOfTheTable) {
  auto table = std::make_unique<NameTable>();
  table->Add("AST");
  table->Add("TP");
  const std::string_view ast = table->name(0);
  const std::string_view tp = table->name(1);
  NameTable moved = std::move(*table);
  table.reset();  // the old table's bytes are gone
  EXPECT_EQ(ast, "AST");
  EXPECT_EQ(tp, "TP");
  EXPECT_EQ(moved.Find("TP"), 1u);
}

}  // namespace
}  // namespace qv
