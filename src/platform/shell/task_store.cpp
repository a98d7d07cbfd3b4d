/*
 * Maps backslash-separated task paths to files under a root folder and reads the program and
 * arguments that a task's first action names. Both lookups turn the folder part into a host path,
 * load the file through one bounded reader and hand its text to the same parser. TaskExists lists
 * the folder and compares names, while FindTaskAction builds the file name directly. The root
 * override is the only shared state; a mutex guards it, and each lookup takes its own copy.
 */
#include "platform/shell/task_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <mutex>

#include "base/fd.h"
#include "base/mem_ini_file.h"
#include "platform/shell/error.h"

namespace vt::shell {

namespace {

constexpr char kDefaultRoot[] = "/etc/velltarvik/tasks";
constexpr char kTaskExtension[] = ".task";
constexpr size_t kMaxTaskBytes = 64 * 1024;

std::mutex task_root_m;
std::string task_root_override;

// The host folder of a task folder path; none when a part is empty, "." or "..", or holds a
// character that a task folder name cannot hold.
std::optional<std::string> HostFolder(base::StringView folder) {
  // TaskRoot takes the lock itself, and the mutex is not recursive, so this must not be called
  // with task_root_m held.
  std::string out = TaskRoot();
  std::string utf8 = base::ToUtf8(folder);
  if (utf8.empty() || utf8[0] != '\\') return std::nullopt;
  size_t at = 1;
  // With the default root, "\A\B" becomes "/etc/velltarvik/tasks/A/B". An empty part, as in
  // "\A\\B", is refused, but one trailing backslash is accepted because the loop ends there.
  while (at < utf8.size()) {
    size_t end = utf8.find('\\', at);
    if (end == std::string::npos) end = utf8.size();
    std::string part = utf8.substr(at, end - at);
    // The explicit length 2 keeps the NUL in the search set; without it the literal would end at
    // the slash.
    if (part.empty() || part == "." || part == ".." ||
        part.find_first_of(std::string("/\0", 2)) != std::string::npos)
      return std::nullopt;
    out += "/" + part;
    at = end + 1;
  }
  return out;
}

// The task file's text; throws Error when it cannot be read or is too large to be a task.
std::string ReadTask(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging on a FIFO, which the regular-file check then rejects.
  // O_NOFOLLOW refuses a symbolic link only as the last part of the path.
  base::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
    throw Error(base::WithOsError("Cannot read the task " + path, errno));
  if (!S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kMaxTaskBytes))
    throw Error("The task " + path + " is not a task file");
  // The spare byte reveals a file that grew after fstat: reading 65537 bytes means it is over the
  // limit.
  std::string text(kMaxTaskBytes + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Error(base::WithOsError("Cannot read the task " + path, errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > kMaxTaskBytes) throw Error("The task " + path + " is not a task file");
  text.resize(got);
  return text;
}

// Splits at blanks; double quotes group blanks into one argument and are dropped.
std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> out;
  std::string arg;
  // `any` records that an argument has begun, even an empty one, so "" yields an empty argument
  // while a run of blanks yields none. Quotes may sit inside a word: a"b c"d gives the single
  // argument ab cd.
  bool quoted = false, any = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) out.push_back(std::move(arg));
      arg.clear();
      any = false;
    } else {
      arg += c;
      any = true;
    }
  }
  if (any) out.push_back(std::move(arg));
  return out;
}

bool IsTaskFile(const std::string& entry, base::StringView name) {
  size_t ext = sizeof kTaskExtension - 1;
  // The strict comparison leaves out a file called just ".task", whose task name would be empty.
  return entry.size() > ext && entry.compare(entry.size() - ext, ext, kTaskExtension) == 0 &&
         base::FromUtf8(entry.substr(0, entry.size() - ext)) == name;
}

}  // namespace

void SetTaskRoot(const std::string& folder) {
  std::lock_guard lock(task_root_m);
  task_root_override = folder;
}

std::string TaskRoot() {
  std::lock_guard lock(task_root_m);
  return task_root_override.empty() ? kDefaultRoot : task_root_override;
}

std::optional<ExecAction> FirstExecAction(std::string_view task_text) {
  base::MemIniFile ini = base::MemIniFile::FromBytes(task_text);
  if (!base::SameText(ini.ReadString(u"Action1", u"Type", u""), std::string_view("Exec")))
    return std::nullopt;
  std::string path = base::ToUtf8(ini.ReadString(u"Action1", u"Path", u""));
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return std::nullopt;
  return ExecAction{path,
                    SplitArguments(base::ToUtf8(ini.ReadString(u"Action1", u"Arguments", u"")))};
}

bool TaskExists(base::StringView name, base::StringView folder, base::StringView exe_path) {
  std::optional<std::string> dir = folder == u"\\" ? TaskRoot() : HostFolder(folder);
  if (!dir) return false;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(dir->c_str()), ::closedir);
  if (!listing) return false;  // no such folder
  for (;;) {
    // readdir returns null both at the end and on failure; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    dirent* entry = ::readdir(listing.get());
    if (!entry) {
      if (errno != 0) throw Error(base::WithOsError("Cannot list the tasks of " + *dir, errno));
      return false;
    }
    if (!IsTaskFile(entry->d_name, name)) continue;
    if (exe_path.empty()) return true;
    std::optional<ExecAction> action = FirstExecAction(ReadTask(*dir + "/" + entry->d_name));
    // Without an executable action the path stays empty and cannot match, since exe_path is not
    // empty here.
    std::string path = action ? action->path : std::string();
    return base::LowerCase(exe_path) == base::LowerCase(base::FromUtf8(path));
  }
}

std::optional<ExecAction> FindTaskAction(base::StringView task_path) {
  size_t cut = task_path.rfind(u'\\');
  if (cut == base::StringView::npos || cut + 1 == task_path.size()) return std::nullopt;
  // For "\Task" the cut is 0 and the folder part would be empty, which HostFolder refuses, so the
  // root is used directly.
  std::optional<std::string> dir = cut == 0 ? TaskRoot() : HostFolder(task_path.substr(0, cut));
  std::string name = base::ToUtf8(task_path.substr(cut + 1));
  if (!dir || name.find('/') != std::string::npos || name == "." || name == "..")
    return std::nullopt;
  try {
    return FirstExecAction(ReadTask(*dir + "/" + name + kTaskExtension));
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace vt::shell
