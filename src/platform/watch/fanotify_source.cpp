#include "platform/watch/fanotify_source.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "base/text.h"

namespace vt::watch {

namespace {

// Mountinfo escapes blanks and backslashes in paths as octal.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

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
  static const std::string kDeleted = " (deleted)";
  if (path.size() >= kDeleted.size() &&
      path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
    return {};
  return path;
}

// True when handles of this file system can be opened again (some file systems report handles
// that cannot be decoded).
bool HandlesDecode(const std::string& root, int mount_fd) {
  alignas(file_handle) char buf[sizeof(file_handle) + MAX_HANDLE_SZ];
  auto* fh = reinterpret_cast<file_handle*>(buf);
  fh->handle_bytes = MAX_HANDLE_SZ;
  int mount_id = 0;
  if (name_to_handle_at(AT_FDCWD, root.c_str(), fh, &mount_id, 0) != 0) return false;
  int fd = open_by_handle_at(mount_fd, fh, O_PATH | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

bool IsFileSystemRoot(const std::string& root) {
  std::string real = RealPath(root);
  if (real.empty()) return false;
  std::ifstream info("/proc/self/mountinfo");
  std::string line;
  bool found = false;
  // The last mount on a path is the one that shows there.
  while (std::getline(info, line)) {
    std::istringstream fields(line);
    std::string id, parent, devno, mount_root, mount_point;
    fields >> id >> parent >> devno >> mount_root >> mount_point;
    if (Unescape(mount_point) == real) found = Unescape(mount_root) == "/";
  }
  return found;
}

std::unique_ptr<FanotifySource> FanotifySource::Open(const std::string& root, uint32_t filter) {
  std::string real = RealPath(root);
  if (real.empty() || !IsFileSystemRoot(real)) return nullptr;
  int fd = fanotify_init(FAN_CLASS_NOTIF | FAN_CLOEXEC | FAN_NONBLOCK | FAN_REPORT_DFID_NAME,
                         O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  int mount_fd = ::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (mount_fd < 0) {
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<FanotifySource> s(new FanotifySource(real, filter, fd, mount_fd));
  uint64_t mask = FAN_CREATE | FAN_DELETE | FAN_RENAME | FAN_ONDIR;
  if (filter & kLastWrite) mask |= FAN_MODIFY;
  if (!s->waker_.Valid() || !HandlesDecode(real, mount_fd) ||
      fanotify_mark(fd, FAN_MARK_ADD | FAN_MARK_FILESYSTEM, mask, AT_FDCWD, real.c_str()) != 0)
    return nullptr;
  return s;
}

FanotifySource::FanotifySource(std::string root, uint32_t filter, int fd, int mount_fd)
    : root_(std::move(root)), filter_(filter), fd_(fd), mount_fd_(mount_fd) {}

FanotifySource::~FanotifySource() {
  ::close(fd_);
  ::close(mount_fd_);
}

bool FanotifySource::Resolve(const void* info, std::string& rel) const {
  const auto* fid = static_cast<const fanotify_event_info_fid*>(info);
  const auto* fh = reinterpret_cast<const file_handle*>(fid->handle);
  size_t handle_size = sizeof(file_handle) + fh->handle_bytes;
  if (sizeof(fanotify_event_info_fid) + handle_size >= fid->hdr.len) return false;
  const char* name = reinterpret_cast<const char*>(fid->handle) + handle_size;
  size_t name_max = fid->hdr.len - sizeof(fanotify_event_info_fid) - handle_size;
  size_t name_len = strnlen(name, name_max);
  if (name_len == 0 || name_len == name_max) return false;
  // open_by_handle_at wants a writable handle.
  alignas(file_handle) char copy[sizeof(file_handle) + MAX_HANDLE_SZ];
  if (fh->handle_bytes > MAX_HANDLE_SZ) return false;
  std::memcpy(copy, fh, handle_size);
  int dir_fd = open_by_handle_at(mount_fd_, reinterpret_cast<file_handle*>(copy),
                                 O_PATH | O_CLOEXEC);
  if (dir_fd < 0) return false;
  std::string dir = FdPath(dir_fd);
  ::close(dir_fd);
  if (dir.empty()) return false;
  std::string prefix = root_ == "/" ? "/" : root_ + "/";
  if (dir == root_) {
    rel.assign(name, name_len);
  } else if (dir.compare(0, prefix.size(), prefix) == 0) {
    rel = dir.substr(prefix.size()) + "/" + std::string(name, name_len);
  } else {
    return false;
  }
  return true;
}

void FanotifySource::Translate(uint64_t mask, const void* old_info, const void* new_info) {
  bool dir = mask & FAN_ONDIR;
  if (!(filter_ & (dir ? kDirName : kFileName)) && !(mask & FAN_MODIFY)) return;
  std::string from, to;
  bool have_from = old_info && Resolve(old_info, from);
  bool have_to = new_info && Resolve(new_info, to);
  if (mask & FAN_RENAME) {
    if (have_from && have_to) queue_.AddRename(base::FromUtf8(from), base::FromUtf8(to));
    else if (have_from) queue_.Add(kRemoved, base::FromUtf8(from));
    else if (have_to) queue_.Add(kAdded, base::FromUtf8(to));
    return;
  }
  if (!have_to) return;
  if (mask & FAN_CREATE) queue_.Add(kAdded, base::FromUtf8(to));
  else if (mask & FAN_DELETE) queue_.Add(kRemoved, base::FromUtf8(to));
  else if (mask & FAN_MODIFY) queue_.Add(kModified, base::FromUtf8(to));
}

void FanotifySource::ReadEvents() {
  alignas(fanotify_event_metadata) char buf[64 * 1024];
  ssize_t n = ::read(fd_, buf, sizeof buf);
  if (n <= 0) return;
  const auto* meta = reinterpret_cast<const fanotify_event_metadata*>(buf);
  size_t left = size_t(n);
  for (; FAN_EVENT_OK(meta, left); meta = FAN_EVENT_NEXT(meta, left)) {
    if (meta->vers != FANOTIFY_METADATA_VERSION) continue;
    if (meta->mask & FAN_Q_OVERFLOW) {
      queue_.AddOverflow();
      continue;
    }
    const void* old_info = nullptr;
    const void* new_info = nullptr;
    const char* at = reinterpret_cast<const char*>(meta) + meta->metadata_len;
    const char* end = reinterpret_cast<const char*>(meta) + meta->event_len;
    while (at + sizeof(fanotify_event_info_header) <= end) {
      const auto* hdr = reinterpret_cast<const fanotify_event_info_header*>(at);
      if (hdr->len < sizeof(fanotify_event_info_fid) || at + hdr->len > end) break;
      if (hdr->info_type == FAN_EVENT_INFO_TYPE_DFID_NAME ||
          hdr->info_type == FAN_EVENT_INFO_TYPE_NEW_DFID_NAME)
        new_info = at;
      else if (hdr->info_type == FAN_EVENT_INFO_TYPE_OLD_DFID_NAME)
        old_info = at;
      at += hdr->len;
    }
    if (meta->fd >= 0) ::close(meta->fd);
    Translate(meta->mask, old_info, new_info);
  }
}

ReadResult FanotifySource::Read(std::span<uint8_t> buffer) {
  for (;;) {
    if (waker_.Stopped()) return {ReadResult::kFailed, 0};
    if (!queue_.Empty()) return queue_.Fill(buffer);
    ReadResult::Status status = waker_.Wait(fd_);
    if (status != ReadResult::kData) return {status, 0};
    ReadEvents();
  }
}

}  // namespace vt::watch
