// Vell Tarvik: finds files and folders by name on NTFS and FAT volumes, fast.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::puts("Vell Tarvik 2.26.131");
      return 0;
    }
  }
  // The main window is not built yet: the program starts and ends.
  std::puts("Vell Tarvik: the main window is not available yet.");
  return 0;
}
