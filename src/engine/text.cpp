#include "engine/text.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/reserved_range.h"

namespace vt::engine {

namespace {

constexpr size_t kBlockUnits = 32 * 1024;
// What a 32-bit place in code units reaches.
constexpr size_t kLargestRange = (size_t(1) << 32) * sizeof(char16_t);

// Never destroyed: pools of objects with static storage may give blocks back after exit began.
ReservedRange& TheRange() {
  static ReservedRange* range = new ReservedRange(kLargestRange);
  return *range;
}

}  // namespace

char16_t* TextArena::Take(size_t& units) {
  // Set once, by the first caller, before any text exists.
  static const bool based = (base_ = reinterpret_cast<char16_t*>(TheRange().Base()), true);
  (void)based;
  size_t bytes = units * sizeof(char16_t);
  char* block = TheRange().Take(bytes);
  units = bytes / sizeof(char16_t);
  return reinterpret_cast<char16_t*>(block);
}

void TextArena::Give(char16_t* block, size_t units) {
  TheRange().Give(reinterpret_cast<char*>(block), units * sizeof(char16_t));
}

namespace {
char16_t* OwnerSlot(uint32_t at) {
  return const_cast<char16_t*>(TextArena::Base()) + at - 2;
}
uint32_t ReadOwner(const char16_t* slot) {
  return uint32_t(slot[0]) | uint32_t(slot[1]) << 16;
}
void WriteOwner(char16_t* slot, uint32_t owner) {
  slot[0] = static_cast<char16_t>(owner & 0xFFFF);
  slot[1] = static_cast<char16_t>(owner >> 16);
}
}  // namespace

void Text::NoteOwner(uint32_t owner) const {
  if (!at_) return;
  char16_t* slot = OwnerSlot(at_);
  uint32_t noted = ReadOwner(slot);
  if (noted == owner || noted == kManyOwners) return;
  WriteOwner(slot, noted == kNoOwner ? owner : kManyOwners);
}

void Text::DropOwner(uint32_t owner) const {
  if (!at_) return;
  char16_t* slot = OwnerSlot(at_);
  if (ReadOwner(slot) == owner) WriteOwner(slot, kNoOwner);
}

void TextPool::Reserve(size_t units) {
  if (units <= left_) return;
  try {
    AddBlock(units);
  } catch (const std::bad_alloc&) {
    // Only an estimate: without the room, the pool grows as names come.
  }
}

void TextPool::AddBlock(size_t units) {
  // Later blocks grow with the pool, so a pool of millions of names holds few of them.
  units = std::max({units, kBlockUnits, reserved_ / 2});
  char16_t* block = TextArena::Take(units);
  blocks_.push_back({block, units});
  next_ = block;
  left_ = units;
  reserved_ += units;
}

Text TextPool::Make(base::StringView s) {
  if (s.empty()) return Text();
  // The length prefix holds 31 bits; no name or path comes near that.
  if (s.size() > 0x7FFFFFFF) s = s.substr(0, 0x7FFFFFFF);
  size_t prefix = s.size() < 0x8000 ? 1 : 2;
  size_t need = 2 + prefix + s.size();
  if (need > left_) AddBlock(need);
  next_[0] = next_[1] = 0xFFFF;  // no owner
  char16_t* p = next_ + 2;
  if (prefix == 1) {
    p[0] = static_cast<char16_t>(s.size());
  } else {
    p[0] = static_cast<char16_t>(0x8000 | (s.size() >> 16));
    p[1] = static_cast<char16_t>(s.size() & 0xFFFF);
  }
  std::memcpy(p + prefix, s.data(), s.size() * sizeof(char16_t));
  next_ += need;
  left_ -= need;
  used_ += need;
  return Text(static_cast<uint32_t>(p - TextArena::Base()));
}

void TextPool::Clear() {
  for (const Block& b : blocks_) TextArena::Give(b.data, b.units);
  blocks_.clear();
  next_ = nullptr;
  left_ = 0;
  reserved_ = 0;
  used_ = 0;
}

}  // namespace vt::engine
