// FAT fixture images, made with mkfs.fat and mtools. They are built once per build tree and
// shared by every test process (each test runs in a process of its own), under a file lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt::test {

// The zone in which the fixtures' times were written.
inline constexpr char kFatFixtureZone[] = "Europe/Berlin";

// The folder that holds the images:
//   tree12.img, tree16.img, tree32.img   FAT12, FAT16 (2 KiB clusters), FAT32 (512-byte clusters)
//   tree16s4k.img, tree32s4k.img         the same tree on 4096-byte sectors
//   last12.img    a file in the volume's last cluster (LASTDIR/last.txt)
//   last16.img    a folder in the volume's last cluster (LASTDIR, holding empty.txt)
// and, for each image, NAME.clusters: lines "PATH FIRST-CLUSTER..." (as mshowfat lists them)
// for the folders that tests patch. Empty when the tools are missing or fail.
const std::string& FatFixtureDir();

// The paths, relative to the volume's root, of what the tree holds: folders end with '/'.
std::vector<std::string> FatTreeContents();

// The 255-character long name in the tree.
std::string FatLongestName();

// The clusters of `folder` in `image` (from NAME.clusters), in chain order.
std::vector<uint32_t> FatFolderClusters(const std::string& image, const std::string& folder);

// A patched copy of a fixture image: reads and writes little-endian values at byte offsets.
class FatImage {
 public:
  // Copies `source` (sparse) to `path` and opens the copy.
  FatImage(const std::string& source, std::string path);
  ~FatImage();
  FatImage(const FatImage&) = delete;
  FatImage& operator=(const FatImage&) = delete;
  bool Ok() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

  uint32_t Get(uint64_t at, int width) const;
  void Set(uint64_t at, int width, uint32_t value);
  void Write(uint64_t at, const void* bytes, size_t count);

  uint32_t BytesPerSector() const { return Get(0x0B, 2); }
  uint64_t ClusterSize() const { return uint64_t(BytesPerSector()) * Get(0x0D, 1); }
  uint64_t FatOffset() const { return uint64_t(Get(0x0E, 2)) * BytesPerSector(); }
  uint64_t ClusterOffset(uint32_t n) const;
  // The offset of the short entry named `name83` (11 bytes, blank-padded) in a folder cluster or
  // the fixed root area; 0 when absent.
  uint64_t FindEntry(uint64_t from, uint64_t length, const std::string& name83) const;
  uint64_t RootAreaOffset() const;
  uint64_t RootAreaLength() const { return uint64_t(Get(0x11, 2)) * 32; }
  // Sets cluster n's entry in the first FAT (12, 16 or 32 bits).
  void SetFat(int bits, uint32_t n, uint32_t value);
  // Copies cluster `from` over cluster `to`.
  void CopyCluster(uint32_t from, uint32_t to);

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace vt::test
