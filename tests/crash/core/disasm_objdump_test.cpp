// Instruction boundaries against objdump (binutils) on the same bytes. Every disagreement must
// be of a kind listed here, with its reason:
//  - VEX and EVEX encoded instructions (first byte after the legacy prefixes C4, C5 or 62 in
//    64-bit mode: AVX, AVX-512, BMI2 such as "bzhi"): the decoder does not take these prefixes
//    and reports the byte as invalid, then goes on at the next byte.
//  - The instructions after such a one until both decoders meet again at the same boundary:
//    decoding the VEX payload byte by byte yields other boundaries for a few instructions.
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "crash/core/disasm_process.h"
#include "crash/core/disasm_test_support.h"
#include "crash/core/x86_buffer_memory.h"

namespace vt::crash {
namespace {

std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// objdump's instructions: start address and mnemonic.
std::map<uint64_t, std::string> Objdump(const std::string& arguments) {
  std::map<uint64_t, std::string> out;
  std::istringstream lines(Output("objdump -d -w --no-show-raw-insn " + arguments));
  static const std::regex kLine(R"(^\s*([0-9a-f]+):\t(\S+).*$)");
  std::string line;
  std::smatch m;
  while (std::getline(lines, line))
    if (std::regex_match(line, m, kLine)) out[std::stoull(m[1], nullptr, 16)] = m[2];
  return out;
}

bool IsVexOrEvex(const MemoryReader& memory, X86Mode mode, uint64_t address) {
  if (mode != X86Mode::Bits64) return false;
  for (int i = 0; i < 15; ++i) {
    uint8_t b;
    if (!memory.Read(address + i, &b, 1)) return false;
    switch (b) {
      case 0x66:
      case 0x67:
      case 0xF2:
      case 0xF3:
      case 0xF0:
      case 0x26:
      case 0x2E:
      case 0x36:
      case 0x3E:
      case 0x64:
      case 0x65:
        continue;
      default:
        return b == 0xC4 || b == 0xC5 || b == 0x62;
    }
  }
  return false;
}

struct Comparison {
  size_t total = 0, agree = 0, explained = 0;
  std::vector<std::string> faults;
};

// Compares our decode of [start, stop) (offset by bias in memory) with objdump's.
Comparison Compare(const MemoryReader& memory, X86Mode mode, uint64_t bias, uint64_t start,
                   uint64_t stop, const std::map<uint64_t, std::string>& theirs) {
  std::map<uint64_t, uint64_t> ours;  // start -> next
  DecodeOptions options;
  options.skipPointerCells = true;
  for (uint64_t at = start; at < stop;) {
    DecodedInstruction ins = DecodeInstruction(memory, at + bias, mode, options);
    uint64_t next = ins.valid ? ins.next - bias : at + 1;
    ours[at] = next;
    at = next;
  }
  Comparison c;
  bool resynchronising = false;
  for (auto it = theirs.lower_bound(start); it != theirs.end() && it->first < stop; ++it) {
    auto next = std::next(it);
    uint64_t end = (next == theirs.end() || next->first > stop) ? stop : next->first;
    ++c.total;
    auto mine = ours.find(it->first);
    if (mine != ours.end() && mine->second == end) {
      ++c.agree;
      resynchronising = false;
    } else if (IsVexOrEvex(memory, mode, it->first + bias)) {
      ++c.explained;
      resynchronising = true;
    } else if (resynchronising) {
      ++c.explained;
    } else {
      std::ostringstream s;
      s << std::hex << it->first << " " << it->second << " length " << end - it->first;
      c.faults.push_back(s.str());
    }
  }
  return c;
}

uint64_t LoadBias() {
  uint64_t bias = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        *static_cast<uint64_t*>(data) = info->dlpi_addr;
        return 1;  // the first object is the program
      },
      &bias);
  return bias;
}

std::string Self() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, size_t(n)) : "";
}

TEST(ObjdumpDifferential, FunctionsOfThisProgramIn64BitMode) {
  std::string self = Self();
  // The largest functions of the program, and the decoder's own.
  std::istringstream symbols(Output("nm -S --size-sort --defined-only " + self));
  std::vector<std::pair<uint64_t, uint64_t>> functions;  // address, size
  std::string line;
  std::vector<std::pair<uint64_t, uint64_t>> all;
  while (std::getline(symbols, line)) {
    std::istringstream fields(line);
    std::string address, size, type, name;
    if (!(fields >> address >> size >> type >> name) || (type != "t" && type != "T")) continue;
    std::pair<uint64_t, uint64_t> f{std::stoull(address, nullptr, 16),
                                    std::stoull(size, nullptr, 16)};
    all.push_back(f);
    if (name.find("SafeReadMemory") != std::string::npos ||
        name.find("TrackRegisters") != std::string::npos)
      functions.push_back(f);
  }
  ASSERT_GE(all.size(), 6u);
  functions.insert(functions.end(), all.end() - 6, all.end());
  ProcessMemory memory;
  uint64_t bias = LoadBias();
  size_t total = 0;
  for (auto [address, size] : functions) {
    std::ostringstream range;
    range << std::hex << "--start-address=0x" << address << " --stop-address=0x" << address + size
          << " " << self;
    auto theirs = Objdump(range.str());
    Comparison c = Compare(memory, X86Mode::Bits64, bias, address, address + size, theirs);
    total += c.total;
    for (auto& fault : c.faults) ADD_FAILURE() << "boundary differs at " << fault;
  }
  EXPECT_GT(total, 1000u);
}

TEST(ObjdumpDifferential, CompiledThirtyTwoBitObject) {
  std::string object = test::FixturePath("sample32.o");
  if (access(object.c_str(), R_OK) != 0) GTEST_SKIP() << "no 32-bit compiler output";
  char dir[] = "/tmp/vt_disasm_XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string text = std::string(dir) + "/text.bin";
  Output("objcopy -O binary -j .text " + object + " " + text);
  BufferMemory memory(test::ReadFile(text), 0x1000);
  Output("rm -rf " + std::string(dir));
  auto theirs = Objdump("-j .text " + object);
  Comparison c = Compare(memory, X86Mode::Bits32, 0x1000, 0, memory.end() - 0x1000, theirs);
  EXPECT_GT(c.total, 300u);
  EXPECT_EQ(c.agree, c.total);
  for (auto& fault : c.faults) ADD_FAILURE() << "boundary differs at " << fault;
}

}  // namespace
}  // namespace vt::crash
