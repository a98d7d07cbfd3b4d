// How the helper gives every volume: it serves the window's bytes and never hands a device node,
// whose holder would keep the device whatever it held later and could reach its driver (a loop
// device's ioctls change it; a disk's take SCSI commands; any node can be locked, flushed or
// have its cache dropped). The helper reads, bounded to the window, into a buffer both sides
// map: a memfd sealed so that it can neither shrink nor grow (the program cannot make the root
// process fault) and that the program cannot write. It holds the device only while the window is
// read, and checks the device again whenever it opens it anew or a read comes after a pause.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/fd.h"
#include "platform/volume/volume.h"

namespace vt::volume {

// The buffer's size: the most one request reads.
inline constexpr size_t kServedBufferSize = 4 << 20;

// Where a served window's bytes lie: [offset, offset + length) of a device that is opened, and
// checked, when a read needs it.
struct WindowSource {
  uint64_t offset = 0;
  uint64_t length = 0;
  // The device, open and still what was listed; invalid when it no longer is.
  std::function<base::Fd()> open;
  // True while the open device is still what was listed.
  std::function<bool(int device)> still_as_listed;
  // A read after a pause this long checks the device again.
  std::chrono::milliseconds recheck_after = std::chrono::seconds(1);
  // Nobody has read this long: the device is closed, so that it can be detached or its file
  // system unmounted.
  std::chrono::milliseconds release_after = std::chrono::seconds(2);
};

// The helper's side: announces the window on `sock` (kWindow with the buffer), then answers
// kRead requests for bytes of the window until the program closes the socket or asks for
// anything else, or the device is no longer what was listed. `device` is the device already
// open and checked, or invalid.
void ServeWindow(int sock, base::Fd device, const WindowSource& source, const FileSystemInfo& info);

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
  // last one ended asks for a whole buffer, whose bytes the reads after it take without asking:
  // a scan pays one round trip per buffer, not one per read.
  size_t Read(void* buffer, size_t count, uint64_t offset) const;

 private:
  ServedWindow(base::Fd sock, const uint8_t* map, size_t map_size, uint64_t length,
               FileSystemInfo info)
      : sock_(std::move(sock)),
        map_(map),
        map_size_(map_size),
        length_(length),
        info_(std::move(info)) {}

  base::Fd sock_;
  const uint8_t* map_;
  size_t map_size_;
  uint64_t length_;
  FileSystemInfo info_;
  // Asks the helper for `count` bytes at `offset` into the buffer; false when it stopped serving.
  bool Ask(uint64_t offset, size_t count) const;

  mutable std::mutex mutex_;
  mutable bool broken_ = false;  // the helper stopped serving: said once, then every read fails
  // The bytes the buffer holds: what the last request read.
  mutable uint64_t held_offset_ = 0;
  mutable size_t held_ = 0;
  mutable bool short_ = false;  // the helper read fewer than asked: the device ends or fails there
  // Where the last read ended: a read from there is sequential.
  mutable uint64_t read_end_ = UINT64_MAX;
};

}  // namespace vt::volume
