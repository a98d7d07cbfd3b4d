// A filter pass over the index of a real NTFS image.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "engine/filter_thread.h"
#include "engine/support/fake_volume.h"
#include "engine/support/ntfs_image.h"

namespace vt::engine {
namespace {

using CountedFilter = test::Counted<TFilterThread>;

// Runs the whole path from image to window: scan, filter on its own thread, list delivered through
// the dispatcher. Names must match regardless of case, and folders count as matches too, hence
// old.jpg.
TEST(FilterNtfsThreaded, MatchesTheScannedNamesOfARealVolume) {
  test::TempDir dir;
  std::string image = dir.File("filter.img");
  ASSERT_TRUE(test::MakeNtfsImage(image, 8));
  ASSERT_TRUE(test::FillImage(image,
                              "mkdir\t/Photos\n"
                              "file\t/Photos/Beach.JPG\t1000\n"
                              "file\t/Photos/empty.jpg\t0\n"
                              "mkdir\t/Photos/old.jpg\n"
                              "file\t/notes.txt\t5\n"
                              "many\t/Photos\t50\tpic\t1\n"));
  // No mount point: records read "filter.img:/...", and sizes are the scan's.
  TDiskObject disk(image, u"");
  disk.RunScan();
  // Guards against an empty or partial scan: the 50 pic files alone are not enough, as the other
  // entries must add to them.
  ASSERT_GT(disk.Items.size(), 50u);

  base::Dispatcher d;
  test::TestWindow window;
  std::atomic<int> deleted{0};
  base::StringList patterns;
  patterns.Add(u"*.jpg");
  patterns.Add(u"PIC000001?");
  auto* t = new CountedFilter(deleted, &disk, &window, d);
  t->SetPatterns(&patterns);
  t->Start();
  // The test never deletes the filter itself; it runs the dispatcher until the counter shows the
  // object is gone, and only then reads the list.
  ASSERT_TRUE(test::RunUntil(d, [&] { return deleted.load() == 1; }));
  ASSERT_EQ(window.Lists(), 1u);
  std::vector<std::u16string> found;
  for (const TFileInfo* r : *window.lists[0]) found.push_back(test::FullPath(*r));
  // Items follow the scan's order, which the test does not fix, so both sides are sorted.
  std::sort(found.begin(), found.end());
  std::vector<std::u16string> want = {u"filter.img:/Photos/Beach.JPG",
                                      u"filter.img:/Photos/empty.jpg",
                                      u"filter.img:/Photos/old.jpg"};
  // PIC000001? leaves one character free, so of the 50 numbered files just pic0000010 to
  // pic0000019 match: 13 results with the three above.
  for (int i = 10; i < 20; ++i) want.push_back(u"filter.img:/Photos/pic00000" + base::IntToStr(i));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(found, want);
  for (const TFileInfo* r : *window.lists[0]) {
    if (r->Name == u"empty.jpg") {
      EXPECT_EQ(r->Size, 0);
    }
  }
}

}  // namespace
}  // namespace vt::engine
