// Byte streams over memory and files. Read returns what it could read; ReadBuffer insists on
// the whole count, so a parser reading a fixed-size record gets an Error, not stale bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace vt::base {

enum class SeekOrigin { Begin, Current, End };

class Stream {
 public:
  virtual ~Stream() = default;

  // Reads up to `count` bytes at the position and moves past them; 0 at or past the end.
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes at the position, growing the stream as needed.
  virtual size_t Write(const void* buffer, size_t count) = 0;
  virtual int64_t Size() const = 0;
  virtual void SetSize(int64_t size) = 0;

  // The position may lie past the end (a read there gives 0 bytes, a write fills the gap with
  // zeros) but never before the start: that throws Error.
  int64_t Seek(int64_t offset, SeekOrigin origin);
  int64_t Position() const { return position_; }
  void SetPosition(int64_t position) { Seek(position, SeekOrigin::Begin); }

  // Throw Error unless all `count` bytes were transferred.
  void ReadBuffer(void* buffer, size_t count);
  void WriteBuffer(const void* buffer, size_t count);
  void WriteBuffer(std::string_view bytes) { WriteBuffer(bytes.data(), bytes.size()); }

 protected:
  int64_t position_ = 0;
};

class MemoryStream : public Stream {
 public:
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t size) override;

  const uint8_t* Memory() const { return data_.data(); }
  std::string_view Bytes() const {
    return {reinterpret_cast<const char*>(data_.data()), data_.size()};
  }
  void Clear();
  // Both throw Error. Loading replaces the contents and rewinds.
  void LoadFromFile(const String& file_name);
  void SaveToFile(const String& file_name) const;

 private:
  std::vector<uint8_t> data_;
};

enum class FileMode {
  Create,        // created or emptied, read and write
  OpenRead,      // must exist
  OpenWrite,     // must exist
  OpenReadWrite  // must exist
};

class FileStream : public Stream {
 public:
  // Throws Error when the file cannot be opened or created.
  FileStream(const String& file_name, FileMode mode);
  ~FileStream() override;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // An I/O error (not the end of the file) throws Error.
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Size() const override;
  void SetSize(int64_t size) override;

  const String& FileName() const { return file_name_; }

 private:
  String file_name_;
  int fd_ = -1;
};

}  // namespace vt::base
