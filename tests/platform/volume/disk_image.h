// Partitioned disk images for the volume-layer tests, made with sfdisk without mounting anything.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/le.h"
#include "engine/support/temp_dir.h"

namespace vt::test {

// A fresh image of `mib` MiB partitioned by the sfdisk `script` (one partition per line, "\\n"
// between lines); "DISK" in the script stands for the image's path, to name logical partitions.
inline bool MakePartitionedImage(const std::string& file, int mib, std::string script) {
  for (size_t at = script.find("DISK"); at != std::string::npos; at = script.find("DISK", at))
    script.replace(at, 4, file);
  return Run("rm -f '" + file + "' && truncate -s " + std::to_string(mib) + "M '" + file +
             "' && printf '" + script + "' | sfdisk -q --no-reread --no-tell-kernel '" + file +
             "'");
}

// sfdisk's own reading of the table: partition number to (start, size) in sectors. The
// extended container is number 0, as the layout gives it.
inline std::map<uint32_t, std::pair<uint64_t, uint64_t>> SfdiskPartitions(const std::string& file) {
  std::map<uint32_t, std::pair<uint64_t, uint64_t>> parts;
  std::string dump = file + ".dump";
  if (!Run("sfdisk --dump '" + file + "' > '" + dump + "'")) return parts;
  std::ifstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(" : start=");
    if (colon == std::string::npos || line.compare(0, file.size(), file) != 0) continue;
    uint32_t number = static_cast<uint32_t>(std::stoul(line.substr(file.size(), colon)));
    uint64_t start = std::stoull(line.substr(colon + 9));
    uint64_t size = std::stoull(line.substr(line.find("size=") + 5));
    size_t type_at = line.find("type=") + 5;
    std::string type = line.substr(type_at, line.find(',', type_at) - type_at);
    bool extended = type == "5" || type == "f" || type == "85";
    parts[extended ? 0 : number] = {start, size};
  }
  return parts;
}

// What `command` prints, without its last line end.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

inline void Patch(const std::string& file, uint64_t offset, const std::vector<uint8_t>& bytes) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& file, uint64_t offset, size_t count) {
  std::vector<uint8_t> bytes(count);
  std::ifstream f(file, std::ios::binary);
  f.seekg(static_cast<std::streamoff>(offset));
  f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
  return bytes;
}

inline std::vector<uint8_t> Le32Bytes(uint32_t v) {
  std::vector<uint8_t> bytes(4);
  base::PutLe32(bytes.data(), v);
  return bytes;
}

}  // namespace vt::test
