/*
 * Opens a byte window on a device or regular file and reads from it, through the volume helper or
 * through a descriptor of its own. Open asks the helper first and opens the path itself only when
 * AskHelperFor returns nothing. Both routes end in a Volume, where a set served_ sends each read
 * to the helper's window and otherwise pread is used. Callers count offsets from the window's
 * start. Failed openings give null, failed reads a short count.
 */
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
#include "platform/volume/served_window.h"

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
  // Directories, character devices and the like have no usable size; errno stays untouched here,
  // which FromDescriptor relies on.
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

}  // namespace

std::unique_ptr<Volume> Volume::Open(const std::string& path, uint64_t offset,
                                     std::optional<uint64_t> length) {
  std::optional<HelperGrant> grant = AskHelperFor(path, offset, length);
  if (grant && grant->served) {
    // A second window of the same volume lets a scan's next read be served while it takes the
    // bytes of the last.
    grant->served->OpenMoreWith([path, offset, length]() -> std::unique_ptr<ServedWindow> {
      // Runs later, during a sequential read of the first window, so path, offset and length are
      // captured by value. The window it returns gets no OpenMoreWith of its own.
      std::optional<HelperGrant> more = AskHelperFor(path, offset, length);
      return more ? std::move(more->served) : nullptr;
    });
    return FromServed(std::move(grant->served), path, offset);
  }
  // A grant without a served window counts as a refusal: the path is not tried directly, and
  // EACCES is reported because no system call has set errno.
  base::Fd fd(grant ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    ReportError(path, grant ? EACCES : errno);
    return nullptr;
  }
  return FromDescriptor(std::move(fd), path, offset, length);
}

std::unique_ptr<Volume> Volume::FromDescriptor(base::Fd fd, std::string path, uint64_t offset,
                                               std::optional<uint64_t> length) {
  if (fd.get() < 0) return nullptr;
  // SizeOf can fail without a failing system call, so a stale errno is cleared first and ENODEV
  // stands in when it is still 0.
  errno = 0;
  std::optional<uint64_t> size = SizeOf(fd.get());
  if (!size) {
    ReportError(path, errno ? errno : ENODEV);
    return nullptr;
  }
  // An offset equal to the size passes and gives an empty window; only one beyond it is refused,
  // which also keeps the subtraction below from wrapping.
  if (offset > *size) {
    ReportError(path, EINVAL);
    return nullptr;
  }
  uint64_t available = *size - offset;
  // With a size of 1000, an offset of 600 and a length of 500, the window is 400 bytes.
  uint64_t window = length ? std::min(*length, available) : available;
  return std::unique_ptr<Volume>(new Volume(std::move(fd), std::move(path), offset, window));
}

std::unique_ptr<Volume> Volume::FromServed(std::unique_ptr<ServedWindow> window, std::string path,
                                           uint64_t offset) {
  if (!window) return nullptr;
  uint64_t length = window->Length();
  std::unique_ptr<Volume> v(new Volume(base::Fd(-1), std::move(path), offset, length));
  // With served_ set, ReadWindow never reaches the descriptor, which is -1 here.
  v->served_ = std::move(window);
  return v;
}

Volume::Volume(base::Fd fd, std::string path, uint64_t offset, uint64_t length)
    : fd_(std::move(fd)), path_(std::move(path)), offset_(offset), length_(length) {}

// Defined where ServedWindow is a complete type, as deleting it through served_ requires.
Volume::~Volume() = default;

size_t Volume::Read(void* buffer, size_t count, uint64_t offset) const {
  size_t done = ReadWindow(buffer, count, offset);
  // Counts reads cut by the window's end as well as those cut by a failure.
  if (done < count) short_reads_.fetch_add(1, std::memory_order_relaxed);
  return done;
}

size_t Volume::ReadWindow(void* buffer, size_t count, uint64_t offset) const {
  if (offset >= length_) return 0;
  uint64_t left = length_ - offset;
  if (count > left) count = static_cast<size_t>(left);
  // The served window already starts at offset_, so the offset is passed on unchanged, while pread
  // below has to add offset_.
  if (served_) return served_->Read(buffer, count, offset);
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    // pread may return less than asked, so the loop goes on from what is done. It leaves the
    // descriptor's file position alone, so concurrent reads do not disturb each other.
    ssize_t n =
        ::pread(fd_.get(), out + done, count - done, static_cast<off_t>(offset_ + offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      // A failing device fails every block read of a scan: said once per opening, not per block.
      if (!failure_reported_.exchange(true, std::memory_order_relaxed))
        ReportError(path_ + " (later read errors of this opening are not reported)", errno);
      break;
    }
    // The file or device ended before the window did, for instance a file truncated after its size
    // was taken.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace vt::volume
