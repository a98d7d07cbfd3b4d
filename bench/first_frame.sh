#!/usr/bin/env bash
# The program's start to its first frame on a private Xvfb, as a whole process: from its exec to
# the first drawing of its window that changed the screen (bench/first_frame, which follows the
# X server's damage reports), with the 1,000,000-file image registered, with the 200,000-file
# one and with no volume image, RUNS (default 9) interleaved runs each, printed as medians with
# the program's own "window shown" line (its first turn of the loop) beside them, and the time
# its main thread had run by the frame and waited for a processor (a busy machine's share).
#   bench/first_frame.sh [BUILD_DIR] [IMAGES_DIR]
# IMAGES_DIR defaults to $VT_BENCH_IMAGES, else BUILD_DIR/bench-images (bench/index_volume.sh
# makes the images there).
set -euo pipefail
build=${1:-build/release}
images=${2:-${VT_BENCH_IMAGES:-$build/bench-images}}
runs=${RUNS:-9}
tool="$build/bench/first_frame"
for f in "$build/velltarvik" "$tool"; do
  [ -x "$f" ] || { echo "missing $f: build velltarvik and first_frame" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
# shellcheck source=bench/program_display.sh
source "$(dirname "$0")/program_display.sh"
export VT_DEBUG_OUTPUT=1

names=("1M image" "200k image" "no image")
disks=("$images/ntfs-1000000.img" "$images/ntfs-200000.img" "")
for disk in "${disks[@]}"; do
  [ -z "$disk" ] || [ -f "$disk" ] || { echo "missing $disk: run bench/index_volume.sh" >&2; exit 1; }
  [ -z "$disk" ] || cat "$disk" >/dev/null  # into the page cache, as the other benchmarks read it
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
declare -A frame=() map=() own=() ran=() waited=()
for ((i = 0; i < runs; i++)); do
  for k in 0 1 2; do
    rm -rf "$work/run" && mkdir -p "$work/run"
    read -r _ m _ f _ r _ w < <(VT_DISK_IMAGES="${disks[$k]}" VT_RUNTIME_DIR="$work/run" \
      "$tool" --log "$work/log" "$work/program/velltarvik")
    frame[$k]+="$f "; map[$k]+="$m "; ran[$k]+="$r "; waited[$k]+="$w "
    own[$k]+="$(grep -o 'window shown [0-9]*' "$work/log" | grep -o '[0-9]*$' || echo -1) "
  done
done
echo "first frame, medians of $runs interleaved runs; load average $(cut -d' ' -f1-3 /proc/loadavg)"
of() { tr ' ' '\n' <<<"$1" | grep . | median; }
for k in 0 1 2; do
  printf '  %-11s map %7.1f ms  first frame %7.1f ms  main thread ran %6.1f ms, waited %6.1f ms' \
    "${names[$k]}" "$(of "${map[$k]}")" "$(of "${frame[$k]}")" "$(of "${ran[$k]}")" \
    "$(of "${waited[$k]}")"
  echo "  (program's own window shown $(of "${own[$k]}") ms)"
done
