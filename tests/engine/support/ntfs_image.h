// NTFS fixture images: made with mkntfs, filled with the fixture maker, patched in bytes.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/disk_object.h"
#include "engine/mft_reader.h"
#include "engine/support/temp_dir.h"
#include "platform/volume/volume.h"

namespace vt::test {

// Runs the fixture maker on `image` with the script's lines (fields separated by tabs).
inline bool FillImage(const std::string& image, const std::string& script) {
  std::string script_file = image + ".script";
  std::ofstream(script_file) << script;
  // libntfs-3g keeps a few blocks until exit; the sanitizer build need not report them.
  return Run(std::string("ASAN_OPTIONS=detect_leaks=0 '") + VT_NTFS_FIXTURE + "' '" + image +
             "' < '" + script_file + "'");
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& file, uint64_t offset, size_t count) {
  std::vector<uint8_t> out(count);
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(count));
  out.resize(static_cast<size_t>(in.gcount()));
  return out;
}

inline void WriteFileBytes(const std::string& file, uint64_t offset,
                           const std::vector<uint8_t>& bytes) {
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(offset));
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Where MFT record `number` lies in the image (the $MFT being contiguous there).
inline uint64_t RecordOffset(const std::string& image, uint64_t number, uint32_t* size = nullptr) {
  auto volume = volume::Volume::Open(image);
  engine::TMftReader reader(volume.get());
  if (!reader.Load()) return 0;
  if (size) *size = reader.RecordSize();
  uint64_t byte = number * reader.RecordSize();
  for (const engine::TRun& run : reader.Runs()) {
    uint64_t start = run.Vcn * reader.ClusterSize();
    uint64_t end = (run.Vcn + run.Length) * reader.ClusterSize();
    if (byte >= start && byte < end) return uint64_t(run.Lcn) * reader.ClusterSize() + byte - start;
  }
  return 0;
}

// A scanned image and its records by full path (Path, plus Name for a file).
class ScannedImage {
 public:
  explicit ScannedImage(const std::string& image, const std::u16string& drive = u"/mnt/fx")
      : disk_(std::make_unique<engine::TDiskObject>(image, drive)) {
    disk_->RunScan();
    for (engine::TFileInfo* r : disk_->Items) by_path_[FullPath(*r)] = r;
  }

  static std::u16string FullPath(const engine::TFileInfo& r) {
    std::u16string p(r.Path.View());
    if (!r.Directory) p += r.Name.View();
    return p;
  }

  engine::TDiskObject& Disk() { return *disk_; }
  const engine::TFileInfo* Find(const std::u16string& full_path) const {
    auto it = by_path_.find(full_path);
    return it == by_path_.end() ? nullptr : it->second;
  }
  const engine::TFileInfo* ByRecord(uint64_t number) const {
    for (engine::TFileInfo* r : disk_->Items)
      if (r->Record == number) return r;
    return nullptr;
  }
  size_t Count() const { return disk_->Items.size(); }
  const std::map<std::u16string, engine::TFileInfo*>& All() const { return by_path_; }

 private:
  std::unique_ptr<engine::TDiskObject> disk_;
  std::map<std::u16string, engine::TFileInfo*> by_path_;
};

}  // namespace vt::test
