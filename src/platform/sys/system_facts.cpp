/*
 * Answers each question about the machine or process by reading its source anew, so nothing is
 * cached between calls. File-based facts go through Read, which puts the root in front of the
 * path, and then through free parser functions that work on text alone. The user, the locale, the
 * process id and the clock rate come from the C library and the environment, so a replaced root
 * does not change them. The display mode comes from a callback that is shared by the whole process
 * and guarded by a lock.
 */
#include "platform/sys/system_facts.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>

#ifndef VT_PROGRAM_VERSION
// Stands in when the build defines no version; ProgramVersion then returns an empty text.
#define VT_PROGRAM_VERSION ""
#endif

namespace vt::sys {
namespace {

// Guards g_display_source, which one thread may replace while another asks for the mode.
std::mutex g_display_lock;
std::function<std::string()> g_display_source;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string Trimmed(std::string s) {
  const auto not_blank = [](unsigned char c) { return c > ' '; };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), not_blank));
  // The reverse search finds the last non-blank, and base() points just behind it. A text of
  // blanks is already empty here.
  s.erase(std::find_if(s.rbegin(), s.rend(), not_blank).base(), s.end());
  return s;
}

std::string Unquoted(std::string s) {
  // Only a matching pair is removed. The size test keeps a lone quote, which is both front and
  // back, from counting as a pair.
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
    return s.substr(1, s.size() - 2);
  return s;
}

// The value after "key:" (or "key=") on the first line that starts with the key.
std::optional<std::string> KeyValue(const std::string& text, const std::string& key, char sep) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(sep);
    // The line is cut at its first separator, so the value may contain more of them. The key must
    // match whole: "MemTotal" does not match "MemTotalX".
    if (at == std::string::npos || Trimmed(line.substr(0, at)) != key) continue;
    return Trimmed(line.substr(at + 1));
  }
  return std::nullopt;
}

std::optional<uint64_t> KiloBytes(const std::string& meminfo, const std::string& key) {
  const auto value = KeyValue(meminfo, key, ':');
  if (!value) return std::nullopt;
  char* end = nullptr;
  const unsigned long long kb = std::strtoull(value->c_str(), &end, 10);
  // No digits means unknown, not 0. Otherwise the conversion stops at the unit: "2048 kB" gives
  // 2048 * 1024 = 2097152 bytes.
  if (end == value->c_str()) return std::nullopt;
  return uint64_t(kb) * 1024;
}

std::optional<double> FirstNumber(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return std::nullopt;
  return v;
}

class LinuxSystemFacts final : public SystemFacts {
 public:
  explicit LinuxSystemFacts(std::string root) : root_(std::move(root)) {}

