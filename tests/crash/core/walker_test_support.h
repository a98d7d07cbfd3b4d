// Images and symbol sources for stack walker tests: a synthetic image with a fake symbol map,
// and this program's own names and lines read with nm and addr2line.
#pragma once

#include <link.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "crash/core/memory_image.h"
#include "crash/core/stack_symbols.h"

namespace vt::crash::test {

// An address space made of separate byte regions. Lookups take the first region or module that
// fits, in the order added, and a read that crosses from one region into the next fails even if
// the two touch.
class SyntheticImage : public MemoryImage {
 public:
  struct Region {
    uint64_t start;
    std::vector<uint8_t> bytes;
  };
  explicit SyntheticImage(X86Mode mode) : mode_(mode) {}
  void AddRegion(uint64_t start, std::vector<uint8_t> bytes) {
    regions_.push_back({start, std::move(bytes)});
  }
  void AddModule(ImageModule module) { modules_.push_back(module); }
  // Stores one machine word, so a 32-bit image takes just the low half of the value. A word that
  // does not fit wholly inside a region is dropped without notice, so the region has to be added
  // first.
  void PutWord(uint64_t address, uint64_t value) {
    for (Region& region : regions_)
      if (address >= region.start && address + WordSize() <= region.start + region.bytes.size())
        std::memcpy(region.bytes.data() + (address - region.start), &value, WordSize());
  }

  X86Mode mode() const override { return mode_; }
  bool Read(uint64_t address, void* out, size_t count) const override {
    // Comparing against the bytes left avoids a sum that could wrap: with 16 bytes at 0x1000,
    // address 0x100C leaves 4, so a count of 4 passes and 5 fails. A zero count passes even at the
    // region's end.
    for (const Region& region : regions_)
      if (address >= region.start && address - region.start <= region.bytes.size() &&
          count <= region.bytes.size() - (address - region.start)) {
        if (count) std::memcpy(out, region.bytes.data() + (address - region.start), count);
        return true;
      }
    return false;
  }
  bool RegionOf(uint64_t address, uint64_t* start, uint64_t* end) const override {
    for (const Region& region : regions_)
      if (address >= region.start && address < region.start + region.bytes.size()) {
        *start = region.start;
        *end = region.start + region.bytes.size();
        return true;
      }
    return false;
  }
  bool ModuleOf(uint64_t address, ImageModule* module) const override {
    for (const ImageModule& m : modules_)
      if (address >= m.imageStart && address < m.imageEnd) {
        *module = m;
        return true;
      }
    return false;
  }

 private:
  X86Mode mode_;
  std::vector<Region> regions_;
  std::vector<ImageModule> modules_;
};

// A symbol map: functions with their units and line tables.
class FakeSymbols : public StackSymbols {
 public:
  struct Function {
    uint64_t start, end;
    std::string name, unit;
    std::vector<std::pair<uint64_t, int>> lines;  // address, line; ascending
  };
  std::vector<Function> functions;
  bool hasMap = true;

  bool HasMap(const ImageModule&) const override { return hasMap; }
  bool Describe(uint64_t address, AddressSymbol* out) const override {
    for (const Function& f : functions) {
      if (address < f.start || address >= f.end) continue;
      *out = {f.name, f.start, f.unit, 0};
      for (auto& [at, line] : f.lines)
        if (at <= address) out->line = line;
      return true;
    }
    return false;
  }
};

// This program's functions from its symbol table (nm) and its lines from its debug information
// (addr2line, kept running); other modules through their exported names.
class ProgramSymbols : public StackSymbols {
 public:
  ProgramSymbols() {
    char path[4096] = {};
    if (readlink("/proc/self/exe", path, sizeof path - 1) <= 0) return;
    path_ = path;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* self) {
          static_cast<ProgramSymbols*>(self)->base_ = info->dlpi_addr;
          return 1;  // the executable comes first
        },
        this);
    ReadFunctions();
    StartAddr2Line();
  }
  // Closing the pipe to addr2line ends its input, which lets it exit; waiting before that would
  // block forever.
  ~ProgramSymbols() override {
    if (to_) fclose(to_);
    if (from_) fclose(from_);
    if (child_ > 0) waitpid(child_, nullptr, 0);
  }

  bool HasMap(const ImageModule& module) const override { return module.handle == base_; }
  bool Describe(uint64_t address, AddressSymbol* out) const override {
    // Function sizes are not kept, so the function is the last one starting at or below the
    // offset. An address under the base wraps to a huge offset, which the module check then turns
    // away.
    auto it = functions_.upper_bound(address - base_);
    ImageModule module;
    bool ours =
        it != functions_.begin() && exe_.ModuleOf(address, &module) && module.handle == base_;
    if (!ours) return exported_.Describe(address, out);
    --it;
    *out = {it->second, it->first + base_, "", 0};
    LineOf(address - base_, out);
    return true;
  }

 private:
  void ReadFunctions() {
    std::string command = "nm -C --defined-only '" + path_ + "'";
    FILE* nm = popen(command.c_str(), "r");
    if (!nm) return;
    char line[8192];
    while (fgets(line, sizeof line, nm)) {
      unsigned long long address = 0;
      char type = 0;
      int used = 0;
      // `%n` is not counted in the result; it marks where the name starts, which is copied whole
      // because demangled names can hold blanks.
      if (sscanf(line, "%llx %c %n", &address, &type, &used) < 2) continue;
      if (type != 't' && type != 'T' && type != 'W' && type != 'w') continue;
      std::string name = line + used;
      name.erase(name.find_last_not_of("\r\n") + 1);
      // Of several names for one address the first one listed stays.
      functions_.emplace(address, name);
    }
    pclose(nm);
  }
  void StartAddr2Line() {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      // A copy of the write end kept open here would hide the end of input from addr2line, and the
      // destructor's wait would hang.
      close(in[1]);
      close(out[0]);
      execlp("addr2line", "addr2line", "-e", path_.c_str(), static_cast<char*>(nullptr));
      // `_exit` leaves alone the output buffers and exit handlers copied from the parent.
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
  }
  void LineOf(uint64_t offset, AddressSymbol* out) const {
    auto known = lines_.find(offset);
    if (known == lines_.end()) {
      std::pair<std::string, int> found{"", 0};
      char text[4096];
      // One question, one answer line: without the flush the question would stay in the buffer and
      // `fgets` would wait forever.
      if (to_ && from_ && fprintf(to_, "%llx\n", static_cast<unsigned long long>(offset)) > 0 &&
          fflush(to_) == 0 && fgets(text, sizeof text, from_)) {
        std::string where = text;
        where = where.substr(0, where.find_first_of(" \r\n"));
        size_t colon = where.rfind(':');
        if (colon != std::string::npos && where.compare(0, 2, "??") != 0) {
          std::string file = where.substr(0, colon);
          // `/src/a/b.cpp:42` becomes `b.cpp` and 42; without a slash `npos + 1` is 0 and the
          // whole name stays.
          found = {file.substr(file.rfind('/') + 1), atoi(where.c_str() + colon + 1)};
        }
      }
      // Unknown places are kept too, so an offset is asked about only once.
      known = lines_.emplace(offset, found).first;
    }
    out->unit = known->second.first;
    out->line = known->second.second;
  }

  std::string path_;
  uint64_t base_ = 0;
  std::map<uint64_t, std::string> functions_;
  mutable std::map<uint64_t, std::pair<std::string, int>> lines_;
  ProcessImage exe_;
  ExportedSymbols exported_;
  pid_t child_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

}  // namespace vt::crash::test
