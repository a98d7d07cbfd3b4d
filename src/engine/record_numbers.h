// Which MFT record numbers a scan stored a record for, and where: one bit per record number and a
// running count per 64 of them, so that a volume of millions of records spends about 0.2 bytes a
// record number on finding a record by number instead of a 4-byte slot.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vt::engine {

class RecordNumbers {
 public:
  // Forgets every number and takes numbers below `count` from now on.
  void Reset(uint64_t count);
  uint64_t Count() const { return count_; }
  // True when `number` can be added: below Count and above every number added so far (a scan
  // stores records in the order of their numbers).
  bool CanAdd(uint64_t number) const { return number < count_ && (added_ == 0 || number > last_); }
  // Adds `number` (CanAdd must hold); it is then the Added()-th number (0 first).
  void Add(uint64_t number);
  uint64_t Added() const { return added_; }
  // The position among the added numbers of `number`, or nothing when it was not added.
  std::optional<uint64_t> Find(uint64_t number) const {
    if (number >= count_) return std::nullopt;
    uint64_t word = bits_[number / 64];
    uint64_t bit = uint64_t(1) << (number % 64);
    if (!(word & bit)) return std::nullopt;
    return ranks_[number / 64] + uint64_t(__builtin_popcountll(word & (bit - 1)));
  }

 private:
  std::vector<uint64_t> bits_;
  // Per word of bits, how many numbers the words before it hold (set up to the last added word).
  std::vector<uint32_t> ranks_;
  uint64_t count_ = 0;
  uint64_t added_ = 0;
  uint64_t last_ = 0;
};

}  // namespace vt::engine
