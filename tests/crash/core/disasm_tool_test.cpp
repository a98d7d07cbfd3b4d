// The disasm command-line tool, run as a person would run it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "crash/core/disasm_test_support.h"

namespace vt::crash {
namespace {

#ifdef VT_DISASM_TOOL

std::string RunTool(const std::string& arguments) {
  std::string out;
  // The shell parses this line, so the arguments follow its quoting rules. Only standard output is
  // collected; an empty result means no pipe or no output.
  FILE* pipe = popen((std::string(VT_DISASM_TOOL) + " " + arguments).c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

TEST(DisasmTool, PrintsOneLinePerInstructionAndGoesOnAfterBytesThatDoNotDecode) {
  char path[] = "/tmp/vt_disasm_tool_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // From 0x401001 on, 0f ff does not decode, so 0f becomes a db line and decoding resumes one byte
  // later. ff 90 fails as well, and the 90 at 0x401003 is then read as a nop.
  const unsigned char bytes[] = {0x90, 0x0f, 0xff, 0x90, 0xc3};
  ASSERT_EQ(write(fd, bytes, sizeof bytes), ssize_t(sizeof bytes));
  close(fd);
  std::string out = RunTool(std::string("--bits 32 --address 401000 ") + path);
  unlink(path);
  EXPECT_EQ(out,
            "00401000   nop\n"
            "00401001   db $0f\n"
            "00401002   db $ff\n"  // ff 90 would need a 4-byte displacement
            "00401003   nop\n"
            "00401004   ret\n");
}

TEST(DisasmTool, ListingOfTheFirstFunction) {
  std::string out =
      RunTool("--bits 32 --address 0x401000 --listing " + test::FixturePath("functions32.bin"));
  // rfind with position 0 can match only at the start, so this tests the prefix without searching
  // the whole text.
  EXPECT_EQ(out.rfind("sub_00401000\r\nloc_00401000:  ; function entry point\r\n", 0), 0u) << out;
  EXPECT_NE(out.find("  dd loc_00401023  ; case jump table\r\n"), std::string::npos);
}

#endif

}  // namespace
}  // namespace vt::crash