  std::string HostName() const override {
    return Trimmed(Read("/proc/sys/kernel/hostname"));
  }
  std::string UserName() const override {
    passwd entry{}, *found = nullptr;
    char buffer[4096];
    // A user without an entry gives result 0 with `found` null, so both are tested. The name lies
    // in `buffer` and is copied into the returned string before that goes away.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found) return {};
    return found->pw_name;
  }
  bool IsAdministrator() const override { return geteuid() == 0; }
  std::string OperatingSystem() const override {
    std::string text = OsReleasePrettyName(Read("/etc/os-release"));
    const std::string kernel = Trimmed(Read("/proc/sys/kernel/osrelease"));
    if (kernel.empty()) return text;
    return (text.empty() ? "" : text + ", ") + "kernel " + kernel;
  }
  std::string SystemLanguage() const override {
    // This is the C library's own order of precedence for messages. A variable that is set but
    // empty counts as unset.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* value = getenv(name);
      if (!value || !*value) continue;
      std::string locale = value;
      // Cuts off encoding and modifier: "de_DE.UTF-8" gives "de_DE". A first set value of
      // "C.UTF-8" ends the search with an empty answer, even if LANG names a language.
      locale = locale.substr(0, locale.find_first_of(".@"));
      return locale == "C" || locale == "POSIX" ? std::string() : locale;
    }
    return {};
  }
  std::optional<int64_t> SystemUpSeconds() const override {
    const auto up = FirstNumber(Read("/proc/uptime"));
    if (!up) return std::nullopt;
    return int64_t(*up);
  }
  std::optional<int64_t> ProgramUpMilliseconds() const override {
    const auto up = FirstNumber(Read("/proc/uptime"));
    const std::string stat = Read("/proc/self/stat");
    // The name before the last ")" may hold blanks, which would upset the counting of fields.
    const size_t close = stat.rfind(')');
    if (!up || close == std::string::npos) return std::nullopt;
    // Fields after the name: state is field 3, the start time (ticks since boot) field 22.
    std::istringstream in(stat.substr(close + 1));
    std::string field;
    // Twenty reads, fields 3 to 22; the last one leaves the start time in `field`.
    for (int i = 3; i <= 22 && in >> field; ++i) {
    }
    char* end = nullptr;
    const unsigned long long ticks = std::strtoull(field.c_str(), &end, 10);
    const long hz = sysconf(_SC_CLK_TCK);
    if (end == field.c_str() || hz <= 0) return std::nullopt;
    // Both times count from boot: with uptime 5000.50, 499000 ticks and 100 ticks a second,
    // 5000.50 - 4990 gives 10500 ms. The two are rounded differently, so a small negative result
    // is raised to 0.
    const double ms = (*up - double(ticks) / double(hz)) * 1000.0;
    return std::max<int64_t>(0, int64_t(ms));
  }
  std::string ProcessorName() const override {
    std::string name;
    int count = 0;
    CountProcessors(Read("/proc/cpuinfo"), name, count);
    return name;
  }
  int ProcessorCount() const override {
    std::string name;
    int count = 0;
    CountProcessors(Read("/proc/cpuinfo"), name, count);
    return count;
  }
  std::optional<MemoryFigures> PhysicalMemory() const override {
    return ParseMemInfo(Read("/proc/meminfo"));
  }
  std::vector<FreeSpace> FreeSpaces() const override {
    std::vector<FreeSpace> spaces;
    std::vector<dev_t> devices;
    std::string program_folder = ExecutablePath();
    // "/opt/app/prog" becomes "/opt/app/". With no path, rfind gives npos, npos + 1 wraps to 0,
    // and the empty folder is skipped below.
    program_folder = program_folder.substr(0, program_folder.rfind('/') + 1);
    for (const std::string& folder : {std::string("/"), program_folder}) {
      if (folder.empty()) continue;
      struct stat info {};
      struct statvfs fs {};
      const std::string path = root_ + folder;
      if (stat(path.c_str(), &info) != 0 || statvfs(path.c_str(), &fs) != 0) continue;
      // Two folders on one device share their free space, so only the first is listed.
      if (std::find(devices.begin(), devices.end(), info.st_dev) != devices.end()) continue;
      devices.push_back(info.st_dev);
      // f_bavail counts the blocks open to ordinary users, in units of f_frsize. The cast comes
      // first so that the product is formed in 64 bits.
      spaces.push_back({folder, uint64_t(fs.f_bavail) * fs.f_frsize});
    }
    return spaces;
  }
  std::string DisplayMode() const override {
    std::lock_guard guard(g_display_lock);
    // The source runs with the lock held, so it must not call SetDisplayModeSource itself.
    return g_display_source ? g_display_source() : std::string();
  }
  uint32_t ProcessId() const override { return uint32_t(getpid()); }
  std::optional<AddressSpaceFigures> AddressSpace() const override {
    return ParseAddressSpace(Read("/proc/self/maps"));
  }
  std::vector<std::string> CommandLine() const override {
    return SplitCommandLine(Read("/proc/self/cmdline"));
  }
  std::string ExecutablePath() const override {
    char buffer[4096];
    const std::string link = root_ + "/proc/self/exe";
    // readlink writes no terminating NUL; the length comes from its result.
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
  }
  std::optional<std::time_t> ExecutableTime() const override {
    struct stat info {};
    const std::string path = root_ + ExecutablePath();
    // Without the test for an empty path, a missing link would make stat look at the root folder
    // itself.
    if (ExecutablePath().empty() || stat(path.c_str(), &info) != 0) return std::nullopt;
    return info.st_mtime;
  }
  std::string ProgramVersion() const override { return VT_PROGRAM_VERSION; }
  std::string Compiler() const override {
#if defined(__clang__)
    return "clang " __clang_version__;
#elif defined(__GNUC__)
    return "GCC " __VERSION__;
#else
    return {};
#endif
  }

 private:
  std::string Read(const std::string& path) const { return ReadWhole(root_ + path); }
  std::string root_;
};

}  // namespace

