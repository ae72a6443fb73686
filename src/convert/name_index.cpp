/*
 * Builds the lookup from names to items and the formatters made on demand. The constructor first
 * numbers the names and counts their items, then lays the item indexes out group by group in one
 * array.
 */
#include "convert/name_index.h"

#include "text/texts.h"

namespace qv {

NameIndex::NameIndex(const ItemDatabase& database) {
  const std::vector<Item>& items = database.items();
  std::size_t bytes = 0;
  for (const Item& item : items) bytes += item.Name.size();
  names_.Reserve(items.size(), bytes);
  // Ids in the order of each name's first item, and how many items carry it.
  std::vector<std::uint32_t> id_of_item(items.size());
  groups_.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::uint32_t id = names_.Add(items[i].Name);
    // The cap keeps the shift below 64, the width of the mask.
    sizes_ |= std::uint64_t{1} << std::min<std::size_t>(items[i].Name.size(), 63);
    // An id equal to the number of groups belongs to a name met for the first time.
    if (id == groups_.size()) groups_.push_back({static_cast<std::uint32_t>(i), 0});
    ++groups_[id].item_count;
    id_of_item[i] = id;
  }

  item_begin_.resize(names_.size() + 1);
  std::uint32_t offset = 0;
  for (std::size_t id = 0; id < names_.size(); ++id) {
    item_begin_[id] = offset;
    offset += groups_[id].item_count;
  }
  item_begin_[names_.size()] = offset;
  item_ids_.resize(items.size());
  // Each group's next free place. For TP, ALB, TP, "" item_begin_ is 0, 2, 3, 4 and item_ids_
  // becomes 0, 2, 1, 3.
  std::vector<std::uint32_t> next(item_begin_.begin(), item_begin_.end() - 1);
  for (std::size_t i = 0; i < items.size(); ++i) {
    item_ids_[next[id_of_item[i]]++] = static_cast<std::uint32_t>(i);
  }
}

// For calls this once per item; a second call would use up room reserved for another.
const ReportFormatter& ReportFormatters::Make(std::size_t item) {
  const Item& it = database_[item];
  const RangeTable& ranges = database_.ranges();
  if (ranges.empty()) return store_.emplace_back(it, Limits{it.Low, it.High}, options_);
  std::vector<RangeRow> scratch;
  const LimitChoice choice = ChooseLimitsFor(options_.patient, it.Low, it.High,
                                             ranges.ItemRows(it.Name, scratch), options_.separator);
  if (choice.no_band_for_age) notes_.Add(texts::kNoBandForAgeNote, it.Name);
  return store_.emplace_back(it, choice.limits, options_);
}

}  // namespace qv
