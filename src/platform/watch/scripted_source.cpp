/*
 * Plays queued byte buffers back as the reads of a change source, in the order they were pushed.
 * The script and the sources its factory opens share one mutex and one condition variable: pushes,
 * failures, wakes and stops rouse a blocked read, while a read or a source's end rouses whoever
 * waits for the script to drain or close.
 */
#include "platform/watch/scripted_source.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/watch/notify_buffer.h"

namespace vt::watch {

class ChangeScript::Source : public ChangeSource {
 public:
  explicit Source(std::shared_ptr<ChangeScript> script) : s_(std::move(script)) {}
  ~Source() override {
    std::lock_guard g(s_->m_);
    --s_->open_now_;
    s_->cv_.notify_all();
  }

  ReadResult Read(std::span<uint8_t> buffer) override {
    std::unique_lock g(s_->m_);
    s_->reader_waiting_ = true;
    s_->cv_.notify_all();
    s_->cv_.wait(g, [&] { return stopped_ || woken_ || s_->failed_ || !s_->reads_.empty(); });
    s_->reader_waiting_ = false;
    // A stop wins over reads still queued, but a failure is told only once they have been handed
    // out.
    if (stopped_ || (s_->failed_ && s_->reads_.empty())) return {ReadResult::kFailed, 0};
    // A wake goes ahead of queued data, which stays for the next read; several wakes before one
    // read count as one.
    if (woken_) {
      woken_ = false;
      return {ReadResult::kWoken, 0};
    }
    std::vector<uint8_t> bytes = std::move(s_->reads_.front());
    s_->reads_.pop_front();
    size_t n = std::min(bytes.size(), buffer.size());
    if (n) std::memcpy(buffer.data(), bytes.data(), n);
    return {ReadResult::kData, n};
  }

  void Wake() override {
    std::lock_guard g(s_->m_);
    woken_ = true;
    s_->cv_.notify_all();
  }

  void Stop() override {
    std::lock_guard g(s_->m_);
    stopped_ = true;
    s_->cv_.notify_all();
  }

 private:
  std::shared_ptr<ChangeScript> s_;
  bool woken_ = false;  // guarded by the script's mutex
  bool stopped_ = false;
};

void ChangeScript::PushRead(const std::vector<ScriptEntry>& entries) {
  // The sum of the padded entry sizes, so each Add below finds room.
  size_t size = 0;
  for (const ScriptEntry& e : entries) size += EntrySize(e.name.size());
  std::vector<uint8_t> bytes(size);
  NotifyWriter writer(bytes);
  for (const ScriptEntry& e : entries) writer.Add(e.action, e.name);
  PushBytes(std::move(bytes));
}

void ChangeScript::PushBytes(std::vector<uint8_t> bytes) {
  std::lock_guard g(m_);
  reads_.push_back(std::move(bytes));
  cv_.notify_all();
}

void ChangeScript::Fail() {
  std::lock_guard g(m_);
  failed_ = true;
  cv_.notify_all();
}

bool ChangeScript::WaitUntilDrained(int timeout_ms) {
  std::unique_lock g(m_);
  return cv_.wait_for(g, std::chrono::milliseconds(timeout_ms), [&] {
    // An empty queue is not enough: the reader may still be handling the read it popped, so it
    // must be back waiting, unless no source is open.
    return reads_.empty() && (reader_waiting_ || open_now_ == 0);
  });
}

bool ChangeScript::WaitUntilClosed(int timeout_ms) {
  std::unique_lock g(m_);
  return cv_.wait_for(g, std::chrono::milliseconds(timeout_ms), [&] { return open_now_ == 0; });
}

int ChangeScript::Opened() const {
  std::lock_guard g(m_);
  return opened_;
}

std::string ChangeScript::Root() const {
  std::lock_guard g(m_);
  return root_;
}

bool ChangeScript::Subtree() const {
  std::lock_guard g(m_);
  return subtree_;
}

uint32_t ChangeScript::Filter() const {
  std::lock_guard g(m_);
  return filter_;
}

SourceFactory ChangeScript::Factory(bool open_fails) {
  // The factory shares ownership of the script, which must itself already be held by a shared_ptr.
  std::shared_ptr<ChangeScript> self = shared_from_this();
  return [self, open_fails](const std::string& root, bool subtree,
                            uint32_t filter) -> std::unique_ptr<ChangeSource> {
    std::lock_guard g(self->m_);
    self->root_ = root;
    self->subtree_ = subtree;
    self->filter_ = filter;
    // A refused open still records what was asked for, but does not count as opened.
    if (open_fails) return nullptr;
    ++self->opened_;
    ++self->open_now_;
    return std::make_unique<Source>(self);
  };
}

}  // namespace vt::watch
