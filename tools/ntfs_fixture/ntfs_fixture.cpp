// Fills an NTFS image made by mkntfs with what the scanner tests need and no ntfs-3g tool makes:
// folders, files of a given size, named streams, hard links, DOS names, many files at once.
//   ntfs_fixture IMAGE < script
// One command per line, its fields separated by tabs; paths are absolute within the volume, names
// are UTF-8:
//   mkdir PATH                      a folder
//   file PATH SIZE                  a file with SIZE bytes of data
//   stream PATH NAME SIZE           a named $DATA stream of SIZE bytes on PATH
//   link PATH NEWPATH               a hard link
//   dosname PATH NAME               gives PATH the DOS name NAME beside its long name
//   namespace PATH N                sets the namespace of PATH's first $FILE_NAME to N
//   swapnames PATH                  swaps PATH's first two $FILE_NAME attributes in the record
//   many DIR COUNT PREFIX SIZE [SUFFIX]
//                                   COUNT files DIR/PREFIXnnnnnnnSUFFIX of SIZE bytes
//   links PATH DIR COUNT PREFIX     COUNT hard links DIR/PREFIXnnnnnnn to PATH
//   nest DIR DEPTH LENGTH           DEPTH folders each inside the last, named by LENGTH
//                                   characters (a digit repeated), below DIR
// Exits non-zero with a message at the first command that fails.
// libntfs-3g's headers expect these and config.h-style definitions to come first.
#include <stdarg.h>
#include <stddef.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#define HAVE_STDINT_H 1
#define HAVE_STDARG_H 1
extern "C" {
#include <ntfs-3g/attrib.h>
#include <ntfs-3g/dir.h>
#include <ntfs-3g/inode.h>
#include <ntfs-3g/layout.h>
#include <ntfs-3g/types.h>
#include <ntfs-3g/unistr.h>
#include <ntfs-3g/volume.h>
}

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

ntfs_volume* g_volume = nullptr;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "ntfs_fixture: %s: %s\n", what.c_str(), std::strerror(errno));
  if (g_volume) ntfs_umount(g_volume, FALSE);
  std::exit(1);
}

struct Name {
  ntfschar* chars = nullptr;
  int length = 0;
  explicit Name(const std::string& utf8) {
    length = ntfs_mbstoucs(utf8.c_str(), &chars);
    if (length <= 0) Fail("bad name " + utf8);
  }
  ~Name() { free(chars); }
};

ntfs_inode* Open(const std::string& path) {
  ntfs_inode* ni = ntfs_pathname_to_inode(g_volume, nullptr, path.c_str());
  if (!ni) Fail("open " + path);
  return ni;
}

void SplitPath(const std::string& path, std::string& dir, std::string& name) {
  size_t slash = path.find_last_of('/');
  dir = slash == 0 ? "/" : path.substr(0, slash);
  name = path.substr(slash + 1);
}

void WriteData(ntfs_inode* ni, ntfschar* stream, int stream_length, long long size,
               const std::string& what) {
  if (size <= 0) return;
  ntfs_attr* na = ntfs_attr_open(ni, AT_DATA, stream, stream_length);
  if (!na) Fail("open data of " + what);
  static const std::vector<char> block = [] {
    std::vector<char> fill(64 * 1024);
    for (size_t i = 0; i < fill.size(); ++i) fill[i] = char('a' + i % 26);
    return fill;
  }();
  for (long long at = 0; at < size;) {
    long long n = std::min<long long>(size - at, block.size());
    if (ntfs_attr_pwrite(na, at, n, block.data()) != n) Fail("write " + what);
    at += n;
  }
  ntfs_attr_close(na);
}

ntfs_inode* Create(ntfs_inode* dir, const std::string& name, mode_t type) {
  Name n(name);
  ntfs_inode* ni = ntfs_create(dir, const_cpu_to_le32(0), n.chars, n.length, type);
  if (!ni) Fail("create " + name);
  return ni;
}

void MakeFiles(const std::string& dir_path, const std::string& prefix, long count, long long size,
               mode_t type, const std::string& suffix = "") {
  ntfs_inode* dir = Open(dir_path);
  char number[24];
  for (long i = 0; i < count; ++i) {
    std::snprintf(number, sizeof number, "%07ld", i);
    std::string name = prefix + number + suffix;
    ntfs_inode* ni = Create(dir, name, type);
    WriteData(ni, AT_UNNAMED, 0, size, name);
    ntfs_inode_close(ni);
  }
  ntfs_inode_close(dir);
}

void Link(const std::string& target, const std::string& dir_path, const std::string& name) {
  ntfs_inode* ni = Open(target);
  ntfs_inode* dir = Open(dir_path);
  Name n(name);
  if (ntfs_link(ni, dir, n.chars, n.length)) Fail("link " + name);
  ntfs_inode_close(dir);
  ntfs_inode_close(ni);
}

// The attributes of the base record: type and byte range.
struct AttrSpan {
  uint32_t type;
  size_t offset;
  size_t length;
};

std::vector<AttrSpan> Attributes(MFT_RECORD* m) {
  std::vector<AttrSpan> out;
  auto* base = reinterpret_cast<uint8_t*>(m);
  size_t at = le16_to_cpu(m->attrs_offset);
  for (;;) {
    auto* a = reinterpret_cast<ATTR_RECORD*>(base + at);
    uint32_t type = le32_to_cpu(a->type);
    if (type == 0xFFFFFFFF) break;
    out.push_back({type, at, le32_to_cpu(a->length)});
    at += le32_to_cpu(a->length);
  }
  return out;
}

