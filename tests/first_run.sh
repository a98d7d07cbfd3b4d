#!/usr/bin/env bash
# The first command of the README on this checkout, as a newcomer runs it: `./run.sh` builds
# what the program needs and starts it. Passes when the program's main window shows on a
# private Xvfb; the program is then closed. Exits non-zero when ./run.sh ends first.
set -euo pipefail
cd "$(dirname "$0")/.."

log=$(mktemp)
fifo=$(mktemp -u)
# The program's own folders, so that a copy of it running elsewhere on the machine (which a
# second start would only bring forward) and the user's settings change nothing here.
home=$(mktemp -d)
mkdir -m 0700 "$home/run"
export VT_RUNTIME_DIR=$home/run XDG_RUNTIME_DIR=$home/run XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state \
  XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
mkfifo "$fifo"
cleanup() {
  set +e
  if [ -n "${program:-}" ]; then
    kill "$program" 2>/dev/null
    wait "$program" 2>/dev/null
  fi
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$fifo" "$log" "$home"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb=$!
read -r number <"$fifo"
export DISPLAY=:$number

# The build is part of what is tried: the window is waited for until ./run.sh ends.
./run.sh >"$log" 2>&1 &
program=$!
seen=""
while kill -0 "$program" 2>/dev/null; do
  if xwininfo -root -tree 2>/dev/null | grep -q '"Vell Tarvik"'; then
    seen=yes
    break
  fi
  sleep 0.5
done

if [ -z "$seen" ]; then
  echo "first run: no window titled \"Vell Tarvik\" appeared; what ./run.sh printed:"
  tail -40 "$log"
  exit 1
fi
echo "first run: ./run.sh built the program and its window showed"
