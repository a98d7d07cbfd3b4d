// Trashing as the files' owner: the tests' files belong to "nobody" when they run as root. The
// launcher stands in for the owner's trash: it removes what `gio trash` is given, except
// `refuse`, and then says `error`.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/shell/recording_launcher.h"

namespace vt::app::testing {

class TrashingLauncher : public shell::testing::RecordingLauncher {
 public:
  std::optional<int> Run(const shell::SpawnCommand& command, int timeout_ms) override {
    RecordingLauncher::Run(command, timeout_ms);
    bool all = true;
    for (size_t i = 3; i < command.argv.size(); ++i) {
      if (command.argv[i] == refuse)
        all = false;
      else
        std::filesystem::remove_all(command.argv[i]);
    }
    if (!all && !error.empty() && command.stderr_fd >= 0)
      (void)!::write(command.stderr_fd, error.data(), error.size());
    return all ? 0 : 1;
  }
  std::string refuse;
  std::string error;  // what gio writes to its standard error when it refuses
};

}  // namespace vt::app::testing
