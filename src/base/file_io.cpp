#include "base/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>

#include "base/error.h"
#include "base/fd.h"
#include "base/safe_folder.h"

namespace vt::base {
namespace {

constexpr size_t kTempDigits = 10;  // hexadecimal digits after ".tmp"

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
    temp_name = leaf + ".tmp" + ToUtf8(IntToHex(n & 0xFFFFFFFFFFull, kTempDigits));
    // The user's own: settings hold what they searched for.
    int fd = ::openat(dir, temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600);
    // Locked while it is written: RemoveLeftovers of another save leaves it alone.
    if (fd >= 0) ::flock(fd, LOCK_EX);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool IsTemporaryOf(const std::string& entry, const std::string& leaf) {
  const std::string prefix = leaf + ".tmp";
  return entry.size() == prefix.size() + kTempDigits && entry.starts_with(prefix) &&
         entry.find_first_not_of("0123456789ABCDEFabcdef", prefix.size()) == std::string::npos;
}

// Removes the temporary files that earlier saves of `leaf` left when they were killed part-way.
// A save holds a lock on its temporary file while it writes, so one still being written by
// another process is left alone.
void RemoveLeftovers(int dir, const std::string& leaf) {
  int listed = ::dup(dir);
  if (listed < 0) return;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(listed), ::closedir);
  if (!listing) {
    ::close(listed);
    return;
  }
  ::rewinddir(listing.get());
  while (const dirent* entry = ::readdir(listing.get())) {
    if (!IsTemporaryOf(entry->d_name, leaf)) continue;
    Fd fd(::openat(dir, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !IsOwnPrivateFile(st) ||
        ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
      continue;
    ::unlinkat(dir, entry->d_name, 0);
  }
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
    throw Error("Unable to write to " + name +
                ": it belongs to another user or others may write it");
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
  RemoveLeftovers(dir.get(), leaf);
  std::string temp;
  Fd fd(CreateTemporary(dir.get(), leaf, temp));
  if (fd.get() < 0) throw Error(WithOsError("Unable to write to " + name, errno));
  // A copy keeps the temporary file's lock (see CreateTemporary) until it has been renamed.
  Fd lock_holder(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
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
