#!/usr/bin/env bash
# Indexes NTFS images with index_volume and lists them with ntfs-3g's `ntfsls -R` and sleuthkit's
# `fls -r -p`, each as a fresh process reading from the page cache, and reads the image's $MFT
# bytes with dd (the floor for reading every record), and prints the whole-process times and peak
# resident memory side by side.
#   bench/index_volume.sh [BUILD_DIR] [FILES...]
# BUILD_DIR defaults to build/release (configure it with -DCMAKE_BUILD_TYPE=Release); FILES
# defaults to 200000 1000000. Each image holds FILES files, 100 to a folder, in FILES/100 folders
# grouped under FILES/10000 top folders (2,020 folders for 200,000 files), with names of mixed
# shapes. Images are kept in $VT_BENCH_IMAGES (default BUILD_DIR/bench-images) for the next run.
# Times are medians of RUNS (default 5) interleaved runs: wall time, and CPU time (user + system),
# which a busy machine disturbs less.
# Run as root, it also attaches each image to a loop device and indexes that device read
# directly and read through the volume helper (BUILD_DIR/velltarvik-volumes), which serves a loop
# device's volume bounded to its window, beside dd of the same $MFT bytes from the device. The
# bench holds the loop device open throughout and reads it whole first: the last close of a block
# device drops its cache, so that otherwise each run would read it cold or warm by chance. Direct
# and through the helper are then compared by the scan's own time (median of RUNS), with the
# helper's start (from its start to its whole listing) reported apart.
set -euo pipefail
build=${1:-build/release}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(200000 1000000)
runs=${RUNS:-5}
index="$build/bench/index_volume"
maker="$build/tools/ntfs_fixture/ntfs_fixture"
images=${VT_BENCH_IMAGES:-$build/bench-images}
for tool in "$index" "$maker"; do
  [ -x "$tool" ] || { echo "missing $tool: build the index_volume and ntfs_fixture targets" >&2; exit 1; }
done
for tool in fls ntfsls ntfsinfo dd /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/setup.sh)" >&2; exit 1; }
done
mkdir -p "$images"

# Name shapes: prefixes and extensions are combined per folder.
prefixes=("IMG_" "Quarterly report " "a" "Résumé-" "setup_log_" "写真 " "x" "Track ")
suffixes=(".jpg" ".txt" ".mp3" ".docx" ".dll" ".h" ".zip" "" ".tar.gz" ".JPEG" ".Mp3")

make_image() {  # image files
  local image=$1 files=$2 top=$(( $2 / 10000 )) t s n=0
  local per=$(( files / (top * 100) ))
  rm -f "$image"
  truncate -s "$(( files / 1024 * 2 + 512 ))M" "$image"
  mkntfs -F -f -q "$image" >/dev/null 2>&1
  for ((t = 0; t < top; t++)); do
    printf 'mkdir\t/Top %03d\n' "$t"
    for ((s = 0; s < 100; s++, n++)); do
      printf 'mkdir\t/Top %03d/Folder_%02d\n' "$t" "$s"
      printf 'many\t/Top %03d/Folder_%02d\t%d\t%s\t0\t%s\n' "$t" "$s" "$per" \
        "${prefixes[n % ${#prefixes[@]}]}" "${suffixes[n % ${#suffixes[@]}]}"
    done
  done | "$maker" "$image"
}

# Prints "MICROSECONDS CPU-SECONDS KIB" for one fresh run of the command (output discarded).
measure() {
  local t0 t1 out
  out=$(mktemp)
  t0=$(date +%s%N)
  /usr/bin/time -f '%U %S %M' -o "$out" "$@" >/dev/null 2>&1
  t1=$(date +%s%N)
  read -r user sys kib < <(tail -1 "$out")
  echo "$(( (t1 - t0) / 1000 )) $(bc -l <<<"$user + $sys") $kib"
  rm -f "$out"
}

