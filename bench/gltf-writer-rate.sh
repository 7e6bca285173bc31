#!/usr/bin/env bash
# The glTF writer's own rate: wall time from entering WriteGltfScene to its
# return, taken with two uprobes (perf probe), and the .glb's bytes over it.
# Needs perf with uprobe support and root. The model file BASE.DAT and its
# history BASE.tme must exist in the current folder (see gltf-scene-bench.sh).
#
# Usage: bench/gltf-writer-rate.sh BUILD_DIR BASE [RUNS] [-- extra step1 options]
set -euo pipefail
build=$(realpath "$1")
base=$2
runs=${3:-3}
shift $(($# >= 3 ? 3 : $#))
[ "${1:-}" = "--" ] && shift
binary=$build/quarvis
symbols=$(nm "$binary")
symbol=$(awk '$2 == "T" && $3 ~ /^_ZN7quarvis14WriteGltfScene/ { print $1 }' <<< "$symbols")
[ -n "$symbol" ] || { echo "WriteGltfScene not found in $binary" >&2; exit 1; }
perf probe -q -d 'probe_quarvis:gltf_*' 2>/dev/null || true
perf probe -q -x "$binary" -a "gltf_enter=0x$symbol"
perf probe -q -x "$binary" -a "gltf_leave=0x$symbol%return"
trap 'perf probe -q -d "probe_quarvis:gltf_*" 2>/dev/null || true; rm -f gltf-writer-rate.data' EXIT
for ((r = 0; r < runs; ++r)); do
  perf record -q -e 'probe_quarvis:gltf_*' -o gltf-writer-rate.data \
    "$binary" step1 "$base" --history "$base.tme" --format gltf "$@" > /dev/null 2>&1
  bytes=$(stat -c %s "$base.glb")
  perf script -i gltf-writer-rate.data -F time 2>/dev/null |
    awk -v b="$bytes" '{ gsub(":", "", $1); t[NR] = $1 }
      END { printf "writer %.3f s, %d bytes, %.0f MB/s\n", t[2] - t[1], b, b / 1e6 / (t[2] - t[1]) }'
done
