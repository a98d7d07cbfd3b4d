#include "platform/watch/fanotify_source.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "base/fd.h"
#include "base/mount_points.h"
#include "base/text.h"

namespace vt::watch {

namespace {

std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// The path an open descriptor names now; empty for one whose entry is gone.
std::string FdPath(int fd) {
  char link[64], buf[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = ::readlink(link, buf, sizeof buf);
  if (n <= 0 || n >= ssize_t(sizeof buf)) return {};
  std::string path(buf, size_t(n));
  if (path.ends_with(" (deleted)")) return {};
  return path;
}

// True when handles of this file system can be opened again (some file systems report handles
// that cannot be decoded).
bool HandlesDecode(int mount_fd) {
  alignas(file_handle) char buf[sizeof(file_handle) + MAX_HANDLE_SZ];
  auto* fh = reinterpret_cast<file_handle*>(buf);
  fh->handle_bytes = MAX_HANDLE_SZ;
  int mount_id = 0;
  if (name_to_handle_at(mount_fd, "", fh, &mount_id, AT_EMPTY_PATH) != 0) return false;
  return base::Fd(open_by_handle_at(mount_fd, fh, O_PATH | O_CLOEXEC)).get() >= 0;
}

// Opens `path` below `dir` (or absolute) without following any link on the way, so that a folder
// swapped for a link while it is resolved cannot lead elsewhere. With O_PATH | O_NOFOLLOW a link
// at the end is opened itself.
int OpenWithoutLinks(int dir, const std::string& path, uint64_t flags, uint64_t resolve = 0) {
  open_how how{};
  how.flags = flags | O_CLOEXEC;
  how.resolve = resolve | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, dir, path.c_str(), &how, sizeof how));
}

// The mount an open folder is the root of; nullopt when it is not the root of its mount.
std::optional<MountRoot> MountRootOf(int fd) {
  struct statx stx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &stx) != 0 || !(stx.stx_mask & STATX_MNT_ID) ||
      !(stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) ||
      !(stx.stx_attributes & STATX_ATTR_MOUNT_ROOT))
    return std::nullopt;
  return MountRoot{stx.stx_mnt_id, makedev(stx.stx_dev_major, stx.stx_dev_minor)};
}

// IsFileSystemRoot for a path realpath has already resolved.
bool IsRealFileSystemRoot(const std::string& real) {
  bool found = false;
  // The last mount on a path is the one that shows there.
  for (const base::MountEntry& m : base::ReadMountInfo("/proc/self/mountinfo"))
    if (m.mount_point == real) found = m.root == "/";
  return found;
}

}  // namespace

bool IsFileSystemRoot(const std::string& root) {
  std::string real = RealPath(root);
  return !real.empty() && IsRealFileSystemRoot(real);
}

base::Fd OpenMountRoot(const std::string& path, const MountRoot& mount) {
  base::Fd fd(OpenWithoutLinks(AT_FDCWD, path, O_RDONLY | O_DIRECTORY));
  std::optional<MountRoot> found = fd.get() >= 0 ? MountRootOf(fd.get()) : std::nullopt;
  if (!found || found->id != mount.id || found->device != mount.device) return base::Fd(-1);
  return fd;
}

