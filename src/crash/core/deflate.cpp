#include "crash/core/deflate.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "crash/core/crc32.h"
#include "crash/core/qel_exception.h"

namespace vt::crash {
namespace {

// Hands out the source in windows of at most 1 MiB.
class WindowReader {
 public:
  explicit WindowReader(const DataEnd& end) : end_(end) {}

  // The next window; empty at the end. A file that ends early reads as a failure.
  bool Next(const uint8_t*& data, size_t& size) {
    size = static_cast<size_t>(std::min<uint64_t>(end_.length - done_, kDeflateWindowBytes));
    if (size == 0) {
      data = nullptr;
      return true;
    }
    if (end_.fd < 0) {
      data = end_.source_memory + end_.offset + done_;
    } else {
      if (buffer_.empty()) buffer_.resize(kDeflateWindowBytes);
      if (!ReadWhole(buffer_.data(), size, end_.offset + done_)) return false;
      data = buffer_.data();
    }
    done_ += size;
    return true;
  }

 private:
  bool ReadWhole(uint8_t* to, size_t size, uint64_t at) {
    while (size > 0) {
      const ssize_t got = pread(end_.fd, to, size, static_cast<off_t>(at));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      to += got;
      size -= static_cast<size_t>(got);
      at += static_cast<uint64_t>(got);
    }
    return true;
  }

  DataEnd end_;
  uint64_t done_ = 0;
  std::vector<uint8_t> buffer_;
};

// Gives out destination windows of at most 1 MiB and writes file windows out when they are
// full and at the end; a failed or short write raises "Stream write error.".
class WindowWriter {
 public:
  explicit WindowWriter(const DataEnd& end) : end_(end) {}

  // The room of the current window; 0 when the destination is full.
  void Next(uint8_t*& data, size_t& size) {
    Flush();
    window_start_ = done_;
    size = static_cast<size_t>(std::min<uint64_t>(end_.length - done_, kDeflateWindowBytes));
    if (end_.fd < 0) {
      data = end_.dest_memory + end_.offset + done_;
    } else {
      if (buffer_.empty()) buffer_.resize(kDeflateWindowBytes);
      data = buffer_.data();
    }
  }

  // `used` bytes of the current window hold output.
  void Used(size_t used) { done_ = window_start_ + used; }

  void Flush() {
    if (end_.fd < 0 || done_ == window_start_) return;
    const size_t size = static_cast<size_t>(done_ - window_start_);
    const uint8_t* from = buffer_.data();
    uint64_t at = end_.offset + window_start_;
    size_t left = size;
    while (left > 0) {
      const ssize_t put = pwrite(end_.fd, from, left, static_cast<off_t>(at));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) throw QelException(u"Stream write error.");
      from += put;
      left -= static_cast<size_t>(put);
      at += static_cast<uint64_t>(put);
    }
    window_start_ = done_;
  }

  uint64_t Done() const { return done_; }

 private:
  DataEnd end_;
  uint64_t done_ = 0;
  uint64_t window_start_ = 0;
  std::vector<uint8_t> buffer_;
};

// One zlib stream, deflating or inflating, ended with it.
class ZStream {
 public:
  explicit ZStream(bool deflating) : deflating_(deflating) {
    open_ = (deflating ? deflateInit2(&z, 2, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY)
                       : inflateInit2(&z, -15)) == Z_OK;
  }
  ~ZStream() {
    if (open_) deflating_ ? deflateEnd(&z) : inflateEnd(&z);
  }
  ZStream(const ZStream&) = delete;
  ZStream& operator=(const ZStream&) = delete;

  bool open() const { return open_; }
  bool deflating() const { return deflating_; }
  int Step(bool input_done) {
    return deflating_ ? deflate(&z, input_done ? Z_FINISH : Z_NO_FLUSH) : inflate(&z, Z_NO_FLUSH);
  }

  z_stream z{};

 private:
  const bool deflating_;
  bool open_ = false;
};

// Runs the stream from the source's windows into the destination's. The CRC covers the
// uncompressed side: the input when deflating, the output when inflating.
uint64_t Pump(ZStream& s, const DataEnd& src, const DataEnd& dst, uint32_t* crc) {
  if (!s.open()) return 0;
  WindowReader in(src);
  WindowWriter out(dst);
  uint32_t running = 0xFFFFFFFFu;
  uint8_t* window = nullptr;
  size_t room = 0;
  out.Next(window, room);
  s.z.next_out = window;
  s.z.avail_out = static_cast<uInt>(room);
  bool input_done = false;
  for (;;) {
    if (s.z.avail_in == 0 && !input_done) {
      const uint8_t* data = nullptr;
      size_t size = 0;
      if (!in.Next(data, size)) return 0;
      input_done = size == 0;
      if (s.deflating()) running = Crc32Update(running, data, size);
      s.z.next_in = const_cast<uint8_t*>(data);
      s.z.avail_in = static_cast<uInt>(size);
    }
    if (s.z.avail_out == 0) {
      if (!s.deflating()) running = Crc32Update(running, window, room);
      out.Used(room);
      out.Next(window, room);
      s.z.next_out = window;
      s.z.avail_out = static_cast<uInt>(room);
    }
    const uInt in_before = s.z.avail_in, out_before = s.z.avail_out;
    const int rc = s.Step(input_done);
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) return 0;
    // No progress: the input has run out, or the destination is full and the stream goes on.
    const bool stuck = s.z.avail_in == in_before && s.z.avail_out == out_before;
    if (stuck && (input_done || room == 0)) return 0;
  }
  const size_t used = room - s.z.avail_out;
  if (!s.deflating()) running = Crc32Update(running, window, used);
  out.Used(used);
  out.Flush();
  // Inflating must use exactly the declared input and fill exactly the declared output.
  if (!s.deflating() && (s.z.total_in != src.length || out.Done() != dst.length)) return 0;
  if (crc != nullptr) *crc = ~running;
  return out.Done();
}

}  // namespace

uint64_t DeflateRaw(const DataEnd& src, const DataEnd& dst, uint32_t* crc) {
  try {
    ZStream s(true);
    return Pump(s, src, dst, crc);
  } catch (const std::exception&) {
    return 0;
  }
}

uint64_t InflateRaw(const DataEnd& src, const DataEnd& dst, uint32_t* crc) {
  try {
    ZStream s(false);
    return Pump(s, src, dst, crc);
  } catch (const std::exception&) {
    return 0;
  }
}

size_t DeflateBuf(const uint8_t* src, uint8_t* dst, size_t src_len, size_t dst_capacity) {
  return static_cast<size_t>(
      DeflateRaw(DataEnd::Source(src, src_len), DataEnd::Dest(dst, dst_capacity)));
}

size_t InflateBuf(const uint8_t* src, uint8_t* dst, size_t src_len, size_t expected_len) {
  return static_cast<size_t>(
      InflateRaw(DataEnd::Source(src, src_len), DataEnd::Dest(dst, expected_len)));
}

}  // namespace vt::crash
