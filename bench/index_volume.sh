#!/usr/bin/env bash
# Benchmarks index_volume against sleuthkit's fls -r -p on one NTFS image of many files, both
# reading from the page cache, and prints the figures and their ratio.
#   bench/index_volume.sh [BUILD_DIR] [FILES]
# BUILD_DIR defaults to build/release (configure it with -DCMAKE_BUILD_TYPE=Release), FILES to
# 200000 (in folders of 1000). The image is made in a temporary folder and removed afterwards.
set -euo pipefail
build=${1:-build/release}
files=${2:-200000}
index="$build/bench/index_volume"
maker="$build/tools/ntfs_fixture/ntfs_fixture"
for tool in "$index" "$maker"; do
  [ -x "$tool" ] || { echo "missing $tool: build the index_volume and ntfs_fixture targets" >&2; exit 1; }
done
command -v fls >/dev/null || { echo "fls (sleuthkit) is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
image="$work/bench.img"
# Each record takes 1 KiB of $MFT; leave room for the rest.
mib=$(( files / 1024 * 3 + 256 ))
truncate -s "${mib}M" "$image"
mkntfs -F -f -q "$image" >/dev/null 2>&1
folders=$(( (files + 999) / 1000 ))
for ((d = 0; d < folders; d++)); do
  n=$(( files - d * 1000 < 1000 ? files - d * 1000 : 1000 ))
  printf 'mkdir\t/Folder%04d\nmany\t/Folder%04d\t%d\tdocument_\t0\n' "$d" "$d" "$n"
done | "$maker" "$image"
cat "$image" >/dev/null  # into the page cache

best() { sort -n | head -1; }
seconds() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N); echo "$t1 - $t0" | bc; }

echo "== index_volume $image"
"$index" "$image" 2>&1 >/dev/null | sed 's/^/  /'
ours=$(for i in 1 2 3; do seconds "$index" "$image"; done | best)
peer=$(for i in 1 2 3; do seconds fls -r -p "$image"; done | best)
records=$("$index" "$image" 2>/dev/null)
echo "records            $records"
echo "index_volume       ${ours} s (best of 3, whole process)"
echo "fls -r -p          ${peer} s (best of 3)"
echo "records per second $(echo "$records / $ours" | bc)"
echo "fls / index_volume $(echo "scale=1; $peer / $ours" | bc)"
