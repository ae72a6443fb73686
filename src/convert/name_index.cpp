#include "convert/name_index.h"

#include <cstring>

#include "text/memory.h"

namespace qv {

namespace {

__extension__ typedef unsigned __int128 Uint128;

constexpr std::uint64_t kMul0 = 0xA0761D6478BD642Full;
constexpr std::uint64_t kMul1 = 0xE7037ED1A0B428DBull;

inline std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
  const Uint128 product = static_cast<Uint128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

inline std::uint64_t Read64(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline std::uint64_t Read32(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

// A fast 64-bit hash of a byte string: sixteen bytes at a time, the short
// tail read as (possibly overlapping) words.
std::uint64_t NameIndex::Hash(std::string_view s) {
  const char* p = s.data();
  std::size_t n = s.size();
  std::uint64_t h = kMul0 ^ (n * kMul1);
  while (n > 16) {
    h = Mix(Read64(p) ^ kMul1, Read64(p + 8) ^ h);
    p += 16;
    n -= 16;
  }
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  if (n >= 8) {
    a = Read64(p);
    b = Read64(p + n - 8);
  } else if (n >= 4) {
    a = Read32(p);
    b = Read32(p + n - 4);
  } else if (n > 0) {
    const auto c0 = static_cast<unsigned char>(p[0]);
    const auto c1 = static_cast<unsigned char>(p[n / 2]);
    const auto c2 = static_cast<unsigned char>(p[n - 1]);
    a = (std::uint64_t{c0} << 16) | (std::uint64_t{c1} << 8) | c2;
  }
  return Mix(a ^ kMul1, b ^ h);
}

NameIndex::NameIndex(const ItemDatabase& database) {
  const std::vector<Item>& items = database.items();
  std::size_t capacity = 16;
  while (capacity < 2 * items.size()) capacity *= 2;
  AssignLarge(slots_, capacity, Entry{0, nullptr, 0, kNone, 0, 0});
  mask_ = capacity - 1;

  // Ids in the order of each name's first item, and how many items carry it.
  std::vector<std::uint32_t> id_of_item(items.size());
  std::vector<Entry*> entry_of_id;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string_view name = items[i].Name;
    const std::uint64_t hash = Hash(name);
    std::size_t at = hash & mask_;
    while (slots_[at].id != kNone && (slots_[at].hash != hash || slots_[at].name() != name)) {
      at = (at + 1) & mask_;
    }
    Entry& entry = slots_[at];
    if (entry.id == kNone) {
      entry = Entry{hash,
                    name.data(),
                    static_cast<std::uint32_t>(name.size()),
                    static_cast<std::uint32_t>(names_.size()),
                    static_cast<std::uint32_t>(i),
                    0};
      names_.push_back(name);
      entry_of_id.push_back(&entry);
    }
    id_of_item[i] = entry.id;
    ++entry.item_count;
  }

  item_begin_.resize(names_.size() + 1);
  std::uint32_t offset = 0;
  for (std::size_t id = 0; id < names_.size(); ++id) {
    item_begin_[id] = offset;
    offset += entry_of_id[id]->item_count;
  }
  item_begin_[names_.size()] = offset;
  item_ids_.resize(items.size());
  std::vector<std::uint32_t> next(item_begin_.begin(), item_begin_.end() - 1);
  for (std::size_t i = 0; i < items.size(); ++i) {
    item_ids_[next[id_of_item[i]]++] = static_cast<std::uint32_t>(i);
  }
}

}  // namespace qv
