#include "database/item_database.h"

#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qv {

// Failures show the six fields, not the object's bytes.
void PrintTo(const Item& item, std::ostream* out) {
  *out << "{";
  for (int column = 0; column < Item::kFieldCount; ++column) {
    *out << (column ? ", " : "") << ::testing::PrintToString(item.Field(column));
  }
  *out << "}";
}

namespace {

Item Named(std::string name, std::string new_name = "") {
  return Item{std::move(name), std::move(new_name), "1", "u", "", ""};
}

TEST(Item, FieldsByColumnAreTheSixFieldsInOrder) {
  Item item{"Name", "NewName", "Order", "Unit", "Low", "High"};
  const Item& read = item;
  const char* const expected[] = {"Name", "NewName", "Order", "Unit", "Low", "High"};
  for (int column = 0; column < Item::kFieldCount; ++column) {
    EXPECT_EQ(read.Field(column), expected[column]) << column;
    item.Field(column) = std::to_string(column);
  }
  EXPECT_EQ(item, (Item{"0", "1", "2", "3", "4", "5"}));
}

// Records each observer call with the size of the list at that moment.
class LogObserver : public ItemDatabase::Observer {
 public:
  explicit LogObserver(const ItemDatabase& db) : db_(db) {}
  std::vector<std::string> log;

  void AboutToReset() override { Add("about to reset"); }
  void Reset() override { Add("reset"); }
  void AboutToInsert(std::size_t first, std::size_t count) override {
    Add("about to insert " + std::to_string(first) + "+" + std::to_string(count));
  }
  void Inserted() override { Add("inserted"); }
  void AboutToRemove(std::size_t index) override {
    Add("about to remove " + std::to_string(index) + " " + db_[index].Name);
  }
  void Removed() override { Add("removed"); }
  void Changed(std::size_t index) override {
    Add("changed " + std::to_string(index) + " " + db_[index].Name);
  }

 private:
  void Add(std::string entry) { log.push_back(entry + " [" + std::to_string(db_.size()) + "]"); }
  const ItemDatabase& db_;
};

TEST(ItemDatabase, TellsTheObserverBeforeAndAfterEveryChange) {
  ItemDatabase db;
  LogObserver observer(db);
  db.SetObserver(&observer);

  db.Append(Named("A"));
  db.Append(std::vector<Item>{Named("B"), Named("C")});
  db.Append(std::vector<Item>{});  // no change, no call
  db.Replace(1, Named("B2"));
  db.Remove(0);
  db.Clear();

  EXPECT_EQ(observer.log, (std::vector<std::string>{
                              "about to insert 0+1 [0]",
                              "inserted [1]",
                              "about to insert 1+2 [1]",
                              "inserted [3]",
                              "changed 1 B2 [3]",  // the new item is in place when told
                              "about to remove 0 A [3]",
                              "removed [2]",
                              "about to reset [2]",
                              "reset [0]",
                          }));
  db.SetObserver(nullptr);
  db.Append(Named("D"));  // no observer: nothing to tell
  EXPECT_EQ(observer.log.size(), 9u);
}

TEST(ItemDatabase, KeepsInsertionOrder) {
  ItemDatabase db;
  db.Append(Named("b"));
  db.Append(std::vector<Item>{Named("a"), Named("c")});
  db.Append(Named("A"));
  std::vector<std::string> names;
  for (const Item& item : db.items()) names.push_back(item.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "c", "A"}));
  db.Remove(1);
  db.Replace(0, Named("z"));
  names.clear();
  for (std::size_t i = 0; i < db.size(); ++i) names.push_back(db[i].Name);
  EXPECT_EQ(names, (std::vector<std::string>{"z", "c", "A"}));
}

