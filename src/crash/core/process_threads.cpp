/*
 * Supplies a report with the threads of this process, their stacks and a code listing. Walk goes
 * to a handed-in function if there is one, else to WalkWithWalker, which picks its source from
 * what the request carries and turns the walker's result into a StackResult. Disassembly works
 * from a function entry or, without one, from the nearest symbol to the fault address. ReadStack
 * and Disassembly each take a fresh snapshot of readable memory, while the symbol-map switch is
 * shared by all objects.
 */
#include "crash/core/process_threads.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "crash/core/disasm_listing.h"
#include "crash/core/disasm_process.h"
#include "crash/core/elf_symbols.h"
#include "crash/core/map_file_hooks.h"
#include "crash/core/memory_image.h"
#include "crash/core/qel_numbers.h"
#include "crash/core/safe_read.h"
#include "crash/core/stack_symbols.h"
#include "crash/core/stack_walker.h"
#include "crash/core/thread_names.h"
#include "crash/core/thread_snapshot.h"

namespace vt::crash {

ProcessThreads::ProcessThreads(StackTextOptions options, uint32_t handler_thread,
                               StackWalkFunction walk)
    : options_(options), handler_thread_(handler_thread), walk_(std::move(walk)) {}

std::vector<ThreadInfo> ProcessThreads::Threads() {
  std::vector<ThreadInfo> threads;
  for (uint32_t id : EnumProcessThreads()) {
    ThreadInfo info;
    info.id = id;
    // A thread without a registry entry is still listed, with just its id filled in here.
    if (const auto entry = FindThreadNameEntry(id)) {
      info.creator_id = entry->creating_thread;
      info.creation_address = entry->creation_address;
      info.stack_start = entry->stack_start;
    }
    threads.push_back(info);
  }
  return threads;
}

uint32_t ProcessThreads::MainThreadId() {
  // On Linux the first thread's id equals the process id.
  return uint32_t(getpid());
}

std::u16string ProcessThreads::DisplayName(uint32_t thread_id, bool crashed_or_main) {
  return ThreadDisplayName(thread_id, crashed_or_main);
}

// True only when the id is in the task list at this moment; the thread may end right afterwards.
bool ProcessThreads::CanRead(uint32_t thread_id) {
  const std::vector<uint32_t> ids = EnumProcessThreads();
  return std::find(ids.begin(), ids.end(), thread_id) != ids.end();
}

std::string ProcessThreads::FormatLocation(uint64_t address) {
  const ProcessImage image;
  const ProcessSymbols symbols;
  return FormatStackAddress(image, symbols, address, options_.show_rel_addrs,
                            options_.show_rel_lines);
}

StackResult ProcessThreads::Walk(const StackRequest& request, const std::atomic<uint8_t>& cancel) {
  if (walk_) return walk_(request, cancel);
  return WalkWithWalker(request, cancel);
}

// A thread with a stored context is walked from it; the calling thread without one from here;
// any other thread from a snapshot taken while it waits.
StackResult ProcessThreads::WalkWithWalker(const StackRequest& request,
                                           const std::atomic<uint8_t>& cancel) {
  const ProcessImage image;
  const ProcessSymbols symbols;
  StackWalkOptions options;
  options.hideUglyItems = options_.hide_ugly_items;
  options.showRelAddrs = options_.show_rel_addrs;
  options.showRelLines = options_.show_rel_lines;
  StackWalkResult walked;
  // The order of these cases matters: prepared stack bytes win over a stored context, and a stored
  // context wins even when the request names the calling thread.
  if (!request.prepared_stack.empty()) {
    StackWalkInput input;
    input.rawStack = request.prepared_stack;
    input.exceptionAddress = request.location;
    input.exceptionAddressKnown = request.has_location;
    input.threadStart = request.creation_address;
    input.cancel = &cancel;
    walked = BuildStackTrace(image, symbols, options, input);
  } else if (request.context) {
    StackWalkInput input;
    input.framePointer = request.context->rbp;
    input.instructionPointer = request.context->rip;
    input.stackBottom = request.context->rsp;
    input.stackTop = StackRegionEnd(request.context->rsp);
    // Without a location the context's instruction pointer serves as the exception address, which
    // is why the address always counts as known in this case.
    input.exceptionAddress = request.has_location ? request.location : request.context->rip;
    input.exceptionAddressKnown = true;
    input.threadStart = request.creation_address;
    input.stackStart = request.stack_start;
    input.cancel = &cancel;
    walked = BuildStackTrace(image, symbols, options, input);
  } else if (request.thread_id == CurrentThreadId()) {
    StackWalkInput input;
    input.threadStart = request.creation_address;
    input.stackStart = request.stack_start;
    input.cancel = &cancel;
    walked = BuildStackTrace(image, symbols, options, input);
  } else {
    const ThreadSnapshot snapshot =
        SnapshotThread(image, pid_t(request.thread_id), 100, request.stack_start, &cancel);
    walked = WalkThreadSnapshot(image, symbols, options, snapshot, &cancel, nullptr,
                                request.creation_address);
  }
  StackResult result;
  result.text = walked.text;
  for (const StackLine& line : walked.lines)
    result.items.push_back({line.address, line.module, line.function, line.line});
  result.disassembly_address = walked.firstAddress;
  result.disassembly_entry = walked.firstFunctionStart;
  return result;
}

// Returns at most `limit` bytes, cut at the end of the range that holds the address. With a range
// 0x1000 to 0x2000, address 0x1f00 and limit 0x400, 0x100 bytes come back. The result is empty
// when no range holds the address or its class is not kReadable.
std::string ProcessThreads::ReadStack(uint64_t address, size_t limit) {
  const MemorySnapshot snapshot = SnapshotReadableMemory();
  for (const MemoryRange& range : snapshot.ranges) {
    if (address < range.start || address >= range.end) continue;
    if (range.memoryClass != MemoryClass::kReadable) return {};
    std::string bytes(std::min<uint64_t>(limit, range.end - address), '\0');
    // The mapping can change after the snapshot, so the read itself may fail; then nothing is
    // returned, not a partly filled buffer.
    if (!SafeReadMemory(address, bytes.data(), bytes.size(), &snapshot)) return {};
    return bytes;
  }
  return {};
}

namespace {
std::atomic<bool> g_symbol_maps{false};
}  // namespace

void UseSymbolMapsForDisassembly(bool on) {
  g_symbol_maps.store(on);
}

namespace {

// How far below the fault address a symbol may start and still be taken for its function.
constexpr uint64_t kFarthestEntry = 1 << 20;

// Where the listing starts when the walk knew no function there (code a library does not
// export, or none that any table names), and what it is called: the nearest symbol of the
// object's tables, else the fault address itself as its offset in the object.
std::string NameOfUnknownCode(uint64_t address, uint64_t& entry, bool& entry_known) {
  const NearestElfSymbol nearest = FindNearestElfSymbol(address);
  // A symbol counts only if the address lies less than kFarthestEntry past its start and, when its
  // size is known, inside it. A symbol at 0x1000 of size 0x40 is refused for 0x1050. A start above
  // the address wraps to a huge unsigned difference, which the distance limit refuses.
  if (!nearest.name.empty() && address - nearest.start < kFarthestEntry &&
      (nearest.size == 0 || address - nearest.start < nearest.size)) {
    entry = nearest.start;
    entry_known = true;
    return nearest.name;
  }
  entry = address;
  entry_known = false;
  if (nearest.module.empty()) return {};
  // An address 0x1a2b past the module base is called "+$1a2b in " and the module's name.
  return "+$" + detail::HexDigits<char>(address - nearest.module_base, 1) + " in " + nearest.module;
}

}  // namespace

std::string ProcessThreads::Disassembly(uint64_t entry, uint64_t address, int limit) {
  if (entry == 0 && address == 0) return {};
  const MemorySnapshot snapshot = SnapshotReadableMemory();
  const ProcessMemory memory(&snapshot);
  // Read once, so that the environment and the line source below agree even if the switch is
  // flipped meanwhile.
  const bool maps = g_symbol_maps.load();
  ParserEnvironment env = maps ? SymbolMapEnvironment() : ProcessEnvironment();
  bool entry_known = true;
  if (entry == 0) {
    // Changes `entry` as well, so it must run before the lambda below copies it.
    const std::string name = NameOfUnknownCode(address, entry, entry_known);
    // The capture is evaluated before the assignment, so `inner` holds the former resolver and not
    // the new one. That resolver is asked first; the made-up name is used only at exactly `entry`
    // and only when nothing else is known there.
    env.symbol = [inner = env.symbol, name, entry](uint64_t at) {
      std::string known = inner ? inner(at) : std::string();
      return known.empty() && at == entry ? name : known;
    };
  }
  const FunctionParser parser(memory, X86Mode::Bits64, env);
  ListingOptions options;
  if (maps) options.lineOf = SymbolMapLineSource();
  options.exceptionAddress = address;
  // Zero and negative limits both become 0.
  options.limit = limit > 0 ? size_t(limit) : 0;
  // False tells the listing that it starts at the fault address and not at a known function start.
  options.entryKnown = entry_known;
  return ParseFunctionListing(parser, entry, options);
}

}  // namespace vt::crash