# A script that reads the bytes of the image's $MFT with dd, run by run (from ntfsinfo's runlist
# of its $DATA): the physical floor for a scan that reads every record.
mft_reader() {  # image script
  local cs
  cs=$(ntfsinfo -m "$1" 2>/dev/null | awk '/Cluster Size:/ { print $3; exit }')
  ntfsinfo -F '$MFT' -v "$1" 2>/dev/null | awk -v cs="$cs" -v img="$1" '
    function hex(s,  v, i) {
      v = 0
      for (i = 3; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", tolower(substr(s, i, 1))) - 1
      return v
    }
    /Runlist:/ { runs++; next }
    runs == 1 && $1 ~ /^0x/ && NF == 3 {
      printf "dd if=\"%s\" of=/dev/null bs=1M iflag=skip_bytes,count_bytes skip=%d count=%d status=none\n",
        img, hex($2) * cs, hex($3) * cs
      next
    }
    runs == 1 && NF > 0 && $1 !~ /^0x/ { runs++ }' >"$2"
  [ -s "$2" ] || { echo "could not read the \$MFT runlist of $1" >&2; exit 1; }
}

# A run that stops early (a tool that fails) detaches the loop device it attached.
loop=
trap '[ -z "$loop" ] || losetup -d "$loop" 2>/dev/null || true' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for files in "${sizes[@]}"; do
  image="$images/ntfs-$files.img"
  [ -s "$image" ] || { echo "making $image ..." >&2; make_image "$image" "$files"; }
  cat "$image" >/dev/null  # into the page cache
  records=$("$index" "$image" 2>/dev/null)
  declare -A us=() cpu=() kib=()
  mft_reader "$image" "$images/mft-dd-$files.sh"
  names=(index_volume "ntfsls -R" "fls -r -p" "dd of \$MFT")
  commands=("$index $image" "ntfsls -R -f $image" "fls -r -p $image"
            "bash $images/mft-dd-$files.sh")
  loop=
  if [ "$(id -u)" = 0 ] && [ -x "$build/velltarvik-volumes" ] &&
    loop=$(losetup -r -f --show "$image" 2>/dev/null); then
    exec {held}<"$loop"
    cat "$loop" >/dev/null
    sed "s|if=\"$image\"|if=\"$loop\"|" "$images/mft-dd-$files.sh" >"$images/mft-dd-loop-$files.sh"
    names+=("loop, direct" "loop, helper" "dd of loop \$MFT")
    commands+=("$index $loop" "$index $loop --helper $build/velltarvik-volumes"
               "bash $images/mft-dd-loop-$files.sh")
  fi
  for ((i = 0; i < runs; i++)); do
    for k in "${!commands[@]}"; do
      # shellcheck disable=SC2086  # the image path holds no blanks
      read -r a c b < <(measure ${commands[$k]})
      us[$k]+="$a "; cpu[$k]+="$c "; kib[$k]+="$b "
    done
  done
  echo "== $image: $records records (whole processes, median of $runs interleaved runs)"
  "$index" "$image" 2>&1 >/dev/null | sed -n 's/^scan seconds/  in-process scan seconds/p'
  if [ -n "$loop" ]; then
    direct=() helped=() starts=()
    for ((i = 0; i < runs; i++)); do
      direct+=("$("$index" "$loop" 2>&1 >/dev/null | awk '/^scan seconds/ { print $3 }')")
      # The last run's helper may still hold this user's lock for a moment: it is asked again.
      for try in 1 2 3 4 5; do
        out=$("$index" "$loop" --helper "$build/velltarvik-volumes" 2>&1 >/dev/null) && break
        sleep 0.5
      done
      helped+=("$(awk '/^scan seconds/ { print $3 }' <<<"$out")")
      starts+=("$(awk '/^helper start seconds/ { print $4 }' <<<"$out")")
    done
    d=$(printf '%s\n' "${direct[@]}" | median)
    h=$(printf '%s\n' "${helped[@]}" | median)
    st=$(printf '%s\n' "${starts[@]}" | median)
    st=${st:-0}
    printf '  loop device, warm: scan seconds direct %.3f, through the helper %.3f (%.2fx); the helper'"'"'s start %.3f s apart\n' \
      "$d" "$h" "$(bc -l <<<"$h / $d")" "$st"
  fi
  ours=$(tr ' ' '\n' <<<"${us[0]}" | grep . | median)
  ours_cpu=$(tr ' ' '\n' <<<"${cpu[0]}" | grep . | median)
  printf '  %-14s %9s %9s %10s %13s %12s %11s\n' tool "wall s" "cpu s" "peak MiB" "bytes/record" \
    "wall / ours" "cpu / ours"
  for k in "${!commands[@]}"; do
    t=$(tr ' ' '\n' <<<"${us[$k]}" | grep . | median)
    c=$(tr ' ' '\n' <<<"${cpu[$k]}" | grep . | median)
    m=$(tr ' ' '\n' <<<"${kib[$k]}" | grep . | median)
    printf '  %-14s %9.3f %9.3f %10.1f %13.1f %12.2f %11.2f\n' "${names[$k]}" \
      "$(bc -l <<<"$t / 1000000")" "$c" "$(bc -l <<<"$m / 1024")" \
      "$(bc -l <<<"$m * 1024 / $records")" "$(bc -l <<<"$t / $ours")" "$(bc -l <<<"$c / $ours_cpu")"
  done
  unset us cpu kib
  if [ -n "$loop" ]; then
    exec {held}<&-
    losetup -d "$loop"
    loop=
  fi
done
