#include "platform/volume/served_window.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/debug_output.h"
#include "platform/volume/helper_protocol.h"

namespace vt::volume {

namespace {

// How long the program waits for the helper's answer; the helper reads from a device, which
// may be slow, but never this slow while it is well.
constexpr int kAnswerWaitMs = 60000;

bool WaitReadable(int sock) {
  pollfd p{sock, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, kAnswerWaitMs);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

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

// How much of the window a smaller request reads ahead; bounded, as root's memory for each of
// the windows served at once is.
constexpr uint64_t kReadAheadBytes = 1 << 20;

// The bytes of the window read ahead of the program's requests. A scan asks for a few hundred
// KiB at a time, and each read opens the device anew, whose cache its last close dropped: so a
// smaller request reads kReadAheadBytes of the window from where it starts, and the requests
// that follow are answered from here, each after the same check of the device. These bytes were
// read while the device was what was listed (checked before and after), as the program's own
// copies of them were.
struct ReadAhead {
  std::vector<uint8_t> bytes;
  uint64_t at = 0;  // where in the window bytes[0] lies

  bool Holds(uint64_t offset, uint64_t count) const {
    return offset >= at && offset - at + count <= bytes.size();
  }
};

// Reads [offset, offset + count) of the window into `out`; false when the device changed during
// the read (its bytes are not given).
bool ReadChecked(const WindowSource& source, int device, uint64_t offset, uint64_t count,
                 uint8_t* out, HelperRecord& done, ReadAhead& ahead) {
  int error = 0;
  if (ahead.Holds(offset, count)) {
    std::memcpy(out, ahead.bytes.data() + (offset - ahead.at), count);
    done.length = count;
    return true;
  }
  if (count >= kReadAheadBytes) {
    done.length = ReadDevice(device, out, count, source.offset + offset, error);
  } else {
    ahead.bytes.resize(std::min<uint64_t>(kReadAheadBytes, source.length - offset));
    ahead.at = offset;
    ahead.bytes.resize(
        ReadDevice(device, ahead.bytes.data(), ahead.bytes.size(), source.offset + offset, error));
    done.length = std::min<uint64_t>(count, ahead.bytes.size());
    std::memcpy(out, ahead.bytes.data(), done.length);
  }
  done.number = done.length < count ? static_cast<uint32_t>(error) : 0;
  if (source.still_as_listed(device)) return true;
  ahead.bytes.clear();
  return false;
}

// One request's answer: the device is opened and checked before the read, checked again after it
// (bytes read while it changed are not given), and closed, so that the window holds nothing
// between reads. False: the device is no longer what was listed, and the window ends.
bool AnswerRead(const WindowSource& source, const HelperRecord& request, uint8_t* map,
                HelperRecord& done, ReadAhead& ahead) {
  base::Fd device = source.open();
  if (device.get() < 0) return false;
  done.kind = HelperKind::kReadDone;
  if (request.offset >= source.length) return true;
  uint64_t count =
      std::min<uint64_t>({request.length, kServedBufferSize, source.length - request.offset});
  return ReadChecked(source, device.get(), request.offset, count, map, done, ahead);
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
    ReadAhead ahead;
    for (;;) {
      HelperRecord request, done;
      base::Fd stray(-1);
      if (ReceiveRecord(sock, request, stray) != ReceiveStatus::kRecord ||
          request.kind != HelperKind::kRead)
        break;
      // Every read, a zero-length one too, is answered only while the device is what was listed;
      // once it is not, the window ends, and every later read fails.
      if (!AnswerRead(source, request, map, done, ahead) || !SendRecord(sock, done)) break;
    }
  }
  // The program learns at once that the window has ended, not when its wait runs out.
  ::shutdown(sock, SHUT_RDWR);
  ::munmap(map, kServedBufferSize);
}

std::unique_ptr<ServedWindow> ServedWindow::Attach(base::Fd sock) {
  if (sock.get() < 0 || !WaitReadable(sock.get())) return nullptr;
  HelperRecord window;
  base::Fd buffer(-1);
  if (ReceiveRecord(sock.get(), window, buffer) != ReceiveStatus::kRecord ||
      window.kind != HelperKind::kWindow || buffer.get() < 0 || window.number == 0 ||
      window.number > kServedBufferSize)
    return nullptr;
  // A buffer that could shrink under our mapping would fault us.
  struct stat st;
  int seals = ::fcntl(buffer.get(), F_GET_SEALS);
  if (seals < 0 || !(seals & F_SEAL_SHRINK) || ::fstat(buffer.get(), &st) != 0 ||
      static_cast<uint64_t>(st.st_size) < window.number)
    return nullptr;
  void* map = ::mmap(nullptr, window.number, PROT_READ, MAP_SHARED, buffer.get(), 0);
  if (map == MAP_FAILED) return nullptr;
  return std::unique_ptr<ServedWindow>(
      new ServedWindow(std::move(sock), static_cast<const uint8_t*>(map), window.number,
                       window.length, FileSystemInfo{window.texts[0], window.texts[1]}));
}

ServedWindow::~ServedWindow() {
  ::munmap(const_cast<uint8_t*>(map_), map_size_);
}

size_t ServedWindow::Read(void* buffer, size_t count, uint64_t offset) const {
  std::lock_guard<std::mutex> hold(mutex_);
  if (broken_) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count && offset + done < length_) {
    size_t chunk = std::min(count - done, map_size_);
    HelperRecord request;
    request.kind = HelperKind::kRead;
    request.offset = offset + done;
    request.length = chunk;
    HelperRecord answer;
    base::Fd stray(-1);
    if (!SendRecord(sock_.get(), request) || !WaitReadable(sock_.get()) ||
        ReceiveRecord(sock_.get(), answer, stray) != ReceiveStatus::kRecord ||
        answer.kind != HelperKind::kReadDone || answer.length > chunk) {
      // Out of step with the helper from here on: every later read fails at once, unsaid (a
      // scan asks for every block, and one line tells it all).
      ::shutdown(sock_.get(), SHUT_RDWR);
      broken_ = true;
      base::DebugOutput("The volume helper stopped serving a volume");
      break;
    }
    std::memcpy(out + done, map_, answer.length);
    done += answer.length;
    if (answer.length < chunk) break;
  }
  return done;
}

}  // namespace vt::volume
