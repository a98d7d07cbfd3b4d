#include "crash/core/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_time.h"
#include "base/text.h"

namespace vt::crash {

MappedFile::MappedFile(const std::u16string& path) : MappedFile(base::ToUtf8(path).c_str()) {}

MappedFile::MappedFile(const char* path) {
  // Whatever lies at a loaded object's path now may be no file: a FIFO there would hold a
  // blocking open until someone writes to it. Only a regular file is mapped.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
      data_ = static_cast<const uint8_t*>(p);
      size_ = static_cast<size_t>(st.st_size);
    }
  }
  ::close(fd);
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) ::munmap(const_cast<uint8_t*>(data_), size_);
}

uint64_t FileWriteTime(const std::u16string& path) {
  struct stat st {};
  if (::stat(base::ToUtf8(path).c_str(), &st) != 0) return 0;
  return base::TimespecToFileTime(st.st_mtim);
}

}  // namespace vt::crash
