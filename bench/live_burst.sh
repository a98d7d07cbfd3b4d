#!/usr/bin/env bash
# Mounted, watched NTFS volumes (ntfs-3g), as a user has them: BURSTS bursts of live_burst on a
# volume of FILES files, with the memory after each, and a "*" search of search_volume over a
# volume of BIG files mounted, beside the same search of the image (none when BIG is 0). Needs
# root (mounting). KIND "mixed" makes bursts of CREATES creates, half as many renames and a quarter
# as many deletes; "first" makes such a burst while the volume is read for the first time.
#   bench/live_burst.sh [BUILD_DIR] [FILES] [BIG] [CREATES] [BURSTS] [KIND]
# Defaults: build/release, 100000, 1000000, 50000, 20, tree. The mixed burst on a volume of
# 200,000 files: bench/live_burst.sh build/release 200000 0 20000 5 mixed (and ... first). Images are kept in $VT_BENCH_IMAGES (default
# BUILD_DIR/bench-images) for the next run.
set -euo pipefail
build=${1:-build/release}
files=${2:-100000}
big=${3:-1000000}
creates=${4:-50000}
bursts=${5:-20}
kind=${6:-tree}
maker="$build/tools/ntfs_fixture/ntfs_fixture"
images=${VT_BENCH_IMAGES:-$build/bench-images}
for tool in "$build/bench/live_burst" "$build/bench/search_volume" "$maker"; do
  [ -x "$tool" ] || { echo "missing $tool: build live_burst, search_volume and ntfs_fixture" >&2; exit 1; }
done
mkdir -p "$images"

make_image() {  # image files: files empty files, 1000 to a folder
  local image=$1 files=$2 f
  [ -s "$image" ] && return
  truncate -s "$(( files / 1024 * 3 + 512 ))M" "$image"
  mkntfs -F -f -q "$image" >/dev/null 2>&1
  for ((f = 0; f < files / 1000; f++)); do
    printf 'mkdir\t/pre%04d\n' "$f"
    printf 'many\t/pre%04d\t1000\tp\t0\n' "$f"
  done | "$maker" "$image"
}

mnt=$(mktemp -d)
trap 'umount "$mnt" 2>/dev/null || true; rmdir "$mnt"' EXIT

small="$images/live-$files.img"
rm -f "$small"  # the burst changes it
make_image "$small" "$files"
ntfs-3g "$small" "$mnt"
echo "== $bursts $kind bursts on a mounted volume of $files files"
"$build/bench/live_burst" "$small" "$mnt" "$creates" "$bursts" "$kind"
umount "$mnt"
[ "$big" -gt 0 ] || exit 0

large="$images/live-$big.img"
make_image "$large" "$big"
echo "== \"*\" over $big files: image, then mounted"
"$build/bench/search_volume" "$large" '*' 2>&1 >/dev/null | tail -3
ntfs-3g -o ro "$large" "$mnt"
"$build/bench/search_volume" --mounted "$mnt" "$large" '*' 2>&1 >/dev/null | tail -3
