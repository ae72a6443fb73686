// The item database grouped by Name, built once per conversion command so that
// a line finds its items without walking the whole list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string_view>
#include <vector>

#include "convert/report_line.h"
#include "database/item_database.h"

namespace qv {

// Each distinct Name (the empty one included) gets an id, in the order of its
// first item; each id lists its items in list order. The index holds views
// into the items' names: the database must not change while it is in use.
//   items TP, ALB, TP, ""  -> ids TP 0 (items 0, 2), ALB 1 (item 1), "" 2 (item 3)
//   Find("TP") -> 0   Find("tp") -> kNone   Find("") -> 2
class NameIndex {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  explicit NameIndex(const ItemDatabase& database);

  std::size_t name_count() const { return names_.size(); }
  std::string_view name(std::uint32_t id) const { return names_[id]; }
  const std::vector<std::string_view>& names() const { return names_; }
  // The items whose Name is name(id), in list order.
  std::span<const std::uint32_t> items(std::uint32_t id) const {
    return {item_ids_.data() + item_begin_[id], item_ids_.data() + item_begin_[id + 1]};
  }
  // The id of `name` (byte for byte), or kNone when no item carries it.
  std::uint32_t Find(std::string_view name) const;

 private:
  struct Slot {
    std::uint64_t hash;
    std::uint32_t id;
  };

  std::vector<std::string_view> names_;
  std::vector<std::uint32_t> item_begin_;  // name_count() + 1 offsets into item_ids_
  std::vector<std::uint32_t> item_ids_;
  std::vector<Slot> slots_;  // open addressing, a power of two in size
  std::size_t mask_ = 0;
};

// The report formatters of one command, made for an item the first time it is
// needed, so that a command parses each item's numbers at most once.
class ReportFormatters {
 public:
  ReportFormatters(const ItemDatabase& database, const ConvertOptions& options)
      : database_(database), options_(options), slot_(database.size(), kNotMade) {}

  const ReportFormatter& For(std::size_t item) {
    std::uint32_t& slot = slot_[item];
    if (slot == kNotMade) {
      slot = static_cast<std::uint32_t>(made_.size());
      made_.emplace_back(database_[item], options_);
    }
    return made_[slot];
  }

 private:
  static constexpr std::uint32_t kNotMade = UINT32_MAX;

  const ItemDatabase& database_;
  ConvertOptions options_;
  std::vector<std::uint32_t> slot_;
  std::deque<ReportFormatter> made_;
};

}  // namespace qv
