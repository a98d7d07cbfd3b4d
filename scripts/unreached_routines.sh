#!/usr/bin/env bash
# Lists the free functions of the program's libraries (namespace vt, outside any class) that none
# of the three programs reaches: the program, the volume helper and the browser helper. It builds
# them in build/gc with one section per function and lets the linker drop what nothing calls;
# what is left out is reached only from tests, benchmarks, fuzz targets or tools.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build/gc
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVT_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-ffunction-sections -g0" -DCMAKE_C_FLAGS="-ffunction-sections -g0" \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,--gc-sections -Wl,--print-gc-sections" >/dev/null
rm -f "$dir/velltarvik" "$dir/velltarvik-volumes" "$dir/velltarvik-web"
cmake --build "$dir" --target velltarvik velltarvik-volumes velltarvik-web >"$dir/gc.log" 2>&1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Sections the program's link dropped, from the project's own libraries.
grep "removing unused section '.text\." "$dir/gc.log" | grep -v "'/usr/" |
  sed -E "s/.*section '\.text\.([^']*)' in file '([^'(]*).*/\2 \1/" >"$tmp/dropped"
# Of those, the functions defined once (not inline, not a template's copy).
for archive in $(cut -d' ' -f1 "$tmp/dropped" | sort -u); do
  nm --defined-only "$dir/$archive" 2>/dev/null | awk '$2 == "T" { print $3 }'
done | sort -u >"$tmp/strong"
cut -d' ' -f2 "$tmp/dropped" | sort -u | comm -12 - "$tmp/strong" | c++filt |
  grep -E '^vt::' | grep -v -E '^vt::[a-z_:]*[A-Z][A-Za-z0-9_]*::' |
  sed -E 's/\(.*//; s/\[abi:cxx11\]//g' | sort -u >"$tmp/free"
# Less what the two helper programs keep.
nm -C "$dir/velltarvik-volumes" "$dir/velltarvik-web" | sed -E 's/^[0-9a-f]* *[A-Za-z] //; s/\(.*//' |
  sort -u >"$tmp/helpers"
comm -23 "$tmp/free" "$tmp/helpers"
