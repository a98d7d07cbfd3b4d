// Reads a $MFT's records ahead of the scan that parses them: a thread of its own fills a few
// large buffers in turn, so that copying the bytes from the device (or the page cache) overlaps
// parsing the records already read.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "engine/mft_reader.h"

namespace vt::engine {

class MftReadAhead {
 public:
  // Reads `out.size()` bytes of the $MFT at `offset` into `out`.
  using ReadFunction = std::function<void(uint64_t offset, std::span<uint8_t> out)>;

  // Reads records [0, count) of `reader`'s $MFT, `chunk_records` to a read. The reader must
  // outlive this object.
  MftReadAhead(const TMftReader& reader, uint64_t count, size_t chunk_records);
  // The same through `read`, for records of `record_size` bytes.
  MftReadAhead(ReadFunction read, size_t record_size, uint64_t count, size_t chunk_records);
  // Stops the thread and joins it.
  ~MftReadAhead();
  MftReadAhead(const MftReadAhead&) = delete;
  MftReadAhead& operator=(const MftReadAhead&) = delete;

  // The next chunk's bytes, in order (`first` is the number of its first record); empty after
  // the last. The bytes stay valid and writable until the next call.
  std::span<uint8_t> Next(uint64_t& first);
  // True once a read has failed (thrown): Next ended there, and the records from that chunk on
  // were never read.
  bool Failed();

 private:
  static constexpr size_t kBuffers = 4;
  void Run();
  void ReadChunks();
  void Fail();

  const ReadFunction read_chunk_;
  const size_t record_size_;
  const uint64_t count_;
  const size_t chunk_records_;
  const size_t chunks_;
  std::vector<uint8_t> buffers_[kBuffers];
  std::mutex lock_;
  std::condition_variable read_;   // a chunk has been read
  std::condition_variable freed_;  // a buffer is free again, or the reads must stop
  size_t ready_ = 0;               // chunks read
  size_t taken_ = 0;               // chunks handed out; the last one is still in use
  bool stop_ = false;
  bool failed_ = false;
  std::thread thread_;
};

}  // namespace vt::engine
