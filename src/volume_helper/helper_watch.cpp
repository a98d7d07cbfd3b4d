/*
 * Turns a set of listed block devices into live change watches on their mounts and relays what
 * those watches report over one socket. Start makes the first watches on the calling thread, then
 * a follower thread waits for mount table changes and runs Update for each. Update compares the
 * mounts found now with the running watches by mount id, ends those that went and starts the
 * missing ones. Every watch has its own thread in Forward, which blocks on its source and passes
 * each read to ForwardEntries.
 */
#include "volume_helper/helper_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>

#include "base/le.h"
#include "base/mount_points.h"
#include "base/text.h"
#include "platform/volume/helper_protocol.h"
#include "platform/watch/fanotify_source.h"
#include "platform/watch/notify_buffer.h"

namespace vt::volume {

namespace {

constexpr uint32_t kEveryChange = watch::kFileName | watch::kDirName | watch::kLastWrite;

// Splits the path at its last slash: "a/b.txt" gives texts[1] "a" and texts[2] "b.txt", while a
// bare "b.txt" sets only texts[2]. False means that a send failed, not that the name was too long.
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

struct GivenMount {
  std::string mount_point;
  watch::MountRoot mount;
};

// The mounts of the whole file system of each given block device, found by the device's number
// (never by a mount's source text, which the mounter chooses), with that device; only those
// whose type `fits` the file system the device was listed with.
std::vector<GivenMount> GivenMounts(const std::vector<base::MountEntry>& mounts,
                                    const std::vector<GivenDevice>& devices,
                                    const MountWatch::TypeFits& fits) {
  std::vector<GivenMount> found;
  for (const GivenDevice& given : devices) {
    struct stat st {};
    // stat follows symbolic links, so a link to a device works too; a device that has gone is
    // passed over without ending the search.
    if (::stat(given.device.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) continue;
    for (const base::MountEntry& m : mounts) {
      // A root other than "/" is a bind mount of a subdirectory, which would not show the whole
      // volume.
      if (m.major != major(st.st_rdev) || m.minor != minor(st.st_rdev) || m.root != "/") continue;
      if (!fits(given.file_system, m.fs_type)) continue;
      found.push_back({m.mount_point, {m.id, st.st_rdev}});
      // One mount per device is enough: if it is mounted at two places, the first fitting entry in
      // the table is taken. Should that one go, the next Update finds the other.
      break;
    }
  }
  return found;
}

}  // namespace

bool MountTypeFits(std::string_view file_system, std::string_view mount_type) {
  if (file_system == "NTFS") return mount_type == "ntfs3" || mount_type == "ntfs";
  if (file_system == "FAT" || file_system == "FAT12" || file_system == "FAT16" ||
      file_system == "FAT32")
    return mount_type == "vfat" || mount_type == "msdos";
  return false;
}

bool ForwardEntries(int sock, const std::string& root, std::span<const uint8_t> read) {
  size_t at = 0;
  // The subtraction cannot wrap, since `at` only advances by a `next` already checked against what
  // is left.
  while (read.size() - at >= watch::kEntryHeaderSize) {
    uint32_t next = base::Le32(read, at);
    uint32_t action = base::Le32(read, at + 4);
    uint32_t bytes = base::Le32(read, at + 8);
    // Names are UTF-16, so a length of 10 means 5 units and an odd length is malformed. Bad
    // entries return true because false is kept for a failed socket.
    if (bytes % 2 || bytes > read.size() - at - watch::kEntryHeaderSize) return true;
    std::u16string name(bytes / 2, u'\0');
    for (size_t i = 0; i < name.size(); ++i)
      name[i] = base::Le16(read, at + watch::kEntryHeaderSize + 2 * i);
    if (!SendChange(sock, root, action, base::ToFileName(name))) return false;
    // `next` counts from the start of this entry, and 0 marks the last one; the entry itself has
    // been sent by now.
    if (next == 0 || next > read.size() - at) return true;
    at += next;
  }
  return true;
}

// The follower is joined first, so no Update can add a watch while the rest are torn down. Each
// source is stopped before its thread is joined, because Forward otherwise stays in its loop.
MountWatch::~MountWatch() {
  stopping_ = true;
  if (stop_fd_ >= 0) {
    // Nothing reads the eventfd, so it stays readable and wakes the follower even if this write
    // comes before its poll.
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(stop_fd_, &one, sizeof one);
  }
  if (follower_.joinable()) follower_.join();
  std::lock_guard<std::mutex> hold(mutex_);
  for (auto& w : watches_) w->source->Stop();
  for (auto& w : watches_) w->thread.join();
  if (stop_fd_ >= 0) ::close(stop_fd_);
}

void MountWatch::Start() {
  stop_fd_ = ::eventfd(0, EFD_CLOEXEC);
  Update();
  follower_ = std::thread([this] { FollowMounts(); });
}

void MountWatch::Update() {
  std::vector<GivenMount> mounts = GivenMounts(base::ReadMountInfo(mountinfo_), devices_(), fits_);
  // Keeps ended watches alive until their threads are joined, as Forward uses the source through a
  // raw pointer.
  std::vector<std::unique_ptr<Watch>> ended;
  // Forward never takes this mutex, so joining its threads while holding it cannot deadlock.
  std::lock_guard<std::mutex> hold(mutex_);
  for (auto it = watches_.begin(); it != watches_.end();) {
    bool still = std::any_of(mounts.begin(), mounts.end(),
                             [&](const GivenMount& m) { return m.mount.id == (*it)->mount_id; });
    if (still) {
      ++it;
      continue;
    }
    (*it)->source->Stop();
    ended.push_back(std::move(*it));
    it = watches_.erase(it);
  }
  for (auto& w : ended) w->thread.join();
  for (const GivenMount& m : mounts) {
    bool watched = std::any_of(watches_.begin(), watches_.end(),
                               [&](const auto& w) { return w->mount_id == m.mount.id; });
    if (watched || stopping_) continue;
    // The source is opened before kWatching is sent, and its thread starts after, so the program
    // hears of the watch before any change from it.
    std::unique_ptr<watch::FanotifySource> source =
        watch::FanotifySource::OpenMount(m.mount_point, m.mount, kEveryChange);
    // The mount stays unwatched, so the next mount table change tries it again.
    if (!source) continue;
    if (!SendRecord(sock_, {HelperKind::kWatching, 0, {m.mount_point, "", ""}})) return;
    // What changed while it was not watched is unknown: the program reads the volume again.
    if (!watched_before_.insert(m.mount_point).second &&
        !SendRecord(sock_, {HelperKind::kOverflow, 0, {m.mount_point, "", ""}}))
      return;
    auto w = std::make_unique<Watch>();
    w->root = m.mount_point;
    w->mount_id = m.mount.id;
    w->source = std::move(source);
    // The thread gets its own copy of the root; the raw pointer stays valid when the Watch moves,
    // since the source lives on the heap.
    w->thread = std::thread([this, root = w->root, raw = w->source.get()] { Forward(root, raw); });
    watches_.push_back(std::move(w));
  }
}

void MountWatch::Forward(std::string root, watch::ChangeSource* source) {
  std::vector<uint8_t> buffer(64 * 1024);
  for (;;) {
    watch::ReadResult r = source->Read(buffer);
    if (r.status == watch::ReadResult::kFailed) return;
    if (r.status != watch::ReadResult::kData) continue;
    // Data of zero bytes means that changes were lost, so an overflow goes out in place of
    // entries.
    bool sent = r.bytes == 0 ? SendRecord(sock_, {HelperKind::kOverflow, 0, {root, "", ""}})
                             : ForwardEntries(sock_, root, std::span(buffer).first(r.bytes));
    if (!sent) return;
  }
}

// The kernel marks the mount table readable with POLLPRI whenever a mount comes or goes.
void MountWatch::FollowMounts() {
  base::Fd table(::open(mountinfo_.c_str(), O_RDONLY | O_CLOEXEC));
  if (table.get() < 0) return;
  char scratch[4096];
  while (::read(table.get(), scratch, sizeof scratch) > 0) {
  }
  while (!stopping_) {
    pollfd p[2] = {{table.get(), POLLPRI, 0}, {stop_fd_, POLLIN, 0}};
    // A failed poll, such as one interrupted by a signal, goes back to the loop's check of
    // stopping_.
    if (::poll(p, 2, -1) < 0) continue;
    if (p[1].revents || stopping_) break;
    if (p[0].revents & (POLLPRI | POLLERR)) {
      ::lseek(table.get(), 0, SEEK_SET);
      while (::read(table.get(), scratch, sizeof scratch) > 0) {
      }
      // Must come before Update, which asks devices_ for the current volumes.
      mounts_changed_();
      Update();
    }
  }
}

}  // namespace vt::volume
