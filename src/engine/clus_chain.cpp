/*
 * Measures contiguous runs in a chain by comparing each offset with the one predicted from the
 * run's start; a `first` past the end gives 0.
 */
#include "engine/clus_chain.h"

namespace vt::engine {

size_t TClusChain::RunLength(size_t first, uint32_t cluster_size, size_t most) const {
  size_t n = 0;
  while (first + n < offsets_.size() && n < most &&
         offsets_[first + n] == offsets_[first] + uint64_t(n) * cluster_size)
    ++n;
  return n;
}

}  // namespace vt::engine
