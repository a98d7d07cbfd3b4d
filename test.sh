#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a debug build, then the threaded tests
# (names containing "Threaded") under ThreadSanitizer, then every test under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the fuzz targets over their seeds and kept regressions and for
# ten seconds each. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh

jobs=$(nproc)
export CTEST_PARALLEL_LEVEL=$jobs
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

build_and_test() {
  local dir=$1; shift
  local regex=$1; shift
  echo "== $dir"
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir"
  if [ -n "$regex" ]; then
    ctest --test-dir "$dir" --output-on-failure --no-tests=ignore -R "$regex"
  else
    ctest --test-dir "$dir" --output-on-failure
  fi
}

build_and_test build/debug "" -DCMAKE_BUILD_TYPE=Debug
# Tests whose names mark them as threaded run once more under ThreadSanitizer.
build_and_test build/tsan "Threaded" -DCMAKE_BUILD_TYPE=Debug -DVT_TSAN=ON -DVT_BENCH=OFF
build_and_test build/asan "" -DCMAKE_BUILD_TYPE=Debug -DVT_SANITIZE=ON -DVT_BENCH=OFF
# Every fuzz target (clang-16, ASan, UBSan) over its seeds and fuzz/regressions/, then a short round.
echo "== build/fuzz"
fuzz/run.sh 10
