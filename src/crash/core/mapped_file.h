// A file mapped read-only into memory for as long as the object lives.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vt::crash {

class MappedFile {
 public:
  explicit MappedFile(const std::u16string& path);
  // The path as the system has it (the bytes a loaded object's name is given in).
  explicit MappedFile(const char* path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Empty when the file is missing, empty, no regular file or cannot be mapped.
  std::span<const uint8_t> Bytes() const { return {data_, size_}; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// The file's last write as a file time (100 ns units since 1601); 0 when it is absent.
uint64_t FileWriteTime(const std::u16string& path);

}  // namespace vt::crash