TEST(ItemDatabase, ContainsNameComparesWholeNamesByteForByte) {
  ItemDatabase db;
  EXPECT_FALSE(db.ContainsName(""));
  db.Append(std::vector<Item>{Named("TP"), Named("\x91\x8D\x92`\x94\x92"), Named("")});
  EXPECT_TRUE(db.ContainsName("TP"));
  EXPECT_TRUE(db.ContainsName("\x91\x8D\x92`\x94\x92"));  // a double-byte name
  EXPECT_TRUE(db.ContainsName(""));                       // an empty name is a name
  EXPECT_FALSE(db.ContainsName("tp"));                    // case-sensitive
  EXPECT_FALSE(db.ContainsName("T"));
  EXPECT_FALSE(db.ContainsName("TP "));
  EXPECT_FALSE(db.ContainsName("\x91\x8D"));
  EXPECT_TRUE(db.ContainsName(std::string_view("TPX", 2)));  // a view, not a C string
}

// Names repeat once the editor renames an item to a name already there; the
// name stays present until its last carrier goes.
TEST(ItemDatabase, ContainsNameFollowsRenamesRemovalsAndClear) {
  ItemDatabase db;
  db.Append(std::vector<Item>{Named("A"), Named("B")});
  db.Replace(1, Named("A"));
  EXPECT_TRUE(db.ContainsName("A"));
  EXPECT_FALSE(db.ContainsName("B"));
  db.Remove(0);
  EXPECT_TRUE(db.ContainsName("A"));
  db.Replace(0, Named("A", "same name, other fields"));
  EXPECT_TRUE(db.ContainsName("A"));
  db.Remove(0);
  EXPECT_FALSE(db.ContainsName("A"));
  EXPECT_TRUE(db.empty());

  db.Append(Named("C"));
  db.Clear();
  EXPECT_FALSE(db.ContainsName("C"));
  db.Append(Named("C"));
  EXPECT_TRUE(db.ContainsName("C"));
}

// Random edits, checked against a count of the names kept beside the list:
// a few names that repeat often, and many names that grow the index, wrap
// around its slots and leave it again.
TEST(ItemDatabase, ContainsNameAgreesWithTheListUnderRandomEdits) {
  struct Case {
    std::vector<std::string> names;
    int steps;
    std::size_t clear_one_in;
  };
  std::vector<std::string> many;
  for (int i = 0; i < 600; ++i) many.push_back(std::string("N").append(std::to_string(i)));
  const Case cases[] = {
      {{"", "A", "B", "C", "a",
        "\x83"
        "A",
        "AB"},
       3000,
       20},
      {many, 40000, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.size());
    std::mt19937 random(12345);
    auto pick = [&](std::size_t n) {
      return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    auto name = [&] { return c.names[pick(c.names.size())]; };
    ItemDatabase db;
    std::map<std::string, int> carriers;  // how many items carry each name
    auto gone = [&](const std::string& n) {
      if (--carriers[n] == 0) carriers.erase(n);
    };
    for (int step = 0; step < c.steps; ++step) {
      std::size_t op = pick(20);
      if (db.size() > c.names.size() / 2 && op < 10) op = 19;  // names come and go
      if (pick(c.clear_one_in) == 0) {
        db.Clear();
        carriers.clear();
      } else if (op < 7) {
        const std::string n = name();
        db.Append(Named(n));
        ++carriers[n];
      } else if (op < 10) {
        std::vector<Item> batch(pick(5));
        for (Item& item : batch) ++carriers[(item = Named(name())).Name];
        db.Append(std::move(batch));
      } else if (op < 14 && !db.empty()) {
        const std::size_t i = pick(db.size());
        gone(db[i].Name);
        const std::string n = name();
        db.Replace(i, Named(n));
        ++carriers[n];
      } else if (!db.empty()) {
        const std::size_t i = pick(db.size());
        gone(db[i].Name);
        db.Remove(i);
      }
      if (c.names.size() < 10 || step % 97 == 0) {
        for (const std::string& n : c.names) {
          ASSERT_EQ(db.ContainsName(n), carriers.contains(n)) << "step " << step << " " << n;
        }
      }
    }
    for (const Item& item : db.items()) gone(item.Name);
    EXPECT_TRUE(carriers.empty());  // the count beside the list was right
  }
}

}  // namespace
}  // namespace qv
