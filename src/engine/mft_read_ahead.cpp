#include "engine/mft_read_ahead.h"

#include <algorithm>

#include "base/debug_output.h"
#include "base/thread_start.h"

namespace vt::engine {

MftReadAhead::MftReadAhead(const TMftReader& reader, uint64_t count, size_t chunk_records)
    : MftReadAhead(
          [&reader](uint64_t offset, std::span<uint8_t> out) { reader.ReadMft(offset, out); },
          reader.RecordSize(), count, chunk_records) {}

MftReadAhead::MftReadAhead(ReadFunction read, size_t record_size, uint64_t count,
                           size_t chunk_records)
    : read_chunk_(std::move(read)),
      record_size_(record_size),
      count_(count),
      chunk_records_(std::max<size_t>(1, chunk_records)),
      chunks_(static_cast<size_t>((count + chunk_records_ - 1) / chunk_records_)) {
  for (auto& b : buffers_) b.resize(chunk_records_ * record_size_);
  // Started through the thread wrapper: named, and a fault or exception on it is reported.
  thread_ = base::StartThread("MFT read-ahead", [this] { Run(); });
}

MftReadAhead::~MftReadAhead() {
  {
    std::lock_guard guard(lock_);
    stop_ = true;
  }
  freed_.notify_all();
  thread_.join();
}

// A read that throws ends the reads, and the scan waiting for them: it learns from Failed that
// the volume was not read completely.
void MftReadAhead::Run() {
  try {
    ReadChunks();
  } catch (const std::exception& e) {
    base::DebugOutput(std::string("MFT read-ahead: ") + e.what());
    Fail();
  } catch (...) {
    Fail();
  }
}

void MftReadAhead::Fail() {
  {
    std::lock_guard guard(lock_);
    failed_ = true;
  }
  read_.notify_one();
}

bool MftReadAhead::Failed() {
  std::lock_guard guard(lock_);
  return failed_;
}

void MftReadAhead::ReadChunks() {
  for (size_t chunk = 0; chunk < chunks_; ++chunk) {
    {
      // The buffer of chunk k - kBuffers is free once the scan has asked for the chunk after it.
      std::unique_lock guard(lock_);
      freed_.wait(guard, [&] { return stop_ || chunk + 1 < taken_ + kBuffers; });
      if (stop_) return;
    }
    uint64_t first = uint64_t(chunk) * chunk_records_;
    size_t n = static_cast<size_t>(std::min<uint64_t>(chunk_records_, count_ - first));
    std::vector<uint8_t>& buffer = buffers_[chunk % kBuffers];
    // Parts the volume cannot deliver read as zeros: no record passes the fixup there.
    read_chunk_(first * record_size_, std::span<uint8_t>(buffer.data(), n * record_size_));
    {
      std::lock_guard guard(lock_);
      ready_ = chunk + 1;
    }
    read_.notify_one();
  }
}

std::span<uint8_t> MftReadAhead::Next(uint64_t& first) {
  std::unique_lock guard(lock_);
  if (taken_ == chunks_) return {};
  size_t chunk = taken_++;
  // The chunk handed out before is done with: its buffer may be read into again.
  freed_.notify_one();
  read_.wait(guard, [&] { return ready_ > chunk || failed_; });
  if (ready_ <= chunk) {
    taken_ = chunks_;
    return {};
  }
  first = uint64_t(chunk) * chunk_records_;
  size_t n = static_cast<size_t>(std::min<uint64_t>(chunk_records_, count_ - first));
  return std::span<uint8_t>(buffers_[chunk % kBuffers].data(), n * record_size_);
}

}  // namespace vt::engine
