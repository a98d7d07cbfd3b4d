/*
 * Makes FAT12, FAT16 and FAT32 images with mkfs.fat and mtools, and lets a test patch a copy of
 * one at raw byte offsets. The script runs once into a folder beside the test program, and later
 * calls and other processes reuse what it left there. Next to the images it writes lists of
 * cluster runs, which are parsed here to tell where a folder or file lies. A FatImage works on its
 * own copy, so the shared images stay as built, and it finds its way by boot sector fields read
 * from that copy.
 */
#include "engine/support/fat_images.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace vt::test {

namespace {

namespace fs = std::filesystem;

// Builds every image in the current folder. Deleted entries are made last in their folder, since
// mtools hands freed slots to the next entry it writes.
constexpr char kScript[] = R"SH(
set -eu
export MTOOLS_SKIP_CHECK=1 TZ=Europe/Berlin LC_ALL=C.UTF-8
long=$(printf 'L%.0s' $(seq 251)).txt
mkdir -p src
( cd src
  echo readme > README.TXT; touch -d '2021-07-04 13:45:10' README.TXT
  echo make > MAKEFILE; touch -d '2020-01-15 08:30:20' MAKEFILE
  echo lower > lower.txt; echo t > Thirteen.chrs; echo l > "$long"; echo u > 'Grüße Ωmega.txt'
  echo deep > deep.sav; echo top > top.sav; echo keep > keep.txt; echo gone > GONE.TXT
  echo del > 'Deleted long name.txt'; : > empty.txt; echo last > last.txt
  for n in 1 2 3 4 5; do echo $n > "cross name number $n.txt"; done )

clusters() {  # image path...
  img=$1; shift
  for p in "$@"; do echo "$p $(mshowfat -i "$img" "::/$p" | sed 's/^[^<]*//')"; done > "$img.clusters"
}

tree() {  # image
  i="-i $1"
  mlabel $i ::FIXTURE
  mcopy -m $i src/README.TXT src/MAKEFILE src/lower.txt src/Thirteen.chrs "src/$long" \
    "src/Grüße Ωmega.txt" ::/
  mmd $i ::/Games ::/Games/Saves ::/Games/Saves/Slot1
  mcopy -m $i src/top.sav ::/Games/Saves/
  mcopy -m $i src/deep.sav ::/Games/Saves/Slot1/
  mmd $i ::/Trash
  mcopy $i src/keep.txt src/GONE.TXT "src/Deleted long name.txt" ::/Trash/
  mdel $i ::/Trash/GONE.TXT "::/Trash/Deleted long name.txt"
  # Blocker takes the cluster after Cross, so Cross grows into one that does not follow it.
  mmd $i ::/Cross ::/Blocker
  for n in 1 2 3 4 5; do mcopy $i "src/cross name number $n.txt" ::/Cross/; done
  clusters "$1" Games Games/Saves Games/Saves/Slot1 Trash Cross
}

fill() {  # image: leaves two free clusters
  bytes=$(mdir -i "$1" :: | sed -n 's/ bytes free//p' | tr -d ' ')
  head -c $((bytes - 1024)) /dev/zero > filler
  mcopy -i "$1" filler ::/FILLER.BIN
}

make() {  # image size mkfs-options...
  img=$1; size=$2; shift 2
  rm -f "$img"; truncate -s "$size" "$img"; mkfs.fat "$@" "$img"
}

make tree12.img 1440K -F 12 -s 1; tree tree12.img
make tree16.img 16M -F 16 -s 4; tree tree16.img
make tree32.img 64M -F 32 -s 1; tree tree32.img
make tree16s4k.img 32M -F 16 -S 4096 -s 1; tree tree16s4k.img
make tree32s4k.img 300M -F 32 -S 4096 -s 1; tree tree32s4k.img

make last12.img 1440K -F 12 -s 1; fill last12.img
mmd -i last12.img ::/LASTDIR; mcopy -i last12.img src/last.txt ::/LASTDIR/
clusters last12.img LASTDIR LASTDIR/last.txt

make last16.img 3M -F 16 -s 1; fill last16.img
mcopy -i last16.img src/last.txt ::/NEAR.TXT; mmd -i last16.img ::/LASTDIR
mcopy -i last16.img src/empty.txt ::/LASTDIR/
clusters last16.img NEAR.TXT LASTDIR
rm -f filler
)SH";

