#include "database/item_database.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <utility>

#include "platform/memory.h"

namespace qv {

namespace {

constexpr std::string Item::*kFields[Item::kFieldCount] = {
    &Item::Name, &Item::NewName, &Item::Order, &Item::Unit, &Item::Low, &Item::High,
};

}  // namespace

const std::string& Item::Field(int column) const {
  assert(column >= 0 && column < kFieldCount);
  return this->*kFields[column];
}

std::string& Item::Field(int column) {
  assert(column >= 0 && column < kFieldCount);
  return this->*kFields[column];
}

void ItemDatabase::Carried(std::string_view name) {
  const std::uint32_t id = names_.Add(name);
  if (id == carriers_.size()) carriers_.push_back(0);
  ++carriers_[id];
}

void ItemDatabase::Dropped(std::string_view name) {
  const std::uint32_t id = names_.Find(name);
  assert(id != NameTable::kNone && carriers_[id] > 0);
  if (id != NameTable::kNone) --carriers_[id];
}

bool ItemDatabase::ContainsName(std::string_view name) const {
  const std::uint32_t id = names_.Find(name);
  return id != NameTable::kNone && carriers_[id] > 0;
}

void ItemDatabase::Clear() {
  if (observer_) observer_->AboutToReset();
  items_.clear();
  names_.Clear();
  carriers_.clear();
  ranges_.Clear();
  if (observer_) observer_->Reset();
}

ItemDatabase::Contents ItemDatabase::TakeContents() {
  if (observer_) observer_->AboutToReset();
  Contents contents{std::move(items_), std::move(names_), std::move(carriers_), ranges_.TakeRows()};
  items_ = {};
  names_ = NameTable();
  carriers_ = {};
  if (observer_) observer_->Reset();
  return contents;
}

void ItemDatabase::RestoreContents(Contents contents) {
  if (observer_) observer_->AboutToReset();
  items_ = std::move(contents.items);
  names_ = std::move(contents.names);
  carriers_ = std::move(contents.carriers);
  ranges_ = std::move(contents.ranges);
  if (observer_) observer_->Reset();
}

void ItemDatabase::Truncate(std::size_t size) {
  if (size >= items_.size()) return;
  if (observer_) observer_->AboutToReset();
  for (std::size_t i = size; i < items_.size(); ++i) Dropped(items_[i].Name);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(size), items_.end());
  if (observer_) observer_->Reset();
}

void ItemDatabase::Append(Item item) {
  if (observer_) observer_->AboutToInsert(items_.size(), 1);
  Carried(item.Name);
  items_.push_back(std::move(item));
  if (observer_) observer_->Inserted();
}

void ItemDatabase::Append(std::vector<Item> items) {
  if (items.empty()) return;
  if (observer_) observer_->AboutToInsert(items_.size(), items.size());
  names_.Reserve(names_.size() + items.size());
  for (const Item& item : items) Carried(item.Name);
  if (items_.empty()) {
    items_ = std::move(items);
  } else {
    const std::size_t count = items_.size() + items.size();
    // On huge pages where the kernel offers them: a merge of 100,000 items
    // into as many takes a quarter of the time (BM_MergeIntoDataBase in
    // bench/database_bench.cpp).
    if (count > items_.capacity()) ReserveLarge(items_, std::max(count, items_.capacity() * 3 / 2));
    items_.insert(items_.end(), std::make_move_iterator(items.begin()),
                  std::make_move_iterator(items.end()));
  }
  if (observer_) observer_->Inserted();
}

void ItemDatabase::Replace(std::size_t i, Item item) {
  assert(i < items_.size());
  if (item.Name != items_[i].Name) {
    Carried(item.Name);
    Dropped(items_[i].Name);
  }
  items_[i] = std::move(item);
  if (observer_) observer_->Changed(i);
}

void ItemDatabase::Remove(std::size_t i) {
  assert(i < items_.size());
  if (observer_) observer_->AboutToRemove(i);
  Dropped(items_[i].Name);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
  if (observer_) observer_->Removed();
}

}  // namespace qv
