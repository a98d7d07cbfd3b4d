#include "crash/core/stack_chain_search.h"

#include <map>
#include <vector>

#include "crash/core/disasm_function.h"
#include "crash/core/stack_raw_list.h"

namespace vt::crash {

namespace {

// The frames found in the stack itself: each slot that holds a return address beside it, and
// the link to its caller's frame further up this stack (0 where the link leaves the stack).
class StackFrames {
 public:
  StackFrames(const MemoryImage& image, uint64_t top, uint64_t bottom);

  const std::map<uint64_t, uint64_t>& links() const { return link_; }
  bool IsFrame(uint64_t frame) const { return link_.count(frame) != 0; }
  // Whether the link from `frame` is the one the caller's frame is there for now.
  bool IsPresentCallee(uint64_t frame);

 private:
  uint64_t ReturnAddress(uint64_t frame) const;
  uint64_t PresentCallee(uint64_t caller);
  bool MakesCallReturningTo(uint64_t function, uint64_t address);

  const MemoryImage& image_;
  const unsigned word_;
  std::map<uint64_t, uint64_t> link_;                   // frame -> the frame it links to
  std::map<uint64_t, std::vector<uint64_t>> linkedBy_;  // frame -> the frames below linking to it
  std::map<uint64_t, uint64_t> present_;                // caller frame -> its present callee
  std::map<uint64_t, FunctionInfo> parsed_;
};

StackFrames::StackFrames(const MemoryImage& image, uint64_t top, uint64_t bottom)
    : image_(image), word_(image.WordSize()) {
  for (uint64_t at = (bottom + word_ - 1) & ~uint64_t(word_ - 1); at + 2 * word_ <= top;
       at += word_) {
    uint64_t next = 0, ret = 0;
    if (!image.ReadWord(at + word_, &ret) || !IsReturnAddressCandidate(image, ret)) continue;
    const bool linked =
        image.ReadWord(at, &next) && next > at && next < top && (next & (word_ - 1)) == 0;
    link_[at] = linked ? next : 0;
    if (linked) linkedBy_[next].push_back(at);  // ascending
  }
}

uint64_t StackFrames::ReturnAddress(uint64_t frame) const {
  uint64_t value = 0;
  image_.ReadWord(frame + word_, &value);
  return value;
}

bool StackFrames::MakesCallReturningTo(uint64_t function, uint64_t address) {
  auto found = parsed_.find(function);
  if (found == parsed_.end())
    found =
        parsed_.emplace(function, FunctionParser(image_, image_.mode()).Analyse(function)).first;
  for (const BranchRecord& call : found->second.calls)
    if (call.isCall && call.next == address) return true;
  return false;
}

// Of the frames that link to a caller's frame, the one of its present callee. Where the caller
// was called directly, that is the highest frame returning into the function called; else the
// highest frame of all, since a present callee lies right above whatever earlier calls left
// below it. Only the room of the caller's own locals may hold older frames above it, and those
// return into other functions.
uint64_t StackFrames::PresentCallee(uint64_t caller) {
  auto known = present_.find(caller);
  if (known != present_.end()) return known->second;
  const std::vector<uint64_t>& callees = linkedBy_.at(caller);
  uint64_t present = callees.back();
  DecodedInstruction call;
  const uint64_t ret = ReturnAddress(caller);
  if (FindCallEndingAt(image_, ret, ret - 8, &call) && call.relative && call.target)
    for (auto callee = callees.rbegin(); callee != callees.rend(); ++callee)
      if (MakesCallReturningTo(call.target, ReturnAddress(*callee))) {
        present = *callee;
        break;
      }
  present_[caller] = present;
  return present;
}

bool StackFrames::IsPresentCallee(uint64_t frame) {
  const uint64_t caller = link_.at(frame);
  return caller != 0 && PresentCallee(caller) == frame;
}

}  // namespace

std::set<uint64_t> ChainSlots(const MemoryImage& image, uint64_t frame, uint64_t top,
                              uint64_t bottom) {
  std::set<uint64_t> slots;
  const unsigned word = image.WordSize();
  uint64_t ret = 0;
  while (frame >= bottom && frame < top && top - frame >= 2 * word &&
         image.ReadWord(frame + word, &ret) && IsReturnAddressCandidate(image, ret)) {
    slots.insert(frame + word);
    uint64_t next = 0;
    if (!image.ReadWord(frame, &next) || next <= frame) break;
    frame = next;
  }
  return slots;
}

std::set<uint64_t> FoundChainSlots(const MemoryImage& image, uint64_t top, uint64_t bottom) {
  const unsigned word = image.WordSize();
  StackFrames frames(image, top, bottom);
  for (const auto& entry : frames.links()) {
    std::set<uint64_t> slots;
    bool stale = false;
    for (uint64_t at = entry.first;;) {
      slots.insert(at + word);
      const uint64_t next = frames.links().at(at);
      if (next == 0 || !frames.IsFrame(next)) break;
      if (!frames.IsPresentCallee(at)) {
        stale = true;
        break;
      }
      at = next;
    }
    if (!stale && slots.size() >= 3) return slots;
  }
  return {};
}

}  // namespace vt::crash
