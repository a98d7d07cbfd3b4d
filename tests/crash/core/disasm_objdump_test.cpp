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
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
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

// The .text section of an ELF file: its bytes, at its address.
struct TextSection {
  std::vector<uint8_t> bytes;
  uint64_t address = 0;
};

TextSection ReadTextSection(const std::string& file) {
  TextSection text;
  std::istringstream headers(Output("objdump -h -w " + file));
  std::string line;
  while (std::getline(headers, line)) {
    std::istringstream fields(line);
    std::string index, name, size, vma;
    if (fields >> index >> name >> size >> vma && name == ".text")
      text.address = std::stoull(vma, nullptr, 16);
  }
  char dir[] = "/tmp/vt_disasm_XXXXXX";
  if (!mkdtemp(dir)) return text;
  const std::string bin = std::string(dir) + "/text.bin";
  Output("objcopy -O binary -j .text " + file + " " + bin);
  text.bytes = test::ReadFile(bin);
  Output("rm -rf " + std::string(dir));
  return text;
}

// The instructions of the whole .text of `file` that both decoders find alike: same start,
// same length.
struct Agreement {
  size_t total = 0, agree = 0;
  double Share() const { return total ? double(agree) / double(total) : 0; }
};

Agreement TextAgreement(const std::string& file, X86Mode mode) {
  const TextSection text = ReadTextSection(file);
  Agreement a;
  if (text.bytes.empty()) return a;
  // objdump's starts, read line by line: "  addr:\tmnemonic ..."
  std::set<uint64_t> theirs;
  std::istringstream lines(Output("objdump -d -w --no-show-raw-insn -j .text " + file));
  std::string line;
  while (std::getline(lines, line)) {
    const size_t colon = line.find(":\t");
    if (colon == std::string::npos || line.find_first_not_of(' ') >= colon) continue;
    char* end = nullptr;
    const uint64_t at = std::strtoull(line.c_str(), &end, 16);
    if (end == line.c_str() + colon) theirs.insert(at);
  }
  BufferMemory memory(text.bytes, text.address);
  DecodeOptions options;
  options.skipPointerCells = true;
  std::map<uint64_t, uint64_t> ours;  // start -> next
  for (uint64_t at = text.address; at < text.address + text.bytes.size();) {
    const DecodedInstruction ins = DecodeInstruction(memory, at, mode, options);
    const uint64_t next = ins.valid ? ins.next : at + 1;
    ours[at] = next;
    at = next;
  }
  // An instruction agrees when ours starts where objdump's does and ends where its next starts.
  const uint64_t end = text.address + text.bytes.size();
  for (auto it = theirs.begin(); it != theirs.end(); ++it) {
    const auto after = std::next(it);
    const uint64_t next = after == theirs.end() ? end : *after;
    const auto mine = ours.find(*it);
    ++a.total;
    if (mine != ours.end() && mine->second == next) ++a.agree;
  }
  return a;
}

TEST(ObjdumpDifferential, TheWholeTextOfThisProgramIn64BitMode) {
  const Agreement a = TextAgreement(Self(), X86Mode::Bits64);
  ASSERT_GT(a.total, 100000u);
  EXPECT_GE(a.Share(), 0.999) << a.agree << " of " << a.total;
}

// The figures for the libraries a crash may stop in; not a test of this machine's libraries,
// so it runs only on request (--gtest_also_run_disabled_tests).
TEST(ObjdumpDifferential, DISABLED_AgreementOnTheLibraries) {
  const std::pair<const char*, X86Mode> files[] = {
      {"/lib/x86_64-linux-gnu/libc.so.6", X86Mode::Bits64},
      {"/lib/x86_64-linux-gnu/libstdc++.so.6", X86Mode::Bits64},
      {"/lib/x86_64-linux-gnu/libgtk-3.so.0", X86Mode::Bits64},
      {"/usr/lib32/libc.so.6", X86Mode::Bits32},
  };
  for (const auto& [file, mode] : files) {
    const Agreement a = TextAgreement(file, mode);
    std::printf("%s: %zu of %zu instructions agree (%.4f%%)\n", file, a.agree, a.total,
                100.0 * a.Share());
  }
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
