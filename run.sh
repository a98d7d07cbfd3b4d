#!/usr/bin/env bash
# Installs what is missing, builds a release with debug info and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
# Configured once: after that the build configures itself again when a CMake file or a folder
# of sources changes, and a build with nothing changed does nothing.
if [ ! -f build/release/build.ninja ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build/release --target velltarvik
# The program starts only the installed helper: this build's, once it is built. Without it the
# window still opens, and its status line says why volumes that need root cannot be read.
./scripts/setup.sh --helper || echo "run.sh: the volume helper could not be installed"
exec ./build/release/velltarvik "$@"
