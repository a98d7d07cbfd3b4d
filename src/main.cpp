// Vell Tarvik: finds files and folders by name on NTFS and FAT volumes, fast.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/program_start.h"
#include "app/system_start_platform.h"

namespace {

// Creates and runs the main window (see app/program_start.h for what the hook does).
int RunMainWindow(vt::app::StartContext&) {
  // The main window is not built yet: the program starts and ends.
  std::puts("Vell Tarvik: the main window is not available yet.");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::puts("Vell Tarvik 2.26.131");
      return 0;
    }
  }
  std::vector<std::string> arguments(argv + 1, argv + argc);
  vt::app::SystemStartPlatform platform;
  return vt::app::ProgramMain(arguments, platform, RunMainWindow);
}
