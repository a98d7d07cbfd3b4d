#include "base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "base/error.h"
#include "base/fd.h"

namespace vt::base {
namespace {

std::string ReadAll(int fd, const std::string& name) {
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Error(WithOsError("Cannot read file \"" + name + "\"", errno));
    if (n == 0) return data;
    data.append(buf, static_cast<size_t>(n));
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A link is followed so that the rename replaces the file it names, not the link.
std::string ResolveTarget(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char real[PATH_MAX];
  return ::realpath(path.c_str(), real) ? std::string(real) : path;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A fresh name beside the target, created exclusively so no other writer can share it.
int CreateTemporary(const std::string& target, std::string& temp_path) {
  static std::atomic<uint64_t> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint64_t stamp =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    uint64_t n = stamp ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull) ^ uint64_t(::getpid());
    temp_path = target + ".tmp" + ToUtf8(IntToHex(n & 0xFFFFFFFFFFull, 10));
    int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

void SyncFolder(const std::string& folder) {
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return;
  ::fsync(fd.get());  // best effort: some file systems refuse to sync a folder
}

}  // namespace

std::string ReadWholeFile(const String& path) {
  std::string name = ToUtf8(path);
  Fd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw Error(WithOsError("Cannot open file \"" + name + "\"", errno));
  return ReadAll(fd.get(), name);
}

std::optional<std::string> ReadFileIfExists(const String& path) {
  std::string name = ToUtf8(path);
  Fd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0 && errno == ENOENT) return std::nullopt;
  if (fd.get() < 0) throw Error(WithOsError("Cannot open file \"" + name + "\"", errno));
  return ReadAll(fd.get(), name);
}

void ReplaceFileAtomically(const String& path, std::string_view bytes) {
  std::string name = ToUtf8(path);
  std::string target = ResolveTarget(name);
  std::string temp;
  Fd fd(CreateTemporary(target, temp));
  if (fd.get() < 0) throw Error(WithOsError("Unable to write to " + name, errno));
  // Each step runs only when the ones before it succeeded; the first failure's reason is kept.
  int err = 0;
  auto step = [&err](bool done) {
    if (!done && err == 0) err = errno ? errno : EIO;
  };
  errno = 0;
  step(WriteAll(fd.get(), bytes));
  struct stat old;
  if (!err && ::stat(target.c_str(), &old) == 0) step(::fchmod(fd.get(), old.st_mode & 07777) == 0);
  if (!err) step(::fsync(fd.get()) == 0);
  step(fd.Close() == 0);
  if (!err) step(::rename(temp.c_str(), target.c_str()) == 0);
  if (err) {
    ::unlink(temp.c_str());
    throw Error(WithOsError("Unable to write to " + name, err));
  }
  SyncFolder(FolderOf(target));
}

}  // namespace vt::base
