// The base of the volume scanners: fills its volume object's Items from the raw volume.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/file_info.h"

namespace vt::engine {

class TDiskObject;

class TDiskScaner {
 public:
  // Stores the owner. Init runs after construction (see CreateScaner), as a virtual call from a
  // constructor would not reach the subclass.
  explicit TDiskScaner(TDiskObject& owner) : owner_(&owner) {}
  virtual ~TDiskScaner() = default;
  TDiskScaner(const TDiskScaner&) = delete;
  TDiskScaner& operator=(const TDiskScaner&) = delete;

  // Appends the record to the owner's Items.
  virtual void AddItem(TFileInfo* record);
  // Reads the whole volume into the owner's Items. A scanner that has found its root already
  // (RootName set) does nothing.
  virtual void Scan() = 0;
  // Clears the stop flag; subclasses extend it. Returns true when the scanner is ready.
  virtual bool Init();

  // The name under which the volume's records read: the drive path as it is, or, for a volume
  // without one, its device name with ':' appended ("sdb1:").
  base::String GetDriveName() const;

  TDiskObject& Owner() const { return *owner_; }
  // Ends a running scan at its next check; set from another thread.
  void Stop() { stopped_.store(true, std::memory_order_relaxed); }
  bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }
  // The root folder record's Name, once a scan has found the root.
  const Text* RootName() const { return root_name_; }
  uint32_t ClusterSize() const { return cluster_size_; }
  // Percent done, 0 to 100; read from other threads.
  uint32_t Progress() const { return progress_.load(std::memory_order_relaxed); }
  // The last scan lost reads that the volume's short-read count does not show (a read failed
  // with an exception).
  bool ReadFailed() const { return read_failed_; }

 protected:
  void SetRootName(const Text* name) { root_name_ = name; }
  void SetClusterSize(uint32_t size) { cluster_size_ = size; }
  void SetProgress(uint32_t percent) { progress_.store(percent, std::memory_order_relaxed); }
  void SetReadFailed() { read_failed_ = true; }

 private:
  std::atomic<bool> stopped_{false};
  bool read_failed_ = false;
  TDiskObject* owner_;
  const Text* root_name_ = nullptr;
  uint32_t cluster_size_ = 0;
  std::atomic<uint32_t> progress_{0};
};

// Makes a scanner of type T on `owner` and runs its Init.
template <class T>
std::unique_ptr<TDiskScaner> CreateScaner(TDiskObject& owner) {
  auto scaner = std::make_unique<T>(owner);
  scaner->Init();
  return scaner;
}

}  // namespace vt::engine
