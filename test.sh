#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the program's own build (the one
# ./run.sh starts, optimised with debug info) with every test and benchmark, then the threaded
# tests (names containing "Threaded") under ThreadSanitizer, then every test under
# AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets' replays over their seeds and
# kept regressions among them. Each stage builds only what it runs. Exits non-zero when anything
# fails. Fuzzing itself is fuzz/run.sh's (clang and libFuzzer).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh

jobs=$(nproc)
export CTEST_PARALLEL_LEVEL=$jobs
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

# stage DIR REGEX TARGETS CMAKE-ARGS...: configures DIR, builds TARGETS (all when empty) and runs
# the tests whose names match REGEX (all when empty).
stage() {
  local dir=$1 regex=$2 targets=$3
  shift 3
  echo "== $dir"
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  if [ -n "$targets" ]; then
    # shellcheck disable=SC2086
    cmake --build "$dir" --target $targets
  else
    cmake --build "$dir"
  fi
  # The programs under test start only the installed helper: this checkout's release build's.
  if [ "$dir" = build/release ]; then ./scripts/setup.sh --helper; fi
  if [ -n "$regex" ]; then
    ctest --test-dir "$dir" --output-on-failure --no-tests=error -R "$regex"
  else
    ctest --test-dir "$dir" --output-on-failure
  fi
}

# The test programs that hold a test whose name matches $1, as build targets.
targets_of() {
  ctest --test-dir build/release -N -R "$1" --show-only=json-v1 | python3 -c '
import json, os, sys
tests = json.load(sys.stdin)["tests"]
print(" ".join(sorted({os.path.basename(t["command"][0]) for t in tests if t.get("command")})))'
}

stage build/release "" "" -DCMAKE_BUILD_TYPE=RelWithDebInfo
stage build/tsan "Threaded" "$(targets_of Threaded)" -DCMAKE_BUILD_TYPE=Debug -DVT_TSAN=ON \
  -DVT_BENCH=OFF
stage build/asan "" "" -DCMAKE_BUILD_TYPE=Debug -DVT_SANITIZE=ON -DVT_BENCH=OFF
