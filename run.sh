#!/usr/bin/env bash
# Installs what is missing, builds a release with debug info and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release --target velltarvik
exec ./build/release/velltarvik "$@"
