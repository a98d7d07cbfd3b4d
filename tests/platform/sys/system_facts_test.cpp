/*
 * Tests the facts a report gives about the machine and the program. FakeRoot builds a tree of
 * /proc and /etc files in a temporary folder, and MakeLinuxSystemFacts reads from there instead of
 * the real root. Parsers that take plain text are called directly, and the last test runs against
 * the real system, so it checks only what holds on any machine.
 */
#include "platform/sys/system_facts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace vt::sys {
namespace {

namespace fs = std::filesystem;

class FakeRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("vt_facts_" + std::to_string(getpid()));
    fs::remove_all(root);
  }
  void TearDown() override { fs::remove_all(root); }
  void Put(const std::string& path, const std::string& text) {
    // The leading slash is dropped, since joining root with an absolute path would give that path
    // and write outside the tree.
    const fs::path file = root / path.substr(1);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  fs::path root;
};

TEST_F(FakeRoot, ReadsTheMachineFromItsFiles) {
  Put("/proc/sys/kernel/hostname", "tarvik-box\n");
  Put("/proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");
  Put("/etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
  Put("/proc/uptime", "93784.52 1000.00\n");
  // Start time 9000 ticks after boot: 90 s at 100 ticks a second.
  Put("/proc/self/stat", "42 (a (b) c) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 9000 0\n");
  Put("/proc/meminfo", "MemTotal:       8000000 kB\nMemFree:  100 kB\nMemAvailable:   2000000 kB\n");
  // The length is given because the arguments are separated by zero bytes: 18 + 1 + 2 + 1 = 22.
  Put("/proc/self/cmdline", std::string("/opt/vt/velltarvik\0-x\0", 22));
  fs::create_directories(root / "opt/vt");
  Put("/opt/vt/velltarvik", "program");
  // The link names the program as the process sees it, without root, and that text is the expected
  // path. The file itself was put at the same place below root.
  fs::create_symlink("/opt/vt/velltarvik", root / "proc/self/exe");
  const auto facts = MakeLinuxSystemFacts(root.string());
  EXPECT_EQ(facts->HostName(), "tarvik-box");
  EXPECT_EQ(facts->ExecutablePath(), "/opt/vt/velltarvik");
  EXPECT_TRUE(facts->ExecutableTime());
  EXPECT_EQ(facts->OperatingSystem(), "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64");
  EXPECT_EQ(facts->SystemUpSeconds(), 93784);
  // The tick length comes from the machine running the test, so the figure holds only at 100 ticks
  // a second: 93784520 ms of uptime less 90000 is 93694520.
  if (sysconf(_SC_CLK_TCK) == 100) {
    EXPECT_EQ(facts->ProgramUpMilliseconds(), 93784520 - 90000);
  }
  const auto memory = facts->PhysicalMemory();
  ASSERT_TRUE(memory);
  // The kB of meminfo are units of 1024 bytes.
  EXPECT_EQ(memory->total, 8000000ull * 1024);
  EXPECT_EQ(memory->available, 2000000ull * 1024);
  EXPECT_EQ(facts->CommandLine(), (std::vector<std::string>{"/opt/vt/velltarvik", "-x"}));
}

TEST_F(FakeRoot, GivesNothingWhereTheFilesAreMissing) {
  fs::create_directories(root);
  const auto facts = MakeLinuxSystemFacts(root.string());
  // Missing text gives an empty string, a missing figure an empty optional, and the processor
  // count falls to 0.
  EXPECT_EQ(facts->HostName(), "");
  EXPECT_EQ(facts->OperatingSystem(), "");
  EXPECT_FALSE(facts->SystemUpSeconds());
  EXPECT_FALSE(facts->ProgramUpMilliseconds());
  EXPECT_FALSE(facts->PhysicalMemory());
  EXPECT_FALSE(facts->AddressSpace());
  EXPECT_EQ(facts->ProcessorCount(), 0);
  EXPECT_TRUE(facts->CommandLine().empty());
}

TEST(CountProcessors, CountsEveryProcessorPastSixteen) {
  std::string cpuinfo;
  for (int i = 0; i < 20; ++i)
    cpuinfo += "processor\t: " + std::to_string(i) + "\nmodel name\t: Example  CPU   @ 3.00GHz\n\n";
  std::string name;
  int count = 0;
  CountProcessors(cpuinfo, name, count);
  EXPECT_EQ(count, 20);
  // The name is given once, with its runs of spaces reduced to one.
  EXPECT_EQ(name, "Example CPU @ 3.00GHz");
}

TEST(ParseAddressSpace, CountsAnonymousMemoryAndTheWidestGap) {
  const std::string maps =
      "00400000-00401000 r-xp 00000000 08:01 123 /opt/vt/velltarvik\n"
      "00600000-00700000 rw-p 00000000 00:00 0 [heap]\n"
      "00700000-00800000 ---p 00000000 00:00 0\n"
      "7ff000000000-7ff000002000 rw-p 00000000 00:00 0 [stack]\n"
      "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0 [vsyscall]\n";
  const auto figures = ParseAddressSpace(maps);
  ASSERT_TRUE(figures);
  // Heap and stack count. The program's file mapping does not, nor does the anonymous range
  // without any access rights.
  EXPECT_EQ(figures->allocated, 0x100000u + 0x2000u);
  // That range still takes up addresses, so the gap runs from its end at 0x800000 to the stack.
  // The space between the stack and [vsyscall] would be far wider and must be left out.
  EXPECT_EQ(figures->largest_free, 0x7ff000000000ull - 0x800000ull);
}

TEST(OsReleasePrettyName, FallsBackToTheName) {
  EXPECT_EQ(OsReleasePrettyName("NAME=Alpine\n"), "Alpine");
  // PRETTY_NAME is preferred where both are present, and single quotes are stripped like double
  // ones.
  EXPECT_EQ(OsReleasePrettyName("PRETTY_NAME='Arch Linux'\nNAME=Arch\n"), "Arch Linux");
  EXPECT_EQ(OsReleasePrettyName(""), "");
}

TEST(LinuxSystemFacts, DescribesThisProcess) {
  const auto facts = MakeLinuxSystemFacts();
  EXPECT_EQ(facts->ProcessId(), uint32_t(getpid()));
  EXPECT_GE(facts->ProcessorCount(), 1);
  // The test binary's path has to contain this name, so renaming the target breaks the check.
  EXPECT_NE(facts->ExecutablePath().find("test_platform_sys"), std::string::npos);
  EXPECT_TRUE(facts->ExecutableTime());
  // Asserted, not just expected, because front() on an empty list is undefined.
  ASSERT_FALSE(facts->FreeSpaces().empty());
  EXPECT_EQ(facts->FreeSpaces().front().folder, "/");
  const auto space = facts->AddressSpace();
  ASSERT_TRUE(space);
  EXPECT_GT(space->allocated, 0u);
  EXPECT_FALSE(facts->Compiler().empty());
}

}  // namespace
}  // namespace vt::sys
