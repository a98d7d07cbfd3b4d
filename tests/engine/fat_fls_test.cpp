// The FAT index against sleuthkit's fls on the same image.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "engine/support/fat_images.h"
#include "engine/support/fat_scan.h"

namespace vt::engine {
namespace {

// fls -r -p: one "TYPE INODE:\tPATH" line per entry; deleted entries carry " * ", and the
// volume label and the tool's own virtual files ($MBR, $FAT1...) are not files of the volume.
std::set<std::string> FlsPaths(const std::string& image) {
  std::set<std::string> out;
  FILE* pipe = popen(("fls -r -p '" + image + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char line[4096];
  while (fgets(line, sizeof line, pipe)) {
    std::string s(line);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    size_t tab = s.find('\t');
    if (tab == std::string::npos || s.find(" * ") < tab) continue;
    std::string path = s.substr(tab + 1);
    if (path.empty() || path[0] == '$' || path.find("(Volume Label Entry)") != std::string::npos)
      continue;
    out.insert(s[0] == 'd' ? path + "/" : path);
  }
  pclose(pipe);
  return out;
}

TEST(FatFlsTest, IndexMatchesFlsOnTheSameImage) {
  ASSERT_FALSE(vt::test::FatFixtureDir().empty());
  std::string image = vt::test::FatFixtureDir() + "/tree32.img";
  std::set<std::string> fls = FlsPaths(image);
  ASSERT_FALSE(fls.empty()) << "fls gave nothing";
  auto disk = vt::test::ScanImage(image, u"/mnt");
  std::set<std::string> ours;
  for (const auto& [path, count] : vt::test::Contents(*disk, u"/mnt")) {
    // fls cuts names that do not fit its buffer (the 255-character one loses its end).
    auto cut = fls.lower_bound(path.substr(0, 240));
    if (path.size() > 240 && cut != fls.end() && path.rfind(*cut, 0) == 0)
      ours.insert(*cut);
    else
      ours.insert(path);
  }
  EXPECT_EQ(ours, fls);
}

}  // namespace
}  // namespace vt::engine
