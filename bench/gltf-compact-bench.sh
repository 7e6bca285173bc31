#!/usr/bin/env bash
# The compact glTF scene against gltfpack (Debian's, scripts/install-deps.sh
# --bench) on the same generated vehicle model, static and animated: Step 1
# writes the plain and the compact scene, gltfpack -cc packs the plain one
# (-kn: keeping the part nodes, so the same scene; without it, static only:
# gltfpack merges the parts into one mesh per material, which its animation
# writer does not take); then each file's size, its ratio to gltfpack's, where
# its bytes go (bench/glb-bytes.mjs) and its position precision (the grid's
# step), with the wall time of making it.
#
# Usage: bench/gltf-compact-bench.sh [BUILD_DIR] [ELEMENTS] [STATES] [WORK]
# (defaults: build 100000 20 BUILD_DIR/bench-gltf). The model and its
# history are generated once into WORK and reused.
set -euo pipefail
build=$(realpath "${1:-build}")
elements=${2:-100000}
states=${3:-20}
work=${4:-$build/bench-gltf}
here=$(dirname "$(realpath "$0")")
if ! command -v gltfpack > /dev/null; then
  echo "gltf-compact-bench: gltfpack is missing (scripts/install-deps.sh --bench installs it)" >&2
  exit 1
fi
mkdir -p "$work"
cd "$work"
model=vehicle$elements
if [ ! -f "$model.DAT" ]; then
  "$build/samples/quarvis-generate" vehicle . --elements "$elements" --states "$states" --name "$model" > /dev/null
  "$build/quarvis" step0 "$model.dyn" --history "$model.tme" > /dev/null
fi

timed() {  # timed NAME COMMAND...: runs it, keeps its wall time
  local start end
  start=$(date +%s.%N)
  "${@:2}" > /dev/null
  end=$(date +%s.%N)
  times[$1]=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
}
declare -A times
for kind in static animated; do
  history=()
  [ "$kind" = animated ] && history=(--history "$model.tme")
  timed "$kind-plain" "$build/quarvis" step1 "$model" "${history[@]}" --format gltf
  mv "$model.glb" "$kind-plain.glb"
  timed "$kind-compact" "$build/quarvis" step1 "$model" "${history[@]}" --format gltf --compact
  mv "$model.glb" "$kind-compact.glb"
  timed "$kind-gltfpack" gltfpack -cc -kn -i "$kind-plain.glb" -o "$kind-gltfpack.glb"
done
timed static-gltfpack-merged gltfpack -cc -i static-plain.glb -o static-gltfpack-merged.glb

echo "$elements elements, $states states; load: $(uptime | sed 's/.*load average: //')"
node "$here/glb-bytes.mjs" static-plain.glb static-compact.glb static-gltfpack.glb static-gltfpack-merged.glb \
  animated-plain.glb animated-compact.glb animated-gltfpack.glb > bytes.tsv
awk -F'\t' -v tsp="${times[static-plain]}" -v tsc="${times[static-compact]}" -v tsg="${times[static-gltfpack]}" \
    -v tsm="${times[static-gltfpack-merged]}" -v tap="${times[animated-plain]}" -v tac="${times[animated-compact]}" \
    -v tag="${times[animated-gltfpack]}" '
  NR == 1 { next }
  { name = $1; sub(/\.glb$/, "", name); size[name] = $2; row[name] = $0 }
  END {
    split("static-plain static-compact static-gltfpack static-gltfpack-merged animated-plain animated-compact animated-gltfpack", order, " ")
    t["static-plain"] = tsp; t["static-compact"] = tsc; t["static-gltfpack"] = tsg; t["static-gltfpack-merged"] = tsm
    t["animated-plain"] = tap; t["animated-compact"] = tac; t["animated-gltfpack"] = tag
    printf "%-24s %11s %9s %9s %9s %9s %9s %9s %9s %6s %9s %12s %7s\n", "scene", "bytes", "x gltfpk", "json", "indices",
      "position", "targets", "anim", "ids", "views", "accessors", "step", "time s"
    for (i = 1; i <= 7; ++i) {
      n = order[i]; split(row[n], f, "\t")
      peer = n ~ /^static/ ? size["static-gltfpack"] : size["animated-gltfpack"]
      printf "%-24s %11d %9.3f %9d %9d %9d %9d %9d %9d %6d %9d %12s %7s\n", n, f[2], f[2] / peer, f[3], f[4], f[5], f[6],
        f[9], f[11], f[12], f[13], f[14], t[n]
    }
  }' bytes.tsv
