// The index-building thread: scans one volume under its lock (or reads it again), then tells the
// window.
#pragma once

#include "base/dispatcher.h"
#include "base/thread.h"
#include "engine/disk_object.h"

namespace vt::engine {

class TLoadFileThread : public base::TThread {
 public:
  // Created suspended and freeing itself when done; the caller starts it. When the scan has
  // returned normally, posts kWorkerMessage with kScanDone and the volume to `window`.
  TLoadFileThread(TDiskObject* volume, base::MessageReceiver* window,
                  base::Dispatcher& dispatcher = base::Dispatcher::Main());
  // Reads the volume again (TDiskObject::Recover) instead of its first read. Call before the
  // thread starts.
  void SetReadAgain() { again_ = true; }

 protected:
  void Execute() override;

 private:
  TDiskObject* volume_;
  base::MessageReceiver* window_;
  bool again_ = false;
};

}  // namespace vt::engine
