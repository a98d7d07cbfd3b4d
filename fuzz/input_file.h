// The fuzzer's input as a file, so that code which opens volumes and settings files by path reads
// it as the program reads a real one: one memory file per process, refilled for every input.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/fd.h"

namespace vt::fuzz {

class InputFile {
 public:
  // The path of the file holding `data` and nothing else.
  const std::string& Fill(const uint8_t* data, size_t size) {
    if (ftruncate(fd_.get(), 0) != 0) std::abort();
    for (size_t done = 0; done < size;) {
      ssize_t n = pwrite(fd_.get(), data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) std::abort();
      done += static_cast<size_t>(n);
    }
    return path_;
  }

 private:
  base::Fd fd_{memfd_create("fuzz-input", MFD_CLOEXEC)};
  std::string path_ = "/proc/self/fd/" + std::to_string(fd_.get());
};

inline InputFile& Input() {
  static InputFile file;
  return file;
}

}  // namespace vt::fuzz
