/*
 * Asks Linux to back large blocks of memory with huge pages.
 */
#include "text/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace qv {

void AdviseHugePages(const void* data, std::size_t bytes) {
  constexpr std::size_t kHugePageBytes = 2 << 20;
  if (bytes < kHugePageBytes) return;  // too small to hold one huge page
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // Start rounds up and end rounds down, so only whole pages inside the block are advised: with
  // 4096-byte pages, start 4100 gives 8192.
  const std::uintptr_t begin = (start + page - 1) & ~(page - 1);
  const std::uintptr_t end = (start + bytes) & ~(page - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace qv
