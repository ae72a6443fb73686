// The item database grouped by Name, built once per conversion command so that
// a line finds its items without walking the whole list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "convert/command_notes.h"
#include "convert/report_line.h"
#include "database/item_database.h"
#include "database/name_table.h"

namespace qv {

// Each distinct Name (the empty one included) gets an id, in the order of its
// first item; each id lists its items in list order.
//   items TP, ALB, TP, ""  -> ids TP 0 (items 0, 2), ALB 1 (item 1), "" 2 (item 3)
//   Find("TP") -> 0   Find("tp") -> kNone   Find("") -> 2
class NameIndex {
 public:
  static constexpr std::uint32_t kNone = NameTable::kNone;

  explicit NameIndex(const ItemDatabase& database);

  // The distinct names, by id.
  const NameTable& names() const { return names_; }
  std::size_t name_count() const { return names_.size(); }
  // The id of `name` (byte for byte), or kNone when no item carries it.
  std::uint32_t Find(std::string_view name) const { return names_.Find(name); }
  // The same, where most names looked up are of no item: one of a size no
  // Name has is not looked up (a laboratory's 17-character code among
  // short names).
  std::uint32_t FindIfAny(std::string_view name) const {
    return sizes_ >> std::min<std::size_t>(name.size(), 63) & 1 ? names_.Find(name) : kNone;
  }

  // The items whose Name is name(id), in list order.
  std::span<const std::uint32_t> items(std::uint32_t id) const {
    return {item_ids_.data() + item_begin_[id], item_ids_.data() + item_begin_[id + 1]};
  }
  // The first of them and how many there are, read in one place.
  std::uint32_t first_item(std::uint32_t id) const { return groups_[id].first_item; }
  std::uint32_t item_count(std::uint32_t id) const { return groups_[id].item_count; }
  void PrefetchGroup(std::uint32_t id) const { __builtin_prefetch(&groups_[id]); }

 private:
  struct Group {
    std::uint32_t first_item;
    std::uint32_t item_count;
  };
  NameTable names_;
  std::uint64_t sizes_ = 0;                // bit n: a Name of n bytes (bit 63: 63 or more)
  std::vector<Group> groups_;              // per id
  std::vector<std::uint32_t> item_begin_;  // name_count() + 1 offsets into item_ids_
  std::vector<std::uint32_t> item_ids_;
};

// The report formatters of one command, made for an item the first time it is
// needed, so that a command parses each item's numbers at most once. Each
// item's limits are chosen then, for the options' patient among the rows
// that belong to it (ChooseLimitsFor, RangeTable::ItemRows): without rows,
// the item's own. An item whose rows have no age band for the patient's age
// is noted (notes(): kNoBandForAgeNote with the item's Name), for the
// message after the command.
class ReportFormatters {
 public:
  ReportFormatters(const ItemDatabase& database, const ConvertOptions& options)
      : database_(database), options_(options), made_(database.size(), nullptr) {
    // At most one formatter per item: the store never grows past this, so
    // the places in made_ stay valid.
    store_.reserve(database.size());
  }

  // The notes of the items made so far, to show once the command has ended.
  const CommandNotes& notes() const { return notes_; }

  const ReportFormatter& For(std::size_t item) {
    const ReportFormatter*& made = made_[item];
    if (!made) made = &Make(item);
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
  const ReportFormatter& Make(std::size_t item);

  const ItemDatabase& database_;
  ConvertOptions options_;
  std::vector<const ReportFormatter*> made_;  // per item, null until made
  std::vector<ReportFormatter> store_;
  CommandNotes notes_;
};

}  // namespace qv
