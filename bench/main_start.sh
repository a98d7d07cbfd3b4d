#!/usr/bin/env bash
# The program's start as a user meets it, on a private Xvfb with a registered disk image: the
# time from the start to its first frame on the X screen (while the index is still being built;
# the screen is read with xwd until it differs from the empty screen, so the figure is late by at
# most one read, printed beside it), the time until the index is built, the resident memory then,
# and, in a second run with the keyword "*" on the command line, the time from the index built
# to that search finished (the debug output's lines, read every 5 ms), the resident memory after
# it and its growth per result row over the first run's. A third run of the same search under
# strace (main thread only: its waits in poll and its debug-output writes) gives the longest
# stretch the main thread spent between two waits from the index built to the search finished,
# with the time between them as strace saw it (strace slows the thread down a little). The
# program's own "window shown" line (its first turn of the loop, before anything reaches the
# screen) is printed for comparison.
#   bench/main_start.sh [BUILD_DIR] [IMAGE]
# BUILD_DIR defaults to build/release; IMAGE to the 1,000,000-file NTFS image that
# bench/index_volume.sh leaves in $VT_BENCH_IMAGES (default BUILD_DIR/bench-images).
set -euo pipefail
build=${1:-build/release}
image=${2:-${VT_BENCH_IMAGES:-$build/bench-images}/ntfs-1000000.img}
[ -x "$build/velltarvik" ] || { echo "missing $build/velltarvik" >&2; exit 1; }
[ -f "$image" ] || { echo "missing $image: run bench/index_volume.sh $build 1000000" >&2; exit 1; }

work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/run"
# shellcheck source=bench/program_display.sh
source "$(dirname "$0")/program_display.sh"
export VT_DISK_IMAGES="$image" VT_RUNTIME_DIR="$work/run" VT_DEBUG_OUTPUT=1

# Reads the screen until it differs from `empty`; prints the time from `t0` (ns) to that read's
# start and that plus the read's own time.
first_frame() {  # t0 empty
  local now took
  while :; do
    now=$(date +%s%N)
    xwd -root -silent >"$work/frame.xwd"
    took=$(( ($(date +%s%N) - now) / 1000000 ))
    cmp -s "$work/frame.xwd" "$2" || break
  done
  # FIRST_FRAME=<file> keeps the frame found, to look at.
  [ -z "${FIRST_FRAME:-}" ] || cp "$work/frame.xwd" "$FIRST_FRAME"
  local at=$(( (now - $1) / 1000000 ))
  echo "first frame on the screen after $at-$(( at + took )) ms"
}
ms_since() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
resident() { awk '/VmRSS/ {printf "%d MiB", $2 / 1024}' "/proc/$1/status"; }
wait_line() {  # log text
  until grep -q "$2" "$1" 2>/dev/null; do sleep 0.005; done
}
resident_kib() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }

# One run: the program with `keyword` (maybe none) until `line` appears in its debug output.
run() {  # name line [keyword]
  local log="$work/$1.log" t0 pid frame
  xwd -root -silent >"$work/empty.xwd"
  t0=$(date +%s%N)
  "$work/program/velltarvik" ${3:+"$3"} 2>"$log" >/dev/null &
  pid=$!
  frame=$(first_frame "$t0" "$work/empty.xwd")
  wait_line "$log" "index built"
  local indexed
  indexed=$(date +%s%N)
  index_kib=${index_kib:-$(resident_kib $pid)}
  wait_line "$log" "$2"
  local extra=""
  if [ "$2" != "index built" ]; then
    local rows
    rows=$(grep -o 'search finished: [0-9]*' "$log" | grep -o '[0-9]*$')
    extra="; from the index built $(ms_since "$indexed") ms;"
    extra+=" $(( ($(resident_kib $pid) - index_kib) * 1024 / (rows > 0 ? rows : 1) )) bytes more"
    extra+=" per row than the first run's index"
  fi
  echo "$1: $frame; '$2' after $(ms_since "$t0") ms$extra; resident $(resident $pid)" \
    "(program's own: $(grep -o 'window shown [0-9]* ms' "$log"))"
  kill -9 $pid
  wait $pid 2>/dev/null || true
}

# The "*" search under strace: the main thread's longest stretch between the end of one wait
# and the start of the next, from its "index built" line to its "search finished" line.
turns() {
  local trace="$work/turns.trace" pid
  strace -o "$trace" -tt -T -e trace=poll,ppoll,epoll_wait,epoll_pwait,select,pselect6,write \
    "$work/program/velltarvik" "*" 2>"$work/turns.log" >/dev/null &
  pid=$!
  wait_line "$work/turns.log" "search finished"
  kill -9 $pid
  wait $pid 2>/dev/null || true
  awk '
    function secs(t,  p) { split(t, p, ":"); return p[1] * 3600 + p[2] * 60 + p[3] }
    { t = secs($1); d = $NF; gsub(/[<>]/, "", d) }
    /write\(2, "index built/ { from = t }
    /write\(2, "search finished/ { to = t; if (from && last_end) gap(t); exit }
    function gap(at) { if (from && at - last_end > longest) longest = at - last_end }
    /^[0-9:.]+ (poll|ppoll|epoll_wait|epoll_pwait|select|pselect6)\(/ {
      gap(t); last_end = t + d
    }
    END {
      if (!from || !to) { print "turns: the markers were not found in the trace"; exit }
      printf "turns (under strace): index built to search finished %.0f ms; longest main-thread" \
        " stretch between waits %.1f ms\n", (to - from) * 1000, longest * 1000
    }' "$trace"
}

echo "image: $image; load average $(cut -d' ' -f1-3 /proc/loadavg)"
run index "index built"
run search-all "search finished" "*"
grep -o 'search finished: [0-9]* found' "$work/search-all.log"
turns
