#include "platform/watch/inotify_source.h"

#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "base/name_case.h"
#include "base/text.h"
#include "platform/watch/watch_budget.h"

namespace vt::watch {

namespace {

// How long the second half of a rename may lag behind the first within one read.
constexpr int kPairWaitMs = 5;

// The paths strictly below `folder` sort from folder + "/" up to folder + "0", as '0' follows '/'.
std::string BelowFirst(const std::string& folder) {
  return folder + "/";
}
std::string BelowEnd(const std::string& folder) {
  return folder + "0";
}

// `rel` with its ASCII letters in lower case, in upper case, and capitalised name by name.
std::vector<std::string> OtherSpellings(const std::string& rel) {
  std::string lower(rel), upper(rel), capital(rel);
  bool name_start = true;
  for (size_t i = 0; i < rel.size(); ++i) {
    char c = rel[i];
    lower[i] = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
    upper[i] = c >= 'a' && c <= 'z' ? char(c - 32) : c;
    capital[i] = name_start ? upper[i] : lower[i];
    name_start = c == '/';
  }
  std::vector<std::string> out;
  for (std::string* s : {&lower, &upper, &capital})
    if (*s != rel && std::find(out.begin(), out.end(), *s) == out.end()) out.push_back(*s);
  return out;
}

}  // namespace

std::unique_ptr<InotifySource> InotifySource::Open(const std::string& root, bool subtree,
                                                   uint32_t filter) {
  struct stat st {};
  if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return nullptr;
  std::unique_ptr<InotifySource> s(new InotifySource(root, subtree, filter, fd));
  if (!s->waker_.Valid()) return nullptr;
  s->device_ = st.st_dev;
  s->WatchTree("", false);
  if (s->dirs_.empty()) return nullptr;
  s->root_wd_ = s->dirs_.begin()->first;
  for (auto& [wd, rel] : s->dirs_)
    if (rel.empty()) s->root_wd_ = wd;
  return s;
}

InotifySource::InotifySource(std::string root, bool subtree, uint32_t filter, int fd)
    : root_(std::move(root)), subtree_(subtree), filter_(filter), fd_(fd) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

InotifySource::~InotifySource() {
  ::close(fd_);
  AdjustWatchesHeld(-ptrdiff_t(counted_));
}

bool InotifySource::MayWatch(size_t allowance) const {
  return WatchesHeld() + (dirs_.size() - std::min(dirs_.size(), counted_)) < allowance;
}

void InotifySource::Recount() {
  AdjustWatchesHeld(ptrdiff_t(dirs_.size()) - ptrdiff_t(counted_));
  counted_ = dirs_.size();
}

void InotifySource::NoteUnwatched(const std::string& rel) {
  unwatched_.insert(rel);
  unwatched_count_.store(unwatched_.size(), std::memory_order_relaxed);
}

void InotifySource::ForgetUnwatched(const std::string& rel) {
  unwatched_.erase(rel);
  unwatched_.erase(unwatched_.lower_bound(BelowFirst(rel)), unwatched_.lower_bound(BelowEnd(rel)));
  unwatched_count_.store(unwatched_.size(), std::memory_order_relaxed);
}

uint32_t InotifySource::Mask() const {
  uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR |
                  IN_DONT_FOLLOW | IN_EXCL_UNLINK;
  // Times set without a write (touch -d, cp -p, tar) come as attribute changes; a write's end
  // too: a size read at a write's start (an open that truncates) may not be what the file holds
  // once the write is done or refused.
  if (filter_ & kLastWrite) mask |= IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE;
  return mask;
}

std::string InotifySource::Abs(const std::string& rel) const {
  return rel.empty() ? root_ : root_ + "/" + rel;
}

std::string InotifySource::Rel(int wd, const std::string& name) const {
  auto it = dirs_.find(wd);
  if (it == dirs_.end()) return {};
  return it->second.empty() ? name : it->second + "/" + name;
}

void InotifySource::WatchTree(const std::string& top, bool report) {
  const size_t allowance = WatchAllowance();
  std::vector<std::string> pending{top};
  while (!pending.empty()) {
    std::string rel = std::move(pending.back());
    pending.pop_back();
    // A folder past this process's share, or one the kernel refuses (its limit reached), goes
    // unwatched and is counted, so that the user learns the volume is followed only in part;
    // what lies below it is still listed, and watched where it can be.
    const bool allowed = MayWatch(allowance);
    int wd = allowed ? inotify_add_watch(fd_, Abs(rel).c_str(), Mask()) : -1;
    if (wd >= 0) {
      SetFolder(wd, rel);
      if (filter_ & kCaseless) WatchSpellings(rel, allowance);
    } else if (allowed && errno != ENOSPC) {
      continue;  // gone meanwhile, or no folder
    } else if (dirs_.empty()) {
      return;  // not even the root: nothing can be watched
    } else {
      NoteUnwatched(rel);
    }
    if (!subtree_ && !report) continue;
    DIR* dir = ::opendir(Abs(rel).c_str());
    if (!dir) continue;
    while (dirent* e = ::readdir(dir)) {
      if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
      std::string child = rel.empty() ? e->d_name : rel + "/" + e->d_name;
      bool is_dir = e->d_type == DT_DIR;
      struct stat st {};
      if (e->d_type == DT_UNKNOWN || is_dir) {
        is_dir = ::lstat(Abs(child).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                 st.st_dev == device_;  // another file system mounted here is not ours
      }
      if (report) {
        Report(kAdded, child, is_dir);
        listed_.insert(child);
      }
      if (is_dir && subtree_) pending.push_back(child);
    }
    ::closedir(dir);
  }
  Recount();
}

void InotifySource::SetFolder(int wd, const std::string& rel) {
  ForgetFolder(wd);
  dirs_.emplace(wd, rel);
  folders_.emplace(rel, wd);
}

void InotifySource::WatchSpellings(const std::string& rel, size_t allowance) {
  for (const std::string& spelled : OtherSpellings(rel)) WatchSpelling(spelled, rel, allowance);
}

void InotifySource::WatchSpelling(const std::string& spelled, const std::string& rel,
                                  size_t allowance) {
  if (!MayWatch(allowance)) return;
  int wd = inotify_add_watch(fd_, Abs(spelled).c_str(), Mask());
  // The same inode (a kernel driver's folder has one under every spelling) is watched already.
  if (wd < 0 || dirs_.count(wd)) return;
  dirs_.emplace(wd, rel);
  folders_.emplace(rel, wd);
}

std::string InotifySource::WatchedAs(const std::string& rel) const {
  if (!(filter_ & kCaseless) || folders_.count(rel)) return rel;
  const size_t slash = rel.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  base::String name, other;
  if (!base::FromFileName(rel.substr(start), name)) return rel;
  // The folder's siblings: its parent's part is spelled as watched, as every path reported is.
  auto first = folders_.begin(), last = folders_.end();
  if (start != 0) {
    first = folders_.lower_bound(BelowFirst(rel.substr(0, slash)));
    last = folders_.lower_bound(BelowEnd(rel.substr(0, slash)));
  }
  for (auto it = first; it != last; ++it) {
    const std::string& key = it->first;
    if (key.size() <= start || key.find('/', start) != std::string::npos) continue;
    if (base::FromFileName(key.substr(start), other) && base::FatSameName(name, other)) return key;
  }
  return rel;
}

void InotifySource::ForgetFolder(int wd) {
  auto it = dirs_.find(wd);
  if (it == dirs_.end()) return;
  auto [first, last] = folders_.equal_range(it->second);
  for (auto f = first; f != last; ++f) {
    if (f->second == wd) {
      folders_.erase(f);
      break;
    }
  }
  dirs_.erase(it);
}

void InotifySource::Unwatch(const std::string& removed) {
  const std::string rel = WatchedAs(removed);
  auto drop = [this](std::multimap<std::string, int>::iterator first,
                     std::multimap<std::string, int>::iterator last) {
    for (auto it = first; it != last; ++it) {
      inotify_rm_watch(fd_, it->second);
      dirs_.erase(it->second);
    }
    folders_.erase(first, last);
  };
  auto [first, last] = folders_.equal_range(rel);
  drop(first, last);
  drop(folders_.lower_bound(BelowFirst(rel)), folders_.lower_bound(BelowEnd(rel)));
  Recount();
  ForgetUnwatched(rel);
  listed_.erase(listed_.lower_bound(BelowFirst(rel)), listed_.lower_bound(BelowEnd(rel)));
}

void InotifySource::Report(uint32_t action, const std::string& rel, bool dir) {
  if (!(filter_ & (dir ? kDirName : kFileName)) && action != kModified) return;
  queue_.AddPath(action, rel);
}

bool InotifySource::ReadOnce(std::vector<Event>& events, int timeout_ms) {
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return false;
  alignas(inotify_event) char buf[64 * 1024];
  ssize_t n = ::read(fd_, buf, sizeof buf);
  if (n <= 0) return false;
  for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
    const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
    size_t size = sizeof(inotify_event) + e->len;
    if (at + ssize_t(size) > n) break;
    events.push_back({e->wd, e->mask, e->cookie, e->len ? std::string(e->name) : std::string()});
    at += ssize_t(size);
  }
  return true;
}

bool InotifySource::ReadEvents(std::vector<Event>& events) {
  if (!ReadOnce(events, 0)) return false;
  for (;;) {
    std::unordered_set<uint32_t> open_pairs;
    for (const Event& e : events) {
      if (e.mask & IN_MOVED_FROM) open_pairs.insert(e.cookie);
      if (e.mask & IN_MOVED_TO) open_pairs.erase(e.cookie);
    }
    if (open_pairs.empty() || !ReadOnce(events, kPairWaitMs)) return true;
  }
}

void InotifySource::Moved(const std::string& from, const std::string& to, bool dir) {
  if (dir) {
    const std::string watched = WatchedAs(from);
    std::vector<std::pair<std::string, int>> moved;
    auto take = [&](std::multimap<std::string, int>::iterator first,
                    std::multimap<std::string, int>::iterator last) {
      for (auto it = first; it != last; ++it)
        moved.emplace_back(to + it->first.substr(watched.size()), it->second);
      folders_.erase(first, last);
    };
    auto [first, last] = folders_.equal_range(watched);
    take(first, last);
    take(folders_.lower_bound(BelowFirst(watched)), folders_.lower_bound(BelowEnd(watched)));
    for (const auto& [rel, wd] : moved) {
      dirs_[wd] = rel;
      folders_.emplace(rel, wd);
    }
    // The moved folders' new names are new spellings, and a driver that gives each spelling an
    // inode of its own reports through them nothing yet watched.
    if (filter_ & kCaseless) {
      const size_t allowance = WatchAllowance();
      for (size_t i = 0; i < moved.size(); ++i) {
        if (i > 0 && moved[i].first == moved[i - 1].first) continue;
        WatchSpelling(moved[i].first, moved[i].first, allowance);
        WatchSpellings(moved[i].first, allowance);
      }
      Recount();
    }
    // Folders left unwatched move along, so that they leave the count when they go.
    std::vector<std::string> unwatched;
    for (auto it = unwatched_.lower_bound(watched);
         it != unwatched_.end() && it->starts_with(watched) &&
         (it->size() == watched.size() || (*it)[watched.size()] == '/');
         ++it)
      unwatched.push_back(to + it->substr(watched.size()));
    if (!unwatched.empty()) {
      ForgetUnwatched(watched);
      for (const std::string& rel : unwatched) NoteUnwatched(rel);
    }
  }
  listed_.erase(from);
  if (!(filter_ & (dir ? kDirName : kFileName))) return;
  queue_.AddRenamePaths(from, to);
}

void InotifySource::Translate(std::vector<Event>& events) {
  std::vector<bool> used(events.size());
  // Entries added or written in this read: whoever reads their size does so after the read, so a
  // later write in it, or its end, says nothing more (a burst of new files costs no second look
  // each).
  std::unordered_set<std::string> written;
  for (size_t i = 0; i < events.size(); ++i) {
    if (used[i]) continue;
    const Event& e = events[i];
    if (e.mask & IN_Q_OVERFLOW) {
      queue_.AddOverflow();
      continue;
    }
    if (e.mask & IN_IGNORED) {
      if (e.wd == root_wd_) broken_ = true;
      ForgetFolder(e.wd);
      Recount();
      continue;
    }
    if (!dirs_.count(e.wd) || e.name.empty()) continue;
    bool dir = e.mask & IN_ISDIR;
    std::string rel = Rel(e.wd, e.name);
    if (e.mask & IN_MOVED_FROM) {
      size_t j = i + 1;
      while (j < events.size() && !((events[j].mask & IN_MOVED_TO) && events[j].cookie == e.cookie))
        ++j;
      written.erase(rel);
      if (j < events.size() && dirs_.count(events[j].wd)) {
        used[j] = true;
        written.erase(Rel(events[j].wd, events[j].name));
        Moved(rel, Rel(events[j].wd, events[j].name), dir);
      } else {
        if (dir) Unwatch(rel);
        listed_.erase(rel);
        Report(kRemoved, rel, dir);
      }
    } else if (e.mask & (IN_CREATE | IN_MOVED_TO)) {
      if (listed_.erase(rel)) continue;
      Report(kAdded, rel, dir);
      written.insert(rel);
      if (dir && subtree_) WatchTree(rel, true);
    } else if (e.mask & IN_DELETE) {
      written.erase(rel);
      if (dir) Unwatch(rel);
      listed_.erase(rel);
      Report(kRemoved, rel, dir);
    } else if (e.mask & (IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE)) {
      if (written.insert(rel).second) Report(kModified, rel, dir);
    }
  }
}

ReadResult InotifySource::Read(std::span<uint8_t> buffer) {
  for (;;) {
    if (waker_.Stopped()) return {ReadResult::kFailed, 0};
    if (!queue_.Empty()) return queue_.Fill(buffer);
    if (broken_) return {ReadResult::kFailed, 0};
    ReadResult::Status status = waker_.Wait(fd_);
    if (status != ReadResult::kData) return {status, 0};
    std::vector<Event> events;
    if (ReadEvents(events)) Translate(events);
  }
}

size_t InotifySource::UnwatchedFolders() const {
  return unwatched_count_.load(std::memory_order_relaxed);
}

void InotifySource::Wake() {
  waker_.Wake();
}

void InotifySource::Stop() {
  waker_.Stop();
}

}  // namespace vt::watch
