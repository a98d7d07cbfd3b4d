// disasm --bits 32|64 --address HEX [--listing] FILE
// Decodes the raw bytes of FILE as code loaded at the address: one line per instruction, or
// with --listing the function listing from the first byte.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "crash/core/disasm_function.h"
#include "crash/core/disasm_listing.h"
#include "crash/core/x86_buffer_memory.h"
#include "crash/core/x86_text.h"

namespace {

// Returns 2 so that main can pass it straight on, which keeps a usage error apart from the 1
// returned for an unreadable file or a failed parse.
int Usage() {
  std::fprintf(stderr, "usage: disasm --bits 32|64 --address HEX [--listing] FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vt::crash;
  X86Mode mode = X86Mode::Bits64;
  uint64_t address = 0;
  bool listing = false;
  const char* file = nullptr;
  // An option that comes last without its value fails the i + 1 < argc test and, starting with
  // '-', is not taken as the file, so it ends in Usage. A second file name ends there too.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--bits" && i + 1 < argc) {
      std::string bits = argv[++i];
      if (bits != "32" && bits != "64") return Usage();
      mode = bits == "32" ? X86Mode::Bits32 : X86Mode::Bits64;
    } else if (arg == "--address" && i + 1 < argc) {
      // Base 16 accepts the digits with or without a leading 0x.
      address = std::strtoull(argv[++i], nullptr, 16);
    } else if (arg == "--listing") {
      listing = true;
    } else if (!file && arg[0] != '-') {
      file = argv[i];
    } else {
      return Usage();
    }
  }
  if (!file) return Usage();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "disasm: cannot read %s\n", file);
    return 1;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  // Places the first byte at the given address, so addresses below are load addresses and not file
  // offsets.
  BufferMemory memory(bytes, address);
  if (listing) {
    FunctionParser parser(memory, mode);
    ListingOptions options;
    FunctionInfo info;
    std::string text = ParseFunctionListing(parser, address, options, &info);
    // Checked before anything is printed, so a failed parse leaves standard output empty.
    if (!info.valid) {
      std::fprintf(stderr, "disasm: the function does not parse: %s at %llx\n",
                   info.errorText.c_str(), static_cast<unsigned long long>(info.errorAddress));
      return 1;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  // Each step starts where the last instruction ended: a 3-byte one at 0x1000 leads to 0x1003. The
  // loop relies on ins.next lying beyond at, and an empty file prints nothing.
  for (uint64_t at = address; at < memory.end();) {
    std::string text;
    TextOptions options;
    options.skipPointerCells = true;  // the cells lie outside the bytes as a rule
    DecodedInstruction ins = DisassembleInstruction(memory, at, mode, text, nullptr, options);
    std::printf("%s\n", text.c_str());
    at = ins.next;
  }
  return 0;
}
