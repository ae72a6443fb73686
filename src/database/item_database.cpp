#include "database/item_database.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <utility>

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

bool ItemDatabase::ContainsName(std::string_view name) const {
  return name_counts_.find(name) != name_counts_.end();
}

void ItemDatabase::CountName(const std::string& name) { ++name_counts_[name]; }

void ItemDatabase::UncountName(const std::string& name) {
  const auto it = name_counts_.find(name);
  assert(it != name_counts_.end());
  if (--it->second == 0) name_counts_.erase(it);
}

void ItemDatabase::Clear() {
  if (observer_) observer_->AboutToReset();
  items_.clear();
  name_counts_.clear();
  if (observer_) observer_->Reset();
}

void ItemDatabase::Append(Item item) {
  if (observer_) observer_->AboutToInsert(items_.size(), 1);
  CountName(item.Name);
  items_.push_back(std::move(item));
  if (observer_) observer_->Inserted();
}

void ItemDatabase::Append(std::vector<Item> items) {
  if (items.empty()) return;
  if (observer_) observer_->AboutToInsert(items_.size(), items.size());
  // Grow the index once for a large batch, but never re-size it for a small
  // one: asking for an exact size on every batch would rehash it every time.
  const std::size_t needed = name_counts_.size() + items.size();
  if (needed > name_counts_.bucket_count() * name_counts_.max_load_factor()) {
    name_counts_.reserve(std::max(needed, 2 * name_counts_.size()));
  }
  for (const Item& item : items) CountName(item.Name);
  if (items_.empty()) {
    items_ = std::move(items);
  } else {
    items_.insert(items_.end(), std::make_move_iterator(items.begin()),
                  std::make_move_iterator(items.end()));
  }
  if (observer_) observer_->Inserted();
}

void ItemDatabase::Replace(std::size_t i, Item item) {
  assert(i < items_.size());
  if (item.Name != items_[i].Name) {
    CountName(item.Name);
    UncountName(items_[i].Name);
  }
  items_[i] = std::move(item);
  if (observer_) observer_->Changed(i);
}

void ItemDatabase::Remove(std::size_t i) {
  assert(i < items_.size());
  if (observer_) observer_->AboutToRemove(i);
  UncountName(items_[i].Name);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
  if (observer_) observer_->Removed();
}

}  // namespace qv
