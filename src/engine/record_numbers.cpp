#include "engine/record_numbers.h"

namespace vt::engine {

void RecordNumbers::Reset(uint64_t count) {
  count_ = count;
  added_ = last_ = 0;
  bits_.assign((count + 63) / 64, 0);
  ranks_.assign(bits_.size(), 0);
}

void RecordNumbers::Add(uint64_t number) {
  // Words passed over since the last number hold none: they carry the count on.
  uint64_t from = added_ == 0 ? 0 : last_ / 64 + 1;
  for (uint64_t w = from; w <= number / 64; ++w) ranks_[w] = static_cast<uint32_t>(added_);
  bits_[number / 64] |= uint64_t(1) << (number % 64);
  last_ = number;
  ++added_;
}

}  // namespace vt::engine
