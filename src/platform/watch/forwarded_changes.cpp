#include "platform/watch/forwarded_changes.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "base/fd.h"
#include "platform/watch/change_queue.h"
#include "platform/watch/waker.h"

namespace vt::watch {

namespace {

// The most the program keeps of one root's forwarded changes before its reader takes them: past
// it, they are dropped for one overflow, and the reader reads the volume again, as after the
// kernel's own overflow. A root whose changes no one reads holds no more than this.
constexpr size_t kMaxQueuedBytes = 4 << 20;

// What the helper forwarded for one root, waiting for the source that reads it.
struct Channel {
  std::mutex mutex;
  ChangeQueue queue;
  std::u16string old_name;  // the first half of a rename
  bool renaming = false;
  bool folder_changed = false;  // the last change was a folder's (a name without UTF-16 form)
  bool ended = false;
  base::Fd ready{::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)};

  void Signal() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(ready.get(), &one, sizeof one);
  }
};

struct Hub {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Channel>> channels;
  bool ended = false;
};

Hub& TheHub() {
  static Hub* hub = new Hub;  // read by watcher threads until the process ends
  return *hub;
}

std::shared_ptr<Channel> ChannelOf(const std::string& root) {
  Hub& hub = TheHub();
  std::lock_guard<std::mutex> hold(hub.mutex);
  auto it = hub.channels.find(root);
  return it == hub.channels.end() ? nullptr : it->second;
}

class ForwardedSource : public ChangeSource {
 public:
  explicit ForwardedSource(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}

  ReadResult Read(std::span<uint8_t> buffer) override {
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(channel_->mutex);
        if (!channel_->queue.Empty()) return channel_->queue.Fill(buffer);
        if (channel_->ended) return {ReadResult::kFailed};
        uint64_t count = 0;
        [[maybe_unused]] ssize_t n = ::read(channel_->ready.get(), &count, sizeof count);
      }
      ReadResult::Status status = waker_.Wait(channel_->ready.get());
      if (status != ReadResult::kData) return {status};
    }
  }
  void Wake() override { waker_.Wake(); }
  void Stop() override { waker_.Stop(); }

 private:
  std::shared_ptr<Channel> channel_;
  Waker waker_;
};

}  // namespace

void ForwardWatching(const std::string& root) {
  Hub& hub = TheHub();
  std::lock_guard<std::mutex> hold(hub.mutex);
  if (!hub.ended && !hub.channels.count(root))
    hub.channels.emplace(root, std::make_shared<Channel>());
}

void ForwardChange(const std::string& root, uint32_t action, std::u16string name) {
  std::shared_ptr<Channel> channel = ChannelOf(root);
  if (!channel) return;
  std::lock_guard<std::mutex> hold(channel->mutex);
  if (action == kRenamedOldName) {
    channel->old_name = std::move(name);
    channel->renaming = true;
    return;
  }
  if (action == kRenamedNewName && channel->renaming) {
    channel->queue.AddRename(std::move(channel->old_name), std::move(name));
  } else {
    // A rename's half whose other half had no name (it came as its folder's change): the entry
    // went, or came.
    if (channel->renaming && action == kFolderChanged)
      channel->queue.Add(kRemoved, std::move(channel->old_name));
    if (action == kRenamedNewName && channel->folder_changed) action = kAdded;
    if ((action >= kAdded && action <= kModified) || action == kFolderChanged)
      channel->queue.Add(action, std::move(name));
  }
  channel->folder_changed = action == kFolderChanged;
  channel->renaming = false;
  if (channel->queue.Bytes() > kMaxQueuedBytes) channel->queue.ReplaceWithOverflow();
  channel->Signal();
}

void ForwardOverflow(const std::string& root) {
  std::shared_ptr<Channel> channel = ChannelOf(root);
  if (!channel) return;
  std::lock_guard<std::mutex> hold(channel->mutex);
  channel->queue.AddOverflow();
  channel->Signal();
}

void EndForwarding() {
  Hub& hub = TheHub();
  std::lock_guard<std::mutex> hold(hub.mutex);
  hub.ended = true;
  for (auto& [root, channel] : hub.channels) {
    std::lock_guard<std::mutex> hold_channel(channel->mutex);
    channel->ended = true;
    channel->Signal();
  }
  hub.channels.clear();
}

void ResumeForwarding() {
  Hub& hub = TheHub();
  std::lock_guard<std::mutex> hold(hub.mutex);
  hub.ended = false;
}

void ResetForwarding() {
  Hub& hub = TheHub();
  std::lock_guard<std::mutex> hold(hub.mutex);
  hub.channels.clear();
  hub.ended = false;
}

std::unique_ptr<ChangeSource> OpenForwardedSource(const std::string& root) {
  std::shared_ptr<Channel> channel = ChannelOf(root);
  if (!channel) return nullptr;
  return std::make_unique<ForwardedSource>(std::move(channel));
}

}  // namespace vt::watch
