// Facts about the machine, the user and this process that a bug report states: one interface,
// read on Linux from /proc, /sys, /etc and the C library under a root folder that tests replace
// with a tree of their own. A fact with no source gives an empty value (or nullopt).
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vt::sys {

struct MemoryFigures {
  uint64_t available = 0, total = 0;  // bytes
};

struct AddressSpaceFigures {
  uint64_t allocated = 0;     // mapped memory that is no file image
  uint64_t largest_free = 0;  // the longest unmapped stretch of the user address space
};

// Free space of one file system, named by the folder it was asked for.
struct FreeSpace {
  std::string folder;
  uint64_t free_bytes = 0;
};

class SystemFacts {
 public:
  virtual ~SystemFacts() = default;
  virtual std::string HostName() const = 0;
  virtual std::string UserName() const = 0;
  virtual bool IsAdministrator() const = 0;
  // Distribution and kernel release: "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64".
  virtual std::string OperatingSystem() const = 0;
  // The language of the user's locale ("en_US"), empty for the plain "C" locale.
  virtual std::string SystemLanguage() const = 0;
  virtual std::optional<int64_t> SystemUpSeconds() const = 0;
  virtual std::optional<int64_t> ProgramUpMilliseconds() const = 0;
  virtual std::string ProcessorName() const = 0;
  virtual int ProcessorCount() const = 0;
  virtual std::optional<MemoryFigures> PhysicalMemory() const = 0;
  // "/" first, then the program's folder when it lies on another device.
  virtual std::vector<FreeSpace> FreeSpaces() const = 0;
  virtual std::string DisplayMode() const = 0;  // "1920x1080, 24 bit", empty without a display
  virtual uint32_t ProcessId() const = 0;
  virtual std::optional<AddressSpaceFigures> AddressSpace() const = 0;
  // The program's command line: its own name, then its arguments.
  virtual std::vector<std::string> CommandLine() const = 0;
  virtual std::string ExecutablePath() const = 0;
  virtual std::optional<std::time_t> ExecutableTime() const = 0;  // last write
  virtual std::string ProgramVersion() const = 0;
  virtual std::string Compiler() const = 0;
};

// The facts of this machine and process. `root` stands in front of every absolute path read
// ("" for the real system).
std::unique_ptr<SystemFacts> MakeLinuxSystemFacts(std::string root = "");

// The window layer tells the display mode; without a source there is none.
void SetDisplayModeSource(std::function<std::string()> source);

// Parsers of the files behind the facts, for tests of their edge cases.
std::string OsReleasePrettyName(const std::string& os_release);
void CountProcessors(const std::string& cpuinfo, std::string& name, int& count);
std::optional<MemoryFigures> ParseMemInfo(const std::string& meminfo);
std::optional<AddressSpaceFigures> ParseAddressSpace(const std::string& maps);
std::vector<std::string> SplitCommandLine(const std::string& cmdline);  // NUL-separated

}  // namespace vt::sys
