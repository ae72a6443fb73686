#include "database/item_database.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <iterator>
#include <utility>

#include "text/memory.h"

namespace qv {

namespace {

constexpr std::string Item::*kFields[Item::kFieldCount] = {
    &Item::Name, &Item::NewName, &Item::Order, &Item::Unit, &Item::Low, &Item::High,
};

std::uint64_t HashName(std::string_view name) { return std::hash<std::string_view>()(name); }

constexpr std::uint64_t Fragment(std::uint64_t hash) { return hash >> 32; }
constexpr std::size_t EntryOf(std::uint64_t slot) { return (slot & 0xFFFFFFFF) - 1; }
constexpr std::uint64_t MakeSlot(std::uint64_t hash, std::size_t entry) {
  return Fragment(hash) << 32 | (entry + 1);
}

}  // namespace

const std::string& Item::Field(int column) const {
  assert(column >= 0 && column < kFieldCount);
  return this->*kFields[column];
}

std::string& Item::Field(int column) {
  assert(column >= 0 && column < kFieldCount);
  return this->*kFields[column];
}

// The name index. Slots are probed linearly from the hash's lower bits; at
// most half of them are used. An entry that goes is replaced by the last one,
// so the entries stay packed.

std::size_t ItemDatabase::NameIndex::FindSlot(std::string_view name, std::uint64_t hash) const {
  if (slots_.empty()) return kNone;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint64_t slot = slots_[i];
    if (slot == 0) return kNone;
    if (Fragment(slot) == Fragment(hash) && entries_[EntryOf(slot)].name == name) return i;
  }
}

std::size_t ItemDatabase::NameIndex::FreeSlot(std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  return i;
}

void ItemDatabase::NameIndex::Rehash(std::size_t count) {
  std::size_t size = 16;
  while (size < 2 * count) size *= 2;
  if (size <= slots_.size()) return;
  AssignLarge(slots_, size, std::uint64_t{0});
  for (std::size_t e = 0; e < entries_.size(); ++e) {
    slots_[FreeSlot(entries_[e].hash)] = MakeSlot(entries_[e].hash, e);
  }
}

void ItemDatabase::NameIndex::Reserve(std::size_t count) {
  if (count > entries_.capacity()) {
    ReserveLarge(entries_, std::max(count, entries_.capacity() * 3 / 2));
  }
  Rehash(count);
}

bool ItemDatabase::NameIndex::Contains(std::string_view name) const {
  return FindSlot(name, HashName(name)) != kNone;
}

void ItemDatabase::NameIndex::Add(std::string_view name) {
  const std::uint64_t hash = HashName(name);
  if (const std::size_t i = FindSlot(name, hash); i != kNone) {
    ++entries_[EntryOf(slots_[i])].count;
    return;
  }
  assert(entries_.size() < 0xFFFFFFFF);
  Reserve(entries_.size() + 1);
  slots_[FreeSlot(hash)] = MakeSlot(hash, entries_.size());
  entries_.push_back(Entry{std::string(name), hash, 1});
}

void ItemDatabase::NameIndex::Remove(std::string_view name) {
  std::size_t i = FindSlot(name, HashName(name));
  assert(i != kNone);
  if (i == kNone) return;
  const std::size_t entry = EntryOf(slots_[i]);
  if (--entries_[entry].count > 0) return;

  // Empty the slot, moving back later slots of the same run that may not
  // stay behind the gap (linear probing keeps no tombstones).
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t j = (i + 1) & mask; slots_[j] != 0; j = (j + 1) & mask) {
    const std::size_t home = entries_[EntryOf(slots_[j])].hash & mask;
    // The slot may move to the gap at i when its home is not in (i, j].
    const bool home_in_between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (!home_in_between) {
      slots_[i] = slots_[j];
      i = j;
    }
  }
  slots_[i] = 0;

  // Fill the entry's place with the last entry and point its slot there.
  const std::size_t last = entries_.size() - 1;
  if (entry != last) {
    std::size_t s = entries_[last].hash & mask;
    while (EntryOf(slots_[s]) != last) s = (s + 1) & mask;
    slots_[s] = MakeSlot(entries_[last].hash, entry);
    entries_[entry] = std::move(entries_[last]);
  }
  entries_.pop_back();
}

void ItemDatabase::NameIndex::Clear() {
  entries_.clear();
  slots_.clear();  // the next names grow a table in proportion to their number
}

bool ItemDatabase::ContainsName(std::string_view name) const { return names_.Contains(name); }

void ItemDatabase::Clear() {
  if (observer_) observer_->AboutToReset();
  items_.clear();
  names_.Clear();
  if (observer_) observer_->Reset();
}

void ItemDatabase::Append(Item item) {
  if (observer_) observer_->AboutToInsert(items_.size(), 1);
  names_.Add(item.Name);
  items_.push_back(std::move(item));
  if (observer_) observer_->Inserted();
}

void ItemDatabase::Append(std::vector<Item> items) {
  if (items.empty()) return;
  if (observer_) observer_->AboutToInsert(items_.size(), items.size());
  names_.Reserve(items_.size() + items.size());
  for (const Item& item : items) names_.Add(item.Name);
  if (items_.empty()) {
    items_ = std::move(items);
  } else {
    const std::size_t count = items_.size() + items.size();
    if (count > items_.capacity()) ReserveLarge(items_, std::max(count, items_.capacity() * 3 / 2));
    items_.insert(items_.end(), std::make_move_iterator(items.begin()),
                  std::make_move_iterator(items.end()));
  }
  if (observer_) observer_->Inserted();
}

void ItemDatabase::Replace(std::size_t i, Item item) {
  assert(i < items_.size());
  if (item.Name != items_[i].Name) {
    names_.Add(item.Name);
    names_.Remove(items_[i].Name);
  }
  items_[i] = std::move(item);
  if (observer_) observer_->Changed(i);
}

void ItemDatabase::Remove(std::size_t i) {
  assert(i < items_.size());
  if (observer_) observer_->AboutToRemove(i);
  names_.Remove(items_[i].Name);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
  if (observer_) observer_->Removed();
}

}  // namespace qv
