// A launcher that records what the shell routines would start, and starts nothing.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/shell/spawn.h"

namespace vt::shell::testing {

class RecordingLauncher : public Launcher {
 public:
  RecordingLauncher() { SetLauncher(this); }
  ~RecordingLauncher() override { SetLauncher(nullptr); }
  bool Launch(const SpawnCommand& command) override {
    commands.push_back(command);
    return true;
  }
  std::vector<SpawnCommand> commands;
};

inline bool HasEnv(const SpawnCommand& c, const std::string& entry) {
  return std::find(c.env.begin(), c.env.end(), entry) != c.env.end();
}

}  // namespace vt::shell::testing
