// How the helper gives every volume: it serves the window's bytes and never hands a device node,
// whose holder would keep the device whatever it held later and could reach its driver (a loop
// device's ioctls change it; a disk's take SCSI commands; any node can be locked, flushed or
// have its cache dropped). The helper reads, bounded to the window, into a buffer both sides
// map: a memfd sealed so that it can neither shrink nor grow (the program cannot make the root
// process fault) and that the program cannot write. It holds the device only during a read: each
// read opens it, checks that it is still what was listed, reads and closes it, so a reader who
// keeps reading is checked at every read and keeps no device from being detached or unmounted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/fd.h"
#include "platform/volume/volume.h"

namespace vt::volume {

// The buffer's size: the most one request reads. Both sides hold to it; the helper's side,
// ServeWindow, is volume_helper/serve_window.h.
inline constexpr size_t kServedBufferSize = 4 << 20;

// The program's side of one served window.
class ServedWindow {
 public:
  // Takes the window's announcement from `sock`; null when it does not come in time or is not
  // sound.
  static std::unique_ptr<ServedWindow> Attach(base::Fd sock);
  ~ServedWindow();
  ServedWindow(const ServedWindow&) = delete;
  ServedWindow& operator=(const ServedWindow&) = delete;

  uint64_t Length() const { return length_; }
  // What the helper's probe found in the window.
  const FileSystemInfo& Info() const { return info_; }
  // Reads up to `count` bytes at `offset` of the window; fewer at its end or on a failure.
  // Several threads may read at once: their requests take turns. A read that goes on where the
  // last one ended asks for a whole buffer, whose bytes the reads after it take without asking,
  // and, with a second window of the same volume (`more`), asks for the buffer after it at once
  // on that one, so that the helper reads while the program takes the bytes it has: a scan pays
  // one round trip per buffer, not one per read, and seldom waits for it.
  size_t Read(void* buffer, size_t count, uint64_t offset) const;
  // How to open another window of the same volume, asked for at the first sequential read.
  void OpenMoreWith(std::function<std::unique_ptr<ServedWindow>()> more) {
    more_ = std::move(more);
  }

 private:
  // One socket and buffer on which one request at a time is answered.
  struct Lane {
    base::Fd sock{-1};
    const uint8_t* map = nullptr;
    size_t map_size = 0;
    // The bytes the buffer holds: what the last answered request read.
    uint64_t held_offset = 0;
    size_t held = 0;
    bool short_read = false;  // fewer than asked: the device ends or fails there
    // A request sent and not answered yet.
    bool pending = false;
    uint64_t pending_offset = 0;
    size_t pending_count = 0;
  };

  ServedWindow(base::Fd sock, const uint8_t* map, size_t map_size, uint64_t length,
               FileSystemInfo info);

  bool Send(Lane& lane, uint64_t offset, size_t count) const;
  // Takes the answer to the lane's pending request; false when the helper stopped serving.
  bool Complete(Lane& lane) const;
  void Break() const;
  // The lane whose buffer holds `at`, asked for now when none does.
  Lane* Holding(uint64_t at, size_t want, bool sequential) const;
  // Asks for the buffer after `lane`'s on another lane, when there is one free.
  void AskAhead(const Lane& lane) const;

  uint64_t length_;
  FileSystemInfo info_;
  std::function<std::unique_ptr<ServedWindow>()> more_;
  mutable std::mutex mutex_;
  mutable std::vector<Lane> lanes_;
  mutable bool asked_more_ = false;
  mutable bool broken_ = false;  // the helper stopped serving: said once, then every read fails
  // Where the last read ended: a read from there is sequential.
  mutable uint64_t read_end_ = UINT64_MAX;
};

}  // namespace vt::volume
