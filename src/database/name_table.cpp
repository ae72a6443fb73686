#include "database/name_table.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace qv {

std::uint32_t NameTable::Add(std::string_view name, std::uint64_t hash) {
  if (const std::uint32_t id = Find(name, hash); id != kNone) return id;
  assert(size() < kMaxNames);
  if (2 * (size() + 1) > slots_.size()) Grow(size() + 1);
  const auto id = static_cast<std::uint32_t>(size());
  bytes_.insert(bytes_.end(), name.begin(), name.end());
  starts_.push_back(bytes_.size());
  Place(hash, id);
  return id;
}

void NameTable::Place(std::uint64_t hash, std::uint32_t id) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = std::uint64_t{Fragment(hash)} << 32 | (id + 1);
}

void NameTable::Grow(std::size_t names) {
  std::size_t size = 16;
  while (size < 2 * names) size *= 2;
  if (size <= slots_.size()) return;
  slots_.assign(size, 0);
  for (std::uint32_t id = 0; id < this->size(); ++id) Place(Hash(name(id)), id);
}

void NameTable::Reserve(std::size_t names, std::size_t bytes) {
  Grow(names);
  if (bytes > bytes_.capacity()) bytes_.reserve(bytes);
  // Growing by half at least: many small reservations stay linear in all.
  if (names + 1 > starts_.capacity()) {
    starts_.reserve(std::max(names + 1, starts_.capacity() * 3 / 2));
  }
}

void NameTable::Clear() {
  bytes_.clear();
  starts_.assign(1, 0);
  slots_.clear();  // the next names grow slots in proportion to their number
}

}  // namespace qv
