// The clusters of one FAT directory, as byte offsets on the volume, in chain order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt::engine {

class TClusChain {
 public:
  void Append(uint64_t offset) { offsets_.push_back(offset); }
  void Clear() { offsets_.clear(); }
  // Gives back the room a finished chain does not use: a folder keeps its chain for good.
  void Trim() { offsets_.shrink_to_fit(); }

  size_t Count() const { return offsets_.size(); }
  bool Empty() const { return offsets_.empty(); }
  uint64_t operator[](size_t i) const { return offsets_[i]; }

  // How many clusters from `first` on lie one after the other on the volume, `cluster_size`
  // bytes apart, up to `most`: they can be read in one go.
  size_t RunLength(size_t first, uint32_t cluster_size, size_t most) const;

 private:
  std::vector<uint64_t> offsets_;
};

}  // namespace vt::engine
