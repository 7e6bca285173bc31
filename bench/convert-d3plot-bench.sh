#!/usr/bin/env bash
# `quarvis convert RUN/d3plot --format gltf` on a generated d3plot family,
# one or more builds run in turn (so that the load of a shared machine falls
# on each alike): wall, user and system seconds, peak resident memory, the
# load average before each run, then per build the median wall time and the
# largest peak. The outputs of the builds are compared byte for byte.
#
# Usage: bench/convert-d3plot-bench.sh FAMILY_DIR RUNS BUILD_DIR [BUILD_DIR...]
#   FAMILY_DIR holds d3plot, d3plot01, ... (e.g. made by
#   `quarvis-generate d3plot DIR --elements 1000000 --states 20 --deletion`);
#   each build converts a copy of links to it in FAMILY_DIR/convert-N.
#   Extra options for convert: CONVERT_OPTIONS="--compact".
set -euo pipefail
family=$(realpath "$1")
runs=$2
shift 2
builds=()
for b in "$@"; do builds+=("$(realpath "$b")"); done
for i in "${!builds[@]}"; do
  dir=$family/convert-$i
  mkdir -p "$dir"
  for f in "$family"/d3plot*; do [ -f "$f" ] && ln -sf "$f" "$dir/"; done
done
cat "$family"/d3plot* > /dev/null  # into the page cache
results=$(mktemp)
for ((r = 0; r < runs; ++r)); do
  for i in "${!builds[@]}"; do
    load=$(cut -d' ' -f1 /proc/loadavg)
    /usr/bin/time -f "%e %U %S %M" -o "$family/convert-$i/time.txt" \
      "${builds[$i]}/quarvis" convert "$family/convert-$i/d3plot" --format gltf ${CONVERT_OPTIONS:-} > /dev/null
    read -r wall user sys kib < "$family/convert-$i/time.txt"
    printf "build %d run %d: wall %s s user %s s sys %s s peak %d MiB load %s\n" "$i" "$r" "$wall" "$user" "$sys" \
      $((kib / 1024)) "$load"
    echo "$i $wall $kib" >> "$results"
  done
done
for i in "${!builds[@]}"; do
  awk -v b="$i" '$1 == b { print $2 }' "$results" | sort -n |
    awk -v b="$i" -v dir="${builds[$i]}" '{ t[NR] = $1 } END {
      m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
      printf "build %d (%s): median wall %.2f s", b, dir, m }'
  awk -v b="$i" '$1 == b && $3 > p { p = $3 } END { printf ", largest peak %d MiB\n", p / 1024 }' "$results"
done
rm -f "$results"
for i in "${!builds[@]}"; do
  [ "$i" = 0 ] && continue
  for ext in DAT glb htm; do
    cmp -s "$family/convert-0/d3plot.$ext" "$family/convert-$i/d3plot.$ext" ||
      echo "build $i: d3plot.$ext differs from build 0's"
  done
done
