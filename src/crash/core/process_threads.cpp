#include "crash/core/process_threads.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "crash/core/disasm_listing.h"
#include "crash/core/disasm_process.h"
#include "crash/core/safe_read.h"
#include "crash/core/thread_names.h"

namespace vt::crash {

ProcessThreads::ProcessThreads(StackWalkFunction walk, uint32_t handler_thread)
    : walk_(std::move(walk)), handler_thread_(handler_thread) {}

std::vector<ThreadInfo> ProcessThreads::Threads() {
  std::vector<ThreadInfo> threads;
  for (uint32_t id : EnumProcessThreads()) {
    ThreadInfo info;
    info.id = id;
    if (const auto entry = FindThreadNameEntry(id)) {
      info.creator_id = entry->creating_thread;
      info.creation_address = entry->creation_address;
    }
    threads.push_back(info);
  }
  return threads;
}

uint32_t ProcessThreads::MainThreadId() { return uint32_t(getpid()); }

std::u16string ProcessThreads::DisplayName(uint32_t thread_id, bool crashed_or_main) {
  return ThreadDisplayName(thread_id, crashed_or_main);
}

bool ProcessThreads::CanRead(uint32_t thread_id) {
  const std::vector<uint32_t> ids = EnumProcessThreads();
  return std::find(ids.begin(), ids.end(), thread_id) != ids.end();
}

std::string ProcessThreads::FormatLocation(uint64_t address) {
  char line[512];
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(address), &info) == 0 || !info.dli_fname) {
    std::snprintf(line, sizeof line, "%016llx ???", static_cast<unsigned long long>(address));
    return line;
  }
  const char* file = info.dli_fname;
  if (const char* slash = std::strrchr(file, '/')) file = slash + 1;
  std::snprintf(line, sizeof line, "%016llx %s %s", static_cast<unsigned long long>(address), file,
                info.dli_sname ? info.dli_sname : "");
  return line;
}

StackResult ProcessThreads::Walk(const StackRequest& request, const std::atomic<uint8_t>& cancel) {
  if (walk_) return walk_(request, cancel);
  StackResult result;
  Dl_info info{};
  if (request.has_location && dladdr(reinterpret_cast<void*>(request.location), &info) != 0 &&
      info.dli_saddr) {
    result.disassembly_address = request.location;
    result.disassembly_entry = reinterpret_cast<uint64_t>(info.dli_saddr);
  }
  result.text = request.has_location ? FormatLocation(request.location) : ">> stack not accessible";
  return result;
}

std::string ProcessThreads::ReadStack(uint64_t address, size_t limit) {
  const MemorySnapshot snapshot = SnapshotReadableMemory();
  for (const MemoryRange& range : snapshot.ranges) {
    if (address < range.start || address >= range.end) continue;
    if (range.memoryClass != MemoryClass::kReadable) return {};
    std::string bytes(std::min<uint64_t>(limit, range.end - address), '\0');
    if (!SafeReadMemory(address, bytes.data(), bytes.size(), &snapshot)) return {};
    return bytes;
  }
  return {};
}

std::string ProcessThreads::Disassembly(uint64_t entry, uint64_t address, int limit) {
  if (entry == 0) return {};
  const MemorySnapshot snapshot = SnapshotReadableMemory();
  const ProcessMemory memory(&snapshot);
  const FunctionParser parser(memory, X86Mode::Bits64, ProcessEnvironment());
  ListingOptions options;
  options.exceptionAddress = address;
  options.limit = limit > 0 ? size_t(limit) : 0;
  return ParseFunctionListing(parser, entry, options);
}

}  // namespace vt::crash
