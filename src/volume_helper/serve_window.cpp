#include "volume_helper/serve_window.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/volume/helper_protocol.h"
#include "platform/volume/served_window.h"

namespace vt::volume {

namespace {

base::Fd MakeBuffer(uint8_t*& map) {
  base::Fd fd(::memfd_create("velltarvik-window", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (fd.get() < 0 || ::ftruncate(fd.get(), kServedBufferSize) != 0) return base::Fd(-1);
  void* at = ::mmap(nullptr, kServedBufferSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (at == MAP_FAILED) return base::Fd(-1);
  map = static_cast<uint8_t*>(at);
  // Our own mapping stays writable; no one may map it for writing again, resize it, or lift
  // the seals.
  if (::fcntl(fd.get(), F_ADD_SEALS,
              F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_FUTURE_WRITE | F_SEAL_SEAL) != 0) {
    ::munmap(at, kServedBufferSize);
    return base::Fd(-1);
  }
  return fd;
}

size_t ReadDevice(int device, uint8_t* out, size_t count, uint64_t at, int& error) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(device, out + done, count - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// Reads [offset, offset + count) of the window into `out`; false when the device changed during
// the read (its bytes are not given). Nothing is kept for a later request: each gets the bytes
// the device holds as it is asked (a reader that goes on in order asks for whole buffers, so a
// scan costs one open and check per buffer).
bool ReadChecked(const WindowSource& source, int device, uint64_t offset, uint64_t count,
                 uint8_t* out, HelperRecord& done) {
  int error = 0;
  done.length = ReadDevice(device, out, count, source.offset + offset, error);
  done.number = done.length < count ? static_cast<uint32_t>(error) : 0;
  return source.still_as_listed(device);
}

// One request's answer: the device is opened and checked before the read, checked again after it
// (bytes read while it changed are not given), and closed, so that the window holds nothing
// between reads. False: the device is no longer what was listed, and the window ends.
bool AnswerRead(const WindowSource& source, const HelperRecord& request, uint8_t* map,
                HelperRecord& done) {
  base::Fd device = source.open();
  if (device.get() < 0) return false;
  done.kind = HelperKind::kReadDone;
  if (request.offset >= source.length) return true;
  uint64_t count =
      std::min<uint64_t>({request.length, kServedBufferSize, source.length - request.offset});
  return ReadChecked(source, device.get(), request.offset, count, map, done);
}

}  // namespace

void ServeWindow(int sock, const WindowSource& source, const FileSystemInfo& info) {
  uint8_t* map = nullptr;
  base::Fd buffer = MakeBuffer(map);
  if (buffer.get() < 0) return;
  HelperRecord window;
  window.kind = HelperKind::kWindow;
  window.number = kServedBufferSize;
  window.length = source.length;
  window.texts[0] = info.name;
  window.texts[1] = info.label.size() <= kMaxRecordText ? info.label : std::string();
  if (SendRecord(sock, window, buffer.get())) {
    for (;;) {
      HelperRecord request, done;
      base::Fd stray(-1);
      if (ReceiveRecord(sock, request, stray) != ReceiveStatus::kRecord ||
          request.kind != HelperKind::kRead)
        break;
      // Every read, a zero-length one too, is answered only while the device is what was listed;
      // once it is not, the window ends, and every later read fails.
      if (!AnswerRead(source, request, map, done) || !SendRecord(sock, done)) break;
    }
  }
  // The program learns at once that the window has ended, not when its wait runs out.
  ::shutdown(sock, SHUT_RDWR);
  ::munmap(map, kServedBufferSize);
}

}  // namespace vt::volume