std::unique_ptr<SystemFacts> MakeLinuxSystemFacts(std::string root) {
  return std::make_unique<LinuxSystemFacts>(std::move(root));
}

void SetDisplayModeSource(std::function<std::string()> source) {
  std::lock_guard guard(g_display_lock);
  // An empty function removes the source, and DisplayMode then returns an empty text.
  g_display_source = std::move(source);
}

std::string OsReleasePrettyName(const std::string& os_release) {
  if (auto pretty = KeyValue(os_release, "PRETTY_NAME", '=')) return Unquoted(*pretty);
  if (auto name = KeyValue(os_release, "NAME", '=')) return Unquoted(*name);
  return {};
}

void CountProcessors(const std::string& cpuinfo, std::string& name, int& count) {
  name.clear();
  count = 0;
  std::istringstream in(cpuinfo);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(':');
    if (at == std::string::npos) continue;
    const std::string key = Trimmed(line.substr(0, at));
    // Each logical processor has its own "processor" line, so threads of one core count
    // separately. The name comes from the first "model name"; where the kernel writes none, it
    // stays empty.
    if (key == "processor") ++count;
    if (key == "model name" && name.empty()) name = Trimmed(line.substr(at + 1));
  }
  // Double blanks inside the name are reduced to one.
  for (size_t at; (at = name.find("  ")) != std::string::npos;) name.erase(at, 1);
}

std::optional<MemoryFigures> ParseMemInfo(const std::string& meminfo) {
  const auto total = KiloBytes(meminfo, "MemTotal");
  auto available = KiloBytes(meminfo, "MemAvailable");
  // Older kernels state no MemAvailable; MemFree is a lower figure, as it leaves out reclaimable
  // caches.
  if (!available) available = KiloBytes(meminfo, "MemFree");
  if (!total || !available) return std::nullopt;
  return MemoryFigures{*available, *total};
}

std::optional<AddressSpaceFigures> ParseAddressSpace(const std::string& maps) {
  // The end of the user half with 47-bit addresses. Mappings that start above it, such as
  // [vsyscall], are skipped, or the gap below them would count as free.
  constexpr uint64_t kUserEnd = uint64_t(1) << 47;
  AddressSpaceFigures figures;
  uint64_t free_start = 0;
  bool any = false;
  std::istringstream in(maps);
  for (std::string line; std::getline(in, line);) {
    unsigned long long start = 0, end = 0, offset = 0, inode = 0;
    char perms[8] = {}, device[16] = {};
      if (sscanf(line.c_str(), "%llx-%llx %7s %llx %15s %llu", &start, &end, perms, &offset,
               device, &inode) < 6 ||
        end <= start || start >= kUserEnd)
      continue;
    any = true;
    // The lines come in address order, so a gap lies between the highest end so far and this
    // start. After 0x1000-0x3000, a mapping at 0x8000 shows a gap of 0x5000.
    if (start > free_start) figures.largest_free = std::max<uint64_t>(figures.largest_free, start - free_start);
    free_start = std::max<uint64_t>(free_start, end);
    // Anonymous memory with some access is in use; "---p" stretches are only reserved.
    const bool accessible = std::string_view(perms).substr(0, 3) != "---";
    if (inode == 0 && accessible) figures.allocated += end - start;
  }
  // Text without one usable line gives no figures, where the code below would report the whole
  // space as free.
  if (!any) return std::nullopt;
  // The stretch behind the last mapping counts as well.
  if (kUserEnd > free_start) figures.largest_free = std::max<uint64_t>(figures.largest_free, kUserEnd - free_start);
  return figures;
}

std::vector<std::string> SplitCommandLine(const std::string& cmdline) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (from < cmdline.size()) {
    const size_t nul = cmdline.find('\0', from);
    const size_t to = nul == std::string::npos ? cmdline.size() : nul;
    // Empty arguments are kept: "prog", NUL, NUL, "x", NUL gives "prog", "" and "x". The final NUL
    // adds no part, because `from` then equals the size.
    parts.push_back(cmdline.substr(from, to - from));
    from = to + 1;
  }
  return parts;
}

}  // namespace vt::sys
