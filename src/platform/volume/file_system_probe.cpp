#include <blkid/blkid.h>

#include <cstring>

#include "platform/volume/served_window.h"
#include "platform/volume/volume.h"

namespace vt::volume {

namespace {

std::string Lookup(blkid_probe probe, const char* key) {
  const char* value = nullptr;
  size_t length = 0;
  if (blkid_probe_lookup_value(probe, key, &value, &length) != 0 || !value) return {};
  return std::string(value, strnlen(value, length));
}

// libblkid names types in lower case ("ntfs", "vfat" with its version); the system matches the
// names Windows reports.
std::string WindowsName(const std::string& type, const std::string& version) {
  if (type == "ntfs") return "NTFS";
  if (type == "exfat") return "exFAT";
  if (type == "vfat" || type == "msdos") return version.empty() ? "FAT" : version;
  return type;
}

}  // namespace

std::optional<FileSystemInfo> ProbeFileSystem(const Volume& volume) {
  // A served window was probed where the helper made it; its answer came with the window.
  if (const ServedWindow* served = volume.Served()) return served->Info();
  blkid_probe probe = blkid_new_probe();
  if (!probe) return std::nullopt;
  std::optional<FileSystemInfo> result;
  if (blkid_probe_set_device(probe, volume.Descriptor(), static_cast<blkid_loff_t>(volume.Offset()),
                             static_cast<blkid_loff_t>(volume.Length())) == 0) {
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(
        probe, BLKID_SUBLKS_TYPE | BLKID_SUBLKS_LABEL | BLKID_SUBLKS_VERSION);
    if (blkid_do_safeprobe(probe) == 0) {
      std::string type = Lookup(probe, "TYPE");
      if (!type.empty()) {
        result =
            FileSystemInfo{WindowsName(type, Lookup(probe, "VERSION")), Lookup(probe, "LABEL")};
      }
    }
  }
  blkid_free_probe(probe);
  return result;
}

}  // namespace vt::volume
