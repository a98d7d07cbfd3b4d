#include "platform/volume/served_window.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>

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

}  // namespace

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

ServedWindow::ServedWindow(base::Fd sock, const uint8_t* map, size_t map_size, uint64_t length,
                           FileSystemInfo info)
    : length_(length), info_(std::move(info)) {
  Lane& lane = lanes_.emplace_back();
  lane.sock = std::move(sock);
  lane.map = map;
  lane.map_size = map_size;
}

ServedWindow::~ServedWindow() {
  for (Lane& lane : lanes_)
    if (lane.map) ::munmap(const_cast<uint8_t*>(lane.map), lane.map_size);
}

void ServedWindow::Break() const {
  // Out of step with the helper from here on: every later read fails at once, unsaid (a scan
  // asks for every block, and one line tells it all).
  for (Lane& lane : lanes_) ::shutdown(lane.sock.get(), SHUT_RDWR);
  broken_ = true;
  base::DebugOutput("The volume helper stopped serving a volume");
}

bool ServedWindow::Send(Lane& lane, uint64_t offset, size_t count) const {
  HelperRecord request;
  request.kind = HelperKind::kRead;
  request.offset = offset;
  request.length = count;
  lane.held = 0;
  if (!SendRecord(lane.sock.get(), request)) return false;
  lane.pending = true;
  lane.pending_offset = offset;
  lane.pending_count = count;
  return true;
}

bool ServedWindow::Complete(Lane& lane) const {
  HelperRecord answer;
  base::Fd stray(-1);
  lane.pending = false;
  if (!WaitReadable(lane.sock.get()) ||
      ReceiveRecord(lane.sock.get(), answer, stray) != ReceiveStatus::kRecord ||
      answer.kind != HelperKind::kReadDone || answer.length > lane.pending_count)
    return false;
  lane.held_offset = lane.pending_offset;
  lane.held = static_cast<size_t>(answer.length);
  lane.short_read = lane.held < lane.pending_count;
  return true;
}

ServedWindow::Lane* ServedWindow::Holding(uint64_t at, size_t want, bool sequential) const {
  if (sequential) {
    for (Lane& lane : lanes_)
      if (!lane.pending && at >= lane.held_offset && at - lane.held_offset < lane.held)
        return &lane;
    for (Lane& lane : lanes_)
      if (lane.pending && lane.pending_offset == at) return Complete(lane) ? &lane : nullptr;
  }
  // Any other read asks anew, on a lane whose earlier answer is taken first.
  Lane& lane = lanes_[0];
  if (lane.pending && !Complete(lane)) return nullptr;
  if (!Send(lane, at, want) || !Complete(lane)) return nullptr;
  return &lane;
}

void ServedWindow::AskAhead(const Lane& lane) const {
  uint64_t next = lane.held_offset + lane.held;
  if (lane.short_read || next >= length_) return;
  for (Lane& other : lanes_) {
    if (&other == &lane) continue;
    if (other.pending && other.pending_offset == next) return;
    if (!other.pending && next >= other.held_offset && next - other.held_offset < other.held)
      return;
  }
  for (Lane& other : lanes_) {
    if (&other == &lane) continue;
    // An answer still due from before (a read elsewhere came between) is taken first.
    size_t count = static_cast<size_t>(std::min<uint64_t>(other.map_size, length_ - next));
    if ((other.pending && !Complete(other)) || !Send(other, next, count)) Break();
    return;
  }
}

size_t ServedWindow::Read(void* buffer, size_t count, uint64_t offset) const {
  std::lock_guard<std::mutex> hold(mutex_);
  if (broken_) return 0;
  // Only a read that goes on where the last one ended takes bytes read before: any other asks
  // the helper, which checks the device again for it.
  const bool sequential = offset == read_end_;
  if (!sequential) {
    // Nothing read before is taken from here on, not even by the reads in order after this one:
    // an answer still due is only waited for.
    for (Lane& lane : lanes_) {
      lane.held = 0;
      lane.pending_offset = UINT64_MAX;
    }
  }
  if (sequential && !asked_more_ && more_) {
    asked_more_ = true;
    if (std::unique_ptr<ServedWindow> more = more_(); more && more->lanes_.size() == 1) {
      lanes_.push_back(std::move(more->lanes_[0]));
      more->lanes_.clear();
    }
  }
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count && offset + done < length_ && !broken_) {
    uint64_t at = offset + done;
    size_t want = std::min(count - done, lanes_[0].map_size);
    if (sequential)
      want = static_cast<size_t>(std::min<uint64_t>(lanes_[0].map_size, length_ - at));
    Lane* lane = Holding(at, want, sequential);
    if (!lane) {
      if (!broken_) Break();
      break;
    }
    if (lane->held == 0) break;  // the window's end, or a failed read
    if (sequential) AskAhead(*lane);
    size_t from = static_cast<size_t>(at - lane->held_offset);
    size_t take = std::min(count - done, lane->held - from);
    std::memcpy(out + done, lane->map + from, take);
    done += take;
    // A short answer: the device ended or failed there.
    if (from + take == lane->held && lane->short_read) break;
  }
  read_end_ = offset + done;
  return done;
}

}  // namespace vt::volume