void SetNamespace(const std::string& path, int name_space) {
  ntfs_inode* ni = Open(path);
  auto* base = reinterpret_cast<uint8_t*>(ni->mrec);
  for (const AttrSpan& a : Attributes(ni->mrec)) {
    if (a.type != 0x30) continue;
    auto* rec = reinterpret_cast<ATTR_RECORD*>(base + a.offset);
    auto* fn = reinterpret_cast<FILE_NAME_ATTR*>(base + a.offset + le16_to_cpu(rec->value_offset));
    fn->file_name_type = static_cast<FILE_NAME_TYPE_FLAGS>(name_space);
    break;
  }
  ntfs_inode_mark_dirty(ni);
  ntfs_inode_close(ni);
}

void SwapNames(const std::string& path) {
  ntfs_inode* ni = Open(path);
  auto* base = reinterpret_cast<uint8_t*>(ni->mrec);
  std::vector<AttrSpan> names;
  for (const AttrSpan& a : Attributes(ni->mrec))
    if (a.type == 0x30) names.push_back(a);
  if (names.size() < 2 || names[0].offset + names[0].length != names[1].offset) {
    errno = EINVAL;
    Fail("swapnames " + path);
  }
  std::vector<uint8_t> first(base + names[0].offset, base + names[1].offset);
  std::vector<uint8_t> second(base + names[1].offset, base + names[1].offset + names[1].length);
  std::memcpy(base + names[0].offset, second.data(), second.size());
  std::memcpy(base + names[0].offset + second.size(), first.data(), first.size());
  ntfs_inode_mark_dirty(ni);
  ntfs_inode_close(ni);
}

void Run(const std::string& line) {
  std::istringstream in(line);
  std::string command, path, a, b, c;
  auto field = [&in](std::string& out) { return bool(std::getline(in, out, '\t')); };
  field(command);
  field(path);
  if (command.empty() || command[0] == '#') return;
  std::string dir, name;
  SplitPath(path, dir, name);
  if (command == "mkdir" || command == "file") {
    ntfs_inode* parent = Open(dir);
    ntfs_inode* ni = Create(parent, name, command == "mkdir" ? S_IFDIR : S_IFREG);
    if (command == "file" && field(a)) WriteData(ni, AT_UNNAMED, 0, std::stoll(a), path);
    ntfs_inode_close(ni);
    ntfs_inode_close(parent);
  } else if (command == "stream" && field(a) && field(b)) {
    ntfs_inode* ni = Open(path);
    Name stream(a);
    if (ntfs_attr_add(ni, AT_DATA, stream.chars, stream.length, nullptr, 0)) Fail("stream " + a);
    WriteData(ni, stream.chars, stream.length, std::stoll(b), path + ":" + a);
    ntfs_inode_close(ni);
  } else if (command == "link" && field(a)) {
    std::string link_dir, link_name;
    SplitPath(a, link_dir, link_name);
    Link(path, link_dir, link_name);
  } else if (command == "dosname" && field(a)) {
    ntfs_inode* ni = Open(path);
    ntfs_inode* parent = Open(dir);
    // Consumes both inodes.
    if (ntfs_set_ntfs_dos_name(ni, parent, a.c_str(), a.size(), 0)) Fail("dosname " + a);
  } else if (command == "namespace" && field(a)) {
    SetNamespace(path, std::stoi(a));
  } else if (command == "swapnames") {
    SwapNames(path);
  } else if (command == "many" && field(a) && field(b) && field(c)) {
    std::string suffix;
    field(suffix);
    MakeFiles(path, b, std::stol(a), std::stoll(c), S_IFREG, suffix);
  } else if (command == "nest" && field(a) && field(b)) {
    ntfs_inode* parent = Open(path);
    for (long i = 0, n = std::stol(a); i < n; ++i) {
      ntfs_inode* child = Create(parent, std::string(std::stoul(b), char('0' + i % 10)), S_IFDIR);
      ntfs_inode_close(parent);
      parent = child;
    }
    ntfs_inode_close(parent);
  } else if (command == "links" && field(a) && field(b) && field(c)) {
    for (long i = 0, n = std::stol(b); i < n; ++i) {
      char number[24];
      std::snprintf(number, sizeof number, "%07ld", i);
      Link(path, a, c + number);
    }
  } else {
    errno = EINVAL;
    Fail("bad command: " + line);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ntfs_fixture IMAGE < script\n");
    return 2;
  }
  g_volume = ntfs_mount(argv[1], NTFS_MNT_NONE);
  if (!g_volume) Fail(std::string("mount ") + argv[1]);
  std::string line;
  while (std::getline(std::cin, line)) {
    Run(line);
    // libntfs-3g's path lookup does not always see names made in the same mount.
    if (ntfs_umount(g_volume, FALSE)) {
      g_volume = nullptr;
      Fail("unmount");
    }
    g_volume = ntfs_mount(argv[1], NTFS_MNT_NONE);
    if (!g_volume) Fail(std::string("mount ") + argv[1]);
  }
  if (ntfs_umount(g_volume, FALSE)) {
    g_volume = nullptr;
    Fail("unmount");
  }
  return 0;
}
