#!/usr/bin/env bash
# The glTF scenes of one generated vehicle model beside its VRML scene: file
# size, Step 1 wall time (fastest of REPEAT runs) and peak resident memory.
#
# Usage: bench/gltf-scene-bench.sh [BUILD_DIR] [ELEMENTS] [STATES] [WORK] [REPEAT]
# (defaults: build 100000 20 BUILD_DIR/bench-gltf 3). The model and its
# history are generated once into WORK and reused.
set -euo pipefail
build=$(realpath "${1:-build}")
elements=${2:-100000}
states=${3:-20}
work=${4:-$build/bench-gltf}
repeat=${5:-3}
mkdir -p "$work"
cd "$work"
model=vehicle$elements
if [ ! -f "$model.DAT" ]; then
  "$build/samples/quarvis-generate" vehicle . --elements "$elements" --states "$states" --name "$model" > /dev/null
  "$build/quarvis" step0 "$model.dyn" --history "$model.tme" > /dev/null
fi

printf "%-22s %12s %8s %9s %12s %10s\n" format bytes "x .wrl" "time s" "MB/s out" "peak MiB"
wrl_bytes=0
for format in vrml gltf "gltf --compact"; do
  best=""
  peak=0
  for ((r = 0; r < repeat; ++r)); do
    /usr/bin/time -f "%e %M" -o time.txt "$build/quarvis" step1 "$model" --history "$model.tme" --format $format > /dev/null
    read -r seconds kib < time.txt
    if [ -z "$best" ] || awk "BEGIN{exit !($seconds < $best)}"; then best=$seconds; fi
    peak=$kib
  done
  file=$model.$([ "$format" = vrml ] && echo wrl || echo glb)
  bytes=$(stat -c %s "$file")
  [ "$format" = vrml ] && wrl_bytes=$bytes
  awk -v f="$format" -v b="$bytes" -v w="$wrl_bytes" -v t="$best" -v k="$peak" \
    'BEGIN { printf "%-22s %12d %8.3f %9.2f %12.1f %10.1f\n", f, b, b / w, t, b / 1e6 / t, k / 1024 }'
done
