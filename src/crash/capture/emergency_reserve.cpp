// The emergency reserve: four regions of 4 MiB of address space only and four of 512 KiB
// committed without access. Each slot is taken and given back with one atomic exchange, so a
// signal handler may release it while another thread takes it again.
#include <sys/mman.h>

#include <atomic>

#include "crash/capture/dispatch.h"

namespace vt::crash {
namespace {

constexpr size_t kLarge = 4u << 20, kSmall = 512u << 10;
constexpr int kSlots = 4;
std::atomic<void*> large_slots[kSlots], small_slots[kSlots];

void Take(std::atomic<void*>& slot, size_t size, int flags) {
  if (slot.load() != nullptr) return;
  void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | flags, -1, 0);
  if (p == MAP_FAILED) return;
  void* none = nullptr;
  if (!slot.compare_exchange_strong(none, p)) munmap(p, size);
}

void Give(std::atomic<void*>& slot, size_t size) {
  if (void* p = slot.exchange(nullptr)) munmap(p, size);
}

}  // namespace

void ReserveEmergencyMemory() {
  for (int i = 0; i < kSlots; ++i) {
    Take(large_slots[i], kLarge, MAP_NORESERVE);
    Take(small_slots[i], kSmall, 0);
  }
}

void ReleaseEmergencyMemory() {
  for (int i = 0; i < kSlots; ++i) {
    Give(large_slots[i], kLarge);
    Give(small_slots[i], kSmall);
  }
}

int EmergencyRegionsHeld() {
  int held = 0;
  for (int i = 0; i < kSlots; ++i)
    held += (large_slots[i] != nullptr) + (small_slots[i] != nullptr);
  return held;
}

}  // namespace vt::crash
