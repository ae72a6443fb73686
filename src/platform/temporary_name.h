// The names of the files the system seam makes for a moment, shared by
// posix.cpp and windows.cpp.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace qv::platform::detail {

// ".qv" + 8 hex digits + ".tmp": short and of fixed length, so that the
// temporary file beside any name the system takes is itself a name it takes.
inline constexpr std::size_t kTemporaryNameLength = 15;

// A new such name at each call: random for the process, whose id `process`
// also mixes in (a forked child does not repeat its parent's names), and
// different from the names made before in the process.
inline std::string TemporaryName(std::uint64_t process) {
  static const std::uint64_t seed = [] {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
  }();
  static std::atomic<std::uint64_t> count{0};
  std::uint64_t x = seed + process * 0xD1B54A32D192ED03u +
                    count.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15u;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;  // splitmix64's finaliser
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  x ^= x >> 31;
  std::string name = ".qv00000000.tmp";
  for (int i = 0; i < 8; ++i) name[3 + i] = "0123456789abcdef"[(x >> (60 - 4 * i)) & 15];
  return name;
}

}  // namespace qv::platform::detail
