#include "engine/mft_read_ahead.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/support/ntfs_image.h"

namespace vt::engine {
namespace {

class MftReadAheadThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = dir_.File("ahead.img");
    ASSERT_TRUE(vt::test::MakeNtfsImage(image_, 8, ""));
    ASSERT_TRUE(vt::test::FillImage(image_, "mkdir\t/M\nmany\t/M\t200\tf\t0\n"));
    volume_ = volume::Volume::Open(image_);
    reader_ = std::make_unique<TMftReader>(volume_.get());
    ASSERT_TRUE(reader_->Load());
    count_ = reader_->RecordCount();
    ASSERT_GT(count_, 200u);
  }

  vt::test::TempDir dir_;
  std::string image_;
  std::unique_ptr<volume::Volume> volume_;
  std::unique_ptr<TMftReader> reader_;
  uint64_t count_ = 0;
};

// Chunk sizes that divide the record count, leave a short last chunk, or read one record at a
// time (many more chunks than buffers): every record comes once, in order, as ReadMft reads it.
TEST_F(MftReadAheadThreaded, HandsOutEveryRecordInOrderAsReadMftReadsIt) {
  const size_t record_size = reader_->RecordSize();
  std::vector<uint8_t> whole(count_ * record_size);
  ASSERT_TRUE(reader_->ReadMft(0, whole));
  for (size_t chunk : {size_t(1), size_t(7), size_t(count_), size_t(count_ + 5)}) {
    SCOPED_TRACE(chunk);
    MftReadAhead ahead(*reader_, count_, chunk);
    std::vector<uint8_t> got;
    uint64_t first = 0;
    for (auto bytes = ahead.Next(first); !bytes.empty(); bytes = ahead.Next(first)) {
      ASSERT_EQ(first * record_size, got.size());
      got.insert(got.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(got, whole);
    EXPECT_TRUE(ahead.Next(first).empty());
  }
}

// A scan that stops early leaves the reads blocked on full buffers: going away ends them.
TEST_F(MftReadAheadThreaded, StoppingEarlyEndsTheReads) {
  for (int taken : {0, 1, 3}) {
    MftReadAhead ahead(*reader_, count_, 1);
    uint64_t first = 0;
    for (int i = 0; i < taken; ++i) EXPECT_FALSE(ahead.Next(first).empty());
  }
}

// A read that throws (the first, one in the middle, the last) ends the reads: the chunks read
// before it come in order, then the end, and the read-ahead says it failed, so the scan that
// waits for the next chunk ends and can say the volume was not read completely.
TEST(MftReadAheadFailureThreaded, AReadThatThrowsEndsTheChunksAndIsTold) {
  constexpr size_t kRecordSize = 16, kRecords = 10;
  for (size_t failing : {size_t(0), size_t(4), kRecords - 1, kRecords}) {
    SCOPED_TRACE(failing);
    MftReadAhead ahead(
        [failing](uint64_t offset, std::span<uint8_t> out) {
          const size_t record = offset / kRecordSize;
          if (record == failing) throw std::runtime_error("the device went away");
          std::fill(out.begin(), out.end(), uint8_t(record + 1));
        },
        kRecordSize, kRecords, 1);
    std::vector<uint64_t> firsts;
    uint64_t first = 0;
    for (auto bytes = ahead.Next(first); !bytes.empty(); bytes = ahead.Next(first)) {
      EXPECT_EQ(bytes.size(), kRecordSize);
      EXPECT_EQ(bytes[0], uint8_t(first + 1));
      firsts.push_back(first);
    }
    EXPECT_EQ(firsts.size(), failing);
    EXPECT_EQ(ahead.Failed(), failing < kRecords);
    EXPECT_TRUE(ahead.Next(first).empty());
  }
}

}  // namespace
}  // namespace vt::engine
