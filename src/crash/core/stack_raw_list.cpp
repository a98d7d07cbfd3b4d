/*
 * Lists the return addresses of a stack from the outermost frame inward and packs them into a byte
 * string. For 64-bit code with a known instruction pointer the unwind tables are tried first;
 * where they give out, each stack word is tested for following a call instruction. Words on the
 * frame-pointer chain are marked, as are the frames found by the tables, so that a reader can tell
 * them from mere candidates. EncodeRawStack and DecodeRawStack must agree on layout and word size.
 */
#include "crash/core/stack_raw_list.h"

#include <algorithm>
#include <set>

#include "crash/core/stack_chain_search.h"
#include "crash/core/unwind_tables.h"

namespace vt::crash {

namespace {

// Tests only byte patterns at the distances a call can have: E8 five bytes back, 9A seven back, or
// FF with 2 or 3 in the reg field of the next byte. For FF D0 just before v, D0 >> 3 & 7 is 2, so
// v counts. No unprefixed FF call is five bytes long, hence the gap in the list.
bool IsCandidate32(const uint8_t* b) {  // b[0..7] = the 8 bytes before v
  auto at = [b](int back) { return b[8 - back]; };
  if (at(5) == 0xE8 || at(7) == 0x9A) return true;
  for (int back : {2, 3, 4, 6, 7}) {
    uint8_t reg = (at(back - 1) >> 3) & 7;
    if (at(back) == 0xFF && (reg == 2 || reg == 3)) return true;
  }
  return false;
}

}  // namespace

bool FindCallEndingAt(const MemoryImage& image, uint64_t v, uint64_t lowest,
                      DecodedInstruction* call) {
  int longest = image.mode() == X86Mode::Bits64 ? 8 : 7;
  DecodeOptions options;
  options.skipPointerCells = true;
  // Longer encodings go first so that a prefix is not lost: 41 FF D3 is a call through r11, but
  // its last two bytes alone would decode as a call through rbx.
  for (int back = longest; back >= 2; --back) {
    // The first test keeps v - back from wrapping below zero, the second keeps the decoding from
    // starting below the caller's limit.
    if (v < uint64_t(back) || v - back < lowest) continue;
    DecodedInstruction insn = DecodeInstruction(image, v - back, image.mode(), options);
    if (insn.valid && insn.isCall && insn.next == v) {
      *call = insn;
      return true;
    }
  }
  return false;
}

bool IsReturnAddressCandidate(const MemoryImage& image, uint64_t v) {
  uint8_t before[8];
  // Below 8 the subtraction would wrap around.
  if (v <= 7 || !image.Read(v - 8, before, 8)) return false;
  if (image.mode() == X86Mode::Bits32) return IsCandidate32(before);
  DecodedInstruction call;
  return FindCallEndingAt(image, v, v - 8, &call);
}

namespace {

std::vector<RawStackEntry> ScanEveryWord(const MemoryImage& image, uint64_t framePointer,
                                         uint64_t top, uint64_t bottom, uint64_t stop,
                                         uint64_t chainOnlyFrom) {
  std::vector<RawStackEntry> entries;
  unsigned word = image.WordSize();
  // The order matters: with top below bottom the unsigned difference would be huge and pass the
  // second test.
  if (top <= bottom || top - bottom < word) return entries;
  std::set<uint64_t> chain = ChainSlots(image, framePointer, top, bottom);
  // Fewer than three slots are too few to rely on, so a chain found in the stack itself is added
  // to them.
  if (chain.size() < 3) {
    std::set<uint64_t> found = FoundChainSlots(image, top, bottom);
    chain.insert(found.begin(), found.end());
  }
  // A start recorded on another stack (a handler running on its alternate stack) says nothing.
  if (chainOnlyFrom <= bottom || chainOnlyFrom >= top) chainOnlyFrom = 0;
  if (chainOnlyFrom) {
    // Beyond the wrapper the chain is the one its own frame begins: one found in the stack
    // there may be the links that an earlier call left.
    chain.erase(chain.lower_bound(chainOnlyFrom), chain.end());
    const std::set<uint64_t> outer = ChainSlots(image, chainOnlyFrom, top, bottom);
    chain.insert(outer.begin(), outer.end());
  }
  // Starts at the highest aligned word that fits: for top 0x7013 and 8-byte words, 0x700B is
  // rounded down to 0x7008.
  uint64_t slot = (top - word) & ~uint64_t(word - 1);
  for (; slot >= bottom && slot + word <= top; slot -= word) {
    uint64_t value = 0;
    if (!image.ReadWord(slot, &value)) break;
    // The walk goes inward, so this leaves out the stop address and everything below it.
    if (stop && value == stop) break;
    const bool inChain = chain.count(slot) != 0;
    const bool chainOnly = chainOnlyFrom != 0 && slot >= chainOnlyFrom;
    // From chainOnlyFrom upward only chain slots count; below it any word that follows a call
    // does.
    if ((inChain || !chainOnly) && IsReturnAddressCandidate(image, value)) {
      entries.push_back({inChain, value});
      if (inChain) slot -= word;  // the saved frame pointer below it
    }
    // Leaves before the step would pass bottom, which near address 0 would wrap to a huge slot.
    if (slot < bottom + word) break;
  }
  return entries;
}

}  // namespace

std::vector<RawStackEntry> ScanStackRange(const MemoryImage& image, uint64_t framePointer,
                                          uint64_t top, uint64_t bottom, uint64_t stop,
                                          uint64_t chainOnlyFrom, uint64_t instructionPointer,
                                          const std::atomic<uint8_t>* cancel) {
  constexpr size_t kMostFrames = 4096;
  UnwindResult unwound;
  if (instructionPointer && image.mode() == X86Mode::Bits64) {
    UnwindRegisters registers;
    registers.Set(kUnwindReturn, instructionPointer);
    registers.Set(kUnwindRsp, bottom);
    registers.Set(kUnwindRbp, framePointer);
    unwound = UnwindByTables(image, registers, bottom, top, kMostFrames, false, cancel);
  }
  // The tables gave nothing at all, so the whole range is scanned.
  if (unwound.frames.empty() && !unwound.complete)
    return ScanEveryWord(image, framePointer, top, bottom, stop, chainOnlyFrom);
  std::vector<RawStackEntry> entries;
  if (!unwound.complete) {
    const UnwindRegisters& last = unwound.last;
    // Only the part above the last unwound frame is scanned, with bottom moved up to its stack
    // pointer. An unknown rbp is passed as 0, which starts no chain and leaves the search to the
    // stack itself.
    entries = ScanEveryWord(image, last.known[kUnwindRbp] ? last.value[kUnwindRbp] : 0, top,
                            last.value[kUnwindRsp], stop, chainOnlyFrom);
  }
  // The tables deliver the innermost frame first, so they are added in reverse, after the outer
  // part scanned above.
  for (auto frame = unwound.frames.rbegin(); frame != unwound.frames.rend(); ++frame) {
    if (stop && frame->returnAddress == stop) break;
    entries.push_back({true, frame->returnAddress, frame->interrupted});
  }
  return entries;
}

// The layout is a four-byte count, then per entry a flag byte (1 chain, 2 interrupted) and
// wordSize address bytes. Two 64-bit entries take 4 + 2 * 9 = 22 bytes.
std::string EncodeRawStack(const std::vector<RawStackEntry>& entries, unsigned wordSize) {
  std::string data;
  uint32_t count = uint32_t(entries.size());
  data.append(reinterpret_cast<const char*>(&count), 4);
  for (const RawStackEntry& entry : entries) {
    data.push_back(char((entry.chain ? 1 : 0) | (entry.interrupted ? 2 : 0)));
    data.append(reinterpret_cast<const char*>(&entry.address), wordSize);
  }
  return data;
}

bool DecodeRawStack(std::string_view data, unsigned wordSize, std::vector<RawStackEntry>* out) {
  out->clear();
  uint32_t count = 0;
  if (data.size() < 4) return false;
  std::copy_n(data.data(), 4, reinterpret_cast<char*>(&count));
  size_t entrySize = 1 + wordSize;
  // The size must match the count exactly: 22 bytes leave 18, which is two entries of 9. Anything
  // cut or with bytes left over is refused, with out already emptied.
  if ((data.size() - 4) % entrySize != 0 || (data.size() - 4) / entrySize != count) return false;
  for (size_t at = 4; at < data.size(); at += entrySize) {
    RawStackEntry entry;
    entry.chain = (data[at] & 1) != 0;
    entry.interrupted = (data[at] & 2) != 0;
    std::copy_n(data.data() + at + 1, wordSize, reinterpret_cast<char*>(&entry.address));
    out->push_back(entry);
  }
  return true;
}

std::string StackRangeToTrace(const MemoryImage& image, uint64_t framePointer, uint64_t top,
                              uint64_t bottom, bool includeTop, uint64_t topValue, uint64_t stop,
                              uint64_t chainOnlyFrom, const std::atomic<uint8_t>* cancel) {
  // Without includeTop the instruction pointer is passed as 0, which turns the table unwinding
  // off.
  std::vector<RawStackEntry> entries = ScanStackRange(
      image, framePointer, top, bottom, stop, chainOnlyFrom, includeTop ? topValue : 0, cancel);
  // The list runs inward, so the innermost address goes last.
  if (includeTop) entries.push_back({true, topValue});
  return EncodeRawStack(entries, image.WordSize());
}

}  // namespace vt::crash
