#include "base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include "base/error.h"
#include "base/fd.h"
#include "base/safe_folder.h"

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

// A fresh name beside the target, created exclusively so no other writer can share it.
int CreateTemporary(int dir, const std::string& leaf, std::string& temp_name) {
  static std::atomic<uint64_t> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint64_t stamp =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    uint64_t n = stamp ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull) ^ uint64_t(::getpid());
    temp_name = leaf + ".tmp" + ToUtf8(IntToHex(n & 0xFFFFFFFFFFull, 10));
    // The user's own: settings hold what they searched for.
    int fd = ::openat(dir, temp_name.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

void SyncFolder(int dir) {
  ::fsync(dir);  // best effort: some file systems refuse to sync a folder
}

// The file in place, when there is one, must be this process's own: a link, a device or a file
// of another user is never replaced.
void CheckReplaceable(int dir, const std::string& leaf, const std::string& name) {
  struct stat st;
  if (::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return;
    throw Error(WithOsError("Unable to write to " + name, errno));
  }
  if (S_ISLNK(st.st_mode)) throw Error("Unable to write to " + name + ": it is a symbolic link");
  if (!IsOwnPrivateFile(st))
    throw Error("Unable to write to " + name + ": it belongs to another user or others may write it");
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
  std::string leaf = LeafOf(name);
  Fd dir(-1);
  try {
    dir = OpenFolderSafely(FolderOf(name), false);
  } catch (const Error& e) {
    throw Error("Unable to write to " + name + ": " + e.what());
  }
  CheckReplaceable(dir.get(), leaf, name);
  std::string temp;
  Fd fd(CreateTemporary(dir.get(), leaf, temp));
  if (fd.get() < 0) throw Error(WithOsError("Unable to write to " + name, errno));
  // Each step runs only when the ones before it succeeded; the first failure's reason is kept.
  int err = 0;
  auto step = [&err](bool done) {
    if (!done && err == 0) err = errno ? errno : EIO;
  };
  errno = 0;
  step(WriteAll(fd.get(), bytes));
  struct stat old;
  if (!err && ::fstatat(dir.get(), leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0)
    step(::fchmod(fd.get(), old.st_mode & 0700) == 0);
  if (!err) step(::fsync(fd.get()) == 0);
  step(fd.Close() == 0);
  if (!err) step(::renameat(dir.get(), temp.c_str(), dir.get(), leaf.c_str()) == 0);
  if (err) {
    ::unlinkat(dir.get(), temp.c_str(), 0);
    throw Error(WithOsError("Unable to write to " + name, err));
  }
  SyncFolder(dir.get());
}

}  // namespace vt::base
