// The one table of names in the program: the item database's names, the
// names a database load has read so far, and the names a conversion looks up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "text/short_bytes.h"

namespace qv {

// Distinct names (byte strings, compared byte for byte), each with an id
// given in the order the names were added: 0, 1, 2, ... The table keeps its
// own copy of every name, all side by side in one buffer, so a name added
// from a view needs nothing to stay behind it and costs no allocation of its
// own.
//   Add("TP") -> 0   Add("ALB") -> 1   Add("TP") -> 0   Add("") -> 2
//   Find("ALB") -> 1   Find("tp") -> kNone   Find("") -> 2   name(1) -> "ALB"
//
// Open addressing with linear probing: each slot holds the upper half of the
// name's hash and its id + 1 (0: an empty slot), so a lookup that misses
// touches one slot and reads no name. At most half of the slots are used.
class NameTable {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  // Ids are 32 bits wide, and kNone is none of them.
  static constexpr std::size_t kMaxNames = 0xFFFFFFFE;

  // The hash that every lookup starts from. Find and Add also take it
  // ready-made, for callers that look a name up in several places.
  static std::uint64_t Hash(std::string_view name);

  std::size_t size() const { return starts_.size() - 1; }
  bool empty() const { return size() == 0; }
  // The name of `id`: a view into the table, valid until the next Add or
  // Clear, also when the table is moved.
  std::string_view name(std::uint32_t id) const {
    return {bytes_.data() + starts_[id], starts_[id + 1] - starts_[id]};
  }

  // The id of `name`, or kNone. `hash` is Hash(name).
  std::uint32_t Find(std::string_view name) const { return Find(name, Hash(name)); }
  std::uint32_t Find(std::string_view name, std::uint64_t hash) const {
    if (slots_.empty()) return kNone;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const std::uint64_t slot = slots_[i];
      if (slot == 0) return kNone;
      if (slot >> 32 == Fragment(hash)) {
        const auto id = static_cast<std::uint32_t>(slot) - 1;
        if (SameBytes(this->name(id), name)) return id;
      }
    }
  }

  // Adds `name` unless it is there, and gives its id either way. At most
  // kMaxNames names. `hash` is Hash(name).
  std::uint32_t Add(std::string_view name) { return Add(name, Hash(name)); }
  std::uint32_t Add(std::string_view name, std::uint64_t hash);

  // The same lookup in steps, so that a caller can look up several names at
  // once and let their memory reads overlap: Prefetch(hash); later
  // Candidate(hash), the first id whose slot matches the hash (kNone: the
  // name is not there), and PrefetchWhere(id); later PrefetchBytes(id); and
  // at last name(id) compared with the name, and Find when they differ.
  void Prefetch(std::uint64_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
  }
  std::uint32_t Candidate(std::uint64_t hash) const {
    if (slots_.empty()) return kNone;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const std::uint64_t slot = slots_[i];
      if (slot == 0) return kNone;
      if (slot >> 32 == Fragment(hash)) return static_cast<std::uint32_t>(slot) - 1;
    }
  }
  void PrefetchWhere(std::uint32_t id) const { __builtin_prefetch(&starts_[id]); }
  void PrefetchBytes(std::uint32_t id) const { __builtin_prefetch(bytes_.data() + starts_[id]); }

  // Room for `names` names without growing the slots, and for `bytes` bytes
  // of names in all.
  void Reserve(std::size_t names, std::size_t bytes = 0);
  void Clear();

 private:
  static std::uint32_t Fragment(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> 32);
  }
  void Place(std::uint64_t hash, std::uint32_t id);
  void Grow(std::size_t names);

  // Every name, one after the other; always on the heap (never inside the
  // table, as a short std::string would be), so that a view of a name stays
  // valid when the table is moved.
  std::vector<char> bytes_;
  // Where each id's name starts in bytes_, and where the last one ends.
  std::vector<std::size_t> starts_ = {0};
  // Per slot: Fragment(hash) << 32 | id + 1, or 0. A power of two in size.
  std::vector<std::uint64_t> slots_;
};

namespace name_hash {

__extension__ typedef unsigned __int128 Uint128;

inline constexpr std::uint64_t kMul0 = 0xA0761D6478BD642Full;
inline constexpr std::uint64_t kMul1 = 0xE7037ED1A0B428DBull;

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

}  // namespace name_hash

// A fast 64-bit hash of a byte string: sixteen bytes at a time, the short
// tail read as (possibly overlapping) words.
inline std::uint64_t NameTable::Hash(std::string_view s) {
  using name_hash::kMul0;
  using name_hash::kMul1;
  using name_hash::Mix;
  using name_hash::Read32;
  using name_hash::Read64;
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

}  // namespace qv
