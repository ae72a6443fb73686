// Large arrays filled in one go (the item list, the loader's batch). Backed
// by the kernel's huge pages where it offers them on request, a first fill
// takes a few hundred times fewer page faults and random lookups miss the TLB
// far less. Only a hint: where huge pages are not offered nothing changes.
//   ReserveLarge(v, 100000)  -> v.capacity() >= 100000, elements kept, in order
#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

#include "platform/platform.h"

namespace qv {

// Asks for huge pages under the whole pages of [data, data + bytes), before
// they are first touched; small ranges are left alone.
using platform::AdviseHugePages;

// Room for at least `count` elements; the elements move to new storage that
// was advised before they came.
template <class T>
void ReserveLarge(std::vector<T>& v, std::size_t count) {
  if (count <= v.capacity()) return;
  std::vector<T> grown;
  grown.reserve(count);
  AdviseHugePages(grown.data(), count * sizeof(T));
  grown.insert(grown.end(), std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
  v.swap(grown);
}

}  // namespace qv
