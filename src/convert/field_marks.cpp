#include "convert/field_marks.h"

namespace qv {

MarkMasks FieldMarks::BlockMasks(const char* data, std::size_t size, std::size_t base,
                                 char delimiter, char a, char b, char c) {
  const char others[3] = {a, b, c};
  if (size - base >= 64) return MarkMasksOf(data + base, delimiter, others);
  char tail[64] = {};  // 0 is never a mark
  if (size > base) std::memcpy(tail, data + base, size - base);
  MarkMasks masks = MarkMasksOf(tail, delimiter, others);
  masks.others |= std::uint64_t{1} << (size - base);
  return masks;
}

}  // namespace qv
