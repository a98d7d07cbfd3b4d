/*
 * Turns mountinfo text into MountEntry records and searches them for the place where a device is
 * mounted. ReadMountInfo loads a file and passes it to ParseMountInfo, which cuts each line into
 * fields and undoes the octal escapes. The searches share FindMount and differ only in the test
 * they give it: device number, or FUSE type and source. FindDeviceMount returns a pointer into the
 * caller's vector, which must outlive it and stay unchanged.
 */
#include "base/mount_points.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <charconv>
#include <fstream>
#include <sstream>

namespace vt::base {

namespace {

// mountinfo writes space, tab, newline and backslash as three octal digits after a backslash.
std::string Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Three characters must follow the backslash; one nearer the end is copied as it stands.
    if (s[i] == '\\' && i + 3 < s.size()) {
      int value = 0;
      bool octal = true;
      for (size_t k = 1; k <= 3; ++k) {
        char c = s[i + k];
        octal = octal && c >= '0' && c <= '7';
        value = value * 8 + (c - '0');
      }
      // "\040" gives 4 * 8 = 32, a space. "\400" would be 256, which is no byte, so its backslash
      // is kept as text.
      if (octal && value < 256) {
        out += static_cast<char>(value);
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t j = line.find(' ', i);
    if (j == std::string_view::npos) j = line.size();
    // Trailing spaces leave i at the end of the line, where no field is added.
    if (j > i) fields.push_back(line.substr(i, j - i));
    i = j;
  }
  return fields;
}

}  // namespace

bool ParseDeviceNumber(std::string_view s, uint32_t& major, uint32_t& minor) {
  size_t colon = s.find(':');
  if (colon == std::string_view::npos) return false;
  auto a = std::from_chars(s.data(), s.data() + colon, major);
  auto b = std::from_chars(s.data() + colon + 1, s.data() + s.size(), minor);
  // Both numbers must use up their whole side, so "8:1x" is refused. The outputs may be changed
  // even then: "8:x" has already set `major` to 8.
  return a.ec == std::errc() && a.ptr == s.data() + colon && b.ec == std::errc() &&
         b.ptr == s.data() + s.size();
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> mounts;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::vector<std::string_view> f = Fields(text.substr(start, end - start));
    start = end + 1;
    MountEntry entry;
    // The size is tested first, so f[2] exists when it is read; blank lines drop out here too.
    if (f.size() < 5 || !ParseDeviceNumber(f[2], entry.major, entry.minor)) continue;
    // The result is not checked: an id that is not a number leaves 0, and the entry is kept.
    std::from_chars(f[0].data(), f[0].data() + f[0].size(), entry.id);
    entry.root = Unescape(f[3]);
    entry.mount_point = Unescape(f[4]);
    // Optional fields run up to a lone "-"; the file system type and the source follow it.
    for (size_t i = 6; i + 2 < f.size(); ++i) {
      // In "25 1 8:1 / /mnt rw - ext4 /dev/sda1" the dash is field 6, the type 7 and the source 8.
      // A line without the dash keeps its entry with both left empty.
      if (f[i] != "-") continue;
      entry.fs_type = Unescape(f[i + 1]);
      entry.source = Unescape(f[i + 2]);
      break;
    }
    mounts.push_back(std::move(entry));
  }
  return mounts;
}

std::vector<MountEntry> ReadMountInfo(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  // A file that cannot be opened adds no text, so the result is an empty list, not an error.
  text << in.rdbuf();
  return ParseMountInfo(text.str());
}

namespace {

// The first mount of the whole file system that `pick` accepts, else the first bind mount of a
// part of it.
template <class Pick>
const MountEntry* FindMount(const std::vector<MountEntry>& mounts, Pick pick) {
  const MountEntry* bind = nullptr;
  for (const MountEntry& m : mounts) {
    if (!pick(m)) continue;
    // A whole mount ends the search even when a bind mount came earlier in the list.
    if (m.root == "/") return &m;
    if (!bind) bind = &m;
  }
  return bind;
}

const MountEntry* FindByNumber(const std::vector<MountEntry>& mounts, uint32_t major,
                               uint32_t minor) {
  return FindMount(mounts,
                   [&](const MountEntry& m) { return m.major == major && m.minor == minor; });
}

const MountEntry* FindFuse(const std::vector<MountEntry>& mounts, const std::string& device) {
  return FindMount(mounts, [&](const MountEntry& m) {
    bool fuse = m.fs_type == "fuse" || m.fs_type == "fuseblk" || m.fs_type.starts_with("fuse.");
    return fuse && !device.empty() && m.source == device;
  });
}

std::string PointOf(const MountEntry* m) {
  return m ? m->mount_point : std::string();
}

}  // namespace

std::string MountPointOf(const std::vector<MountEntry>& mounts, uint32_t major, uint32_t minor) {
  return PointOf(FindByNumber(mounts, major, minor));
}

std::string FuseMountPointOf(const std::vector<MountEntry>& mounts, const std::string& device) {
  return PointOf(FindFuse(mounts, device));
}

const MountEntry* FindDeviceMount(const std::vector<MountEntry>& mounts,
                                  const std::string& device_path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a block device is matched by the device's number.
  if (::stat(device_path.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
    if (const MountEntry* m = FindByNumber(mounts, major(st.st_rdev), minor(st.st_rdev))) return m;
  }
  // Also reached by a block device whose number no mount has, as when FUSE serves it. The source
  // must equal the path exactly as passed in.
  return FindFuse(mounts, device_path);
}

}  // namespace vt::base