std::unique_ptr<FanotifySource> FanotifySource::Open(const std::string& root, uint32_t filter) {
  std::string real = RealPath(root);
  if (real.empty() || !IsRealFileSystemRoot(real)) return nullptr;
  base::Fd fd(::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::optional<MountRoot> mount = fd.get() >= 0 ? MountRootOf(fd.get()) : std::nullopt;
  if (!mount) return nullptr;
  return OpenMount(real, *mount, filter);
}

std::unique_ptr<FanotifySource> FanotifySource::OpenMount(const std::string& root,
                                                          const MountRoot& mount,
                                                          uint32_t filter) {
  base::Fd mount_fd = OpenMountRoot(root, mount);
  if (mount_fd.get() < 0) return nullptr;
  base::Fd fd(fanotify_init(FAN_CLASS_NOTIF | FAN_CLOEXEC | FAN_NONBLOCK | FAN_REPORT_DFID_NAME,
                            O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return nullptr;
  std::unique_ptr<FanotifySource> s(new FanotifySource(root, filter, std::move(fd), mount));
  uint64_t mask = FAN_CREATE | FAN_DELETE | FAN_RENAME | FAN_ONDIR;
  // Times set without a write (touch -d, cp -p, tar) come as attribute changes.
  if (filter & kLastWrite) mask |= FAN_MODIFY | FAN_ATTRIB;
  // Marked through the descriptor checked above: the path is not resolved again.
  if (!s->waker_.Valid() || !HandlesDecode(mount_fd.get()) ||
      fanotify_mark(s->fd_.get(), FAN_MARK_ADD | FAN_MARK_FILESYSTEM, mask, mount_fd.get(),
                    nullptr) != 0)
    return nullptr;
  return s;
}

FanotifySource::FanotifySource(std::string root, uint32_t filter, base::Fd fd, MountRoot mount)
    : root_(std::move(root)),
      prefix_(root_ == "/" ? "/" : root_ + "/"),
      filter_(filter),
      fd_(std::move(fd)),
      mount_(mount) {}

FanotifySource::~FanotifySource() = default;

bool FanotifySource::Resolve(int mount_fd, const void* info, std::string& rel) const {
  // The record: header, file-system id, file handle (its own header, then its bytes), name.
  const char* p = static_cast<const char*>(info);
  fanotify_event_info_header hdr;
  std::memcpy(&hdr, p, sizeof hdr);
  const size_t handle_at = sizeof(fanotify_event_info_fid);
  if (hdr.len < handle_at + sizeof(file_handle)) return false;
  file_handle head;
  std::memcpy(&head, p + handle_at, sizeof head);
  if (head.handle_bytes > MAX_HANDLE_SZ) return false;
  size_t handle_size = sizeof(file_handle) + head.handle_bytes;
  if (handle_at + handle_size >= hdr.len) return false;
  const char* name = p + handle_at + handle_size;
  size_t name_max = hdr.len - handle_at - handle_size;
  size_t name_len = strnlen(name, name_max);
  if (name_len == 0 || name_len == name_max) return false;
  // open_by_handle_at wants an aligned, writable handle.
  alignas(file_handle) char copy[sizeof(file_handle) + MAX_HANDLE_SZ];
  std::memcpy(copy, p + handle_at, handle_size);
  std::string dir;
  {
    base::Fd dir_fd(
        open_by_handle_at(mount_fd, reinterpret_cast<file_handle*>(copy), O_PATH | O_CLOEXEC));
    if (dir_fd.get() < 0) return false;
    dir = FdPath(dir_fd.get());
  }
  if (dir.empty()) return false;
  if (dir == root_) {
    rel.assign(name, name_len);
  } else if (dir.starts_with(prefix_)) {
    rel = dir.substr(prefix_.size()) + "/" + std::string(name, name_len);
  } else {
    return false;
  }
  return true;
}

void FanotifySource::Translate(int mount_fd, uint64_t mask, const void* old_info,
                               const void* new_info) {
  bool dir = mask & FAN_ONDIR;
  if (!(filter_ & (dir ? kDirName : kFileName)) && !(mask & (FAN_MODIFY | FAN_ATTRIB))) return;
  std::string from, to;
  bool have_from = old_info && Resolve(mount_fd, old_info, from);
  bool have_to = new_info && Resolve(mount_fd, new_info, to);
  if (mask & FAN_RENAME) {
    if (have_from && have_to)
      queue_.AddRenamePaths(from, to);
    else if (have_from)
      queue_.AddPath(kRemoved, from);
    else if (have_to)
      queue_.AddPath(kAdded, to);
    return;
  }
  if (!have_to) return;
  if ((mask & FAN_CREATE) && (mask & FAN_DELETE)) {
    // The kernel merged a creation and a removal of one name and kept no order: what is there
    // now decides which came last.
    bool exists =
        base::Fd(OpenWithoutLinks(mount_fd, to, O_PATH | O_NOFOLLOW, RESOLVE_NO_XDEV)).get() >= 0;
    queue_.AddPath(exists ? kRemoved : kAdded, to);
    queue_.AddPath(exists ? kAdded : kRemoved, to);
  } else if (mask & FAN_CREATE) {
    queue_.AddPath(kAdded, to);
  } else if (mask & FAN_DELETE) {
    queue_.AddPath(kRemoved, to);
  }
  if (mask & (FAN_MODIFY | FAN_ATTRIB)) queue_.AddPath(kModified, to);
}

void FanotifySource::ReadEvents() {
  alignas(8) char buf[64 * 1024];
  ssize_t n = ::read(fd_.get(), buf, sizeof buf);
  if (n <= 0) return;
  // Handles are opened against the root for this read only: a descriptor held between reads
  // would keep the volume from unmounting. Once the path no longer reaches the watched mount
  // (unmounted, mounted again, or a folder on the way swapped), the read is dropped.
  base::Fd mount_fd = OpenMountRoot(root_, mount_);
  if (mount_fd.get() < 0) return;
  // Events are packed on 4-byte boundaries: the 8-byte mask is copied out, not read in place.
  for (size_t at = 0; at + sizeof(fanotify_event_metadata) <= size_t(n);) {
    fanotify_event_metadata meta;
    std::memcpy(&meta, buf + at, sizeof meta);
    if (meta.event_len < sizeof meta || meta.event_len > size_t(n) - at) break;
    const char* event = buf + at;
    at += meta.event_len;
    if (meta.fd >= 0) ::close(meta.fd);
    if (meta.vers != FANOTIFY_METADATA_VERSION) continue;
    if (meta.mask & FAN_Q_OVERFLOW) {
      queue_.AddOverflow();
      continue;
    }
    const void* old_info = nullptr;
    const void* new_info = nullptr;
    const char* info = event + meta.metadata_len;
    const char* end = event + meta.event_len;
    while (info + sizeof(fanotify_event_info_header) <= end) {
      fanotify_event_info_header hdr;
      std::memcpy(&hdr, info, sizeof hdr);
      if (hdr.len < sizeof(fanotify_event_info_fid) || info + hdr.len > end) break;
      if (hdr.info_type == FAN_EVENT_INFO_TYPE_DFID_NAME ||
          hdr.info_type == FAN_EVENT_INFO_TYPE_NEW_DFID_NAME)
        new_info = info;
      else if (hdr.info_type == FAN_EVENT_INFO_TYPE_OLD_DFID_NAME)
        old_info = info;
      info += hdr.len;
    }
    Translate(mount_fd.get(), meta.mask, old_info, new_info);
  }
}

ReadResult FanotifySource::Read(std::span<uint8_t> buffer) {
  for (;;) {
    if (waker_.Stopped()) return {ReadResult::kFailed, 0};
    if (!queue_.Empty()) return queue_.Fill(buffer);
    ReadResult::Status status = waker_.Wait(fd_.get());
    if (status != ReadResult::kData) return {status, 0};
    ReadEvents();
  }
}

}  // namespace vt::watch
