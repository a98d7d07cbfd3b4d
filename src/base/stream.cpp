/*
 * Checks stream positions and transfer counts, and keeps an in-memory stream in a byte vector.
 * Reading and writing share position_, which Seek may leave past the end, so both must allow for a
 * gap. Writes that need room grow the vector through SetSize, which turns allocation failure into
 * Error.
 */
#include "base/stream.h"

#include <algorithm>
#include <cstring>

#include "base/error.h"

namespace vt::base {

int64_t Stream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t base = origin == SeekOrigin::Begin     ? 0
                 : origin == SeekOrigin::Current ? position_
                                                 : Size();
  int64_t target;
  // Throws before position_ changes, so a failed seek leaves the stream where it was. From the end
  // of a 10-byte stream, offset -4 gives 6 and -11 throws.
  if (__builtin_add_overflow(base, offset, &target) || target < 0)
    throw Error("Invalid stream position");
  position_ = target;
  return position_;
}

void Stream::ReadBuffer(void* buffer, size_t count) {
  if (count != 0 && Read(buffer, count) != count) throw Error("Stream read error");
}

void Stream::WriteBuffer(const void* buffer, size_t count) {
  if (count != 0 && Write(buffer, count) != count) throw Error("Stream write error");
}

size_t MemoryStream::Read(void* buffer, size_t count) {
  // Without this test, a position past the end would make the unsigned subtraction below wrap to a
  // huge count.
  if (position_ >= Size()) return 0;
  size_t n = std::min(count, data_.size() - static_cast<size_t>(position_));
  std::memcpy(buffer, data_.data() + position_, n);
  position_ += static_cast<int64_t>(n);
  return n;
}

size_t MemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  if (count > static_cast<size_t>(INT64_MAX - position_)) throw Error("Stream write error");
  int64_t end = position_ + static_cast<int64_t>(count);
  // resize zero-fills: with 3 bytes held, writing 2 at position 5 grows to 7 and leaves bytes 3
  // and 4 zero.
  if (end > Size()) SetSize(end);
  std::memcpy(data_.data() + position_, buffer, count);
  position_ = end;
  return count;
}

void MemoryStream::SetSize(int64_t size) {
  if (size < 0) throw Error("Invalid stream size");
  try {
    data_.resize(static_cast<size_t>(size));
  } catch (const std::exception&) {
    throw Error("Out of memory while expanding memory stream");
  }
  if (position_ > size) position_ = size;
}

void MemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}

void MemoryStream::LoadFromFile(const String& file_name) {
  FileStream file(file_name, FileMode::OpenRead);
  std::vector<uint8_t> data;
  uint8_t chunk[65536];
  // Read to the end rather than trusting the size the file reports.
  while (size_t n = file.Read(chunk, sizeof chunk)) data.insert(data.end(), chunk, chunk + n);
  // Replaced after the last read, so a read error keeps the old contents.
  data_ = std::move(data);
  position_ = 0;
}

void MemoryStream::SaveToFile(const String& file_name) const {
  FileStream file(file_name, FileMode::Create);
  file.WriteBuffer(Bytes());
}

}  // namespace vt::base
