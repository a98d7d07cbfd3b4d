#include "platform/volume/volume.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/debug_output.h"
#include "base/error.h"
#include "platform/volume/handed_devices.h"

namespace vt::volume {

namespace {

void ReportError(const std::string& what, int err) {
  base::DebugOutput(what + ": " + base::OsErrorText(err));
}

// The size of a regular file, or of a block device (whose st_size reads 0).
std::optional<uint64_t> SizeOf(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return std::nullopt;
  if (S_ISBLK(st.st_mode)) {
    uint64_t bytes = 0;
    if (ioctl(fd, BLKGETSIZE64, &bytes) != 0) return std::nullopt;
    return bytes;
  }
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

}  // namespace

std::unique_ptr<Volume> Volume::Open(const std::string& path, uint64_t offset,
                                     std::optional<uint64_t> length) {
  int handed = DuplicateHandedDevice(path);
  base::Fd fd(handed >= 0 ? handed : ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    ReportError(path, errno);
    return nullptr;
  }
  std::optional<uint64_t> size = SizeOf(fd.get());
  if (!size) {
    ReportError(path, errno ? errno : ENODEV);
    return nullptr;
  }
  if (offset > *size) {
    ReportError(path, EINVAL);
    return nullptr;
  }
  uint64_t available = *size - offset;
  uint64_t window = length ? std::min(*length, available) : available;
  return std::unique_ptr<Volume>(new Volume(std::move(fd), path, offset, window));
}

size_t Volume::Read(void* buffer, size_t count, uint64_t offset) const {
  size_t done = ReadWindow(buffer, count, offset);
  if (done < count) short_reads_.fetch_add(1, std::memory_order_relaxed);
  return done;
}

size_t Volume::ReadWindow(void* buffer, size_t count, uint64_t offset) const {
  if (offset >= length_) return 0;
  uint64_t left = length_ - offset;
  if (count > left) count = static_cast<size_t>(left);
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n =
        ::pread(fd_.get(), out + done, count - done, static_cast<off_t>(offset_ + offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      // A failing device fails every block read of a scan: said once per opening, not per block.
      if (!failure_reported_.exchange(true, std::memory_order_relaxed))
        ReportError(path_ + " (later read errors of this opening are not reported)", errno);
      break;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace vt::volume