std::string ExeDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::temp_directory_path().string() : exe.parent_path().string();
}

// Returns the folder of finished images, or an empty string if the lock or the script fails. The
// folder's name carries a hash of the script, so an edited script builds into a new folder.
std::string Build() {
  char key[32];
  std::snprintf(key, sizeof key, "%016zx", std::hash<std::string>{}(kScript));
  fs::path dir = fs::path(ExeDir()) / (std::string("fat-fixtures-") + key);
  std::string lock_path = dir.string() + ".lock";
  // The lock file lies beside the folder, not in it, because remove_all below would delete it.
  // Test processes started together wait here while the first one builds.
  int lock = open(lock_path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) return {};
  bool ok = fs::exists(dir / "done");
  if (!ok) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    std::ofstream(dir / "make.sh") << kScript;
    std::string command = "cd '" + dir.string() + "' && bash make.sh >make.log 2>&1";
    ok = std::system(command.c_str()) == 0;
    // Written last, so a build cut short has no marker and the next call starts over from an empty
    // folder.
    if (ok) std::ofstream(dir / "done") << "ok\n";
  }
  flock(lock, LOCK_UN);
  close(lock);
  return ok ? dir.string() : std::string();
}

}  // namespace

// Built at the first call and kept for the process; a failure is kept too, as an empty string.
const std::string& FatFixtureDir() {
  static const std::string dir = Build();
  return dir;
}

// 251 + 4 = 255 characters, the most a long name can hold; the script makes the same name.
std::string FatLongestName() {
  return std::string(251, 'L') + ".txt";
}

// What tree() leaves in an image, in the order it is made, folders with a trailing '/'. The volume
// label and the two files deleted from Trash are left out. A change to tree() needs the same
// change here.
std::vector<std::string> FatTreeContents() {
  return {"README.TXT",
          "MAKEFILE",
          "lower.txt",
          "Thirteen.chrs",
          FatLongestName(),
          "Grüße Ωmega.txt",
          "Games/",
          "Games/Saves/",
          "Games/Saves/Slot1/",
          "Games/Saves/top.sav",
          "Games/Saves/Slot1/deep.sav",
          "Trash/",
          "Trash/keep.txt",
          "Cross/",
          "Blocker/",
          "Cross/cross name number 1.txt",
          "Cross/cross name number 2.txt",
          "Cross/cross name number 3.txt",
          "Cross/cross name number 4.txt",
          "Cross/cross name number 5.txt"};
}

std::vector<uint32_t> FatFolderClusters(const std::string& image, const std::string& folder) {
  std::ifstream in(FatFixtureDir() + "/" + image + ".clusters");
  std::string line;
  std::vector<uint32_t> out;
  while (std::getline(in, line)) {
    // The space after the name keeps "Games" from matching the line of "Games/Saves".
    if (line.compare(0, folder.size() + 1, folder + " ") != 0) continue;
    // "<5-7><9>": runs of clusters.
    std::istringstream runs(line.substr(folder.size() + 1));
    char open, dash;
    uint32_t first, last;
    while (runs >> open >> first) {
      // A run without '-' is one cluster: "<5-7><9>" gives 5, 6, 7, 9.
      last = first;
      if (runs.peek() == '-') runs >> dash >> last;
      runs >> open;  // '>'
      for (uint32_t n = first; n <= last; ++n) out.push_back(n);
    }
  }
  return out;
}

