// The item database grouped by Name, built once per conversion command so that
// a line finds its items without walking the whole list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "convert/report_line.h"
#include "database/item_database.h"
#include "text/memory.h"

namespace qv {

// Each distinct Name (the empty one included) gets an id, in the order of its
// first item; each id lists its items in list order. The index holds views
// into the items' names: the database must not change while it is in use.
//   items TP, ALB, TP, ""  -> ids TP 0 (items 0, 2), ALB 1 (item 1), "" 2 (item 3)
//   Find("TP") -> 0   Find("tp") -> kNone   Find("") -> 2
class NameIndex {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // One distinct name, as the lookup table holds it.
  struct Entry {
    std::uint64_t hash;
    const char* data;
    std::uint32_t size;
    std::uint32_t id;          // kNone: an empty place in the table
    std::uint32_t first_item;  // the name's first item in list order
    std::uint32_t item_count;

    std::string_view name() const { return {data, size}; }
  };

  explicit NameIndex(const ItemDatabase& database);

  std::size_t name_count() const { return names_.size(); }
  std::string_view name(std::uint32_t id) const { return names_[id]; }
  const std::vector<std::string_view>& names() const { return names_; }
  // The items whose Name is name(id), in list order.
  std::span<const std::uint32_t> items(std::uint32_t id) const {
    return {item_ids_.data() + item_begin_[id], item_ids_.data() + item_begin_[id + 1]};
  }
  // The id of `name` (byte for byte), or kNone when no item carries it.
  std::uint32_t Find(std::string_view name) const {
    const Entry* entry = Lookup(name, Hash(name));
    return entry ? entry->id : kNone;
  }

  // The same lookup in steps, so that a caller can look up several names at
  // once and let their memory reads overlap: Hash, Prefetch, Candidate (the
  // first entry with that hash, whose name it may prefetch), then Lookup.
  static std::uint64_t Hash(std::string_view name);
  void Prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }
  const Entry* Candidate(std::uint64_t hash) const {
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Entry& entry = slots_[at];
      if (entry.id == kNone) return nullptr;
      if (entry.hash == hash) return &entry;
    }
  }
  // The entry of `name`, whose hash is `hash`, or nullptr.
  const Entry* Lookup(std::string_view name, std::uint64_t hash) const {
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Entry& entry = slots_[at];
      if (entry.id == kNone) return nullptr;
      if (entry.hash == hash && entry.name() == name) return &entry;
    }
  }

 private:
  std::vector<std::string_view> names_;
  std::vector<std::uint32_t> item_begin_;  // name_count() + 1 offsets into item_ids_
  std::vector<std::uint32_t> item_ids_;
  std::vector<Entry> slots_;  // open addressing, a power of two in size
  std::size_t mask_ = 0;
};

// The report formatters of one command, made for an item the first time it is
// needed, so that a command parses each item's numbers at most once.
class ReportFormatters {
 public:
  ReportFormatters(const ItemDatabase& database, const ConvertOptions& options)
      : database_(database), options_(options), made_(database.size(), nullptr) {
    // At most one formatter per item: the store never grows past this, so
    // the places in made_ stay valid.
    ReserveLarge(store_, database.size());
  }

  const ReportFormatter& For(std::size_t item) {
    const ReportFormatter*& made = made_[item];
    if (!made) made = &store_.emplace_back(database_[item], options_);
    return *made;
  }

  // Hints that For(item) comes soon: first the place of its formatter, then
  // (once that is read) the formatter itself.
  void PrefetchPlace(std::size_t item) const { __builtin_prefetch(&made_[item]); }
  void PrefetchFormatter(std::size_t item) const {
    if (const ReportFormatter* made = made_[item]) {
      const char* bytes = reinterpret_cast<const char*>(made);
      for (std::size_t at = 0; at < sizeof(ReportFormatter); at += 64) {
        __builtin_prefetch(bytes + at);
      }
      __builtin_prefetch(bytes + sizeof(ReportFormatter) - 1);
    }
  }

 private:
  const ItemDatabase& database_;
  ConvertOptions options_;
  std::vector<const ReportFormatter*> made_;  // per item, null until made
  std::vector<ReportFormatter> store_;
};

}  // namespace qv
