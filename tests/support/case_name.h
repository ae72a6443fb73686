// Names for table-driven tests: the index and the case's `what`, with every
// character that is not a letter or digit made "_".
#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace qv::testing {

template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char ch : std::string(info.param.what)) {
    name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  }
  return std::to_string(info.index) + "_" + name;
}

}  // namespace qv::testing
