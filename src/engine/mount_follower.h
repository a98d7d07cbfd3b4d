// Follows the mount table for the listed volumes: a volume mounted again at its drive path is
// watched again (the old watch saw the old mount only) and read again, as it may have changed
// while it was not mounted here.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "engine/disk_object.h"

namespace vt::engine {

class TMountFollower {
 public:
  // Notes how each volume is mounted now. The volumes must outlive the follower.
  explicit TMountFollower(std::vector<TDiskObject*> volumes,
                          std::string mount_info = "/proc/self/mountinfo");
  // Stops and joins the thread.
  ~TMountFollower();
  TMountFollower(const TMountFollower&) = delete;
  TMountFollower& operator=(const TMountFollower&) = delete;

  // Checks every volume on each change of the mount table, on a thread of its own.
  void Start();
  // Reads the mount table and has each volume follow it once.
  void Check();

 private:
  void Run();

  std::vector<TDiskObject*> volumes_;
  std::string mount_info_;
  int stop_fd_ = -1;
  std::thread thread_;
};

}  // namespace vt::engine
