// Locks and events as the system's threads use them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vt::base {

// A critical section: re-entrant on the thread that holds it.
class Lock {
 public:
  void Enter() { m_.lock(); }
  void Leave() { m_.unlock(); }
  bool TryEnter() { return m_.try_lock(); }
  // Lets std::lock_guard / std::scoped_lock take it.
  void lock() { Enter(); }
  void unlock() { Leave(); }
  bool try_lock() { return TryEnter(); }

 private:
  std::recursive_mutex m_;
};

using LockGuard = std::lock_guard<Lock>;

enum class WaitResult { Signaled, Timeout };

inline constexpr uint32_t kInfinite = 0xFFFFFFFF;

// An event: manual-reset stays set until reset; auto-reset releases one waiter and clears.
class Event {
 public:
  explicit Event(bool manual_reset = true, bool initially_set = false)
      : manual_(manual_reset), set_(initially_set) {}

  // Notifies while holding the lock: a waiter that wakes may destroy the event at once, and
  // must not find Set still using it.
  void Set() {
    std::lock_guard g(m_);
    set_ = true;
    if (manual_) {
      cv_.notify_all();
    } else {
      cv_.notify_one();
    }
  }

  void Reset() {
    std::lock_guard g(m_);
    set_ = false;
  }

  bool IsSet() const {
    std::lock_guard g(m_);
    return set_;
  }

  WaitResult WaitFor(uint32_t timeout_ms = kInfinite) {
    std::unique_lock g(m_);
    auto ready = [this] { return set_; };
    if (timeout_ms == kInfinite) {
      cv_.wait(g, ready);
    } else if (!cv_.wait_for(g, std::chrono::milliseconds(timeout_ms), ready)) {
      return WaitResult::Timeout;
    }
    if (!manual_) set_ = false;
    return WaitResult::Signaled;
  }

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  const bool manual_;
  bool set_;
};

}  // namespace vt::base
