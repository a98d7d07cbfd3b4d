// A launcher that starts nothing: it records every command, says that a detached program
// started, and answers a waited-for program with the exit status the test gave its program
// name (1, failure, when none was given).
#pragma once

#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/shell/spawn.h"

namespace vt::shell::testing {

class RecordingLauncher : public Launcher {
 public:
  RecordingLauncher() { SetLauncher(this); }
  ~RecordingLauncher() override { SetLauncher(nullptr); }
  RecordingLauncher(const RecordingLauncher&) = delete;
  RecordingLauncher& operator=(const RecordingLauncher&) = delete;

  bool Launch(const SpawnCommand& command) override {
    commands.push_back(command);
    return true;
  }
  std::optional<int> Run(const SpawnCommand& command, int) override {
    commands.push_back(command);
    // A bus call is told apart by its method, so that one bus may answer and another not.
    std::string key = command.argv.empty() ? "" : command.argv[0];
    for (size_t i = 0; i + 1 < command.argv.size(); ++i)
      if (command.argv[i] == "--method") key = command.argv[i + 1];
    auto it = status.find(key);
    return it == status.end() ? 1 : it->second;
  }

  std::optional<int> Wait(const SpawnCommand& command) override { return Run(command, 0); }
  // A followed program ends at once with its status.
  bool Follow(const SpawnCommand& command, Ended ended) override {
    ended(Run(command, 0));
    return true;
  }

  // A child is recorded with the program it was given as standard input (what /proc says of
  // the descriptor), since the descriptor itself is closed once the call returns.
  bool StartChild(const SpawnCommand& command) override {
    commands.push_back(command);
    char target[256] = {};
    std::string link = "/proc/self/fd/" + std::to_string(command.stdin_fd);
    ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    child_stdin.push_back(n > 0 ? std::string(target, n) : std::string());
    return start_children;
  }

  // Exit status by program name, or by bus method for `gdbus call`.
  std::map<std::string, int> status;
  std::vector<SpawnCommand> commands;
  std::vector<std::string> child_stdin;
  bool start_children = true;
};

// A launcher whose followed programs end when the test says: each one's `ended` is kept.
class LateLauncher : public RecordingLauncher {
 public:
  bool Follow(const SpawnCommand& command, Ended ended) override {
    commands.push_back(command);
    this->ended.push_back(std::move(ended));
    return true;
  }
  std::vector<Ended> ended;
};

inline bool HasEnv(const SpawnCommand& c, const std::string& entry) {
  return std::find(c.env.begin(), c.env.end(), entry) != c.env.end();
}

}  // namespace vt::shell::testing
