#include "engine/text.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/mapped_block.h"

namespace vt::engine {

namespace {

constexpr size_t kBlockUnits = 32 * 1024;
constexpr size_t kSmallGrain = 64 * 1024;
constexpr size_t kHugePage = size_t(2) << 20;
// What a 32-bit place in code units reaches; a smaller range is taken when the system refuses.
constexpr size_t kLargestRange = (size_t(1) << 32) * sizeof(char16_t);
constexpr size_t kSmallestRange = size_t(256) << 20;

size_t RoundUp(size_t n, size_t unit) {
  return (n + unit - 1) / unit * unit;
}

struct Arena {
  std::mutex lock;
  char* base = nullptr;
  size_t size = 0;
  // Bytes from base handed out or passed over; the first grain is never used, so that place 0
  // means no text.
  size_t used = kSmallGrain;
  struct Range {
    size_t at, bytes;
  };
  std::vector<Range> free;

  // Reserves the address range (no memory yet) on first use.
  void Reserve() {
    for (size_t bytes = kLargestRange; bytes >= kSmallestRange && !base; bytes /= 2) {
      void* p = mmap(nullptr, bytes + kHugePage, PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (p == MAP_FAILED) continue;
      base = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(p), kHugePage));
      size = bytes;
    }
    if (!base) throw std::bad_alloc();
  }
};

// Never destroyed: pools of objects with static storage may give blocks back after exit began.
Arena& TheArena() {
  static Arena* arena = new Arena;
  return *arena;
}

}  // namespace

char16_t* TextArena::Take(size_t& units) {
  Arena& a = TheArena();
  std::lock_guard<std::mutex> guard(a.lock);
  if (!a.base) {
    a.Reserve();
    base_ = reinterpret_cast<char16_t*>(a.base);
  }
  const size_t grain = units * sizeof(char16_t) < kHugePage ? kSmallGrain : kHugePage;
  size_t bytes = RoundUp(std::max<size_t>(units, 1) * sizeof(char16_t), grain);
  // A block given back serves when it is large enough and not much larger.
  for (auto it = a.free.begin(); it != a.free.end(); ++it) {
    if (it->bytes < bytes || it->bytes > 2 * bytes || it->at % grain) continue;
    char* block = a.base + it->at;
    units = it->bytes / sizeof(char16_t);
    a.free.erase(it);
    return reinterpret_cast<char16_t*>(block);
  }
  size_t at = RoundUp(a.used, grain);
  if (at > a.size || bytes > a.size - at) throw std::bad_alloc();
  char* block = a.base + at;
  if (mprotect(block, bytes, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
  a.used = at + bytes;
  // A pool sized from an estimate ends its texts in the block's last pages: those take small
  // pages as needed; the pages before are huge.
  if (bytes > kHugePage) AdviseHugePages(block, bytes - kHugePage);
  units = bytes / sizeof(char16_t);
  return reinterpret_cast<char16_t*>(block);
}

void TextArena::Give(char16_t* block, size_t units) {
  Arena& a = TheArena();
  size_t bytes = units * sizeof(char16_t);
  // Its memory goes back to the kernel; the range stays readable and writable for the next pool.
  madvise(block, bytes, MADV_DONTNEED);
  std::lock_guard<std::mutex> guard(a.lock);
  a.free.push_back({size_t(reinterpret_cast<char*>(block) - a.base), bytes});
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
  size_t need = prefix + s.size();
  if (need > left_) AddBlock(need);
  char16_t* p = next_;
  if (prefix == 1) {
    p[0] = static_cast<char16_t>(s.size());
  } else {
    p[0] = static_cast<char16_t>(0x8000 | (s.size() >> 16));
    p[1] = static_cast<char16_t>(s.size() & 0xFFFF);
  }
  std::memcpy(p + prefix, s.data(), s.size() * sizeof(char16_t));
  next_ += need;
  left_ -= need;
  return Text(static_cast<uint32_t>(p - TextArena::Base()));
}

void TextPool::Clear() {
  for (const Block& b : blocks_) TextArena::Give(b.data, b.units);
  blocks_.clear();
  next_ = nullptr;
  left_ = 0;
  reserved_ = 0;
}

}  // namespace vt::engine
