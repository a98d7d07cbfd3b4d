// Changes a source has seen but not yet handed out, packed into reads in order. A rename's two
// halves stay together: a read holds both or neither.
#pragma once

#include <deque>
#include <span>
#include <string>
#include <string_view>

#include "platform/watch/change_source.h"

namespace vt::watch {

// A change to the entry at `rel` (its path's bytes below the watched root) as a change source
// hands it out. A path with no UTF-16 form becomes kFolderChanged for the nearest folder above it
// that has one: no name can stand for it, and a near one would name another entry.
struct NamedChange {
  uint32_t action;
  std::u16string name;
};
NamedChange NameChange(uint32_t action, std::string_view rel);

class ChangeQueue {
 public:
  void Add(uint32_t action, std::u16string name);
  void AddRename(std::u16string old_name, std::u16string new_name);
  // Add and AddRename for paths given in bytes (NameChange).
  void AddPath(uint32_t action, std::string_view rel);
  void AddRenamePaths(std::string_view old_rel, std::string_view new_rel);
  // Changes were lost here: the read that reaches this point comes back empty.
  void AddOverflow();
  bool Empty() const { return units_.empty(); }
  // Roughly the memory the waiting changes hold.
  size_t Bytes() const { return bytes_; }
  // Forgets every waiting change and leaves one overflow in their place.
  void ReplaceWithOverflow();

  // Packs whole changes into `buffer`, up to the next overflow. A change too large for an empty
  // buffer is dropped and reported as lost (an empty read).
  ReadResult Fill(std::span<uint8_t> buffer);

 private:
  struct Unit {
    uint32_t action;  // 0 for an overflow
    std::u16string name;
    std::u16string new_name;  // renames only
  };
  static size_t Cost(const Unit& u);
  void Push(Unit u);
  void Pop();

  std::deque<Unit> units_;
  size_t bytes_ = 0;
};

}  // namespace vt::watch
