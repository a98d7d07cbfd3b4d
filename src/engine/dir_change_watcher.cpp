#include "engine/dir_change_watcher.h"

#include <cstring>
#include <thread>

#include "base/le.h"
#include "base/thread_start.h"
#include "engine/file_routines.h"
#include "platform/watch/notify_buffer.h"

namespace vt::engine {

namespace {

// One read of the source: large, so that a burst is read in few calls.
constexpr size_t kBufferSize = 65536;

// The most changes of queued reads passed on together.
constexpr size_t kBatchChanges = 4096;

// Trash folders: what is moved there is deleted, not added.
bool IsTrash(base::StringView name) {
  return name.starts_with(u"$RECYCLE.BIN") || name.starts_with(u".Trash-");
}

}  // namespace

TDirChangeWatcher::TDirChangeWatcher(watch::SourceFactory factory, base::Dispatcher& dispatcher)
    : TThread(dispatcher), factory_(std::move(factory)) {}

TDirChangeWatcher::~TDirChangeWatcher() {
  if (Started() && !FreeOnTerminate()) {
    Terminate();
    WaitFor();
  }
}

void TDirChangeWatcher::SetWatch(base::StringView root, bool subtree, uint32_t filter) {
  root_ = IncludeTrailingBackslash(root);
  subtree_ = subtree;
  filter_ = filter;
}

bool TDirChangeWatcher::WaitUntilWatching(uint32_t timeout_ms) {
  return ready_.WaitFor(timeout_ms) == base::WaitResult::Signaled && watching_;
}

size_t TDirChangeWatcher::UnwatchedFolders() {
  std::lock_guard g(source_m_);
  return source_ ? source_->UnwatchedFolders() : 0;
}

bool TDirChangeWatcher::CaughtUp() {
  std::lock_guard g(queue_m_);
  return queue_.empty();
}

void TDirChangeWatcher::TerminatedSet() {
  {
    std::lock_guard g(source_m_);
    if (source_) source_->Wake();
  }
  std::lock_guard g(queue_m_);
  queue_cv_.notify_all();
}

void TDirChangeWatcher::Execute() {
  std::string root = base::ToFileName(root_);
  if (root.size() > 1 && root.back() == '/') root.pop_back();
  std::unique_ptr<watch::ChangeSource> source =
      factory_ ? factory_(root, subtree_, filter_) : nullptr;
  if (!source) {
    ready_.Set();
    return;
  }
  {
    std::lock_guard g(source_m_);
    source_ = std::move(source);
  }
  std::thread reader = base::StartThread("change reader", [this] { ReadLoop(); });
  watching_ = true;
  ready_.Set();
  const base::String none;
  std::vector<uint8_t> read;
  std::vector<TDirChange> changes;
  while (Next(read)) {
    if (read.empty()) {
      Call(kDirLost, none, none);
    } else {
      // The reads queued behind it (the reader reads as changes come, often a few at a time)
      // go with it, so that the look-ahead sees them together.
      changes.clear();
      Parse(read, changes);
      while (changes.size() < kBatchChanges && NextQueued(read)) Parse(read, changes);
      if (look_ahead_) look_ahead_(changes);
      for (const TDirChange& c : changes) Call(c.action, c.path, c.new_path);
    }
    Call(kDirReadEnd, none, none);
  }
  source_->Stop();
  reader.join();
  std::lock_guard g(source_m_);
  source_.reset();
}

void TDirChangeWatcher::ReadLoop() {
  std::vector<uint8_t> buffer(kBufferSize);
  while (!Terminated()) {
    watch::ReadResult r = source_->Read(buffer);
    if (r.status == watch::ReadResult::kFailed) break;
    if (r.status == watch::ReadResult::kData)
      Queue(std::vector<uint8_t>(buffer.begin(), buffer.begin() + std::ptrdiff_t(r.bytes)));
  }
  std::lock_guard g(queue_m_);
  reader_done_ = true;
  queue_cv_.notify_all();
}

void TDirChangeWatcher::Queue(std::vector<uint8_t> read) {
  std::lock_guard g(queue_m_);
  if (!read.empty() && queued_bytes_ + read.size() > queue_limit_) read.clear();
  // Lost changes one after another are one loss: a single new read of the volume covers them.
  if (read.empty() && !queue_.empty() && queue_.back().empty()) return;
  queued_bytes_ += read.size();
  queue_.push_back(std::move(read));
  queue_cv_.notify_all();
}

bool TDirChangeWatcher::Next(std::vector<uint8_t>& read) {
  std::unique_lock lock(queue_m_);
  queue_cv_.wait(lock, [&] { return !queue_.empty() || reader_done_ || Terminated(); });
  if (queue_.empty() || Terminated()) return false;
  read = std::move(queue_.front());
  queue_.pop_front();
  queued_bytes_ -= read.size();
  return true;
}

bool TDirChangeWatcher::NextQueued(std::vector<uint8_t>& read) {
  std::lock_guard g(queue_m_);
  if (queue_.empty() || queue_.front().empty() || Terminated()) return false;
  read = std::move(queue_.front());
  queue_.pop_front();
  queued_bytes_ -= read.size();
  return true;
}

void TDirChangeWatcher::Call(uint8_t action, const base::String& path,
                             const base::String& new_path) {
  if (handler_) handler_(this, action, path, new_path);
}

void TDirChangeWatcher::Parse(std::span<const uint8_t> buffer, std::vector<TDirChange>& changes) {
  base::String old_path;
  const base::String none;
  auto Note = [&](uint8_t action, const base::String& path, const base::String& new_path) {
    changes.push_back({action, path, new_path});
  };
  size_t at = 0;
  while (at + watch::kEntryHeaderSize <= buffer.size()) {
    const uint8_t* entry = buffer.data() + at;
    uint32_t next = base::Le32(entry);
    uint32_t action = base::Le32(entry + 4);
    uint32_t length = base::Le32(entry + 8);
    if (length % 2 || length > buffer.size() - at - watch::kEntryHeaderSize) break;
    base::String name(length / 2, u'\0');
    if (length) std::memcpy(name.data(), entry + watch::kEntryHeaderSize, length);
    base::String trimmed = base::Trim(name);
    base::String path = trimmed.empty() ? base::String() : root_ + trimmed;
    switch (action) {
      case watch::kAdded:
        if (!IsTrash(name)) Note(kDirAdded, path, none);
        break;
      case watch::kRemoved:
      case watch::kModified:
        Note(static_cast<uint8_t>(action - 1), path, none);
        break;
      case watch::kRenamedOldName:
        old_path = path;
        break;
      case watch::kRenamedNewName:
        Note(kDirRenamed, old_path, path);
        break;
      case watch::kFolderChanged:
        // In its place among the read's changes: applied ahead of those before it, its listing
        // would meet them again (a folder moved into it, listed with all it holds, then moved
        // in once more: twice in the index).
        Note(kDirFolderChanged, trimmed.empty() ? root_ : path, none);
        break;
      default:
        break;
    }
    if (next == 0 || next < watch::kEntryHeaderSize + length || next > buffer.size() - at) break;
    at += next;
  }
}

}  // namespace vt::engine
