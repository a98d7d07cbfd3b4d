/*
 * Copies memory of the own process from addresses that may be invalid, reporting failure where a
 * plain read would crash. The kernel does the normal copy; a map of the address space, built from
 * /proc/self/maps, tells which failures are execute-only code that needs its protection changed
 * first. A caller may pass a ready snapshot to spare reading the map again.
 */
#include "crash/core/safe_read.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace vt::crash {
namespace {

// process_vm_readv returns an error or a short count for unmapped memory instead of raising a
// signal. A short count is a failure, though part of the destination may already be written.
bool CopyFromSelf(uint64_t source, void* destination, size_t count) {
  if (count == 0) return true;
  iovec local{destination, count};
  iovec remote{reinterpret_cast<void*>(source), count};
  ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  return n == ssize_t(count);
}

std::string ReadMaps() {
  std::string text;
  int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  close(fd);
  return text;
}

// Takes the permission column as the kernel prints it: "r-xp" is readable, "--xp" execute-only,
// "-w-p" not readable.
MemoryClass ClassOfPermissions(const std::string& perms) {
  if (perms.size() < 3) return MemoryClass::kNotReadable;
  if (perms[0] == 'r') return MemoryClass::kReadable;
  if (perms[2] == 'x') return MemoryClass::kExecuteOnly;
  return MemoryClass::kNotReadable;
}

// Joining neighbours of one class matters to ClassOf, which accepts a read only if it lies within
// a single range.
void Append(std::vector<MemoryRange>& ranges, MemoryRange range) {
  if (range.start >= range.end) return;
  if (!ranges.empty() && ranges.back().end == range.start &&
      ranges.back().memoryClass == range.memoryClass) {
    ranges.back().end = range.end;
    return;
  }
  ranges.push_back(range);
}

// Execute-only pages are made readable for the copy and restored after it.
bool CopyExecuteOnly(uint64_t source, void* destination, size_t count) {
  uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
  uint64_t first = source & ~(page - 1);
  // Both ends are rounded out to whole pages, as mprotect needs. With 4096-byte pages, 4 bytes at
  // 0x1ffe give first 0x1000 and length 0x2000.
  uint64_t length = ((source + count + page - 1) & ~(page - 1)) - first;
  void* at = reinterpret_cast<void*>(first);
  // PROT_EXEC stays on during the copy because other threads may be running code in these pages.
  if (mprotect(at, length, PROT_READ | PROT_EXEC) != 0) return false;
  std::memcpy(destination, reinterpret_cast<const void*>(source), count);
  mprotect(at, length, PROT_EXEC);
  return true;
}

}  // namespace

// Finds the last range that starts at or before the address. Comparing `count` with the space left
// avoids an overflowing sum: in 0x1000-0x3000, 0x10 bytes at 0x2ff0 fit and 0x11 do not.
MemoryClass MemorySnapshot::ClassOf(uint64_t address, size_t count) const {
  auto it = std::upper_bound(ranges.begin(), ranges.end(), address,
                             [](uint64_t a, const MemoryRange& r) { return a < r.start; });
  if (it == ranges.begin()) return MemoryClass::kNotReadable;
  --it;
  if (address >= it->end || count > it->end - address) return MemoryClass::kNotReadable;
  return it->memoryClass;
}

// `covered` is the end of what is listed so far; gaps become not-readable ranges, so the list is
// sorted and without holes. If the map cannot be opened, one not-readable range remains.
MemorySnapshot SnapshotReadableMemory() {
  MemorySnapshot snapshot;
  std::string maps = ReadMaps();
  uint64_t covered = 0;
  size_t pos = 0;
  while (pos < maps.size()) {
    size_t eol = maps.find('\n', pos);
    if (eol == std::string::npos) eol = maps.size();
    std::string line = maps.substr(pos, eol - pos);
    pos = eol + 1;
    char perms[8] = {};
    unsigned long long start = 0, end = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx %7s", &start, &end, perms) != 3 || start < covered)
      continue;
    Append(snapshot.ranges, {covered, start, MemoryClass::kNotReadable});
    Append(snapshot.ranges, {start, end, ClassOfPermissions(perms)});
    covered = end;
  }
  Append(snapshot.ranges, {covered, ~uint64_t(0), MemoryClass::kNotReadable});
  return snapshot;
}

bool SafeReadMemory(uint64_t source, void* destination, size_t count,
                    const MemorySnapshot* snapshot) {
  if (count == 0) return true;
  // Rejects a range that wraps around the end of the address space.
  if (source + count < source) return false;
  MemoryClass memoryClass;
  if (snapshot) {
    memoryClass = snapshot->ClassOf(source, count);
    if (memoryClass == MemoryClass::kReadable) return CopyFromSelf(source, destination, count);
  } else {
    // Without a snapshot the copy is tried first, so the map is read only after a failure.
    if (CopyFromSelf(source, destination, count)) return true;
    memoryClass = SnapshotReadableMemory().ClassOf(source, count);
  }
  return memoryClass == MemoryClass::kExecuteOnly && CopyExecuteOnly(source, destination, count);
}

}  // namespace vt::crash
