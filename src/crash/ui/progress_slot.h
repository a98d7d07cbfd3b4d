// The eight places at the bottom-right corner of the screen where progress alerts stack. A
// place is held by a listening abstract socket, so the system frees it when its process ends.
// Any user may bind an abstract name, so a name counts as held only when its listener runs as
// our user (its credentials, asked on a connection); while another user holds a place's name,
// our alerts use the place's next name.
#pragma once

#include <string>
#include <utility>

namespace vt::crash {

inline constexpr int kProgressSlots = 8;

class ProgressSlot {
 public:
  // The places of the signed-in user; tests give a family of their own.
  ProgressSlot();
  explicit ProgressSlot(std::string family) : family_(std::move(family)) {}
  ~ProgressSlot() { Release(); }
  ProgressSlot(const ProgressSlot&) = delete;
  ProgressSlot& operator=(const ProgressSlot&) = delete;

  // Takes the first free place (0 = lowest); when all are held, -1 and no place is taken.
  // A place already held by this object is kept.
  int Claim();
  void Release();
  int Held() const { return slot_; }

 private:
  std::string family_;
  int fd_ = -1;
  int slot_ = -1;
};

}  // namespace vt::crash
