/*
 * Implements the file-backed stream on positioned system calls. The offset lives in position_ and
 * is passed to pread and pwrite, so the kernel's own file offset plays no part. Both loops retry
 * interrupted calls and advance position_ by what each call moved.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/error.h"
#include "base/stream.h"

namespace vt::base {
namespace {

int OpenFlags(FileMode mode) {
  switch (mode) {
    case FileMode::Create:
      return O_RDWR | O_CREAT | O_TRUNC;
    case FileMode::OpenRead:
      return O_RDONLY;
    case FileMode::OpenWrite:
      return O_WRONLY;
    case FileMode::OpenReadWrite:
      break;
  }
  return O_RDWR;
}

}  // namespace

FileStream::FileStream(const String& file_name, FileMode mode) : file_name_(file_name) {
  std::string name = ToUtf8(file_name);
  fd_ = ::open(name.c_str(), OpenFlags(mode) | O_CLOEXEC, 0666);
  // Throwing from the constructor means the destructor does not run, so a failed open is never
  // closed.
  if (fd_ < 0) {
    const char* verb = mode == FileMode::Create ? "Cannot create file \"" : "Cannot open file \"";
    throw Error(WithOsError(verb + name + "\"", errno));
  }
}

FileStream::~FileStream() {
  ::close(fd_);
}

size_t FileStream::Read(void* buffer, size_t count) {
  size_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = ::pread(fd_, out + done, count - done, position_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Error(WithOsError("Stream read error", errno));
    // End of file gives a short count, not an error.
    if (n == 0) break;
    done += static_cast<size_t>(n);
    position_ += n;
  }
  return done;
}

size_t FileStream::Write(const void* buffer, size_t count) {
  size_t done = 0;
  auto* in = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t n = ::pwrite(fd_, in + done, count - done, position_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Error(WithOsError("Stream write error", errno));
    if (n == 0) break;
    done += static_cast<size_t>(n);
    // Advanced per call, so bytes written before a later failure stay counted.
    position_ += n;
  }
  return done;
}

int64_t FileStream::Size() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) throw Error(WithOsError("Cannot read file size", errno));
  return st.st_size;
}

void FileStream::SetSize(int64_t size) {
  // A negative size never reaches ftruncate, which leaves errno unset, so EINVAL is reported for
  // it.
  if (size < 0 || ::ftruncate(fd_, size) != 0)
    throw Error(WithOsError("Cannot set file size", size < 0 ? EINVAL : errno));
  // After a cut, the next write starts at the new end instead of leaving a gap.
  if (position_ > size) position_ = size;
}

}  // namespace vt::base
