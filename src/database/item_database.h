// The item database: the user's ordered list of known tests. Order is
// insertion order; the list is never sorted. Every reader walks it from first
// to last, and every change is seen by the next reader at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/name_table.h"
#include "database/ranges.h"

namespace qv {

// One test. All six fields are text, parsed only when used.
struct Item {
  std::string Name;     // test name to match in incoming results
  std::string NewName;  // output name printed in the report line
  std::string Order;    // multiplier: a number or empty
  std::string Unit;
  std::string Low;   // lower limit: a number or empty
  std::string High;  // upper limit: a number or empty

  static constexpr int kFieldCount = 6;
  // Fields by column: 0 Name, 1 NewName, 2 Order, 3 Unit, 4 Low, 5 High.
  const std::string& Field(int column) const;
  std::string& Field(int column);

  friend bool operator==(const Item&, const Item&) = default;
};

class ItemDatabase {
 public:
  // Told of every change, so that a view over the list stays in step. The
  // "about to" calls come before the list changes, the others after.
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void AboutToReset() {}
    virtual void Reset() {}
    virtual void AboutToInsert(std::size_t /*first*/, std::size_t /*count*/) {}
    virtual void Inserted() {}
    virtual void AboutToRemove(std::size_t /*index*/) {}
    virtual void Removed() {}
    virtual void Changed(std::size_t /*index*/) {}
  };

  ItemDatabase() = default;
  explicit ItemDatabase(std::vector<Item> items) { Append(std::move(items)); }
  // There is one list: every reader and the editor's view share it.
  ItemDatabase(const ItemDatabase&) = delete;
  ItemDatabase& operator=(const ItemDatabase&) = delete;
  ItemDatabase(ItemDatabase&&) = default;
  ItemDatabase& operator=(ItemDatabase&&) = default;

  const std::vector<Item>& items() const { return items_; }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const Item& operator[](std::size_t i) const { return items_[i]; }

  // True when some item's Name equals `name`, byte for byte. Constant time.
  bool ContainsName(std::string_view name) const;

  // The reference intervals by sex and age and the critical limits of the
  // items' names: the rows of the ranges file beside the database file.
  // They go with the database (loaded, merged and saved with it) and follow
  // the items' names through the editing commands (item_editing.h); the list
  // itself never changes them, except Clear.
  const RangeTable& ranges() const { return ranges_; }
  RangeTable& ranges() { return ranges_; }

  // Empties the list and forgets every row of ranges().
  void Clear();

  // The list and its rows, taken out whole so that a command the user may
  // stop can put them back as they were.
  struct Contents {
    std::vector<Item> items;
    NameTable names;
    std::vector<std::size_t> carriers;
    RangeTable ranges;
  };
  // Empties the list and its rows as Clear does, and gives them.
  Contents TakeContents();
  // Puts back what TakeContents gave, in place of the list and rows there are.
  void RestoreContents(Contents contents);
  // Drops the items from `size` on (those appended since the list had `size`
  // items); the rows stay.
  void Truncate(std::size_t size);
  void Append(Item item);
  void Append(std::vector<Item> items);
  // Replaces item `i` in its place (the item dialog's change, an in-place rename).
  void Replace(std::size_t i, Item item);
  void Remove(std::size_t i);

  void SetObserver(Observer* observer) { observer_ = observer; }

 private:
  // Adds one carrier of `name`, or takes one away.
  void Carried(std::string_view name);
  void Dropped(std::string_view name);

  std::vector<Item> items_;
  // Every Name an item carried since the last Clear, and how many items
  // carry it now (names may repeat after edits; a name no item carries any
  // more stays, with none).
  NameTable names_;
  std::vector<std::size_t> carriers_;
  RangeTable ranges_;
  Observer* observer_ = nullptr;
};

}  // namespace qv
