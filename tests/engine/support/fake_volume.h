// A volume object without a device, whose Items a test fills by hand, and a receiver that stands
// in for the main window.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/dispatcher.h"
#include "engine/disk_object.h"
#include "engine/messages.h"

namespace vt::test {

// A self-freeing thread that counts its deletion.
template <class T>
class Counted : public T {
 public:
  template <class... Args>
  explicit Counted(std::atomic<int>& deleted, Args&&... args)
      : T(std::forward<Args>(args)...), deleted_(deleted) {}
  ~Counted() override { deleted_.fetch_add(1); }

 private:
  std::atomic<int>& deleted_;
};

inline std::unique_ptr<engine::TDiskObject> FakeVolume(const std::u16string& drive = u"/mnt/v") {
  return std::make_unique<engine::TDiskObject>("/nonexistent/vt-no-device", drive);
}

// Adds a record: a folder's Path is its own path, a file's the folder with a trailing '/'.
inline engine::TFileInfo* AddRecord(engine::TDiskObject& disk, std::u16string_view path,
                                    std::u16string_view name, bool folder, int64_t size = 0) {
  base::LockGuard g(disk.Mutex());
  engine::TFileInfo* r = disk.NewRecord();
  r->Path = disk.MakeText(path);
  r->Name = disk.MakeText(name);
  r->Directory = folder;
  r->Size = size;
  disk.Items.push_back(r);
  return r;
}

inline std::u16string FullPath(const engine::TFileInfo& r) {
  std::u16string p(r.Path.View());
  if (!r.Directory) p += r.Name.View();
  return p;
}

// Runs the dispatcher until `done` holds; false after `timeout_ms`.
inline bool RunUntil(base::Dispatcher& d, const std::function<bool()>& done,
                     int timeout_ms = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    d.ProcessMessages();
    d.WaitForWork(5);
  }
  return true;
}

// Takes the worker messages as the main window does: the result lists become its own.
class TestWindow : public base::MessageReceiver {
 public:
  intptr_t HandleMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam) override {
    std::lock_guard g(m_);
    if (msg != engine::kWorkerMessage) return 0;
    if (wparam == engine::kScanDone)
      scanned.push_back(reinterpret_cast<engine::TDiskObject*>(lparam));
    if (wparam == engine::kFilterDone)
      lists.emplace_back(reinterpret_cast<engine::TFileItems*>(lparam));
    return 0;
  }
  size_t Lists() {
    std::lock_guard g(m_);
    return lists.size();
  }
  size_t Scans() {
    std::lock_guard g(m_);
    return scanned.size();
  }

  std::vector<engine::TDiskObject*> scanned;
  std::vector<std::unique_ptr<engine::TFileItems>> lists;

 private:
  std::mutex m_;
};

}  // namespace vt::test
