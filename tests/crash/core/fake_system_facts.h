// System facts with fixed values, for report texts that tests compare whole.
#pragma once

#include "platform/sys/system_facts.h"

namespace vt::crash::test {

// Each override returns the present value of its field, so a test changes a fact by assigning the
// field before the report is made. Resetting an optional makes that fact unavailable.
struct FakeSystemFacts final : sys::SystemFacts {
  std::string host = "buildhost", user = "anna", os = "Debian GNU/Linux 12 (bookworm), kernel 6.1.0";
  bool admin = false;
  std::string language = "en_US";
  // 3661 s is 1 h 1 min 1 s and 90061 ms is 1 min 30.061 s, so hours, minutes and seconds of the
  // first are all non-zero and a dropped unit shows.
  std::optional<int64_t> system_up = 3661, program_up_ms = 90061;
  std::string processor = "Example CPU @ 3.00GHz";
  int processors = 1;
  // 3 GiB and 8 GiB. The cast comes before the shift because 8 << 30 does not fit in a 32-bit int.
  std::optional<sys::MemoryFigures> memory = sys::MemoryFigures{uint64_t(3) << 30, uint64_t(8) << 30};
  std::vector<sys::FreeSpace> spaces = {{"/", uint64_t(10) << 30}};
  std::string display = "1920x1080, 24 bit";
  // 6699 in decimal. The hex form contains letters, so the two notations cannot be confused in a
  // compared text.
  uint32_t pid = 0x1a2b;
  // 12 MiB and 100 TiB, the second too large for a 32-bit count of bytes.
  std::optional<sys::AddressSpaceFigures> address_space =
      sys::AddressSpaceFigures{uint64_t(12) << 20, uint64_t(100) << 40};
  std::vector<std::string> command_line = {"/opt/vt/velltarvik"};
  std::string exe = "/opt/vt/velltarvik";
  std::optional<std::time_t> exe_time = 1700000000;  // 2023-11-14 22:13 UTC
  std::string version = "2.2.6.131", compiler = "GCC 12.2.0";

  std::string HostName() const override { return host; }
  std::string UserName() const override { return user; }
  bool IsAdministrator() const override { return admin; }
  std::string OperatingSystem() const override { return os; }
  std::string SystemLanguage() const override { return language; }
  std::optional<int64_t> SystemUpSeconds() const override { return system_up; }
  std::optional<int64_t> ProgramUpMilliseconds() const override { return program_up_ms; }
  std::string ProcessorName() const override { return processor; }
  int ProcessorCount() const override { return processors; }
  std::optional<sys::MemoryFigures> PhysicalMemory() const override { return memory; }
  std::vector<sys::FreeSpace> FreeSpaces() const override { return spaces; }
  std::string DisplayMode() const override { return display; }
  uint32_t ProcessId() const override { return pid; }
  std::optional<sys::AddressSpaceFigures> AddressSpace() const override { return address_space; }
  std::vector<std::string> CommandLine() const override { return command_line; }
  std::string ExecutablePath() const override { return exe; }
  std::optional<std::time_t> ExecutableTime() const override { return exe_time; }
  std::string ProgramVersion() const override { return version; }
  std::string Compiler() const override { return compiler; }
};

}  // namespace vt::crash::test
