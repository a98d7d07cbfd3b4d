// A volume as a byte window: a block device or an image file, an offset into it and a length.
// Every raw read of a volume goes through here, with pread, so that one open volume can be read
// from several threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/fd.h"

namespace vt::volume {

class ServedWindow;

class Volume {
 public:
  // Opens `path` read-only as the window [offset, offset + length), through the volume helper
  // when its listing names that window (handed_devices.h). Without a length the window
  // runs to the end of the file or device, and a length past that end is cut to it. Returns null
  // when the path cannot be opened or the offset lies past its end; the system's error text goes
  // to the debug-output sink.
  static std::unique_ptr<Volume> Open(const std::string& path, uint64_t offset = 0,
                                      std::optional<uint64_t> length = std::nullopt);
  // The same for a descriptor already open, named `path`.
  static std::unique_ptr<Volume> FromDescriptor(base::Fd fd, std::string path, uint64_t offset = 0,
                                                std::optional<uint64_t> length = std::nullopt);
  // A window the helper serves; its reads go through `window`.
  static std::unique_ptr<Volume> FromServed(std::unique_ptr<ServedWindow> window, std::string path,
                                            uint64_t offset);
  ~Volume();
  Volume(const Volume&) = delete;
  Volume& operator=(const Volume&) = delete;

  // Reads up to `count` bytes at `offset` within the window. Returns the bytes read: fewer than
  // asked at the end of the window, at a short read of the device, or on a failed read (the
  // first failure's error text goes to the debug-output sink).
  size_t Read(void* buffer, size_t count, uint64_t offset) const;
  // How many reads so far came back with fewer bytes than asked, for whatever reason: a reader
  // compares the count before and after its work to learn whether it saw the whole volume.
  uint64_t ShortReads() const { return short_reads_.load(std::memory_order_relaxed); }

  const std::string& Path() const { return path_; }
  uint64_t Offset() const { return offset_; }
  uint64_t Length() const { return length_; }
  // -1 for a served window.
  int Descriptor() const { return fd_.get(); }
  // The helper's window when it serves this volume; null otherwise.
  const ServedWindow* Served() const { return served_.get(); }

 private:
  Volume(base::Fd fd, std::string path, uint64_t offset, uint64_t length);

  size_t ReadWindow(void* buffer, size_t count, uint64_t offset) const;

  base::Fd fd_;
  std::unique_ptr<ServedWindow> served_;
  std::string path_;
  uint64_t offset_;
  uint64_t length_;
  mutable std::atomic<uint64_t> short_reads_{0};
  mutable std::atomic<bool> failure_reported_{false};
};

// What libblkid finds in the window: the file-system name in the spelling Windows gives it
// ("NTFS", "FAT12", "FAT16", "FAT32", "exFAT"; other types as libblkid names them) and the label
// in UTF-8. Empty when no file system is recognised.
struct FileSystemInfo {
  std::string name;
  std::string label;
};
std::optional<FileSystemInfo> ProbeFileSystem(const Volume& volume);

}  // namespace vt::volume
