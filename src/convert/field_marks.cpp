#include "convert/field_marks.h"

namespace qv {

void FieldMarks::Load(std::size_t p) {
  base_ = p & ~std::size_t{63};
  if (size_ - base_ >= 64) {
    masks_ = MarkMasksOf(data_ + base_, delimiter_, others_);
    return;
  }
  char tail[64] = {};  // 0 is never a mark
  if (size_ > base_) std::memcpy(tail, data_ + base_, size_ - base_);
  masks_ = MarkMasksOf(tail, delimiter_, others_);
  masks_.others |= std::uint64_t{1} << (size_ - base_);
}

}  // namespace qv
