/*
 * Watches the mounted volumes of the listing and turns what their change sources report into
 * records on the helper's socket. Start makes the stop descriptor, scans once, then starts a
 * thread that scans again after every mount table change. Each volume found gets its own source
 * and a thread that reads it and sends its entries on. The scans and the destructor share the
 * mutex and the stop flag, so no thread is added once shutdown has taken the lock.
 */
#include "platform/volume/helper_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "base/le.h"
#include "base/text.h"
#include "platform/volume/helper_protocol.h"
#include "platform/volume/volume_list.h"
#include "platform/watch/fanotify_source.h"
#include "platform/watch/notify_buffer.h"

namespace vt::volume {

namespace {

constexpr uint32_t kEveryChange = watch::kFileName | watch::kDirName | watch::kLastWrite;

// Splits the path at its last slash: "docs/a.txt" gives folder "docs" and name "a.txt", while
// "a.txt" leaves the folder empty.
bool SendChange(int sock, const std::string& root, uint32_t action, const std::string& path) {
  HelperRecord record;
  record.kind = HelperKind::kChange;
  record.number = action;
  record.texts[0] = root;
  size_t slash = path.rfind('/');
  if (slash != std::string::npos) record.texts[1] = path.substr(0, slash);
  record.texts[2] = slash == std::string::npos ? path : path.substr(slash + 1);
  // A name too long for a record cannot be named: the program scans again instead.
  if (EncodeRecord(record).empty()) return SendRecord(sock, {HelperKind::kOverflow, 0, {root}});
  return SendRecord(sock, record);
}

}  // namespace

// An entry holds the distance to the next one, the action, the name's length in bytes and the
// UTF-16 name. Only a failed send gives false; a malformed entry just ends this read.
bool ForwardEntries(int sock, const std::string& root, std::span<const uint8_t> read) {
  size_t at = 0;
  // The subtraction cannot wrap, because a step past the end of the read is refused below.
  while (read.size() - at >= watch::kEntryHeaderSize) {
    uint32_t next = base::Le32(read, at);
    uint32_t action = base::Le32(read, at + 4);
    uint32_t bytes = base::Le32(read, at + 8);
    if (bytes % 2 || bytes > read.size() - at - watch::kEntryHeaderSize) return true;
    std::u16string name(bytes / 2, u'\0');
    for (size_t i = 0; i < name.size(); ++i)
      name[i] = base::Le16(read, at + watch::kEntryHeaderSize + 2 * i);
    if (!SendChange(sock, root, action, base::ToUtf8(name))) return false;
    if (next == 0 || next > read.size() - at) return true;
    at += next;
  }
  return true;
}

MountWatch::~MountWatch() {
  // Set before the lock is taken: a scan that gets the mutex later sees it and adds no source or
  // thread, so the join loop walks a vector that no longer changes.
  stopping_ = true;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    for (auto& source : sources_open_) source->Stop();
  }
  if (stop_fd_ >= 0) {
    uint64_t one = 1;
    // The eventfd stays readable once written, so the mount thread wakes even if it reaches poll
    // later.
    [[maybe_unused]] ssize_t n = ::write(stop_fd_, &one, sizeof one);
  }
  for (std::thread& t : threads_) t.join();
  if (stop_fd_ >= 0) ::close(stop_fd_);
}

void MountWatch::Start() {
  stop_fd_ = ::eventfd(0, EFD_CLOEXEC);
  WatchMounted();
  threads_.emplace_back([this] { FollowMounts(); });
}

void MountWatch::WatchMounted() {
  DriveSources disks = sources_;
  // Image files are dropped from a copy, so only devices are looked at for mounts.
  disks.images.clear();
  disks.image_names.clear();
  for (const VolumeInfo& v : ListVolumes(ListPhysicalDrives(disks), disks)) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (v.mount_point.empty() || watched_.count(v.mount_point) || stopping_) continue;
    std::unique_ptr<watch::FanotifySource> source =
        watch::FanotifySource::Open(v.mount_point, kEveryChange);
    // A volume that failed to open is not marked as watched, so the next mount change tries it
    // again.
    if (!source) continue;
    // Sent before the forwarding thread starts, so the program hears of the watch before its first
    // change.
    if (!SendRecord(sock_, {HelperKind::kWatching, 0, {v.mount_point, "", ""}})) return;
    watched_.insert(v.mount_point);
    // The pointer outlives the thread: the vector moves only its owning pointers as it grows, and
    // the destructor joins before members go.
    watch::ChangeSource* raw = source.get();
    sources_open_.push_back(std::move(source));
    threads_.emplace_back([this, root = v.mount_point, raw] { Forward(root, raw); });
  }
}

void MountWatch::Forward(std::string root, watch::ChangeSource* source) {
  std::vector<uint8_t> buffer(64 * 1024);
  for (;;) {
    watch::ReadResult r = source->Read(buffer);
    if (r.status == watch::ReadResult::kFailed) return;
    if (r.status != watch::ReadResult::kData) continue;
    // Data of zero bytes means that changes were lost, which is passed on as an overflow.
    bool sent = r.bytes == 0 ? SendRecord(sock_, {HelperKind::kOverflow, 0, {root, "", ""}})
                             : ForwardEntries(sock_, root, std::span(buffer).first(r.bytes));
    if (!sent) return;
  }
}

// The kernel marks the mount table readable with POLLPRI whenever a mount comes or goes.
void MountWatch::FollowMounts() {
  // Without a mount table this thread ends, and only the volumes found by the first scan stay
  // watched.
  int table = ::open(sources_.mountinfo.c_str(), O_RDONLY | O_CLOEXEC);
  if (table < 0) return;
  char scratch[4096];
  while (::read(table, scratch, sizeof scratch) > 0) {
  }
  while (!stopping_) {
    pollfd p[2] = {{table, POLLPRI, 0}, {stop_fd_, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) continue;
    if (p[1].revents || stopping_) break;
    if (p[0].revents & (POLLPRI | POLLERR)) {
      ::lseek(table, 0, SEEK_SET);
      while (::read(table, scratch, sizeof scratch) > 0) {
      }
      WatchMounted();
    }
  }
  ::close(table);
}

}  // namespace vt::volume
