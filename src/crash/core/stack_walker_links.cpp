// Checking items against the calls before them, linking callers to callees, and choosing the
// best chain of links between two items the frame chain vouches for.
#include <algorithm>

#include "crash/core/stack_walker_internal.h"

namespace vt::crash {

namespace {

constexpr uint64_t kNoChain = uint64_t(0x10000000) << 32;
constexpr uint64_t kReachedWithoutFunction = uint64_t(0x50000000) << 32;
constexpr uint64_t kReachedWithFunction = uint64_t(0x70000000) << 32;
constexpr uint64_t kComplete = uint64_t(1) << 62;      // bit 30 of the high word
constexpr uint64_t kAllFunctions = uint64_t(1) << 61;  // bit 29 of the high word

}  // namespace

void StackWalk::RemoveRecursiveAreas(bool makeRemoved) {
  auto gone = [&](const WalkItem& item) { return item.removed || (!makeRemoved && item.invalid); };
  for (bool changed = true; changed;) {
    changed = false;
    std::vector<int> live;
    for (int i = 0; i < int(items_.size()); ++i)
      if (!gone(items_[i])) live.push_back(i);
    for (int p = int(live.size()) - 1; p > 0; --p) {
      int q = p - 1;
      while (q >= 0 && items_[live[q]].address != items_[live[p]].address) --q;
      int k = p - q - 1;
      if (q < 0 || q < k) continue;
      bool same = true;
      for (int t = 1; t <= k && same; ++t)
        same = items_[live[p - t]].address == items_[live[q - t]].address;
      if (!same) continue;
      for (int t = q + 1; t <= p; ++t) {  // the inner copy of the repeated block
        WalkItem& item = items_[live[t]];
        item.sure = false;
        (makeRemoved ? item.removed : item.invalid) = true;
      }
      changed = true;
      p = q + 1;
    }
  }
}

uint64_t StackWalk::ResolveStub(uint64_t target) const {
  DecodedInstruction jump = DecodeInstruction(image_, target, image_.mode());
  if (jump.valid && jump.isJump && !jump.relative && jump.target) return jump.target;
  return target;
}

int StackWalk::NextSure(int from) const {
  for (int i = from + 1; i < int(items_.size()); ++i)
    if (Live(i) && items_[i].sure) return i;
  return int(items_.size()) - 1;
}

// Whether the function at `target` ends in a jump to `entry` (a tail call), so that a call of
// it returns from the function at `entry`.
bool StackWalk::TailJumpsTo(uint64_t target, uint64_t entry) {
  const WalkFunction& called = *functions_[FunctionFor(target, std::string())];
  for (const BranchRecord& record : called.info.calls)
    if (!record.isCall && record.target && ResolveStub(record.target) == entry) return true;
  return false;
}

void StackWalk::FillUpLinks(int index) {
  WalkItem& item = items_[index];
  uint64_t target = item.callTarget ? ResolveStub(item.callTarget) : 0;
  int last = NextSure(index);
  auto add = [&](int to, int function) {
    WalkLink link{to, function, target, item.callAddress, target != 0, items_[to].approved};
    item.forward.push_back(link);
    link.to = index;
    items_[to].backward.push_back(link);
  };
  // A function of a module with symbols of its own is what the map says it is; in another
  // module the nearest exported name may be a neighbour's, unless the parse found the call there.
  const int target_module = target ? ModuleIndex(target) : -1;
  const bool target_checked = target_module >= 0 && moduleHasMap_[target_module];
  for (int j = index + 1; j <= last; ++j) {
    const WalkItem& callee = items_[j];
    if (!Live(j) || callee.invalid) continue;
    if (!target) {
      // An indirect call may lead to any item up to the next one the frame chain vouches for.
      add(j, -1);
      continue;
    }
    // A direct call reaches the function it names, or one that function jumps on to; a live
    // function of the program in between would have an item of its own, and code a library
    // calls lies in that library.
    const bool known = callee.function >= 0 &&
                       ((callee.module >= 0 && moduleHasMap_[callee.module]) || callee.approved);
    const uint64_t entry = callee.function >= 0 ? functions_[callee.function]->entry : 0;
    if (entry == target)
      add(j, callee.function);
    else if (entry != 0 && TailJumpsTo(target, entry))
      add(j, -1);
    else if (!target_checked && !known && (callee.module < 0 || callee.module == target_module))
      add(j, -1);
  }
}

void StackWalk::CheckItem(int index) {
  WalkItem& item = items_[index];
  if (item.stop || item.interrupted || (index == 0 && input_.threadStart)) return;
  if (!item.approved) {
    const WalkFunction* holder = nullptr;
    for (const auto& function : functions_)
      if (function->Holds(item.address)) {
        holder = function.get();
        break;
      }
    const BranchRecord* call = nullptr;
    if (holder && holder->CallEndsAt(item.address, &call)) {
      item.function = functionByEntry_[holder->entry];
      item.approved = item.callFound = true;
      item.callAddress = call->codeAddress;
      item.callTarget = call->target;
    } else if (holder || !item.callFound) {
      // The frame chain outranks the function parse, which may miss code it cannot follow.
      if (!item.sure) item.invalid = true;
    }
  }
  if (!item.invalid && item.callFound) FillUpLinks(index);
}

void StackWalk::InDeepChecks() {
  int count = int(items_.size());
  for (int i = options_.skipFirstCheck ? 1 : 0; i < count; ++i) {
    if (Cancelled()) return;
    if (Live(i)) CheckItem(i);
    Progress(i * 625 / count + 25);
  }
}

bool StackWalk::HasLineBefore(int index) {
  WalkItem& item = items_[index];
  if (item.lineBefore < 0) {
    AddressSymbol symbol;
    item.lineBefore = symbols_.Describe(item.address - 1, &symbol) && symbol.line > 0;
  }
  return item.lineBefore == 1;
}

uint64_t StackWalk::LinkWeight(int from, const WalkLink& link, bool sure, uint64_t score) const {
  int e = 0;
  if (link.function < 0) {
    score &= ~kAllFunctions;
  } else {
    e = (!sure && !(score & kAllFunctions)) ? 14 : 28;
    if (link.approved) e += 14;
    int module = items_[from].module;
    if (module >= 0 && moduleHasMap_[module]) {
      auto* self = const_cast<StackWalk*>(this);
      bool first = self->HasLineBefore(from), second = self->HasLineBefore(link.to);
      e += first ? (second ? 9 : 6) : 3;
    }
  }
  return score + (uint64_t(1) << e);
}

uint64_t StackWalk::EvaluateChain(int from, int to) {
  int dir = to > from ? 0 : 1, step = dir == 0 ? -1 : 1;
  // Only the items of this segment are reset: a walk may have as many segments as items.
  size_t n = items_.size();
  int low = std::max(std::min(from, to), 0), high = std::max(from, to);
  for (int sure = 0; sure < 2; ++sure) {
    score_[dir][sure].resize(n, kNoChain);
    choice_[dir][sure].resize(n, -1);
    for (int c = low; c <= high && c < int(n); ++c) {
      score_[dir][sure][c] = kNoChain;
      choice_[dir][sure][c] = -1;
    }
  }
  for (int c = to + step;; c += step) {
    if (Cancelled()) return kNoChain;
    if (c == from || (Live(c) && !items_[c].invalid)) {
      const std::vector<WalkLink>& links = dir == 0 ? items_[c].forward : items_[c].backward;
      for (int sure = 0; sure < 2; ++sure) {
        uint64_t best = kNoChain;
        for (int l = 0; l < int(links.size()); ++l) {
          const WalkLink& link = links[l];
          int t = link.to;
          if (dir == 0 ? t > to : t < to) continue;
          if (t != to && (!Live(t) || items_[t].invalid)) continue;
          uint64_t s = t == to
                           ? (link.function >= 0 ? kReachedWithFunction : kReachedWithoutFunction)
                           : score_[dir][sure && link.function >= 0][t];
          s = LinkWeight(c, link, sure, s);
          if (s > best) {
            best = s;
            choice_[dir][sure][c] = l;
          }
        }
        score_[dir][sure][c] = best;
      }
    }
    if (c == from) return score_[dir][1][from];
  }
}

void StackWalk::FollowChain(int from, int to) {
  int dir = to > from ? 0 : 1;
  int sure = 1;
  for (int c = from;;) {
    int l = choice_[dir][sure][c];
    if (l < 0) return;
    const WalkLink& link = (dir == 0 ? items_[c].forward : items_[c].backward)[l];
    if (link.to == to) return;
    items_[link.to].removed = false;
    sure = sure && link.function >= 0;
    c = link.to;
  }
}

void StackWalk::LinkSegment(int a, int b) {
  uint64_t forward = a < 0 ? 0 : EvaluateChain(a, b);
  uint64_t backward = (forward & kComplete) ? 0 : EvaluateChain(b, a);
  for (int c = a + 1; c < b; ++c) items_[c].removed = true;
  if (forward > backward)
    FollowChain(a, b);
  else
    FollowChain(b, a);
}

void StackWalk::RealizeOptimalLinkChains() {
  Progress(650);
  std::vector<int> sure;
  for (int i = 0; i < int(items_.size()); ++i)
    if (Live(i) && items_[i].sure) sure.push_back(i);
  if (sure.empty()) return;
  int count = int(items_.size()), last = count - 1;
  for (int k = int(sure.size()) - 1; k >= 1; --k) {
    if (Cancelled()) return;
    if (sure[k] - sure[k - 1] >= 2) LinkSegment(sure[k - 1], sure[k]);
    Progress((last - sure[k - 1]) * 350 / count + 650);
  }
  if (sure[0] >= 1) LinkSegment(-1, sure[0]);
}

}  // namespace vt::crash
