// Volumes are scanned on threads of their own, at the same time; their records share nothing
// but the pool of entry slots.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/support/fat_images.h"
#include "engine/support/fat_scan.h"

namespace vt::engine {
namespace {

TEST(FatScanThreadedTest, VolumesScannedTogetherEachGetTheirOwnTree) {
  ASSERT_FALSE(vt::test::FatFixtureDir().empty());
  const char* images[] = {"tree12.img", "tree16.img", "tree32.img", "tree16s4k.img"};
  std::vector<std::unique_ptr<TDiskObject>> disks(std::size(images));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < std::size(images); ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 3; ++round)  // freed slots are taken again by the others
        disks[i] = vt::test::ScanImage(vt::test::FatFixtureDir() + "/" + images[i], u"/mnt");
    });
  }
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < std::size(images); ++i)
    EXPECT_EQ(vt::test::Contents(*disks[i], u"/mnt"),
              vt::test::CountEach(vt::test::FatTreeContents()))
        << images[i];
}

}  // namespace
}  // namespace vt::engine
