#include "database/name_table.h"

#include <algorithm>
#include <cassert>
#include <cstring>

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
std::uint64_t NameTable::Hash(std::string_view s) {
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
