#include "crash/delivery/report_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/text.h"
#include "base/user_folders.h"
#include "crash/core/module_paths.h"
#include "crash/core/qe_settings.h"
#include "crash/core/special_folders.h"
#include "crash/delivery/report_text.h"

namespace vt::crash {
namespace {

constexpr std::string_view kReportStart = "\r\ndate/time";

// Where the report holding the byte at `hit` begins: after the last report start before it,
// or 0 when the file begins with a report; npos when neither.
size_t ReportBegin(const std::string& file, size_t hit) {
  const size_t start = hit == 0 ? std::string::npos : file.rfind(kReportStart, hit - 1);
  if (start != std::string::npos) return start + 2;
  return file.starts_with(kReportStart.substr(2)) ? 0 : std::string::npos;
}

size_t ReportEnd(const std::string& file, size_t hit) {
  const size_t end = file.find(kReportStart, hit);
  return end == std::string::npos ? file.size() : end;
}

bool IsDuplicate(std::string_view old_report, std::string_view report) {
  for (const char* name : {"executable", "current module", "exception class", "version"}) {
    if (!SameReportHeaderValue(old_report, report, name)) return false;
  }
  if (!GetReportHeaderValue(old_report, "version").empty()) return true;
  return SameReportHeaderValue(old_report, report, "exec. date/time") &&
         SameReportHeaderValue(old_report, report, "module date/time");
}

unsigned CountOf(std::string_view report) {
  const std::string text = GetReportHeaderValue(report, "count");
  unsigned n = 0;
  size_t digits = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || digits == 9) break;
    n = n * 10 + static_cast<unsigned>(c - '0');
    ++digits;
  }
  return digits ? n : 1;
}

void CutDuplicate(std::string& file, std::string& report, const std::string& key) {
  const std::string needle = ": " + key;
  size_t from = file.size();
  while (from > 0) {
    const size_t hit = file.rfind(needle, from - 1);
    if (hit == std::string::npos) return;
    from = hit;
    const size_t begin = ReportBegin(file, hit);
    if (begin == std::string::npos) continue;
    const size_t end = ReportEnd(file, hit);
    const std::string_view old_report(file.data() + begin, end - begin);
    if (!IsDuplicate(old_report, report)) continue;
    InsertReportHeaderLine(report, "count", "callstack crc",
                           std::to_string(CountOf(old_report) + 1));
    file.erase(begin, end - begin);
    return;
  }
}

// The last copy of a report as it was written (followed by its empty line); another writer may
// have trimmed it away meanwhile.
void CutEarlierSave(std::string& file, const std::string& earlier) {
  const std::string written = earlier + "\r\n\r\n";
  const size_t at = file.rfind(written);
  if (at != std::string::npos) file.erase(at, written.size());
}

// Cuts the oldest whole reports until what is left is under three quarters of the limit; when
// no report start leaves that little, everything before the last report goes.
void TrimToLimit(std::string& file, uint32_t limit) {
  const size_t keep = limit - limit / 4;
  size_t last = std::string::npos;
  for (size_t at = file.find(kReportStart); at != std::string::npos;
       at = file.find(kReportStart, at + 1)) {
    last = at;
    if (file.size() - at < keep) break;
  }
  if (last != std::string::npos) file.erase(0, last + 2);
}

bool ReadAll(int fd, std::string& out) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(got));
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Opens and locks the file at `path`, again when another writer replaced it meanwhile;
// `created` tells whether this call made it.
int OpenLocked(const std::string& path, bool& created) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat held {
    }, named{};
    if (flock(fd, LOCK_EX) == 0 && fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
      return fd;
    }
    close(fd);
  }
  return -1;
}

