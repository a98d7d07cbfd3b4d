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

#include "base/fd.h"
#include "platform/volume/volume.h"

namespace vt::volume {

// The buffer's size: the most one request reads.
inline constexpr size_t kServedBufferSize = 4 << 20;

// Where a served window's bytes lie: [offset, offset + length) of a device that is opened, and
// checked, for each read.
struct WindowSource {
  uint64_t offset = 0;
  uint64_t length = 0;
  // The device, open and still what was listed; invalid when it no longer is.
  std::function<base::Fd()> open;
  // True while the open device is still what was listed: asked again after each read.
  std::function<bool(int device)> still_as_listed;
};

// The helper's side: announces the window on `sock` (kWindow with the buffer), then answers
// kRead requests for bytes of the window until the program closes the socket or asks for
// anything else, or the device is no longer what was listed.
void ServeWindow(int sock, const WindowSource& source, const FileSystemInfo& info);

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
  // Several threads may read at once: their requests take turns.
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
  mutable std::mutex mutex_;
  mutable bool broken_ = false;  // the helper stopped serving: said once, then every read fails
};

}  // namespace vt::volume
