// index_volume --list against sleuthkit's fls -r -p on the same volume of a few thousand files.
//
// The two list differently, and these differences are normalised away:
// - fls lists one line per name of a file (each hard link) and per named stream
//   ("a.txt:Zone.Identifier"); the index holds one record per file, named by one of its names,
//   with its streams folded in. So fls's lines are grouped by record number, stream suffixes
//   dropped, and the index's path must be one of that record's paths.
// - fls lists the metadata files (records 0 to 16) and its own virtual $OrphanFiles folder and
//   deleted names; the index lists none of them, and lists the root, which fls does not.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "engine/support/ntfs_image.h"

namespace vt::engine {
namespace {

#ifdef VT_INDEX_VOLUME
std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::string CrossCheckScript() {
  std::ostringstream s;
  for (int top = 0; top < 12; ++top) {
    std::string dir = "/Top" + std::to_string(top);
    s << "mkdir\t" << dir << "\n";
    s << "mkdir\t" << dir << "/Inner\n";
    s << "many\t" << dir << "\t200\tfile_\t" << (top % 3 == 0 ? 2000 : 0) << "\n";
    s << "many\t" << dir << "/Inner\t50\tinner_\t10\n";
  }
  s << "file\t/Top0/streamed.txt\t5\nstream\t/Top0/streamed.txt\tZone.Identifier\t26\n";
  s << "file\t/Top1/linked.txt\t5\nlink\t/Top1/linked.txt\t/Top2/alias.txt\n";
  s << "file\t/Top3/Long Name.txt\t5\ndosname\t/Top3/Long Name.txt\tLONGNA~1.TXT\n";
  return s.str();
}
#endif

TEST(NtfsCrossCheckTest, ListingMatchesSleuthkitFls) {
#ifndef VT_INDEX_VOLUME
  GTEST_SKIP() << "index_volume is built with the benchmarks";
#else
  vt::test::TempDir dir;
  std::string image = dir.File("cross.img");
  ASSERT_TRUE(vt::test::MakeNtfsImage(image, 32));
  ASSERT_TRUE(vt::test::FillImage(image, CrossCheckScript()));

  // Record number -> the paths fls gives it, and whether it is a folder.
  std::map<uint64_t, std::set<std::string> > fls_paths;
  std::map<uint64_t, bool> fls_folder;
  std::istringstream fls(Capture("fls -r -p '" + image + "' 2>/dev/null"));
  for (std::string line; std::getline(fls, line);) {
    size_t tab = line.find('\t');
    if (tab == std::string::npos || line.find(" * ") != std::string::npos) continue;
    std::string path = line.substr(tab + 1);
    if (path.starts_with("$OrphanFiles")) continue;
    uint64_t number = std::stoull(line.substr(4));
    if (number <= 16) continue;
    size_t colon = path.find(':', path.find_last_of('/') + 1);
    if (colon != std::string::npos) path.resize(colon);
    fls_paths[number].insert(path);
    fls_folder[number] = line[2] == 'd';
  }

  std::map<uint64_t, std::string> ours;
  std::map<uint64_t, bool> our_folder;
  std::istringstream listing(Capture("'" VT_INDEX_VOLUME "' '" + image + "' --list 2>/dev/null"));
  const std::string prefix = "cross.img:/";
  for (std::string line; std::getline(listing, line);) {
    std::istringstream fields(line);
    std::string path, size, kind, mark, number;
    std::getline(fields, path, '\t');
    std::getline(fields, size, '\t');
    std::getline(fields, kind, '\t');
    std::getline(fields, mark, '\t');
    std::getline(fields, number, '\t');
    uint64_t n = std::stoull(number);
    if (n == 5) continue;
    ASSERT_TRUE(path.starts_with(prefix)) << path;
    ours[n] = path.substr(prefix.size());
    our_folder[n] = kind == "d";
  }

  EXPECT_GT(ours.size(), 3000u);
  EXPECT_EQ(ours.size(), fls_paths.size());
  for (const auto& [n, path] : ours) {
    auto it = fls_paths.find(n);
    ASSERT_NE(it, fls_paths.end()) << "record " << n << " " << path << " not listed by fls";
    EXPECT_TRUE(it->second.count(path)) << "record " << n << ": " << path;
    EXPECT_EQ(our_folder[n], fls_folder[n]) << path;
  }
  for (const auto& [n, paths] : fls_paths)
    EXPECT_TRUE(ours.count(n)) << "record " << n << " " << *paths.begin() << " missing";
#endif
}

}  // namespace
}  // namespace vt::engine
