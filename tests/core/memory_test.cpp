#include "platform/memory.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Small and large (past a huge page), from empty and from full: the elements
// stay, in order, and the room asked for is there.
TEST(ReserveLarge, KeepsTheElementsAndMakesRoom) {
  for (const std::size_t before : {std::size_t{0}, std::size_t{3}, std::size_t{100000}}) {
    for (const std::size_t count : {std::size_t{2}, std::size_t{50}, std::size_t{300000}}) {
      std::vector<std::string> v;
      for (std::size_t i = 0; i < before; ++i)
        v.push_back(std::to_string(i) + std::string(20, 'x'));
      const std::vector<std::string> expected = v;
      ReserveLarge(v, count);
      EXPECT_EQ(v, expected) << before << " " << count;
      EXPECT_GE(v.capacity(), count) << before << " " << count;
    }
  }
}

}  // namespace
}  // namespace qv
