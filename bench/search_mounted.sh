#!/usr/bin/env bash
# Searches over a mounted NTFS volume (ntfs-3g) of FILES empty files, half of them IMG_*.jpg, as
# a user's volume of photos and downloads has them: for each pattern, one filter pass over the
# image, one over the mounted volume without the size lookup, and searches as the main window
# runs them (search_volume --window: the volume followed; two without the lookup, then two with
# it as the window sets it). Needs root (mounting).
#   bench/search_mounted.sh [BUILD_DIR] [FILES] [PATTERN...]
# Defaults: build/release, 200000, '*' and '*IMG_*' (what the window searches for the keyword
# IMG_). The image is kept in $VT_BENCH_IMAGES (default BUILD_DIR/bench-images) for the next run;
# $VT_SEARCH_VOLUME names another search_volume to run (a build from before a change).
set -euo pipefail
build=${1:-build/release}
files=${2:-200000}
shift $(( $# > 2 ? 2 : $# ))
patterns=("$@")
[ ${#patterns[@]} -gt 0 ] || patterns=('*' '*IMG_*')
maker="$build/tools/ntfs_fixture/ntfs_fixture"
search=${VT_SEARCH_VOLUME:-$build/bench/search_volume}
images=${VT_BENCH_IMAGES:-$build/bench-images}
for tool in "$search" "$maker"; do
  [ -x "$tool" ] || { echo "missing $tool: build search_volume and ntfs_fixture" >&2; exit 1; }
done
mkdir -p "$images"

image="$images/empty-$files.img"
if [ ! -s "$image" ]; then
  truncate -s "$(( files / 1024 * 3 + 512 ))M" "$image"
  mkntfs -F -f -q "$image" >/dev/null 2>&1
  for ((f = 0; f < files / 1000; f++)); do
    printf 'mkdir\t/dir%04d\n' "$f"
    printf 'many\t/dir%04d\t500\tIMG_\t0\t.jpg\n' "$f"
    printf 'many\t/dir%04d\t500\tdoc_\t0\t.txt\n' "$f"
  done | "$maker" "$image"
fi

mnt=$(mktemp -d)
trap 'umount "$mnt" 2>/dev/null || true; rmdir "$mnt"' EXIT
ntfs-3g "$image" "$mnt"
for pattern in "${patterns[@]}"; do
  echo "== \"$pattern\" over $files empty files"
  echo "-- image"
  "$search" "$image" "$pattern" 2>&1 >/dev/null | tail -2
  echo "-- mounted, no size lookup"
  "$search" --mounted "$mnt" "$image" "$pattern" 2>&1 >/dev/null | tail -2
  echo "-- mounted, as the window searches"
  "$search" --mounted "$mnt" --window "$image" "$pattern" 2>&1 | tail -4
done