FatImage::FatImage(const std::string& source, std::string path) : path_(std::move(path)) {
  std::string command = "cp --sparse=always '" + source + "' '" + path_ + "'";
  if (std::system(command.c_str()) == 0) fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);
}

// Closes the copy but leaves its file on disk.
FatImage::~FatImage() {
  if (fd_ >= 0) close(fd_);
}

// Little-endian, `width` from 1 to 4: bytes 34 12 give 0x1234. A short read gives 0.
uint32_t FatImage::Get(uint64_t at, int width) const {
  uint8_t b[4] = {};
  if (pread(fd_, b, size_t(width), off_t(at)) != width) return 0;
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

void FatImage::Set(uint64_t at, int width, uint32_t value) {
  uint8_t b[4];
  for (int i = 0; i < width; ++i) b[i] = uint8_t(value >> (8 * i));
  // A test must not go on with an image that was not patched.
  if (pwrite(fd_, b, size_t(width), off_t(at)) != width) std::abort();
}

void FatImage::Write(uint64_t at, const void* bytes, size_t count) {
  if (pwrite(fd_, bytes, count, off_t(at)) != ssize_t(count)) std::abort();
}

uint64_t FatImage::RootAreaOffset() const {
  // The 16-bit FAT size is 0 on FAT32, which keeps its size in the 32-bit field at 0x24.
  uint32_t fat_sectors = Get(0x16, 2) ? Get(0x16, 2) : Get(0x24, 4);
  return FatOffset() + uint64_t(Get(0x10, 1)) * fat_sectors * BytesPerSector();
}

// Data clusters are numbered from 2, so `n` must be at least 2. The root area before them takes
// whole sectors: 1000 bytes at 512 a sector count as 2.
uint64_t FatImage::ClusterOffset(uint32_t n) const {
  uint64_t bps = BytesPerSector();
  uint64_t root_sectors = (RootAreaLength() + bps - 1) / bps;
  return RootAreaOffset() + root_sectors * bps + uint64_t(n - 2) * ClusterSize();
}

// `name83` is the name as stored, padded with spaces and without a dot, such as "README  TXT"; a
// shorter one matches as a prefix. Returns the offset in the image, or 0 when nothing matches.
uint64_t FatImage::FindEntry(uint64_t from, uint64_t length, const std::string& name83) const {
  std::string area(length, '\0');
  if (pread(fd_, area.data(), length, off_t(from)) != ssize_t(length)) return 0;
  for (uint64_t at = 0; at + 32 <= length; at += 32)
    if (area.compare(at, name83.size(), name83) == 0) return from + at;
  return 0;
}

// Copies the contents only; the FAT entries of both clusters stay as they are.
void FatImage::CopyCluster(uint32_t from, uint32_t to) {
  std::string data(ClusterSize(), '\0');
  if (pread(fd_, data.data(), data.size(), off_t(ClusterOffset(from))) != ssize_t(data.size()) ||
      pwrite(fd_, data.data(), data.size(), off_t(ClusterOffset(to))) != ssize_t(data.size()))
    std::abort();
}

void FatImage::SetFat(int bits, uint32_t n, uint32_t value) {
  uint64_t fat = FatOffset();
  if (bits == 32) return Set(fat + uint64_t(n) * 4, 4, value);
  if (bits == 16) return Set(fat + uint64_t(n) * 2, 2, value);
  // A FAT12 entry takes a byte and a half: entries 4 and 5 start at bytes 6 and 7 and share byte
  // 7.
  uint64_t at = fat + n + n / 2;
  uint32_t word = Get(at, 2);
  // An odd entry is the upper 12 bits of the word, an even one the lower 12; the remaining 4 bits
  // belong to its neighbour and are kept. Setting entry 5 to 0xFFF turns 0x1234 into 0xFFF4.
  word = n & 1 ? (word & 0x000F) | (value << 4) : (word & 0xF000) | (value & 0xFFF);
  Set(at, 2, word);
}

}  // namespace vt::test
