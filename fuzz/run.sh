#!/usr/bin/env bash
# Builds the fuzz targets in build/fuzz (clang-16, AddressSanitizer and UndefinedBehaviorSanitizer),
# replays every seed in fuzz/corpus/<target>/ and every kept fault in fuzz/regressions/<target>/,
# then fuzzes each target for the given time.
#   fuzz/run.sh [SECONDS [TARGET...]]     SECONDS defaults to 60, 0 only replays
# FUZZ_JOBS=N runs N fuzzing processes per target (libFuzzer's -fork). New inputs go to
# build/fuzz-corpus/<target>/, faults (crash, sanitizer report, timeout, out-of-memory) to
# build/fuzz-findings/<target>/ with the log beside them. Replay one with
#   build/fuzz/fuzz/<target> FILE
# Exits non-zero when any target fails.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  # Every target fuzz/CMakeLists.txt builds.
  mapfile -t targets < <(grep -oE '^ +fuzz_[a-z0-9_]+:' fuzz/CMakeLists.txt | tr -d ' :')
fi
jobs=${FUZZ_JOBS:-1}
build=build/fuzz
limits=(-rss_limit_mb=2048 -timeout=10)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

CC=clang-16 CXX=clang++-16 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVT_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_targets

# libFuzzer's own -timeout alarm can land on its memory-watch thread and never fire, so every
# run also has an outer limit.
outer() {
  timeout --kill-after=30 "$1" "${@:2}"
}

replay() {
  local target=$1
  local -a files
  mapfile -t files < <(find "fuzz/corpus/$target" "fuzz/regressions/$target" -type f 2>/dev/null |
    sort)
  [ ${#files[@]} -gt 0 ] || return 0
  outer $((60 + 10 * ${#files[@]})) "$build/fuzz/$target" "${limits[@]}" "${files[@]}" \
    >"build/fuzz-findings/$target/replay.log" 2>&1
}

fuzz() {
  local target=$1
  local corpus=build/fuzz-corpus/$target findings=build/fuzz-findings/$target
  local dict=fuzz/dict/${target#fuzz_}.dict
  local -a args=("${limits[@]}" -max_total_time="$seconds" -print_final_stats=1
                 -artifact_prefix="$findings/")
  [ -f "$dict" ] && args+=(-dict="$dict")
  [ "$jobs" -gt 1 ] && args+=(-fork="$jobs" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)
  mkdir -p "$corpus"
  outer $((seconds + 120)) "$build/fuzz/$target" "${args[@]}" "$corpus" "fuzz/corpus/$target" \
    >"$findings/fuzz.log" 2>&1
}

# One target: replay, then fuzz. Prints its summary line; fails when the target does.
run_target() {
  local target=$1 status summary runs
  if ! replay "$target"; then
    echo "$target: a seed or regression input fails, see build/fuzz-findings/$target/replay.log"
    return 1
  fi
  [ "$seconds" -gt 0 ] || return 0
  local rc=0
  if fuzz "$target"; then
    status=ok
  else
    status="FAULT, see build/fuzz-findings/$target/"
    rc=1
  fi
  summary=$(grep -E '^#[0-9]+' "build/fuzz-findings/$target/fuzz.log" | tail -1 || true)
  runs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "build/fuzz-findings/$target/fuzz.log" |
    awk '{s += $2} END {print s + 0}')
  echo "$target: $status; ${runs} runs; ${summary}"
  return $rc
}

# The targets run side by side, one per processor (FUZZ_PARALLEL sets another count); each
# fuzzing process is single-threaded.
parallel=${FUZZ_PARALLEL:-$(nproc)}
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  mkdir -p "build/fuzz-findings/$target"
  rm -f "build/fuzz-findings/$target/status"
  (
    rc=0
    run_target "$target" >"build/fuzz-findings/$target/summary.txt" 2>&1 || rc=$?
    echo "$rc" >"build/fuzz-findings/$target/status"
  ) &
done
wait
failed=()
for target in "${targets[@]}"; do
  cat "build/fuzz-findings/$target/summary.txt"
  [ "$(cat "build/fuzz-findings/$target/status" 2>/dev/null)" = 0 ] || failed+=("$target")
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}"
  exit 1
fi
echo "fuzz: ${#targets[@]} targets clean"