// Writes `text` into a new file beside `path` and puts it in the place of the old one.
bool ReplaceFile(const std::string& path, int old_fd, std::string_view text) {
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(old_fd, &st) == 0 && fchmod(fd, st.st_mode & 0700) == 0 && WriteAll(fd, text) &&
            fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace

ReportFileRules ReportFileRulesOf(const TIQESettings& settings) {
  ReportFileRules r;
  r.append = settings.AppendBugReps();
  r.size_limit = static_cast<uint32_t>(settings.BugRepFileSize());
  r.no_dup_excepts = settings.NoDupExcepts();
  r.dup_except_def = settings.DupExceptDef();
  r.no_dup_freezes = settings.NoDupFreezes();
  r.dup_freeze_def = settings.DupFreezeDef();
  return r;
}

std::string DuplicateKey(const std::string& report, const ReportFileRules& rules) {
  const std::string crc = GetReportHeaderValue(report, "callstack crc");
  if (crc.size() != 31) return {};
  const bool exception = !GetReportHeaderValue(report, "exception class").empty();
  const bool on = exception ? rules.no_dup_excepts : rules.no_dup_freezes;
  if (!on) return {};
  const int def = exception ? rules.dup_except_def : rules.dup_freeze_def;
  return crc.substr(0, def == 0 ? 9 : def == 1 ? 20 : 31);
}

std::string CompactReportFile(std::string file, std::string& report, const ReportFileRules& rules) {
  const bool over = rules.size_limit != 0 && rules.size_limit < file.size();
  const std::string key = file.empty() ? std::string() : DuplicateKey(report, rules);
  if (!key.empty()) CutDuplicate(file, report, key);
  if (over) TrimToLimit(file, rules.size_limit);
  return file;
}

bool WriteReportFile(const std::string& path, std::string report, const ReportFileRules& rules,
                     const std::string& replaces) {
  if (report.empty()) return false;
  bool created = false;
  const int fd = OpenLocked(path, created);
  if (fd < 0) return false;
  std::string text;
  bool ok = true;
  if (rules.append) {
    ok = ReadAll(fd, text);
    if (!replaces.empty()) CutEarlierSave(text, replaces);
    text = CompactReportFile(std::move(text), report, rules);
  }
  ok = ok && ReplaceFile(path, fd, text + report + "\r\n\r\n");
  const int error = errno;
  if (!ok && created) unlink(path.c_str());  // no empty file where there was none
  close(fd);  // also lets the next writer go, who then finds the new file
  errno = error;
  return ok;
}

std::u16string ReportFilePath(const TIQESettings& settings) {
  // A bare name lies in the user's state folder: the report holds registers, stacks and the
  // machine's processes, and the program's folder may be shared by every user.
  const std::u16string& name = settings.BugRepFile();
  if (name.find(u'/') == std::u16string::npos) {
    if (std::string folder = base::UserStateFolder(); !folder.empty())
      return base::FromUtf8(folder) + u"/" + name;
  }
  return MakeAbsolutePath(name);
}

std::u16string FallbackReportFilePath(const TIQESettings& settings) {
  const std::u16string program = GetModulePath(0);
  const std::u16string name = StripExtension(program.substr(program.rfind(u'/') + 1));
  return GetSpecialFolderPath(kFolderAppData, true) + name + u"/" + settings.BugRepFile();
}

bool SaveBugReportFile(const std::u16string& name, const std::string& report,
                       const TIQESettings& settings, const std::string& replaces) {
  if (report.empty()) return false;
  const ReportFileRules rules = ReportFileRulesOf(settings);
  std::string failures;
  auto save = [&](const std::u16string& path) {
    const std::string file = base::ToUtf8(path);
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
    if (WriteReportFile(file, report, rules, replaces)) return true;
    failures += (failures.empty() ? "" : ", nor to ") + file + " (" + std::strerror(errno) + ")";
    return false;
  };
  if (save(name.empty() ? ReportFilePath(settings) : name)) return true;
  if (settings.BugRepFile().find(u'/') == std::u16string::npos &&
      save(FallbackReportFilePath(settings)))
    return true;
  // A report lost without a word is worse than a line no one may read.
  std::fprintf(stderr, "qelExcept: the bug report could not be saved to %s\n", failures.c_str());
  return false;
}

}  // namespace vt::crash
