#!/usr/bin/env bash
# Every speed and size target of the conversion, each against its floor or
# peer, in one run, then one table of the ratios with the machine's load
# beside each figure:
#   1. d3plot states (1M elements, 20 states): our reader against a plain C
#      reader of the same work and against `cat` of the family; its peak memory
#      against the plain reader's (model plus one state).
#   2. `convert RUN/d3plot --format gltf` on that family: time and peak.
#   3. glTF Step 1 of a 3M-element run against the 1M one (20 states).
#   4. `--compact` scenes against `gltfpack -cc -kn` (1M, static and animated).
#   5. Step 0 of the 1M keyword deck against a plain parser of it.
#   6. The step log's writing rate against the model file's (1M).
#   7. Static and dynamic Step 1 and Step 0 with the history, shell-heavy (1M,
#      keyword deck, sparse ids) and solid-heavy (1.19M, 85 % hexahedra) models.
# Wall times move with the load of a shared machine: run it on a quiet one.
#
# Usage: bench/targets.sh [BUILD_DIR] [WORK] [RUNS]
#   (defaults: build, BUILD_DIR/bench-targets, 3). Generated models are kept
#   in WORK and reused; the 3M run needs about 6 GB there. The build must have
#   the benchmarks (-DQUARVIS_BUILD_BENCH=ON, the default). Item 4 is skipped
#   without gltfpack (scripts/install-deps.sh --bench installs it).
set -euo pipefail
build=$(realpath "${1:-build}")
work=${2:-$build/bench-targets}
runs=${3:-3}
here=$(dirname "$(realpath "$0")")
mkdir -p "$work"
work=$(realpath "$work")
summary=$work/summary.tsv
: > "$summary"

load() { cut -d' ' -f1 /proc/loadavg; }
row() {  # row ITEM WHAT FIGURE AGAINST RATIO TARGET MET
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$(load)" >> "$summary"
}
met() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b ? "met" : "not met") }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# timed OUT COMMAND...: runs it, appends "wall peak_kib" to OUT.
timed() {
  local out=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" > /dev/null 2>> "$work/errors.log"
  cat "$work/time.txt" >> "$out"
}

echo "== 1. d3plot states: reader against plain C and cat (load $(load))"
"$build/bench/quarvis-d3plot-bench" --elements 1000000 --states 20 --repeat 5 --work "$work" | tee "$work/read.txt"
family=$work/d3plot-1000000-20-w4
plain_peak_kib=$(/usr/bin/time -f "%M" "$build/bench/quarvis-plain-d3plot" "$family/d3plot" 2>&1 > /dev/null | tail -1)
cat_s=$(awk '/^cat:/ { print $2 }' "$work/read.txt")
plain_s=$(awk '/^plain C reader/ { print $(NF - 1) }' "$work/read.txt")
reader_s=$(awk '/^reader:/ { print $2 }' "$work/read.txt")
reader_mib=$(awk '/^peak memory:/ { print $3 }' "$work/read.txt")
plain_mib=$((plain_peak_kib / 1024))
row 1 "d3plot states, 1M, 20 states" "$reader_s s" "plain C $plain_s s" "$(ratio "$reader_s" "$plain_s")" "<= 1" \
  "$(met "$(ratio "$reader_s" "$plain_s")" 1)"
row 1 "same" "$reader_s s" "cat $cat_s s" "$(ratio "$reader_s" "$cat_s")" "<= 1.5" \
  "$(met "$(ratio "$reader_s" "$cat_s")" 1.5)"
# The plain reader with its arrays mapped as the reader maps its tables (no target).
huge_s=$(awk '/^plain C, huge pages:/ { print $(NF - 1) }' "$work/read.txt")
row 1 "same" "$reader_s s" "plain C on huge pages $huge_s s" "$(ratio "$reader_s" "$huge_s")" "" ""
row 1 "same, peak memory" "$reader_mib MiB" "plain C $plain_mib MiB" "$(ratio "$reader_mib" "$plain_mib")" \
  "model + one state" "$(met "$reader_mib" "$((plain_mib + plain_mib / 10))")"

echo "== 2. convert RUN/d3plot --format gltf (load $(load))"
for scene in plain compact; do
  dir=$work/convert-$scene
  mkdir -p "$dir"
  for f in "$family"/d3plot*; do ln -sf "$f" "$dir/"; done
  options=()
  [ "$scene" = compact ] && options=(--compact)
  : > "$work/convert-$scene.txt"
  for ((r = 0; r < runs; ++r)); do
    timed "$work/convert-$scene.txt" "$build/quarvis" convert "$dir/d3plot" --format gltf "${options[@]}"
  done
  wall=$(awk '{ print $1 }' "$work/convert-$scene.txt" | median)
  peak=$(awk '$2 > p { p = $2 } END { print int(p / 1024) }' "$work/convert-$scene.txt")
  echo "$scene: median $wall s, peak $peak MiB"
  row 2 "convert d3plot gltf, 1M, $scene" "$wall s" "" "" "<= 5 s" "$(met "$wall" 5)"
  row 2 "same, peak memory" "$peak MiB" "" "" "<= 700 MiB" "$(met "$peak" 700)"
done

echo "== 3. glTF Step 1, 3M against 1M elements, 20 states (load $(load))"
for n in 1000000 3000000; do
  if [ ! -f "$work/vehicle$n.DAT" ]; then
    "$build/samples/quarvis-generate" vehicle "$work" --elements "$n" --states 20 --name "vehicle$n" > /dev/null
    "$build/quarvis" step0 "$work/vehicle$n.dyn" --history "$work/vehicle$n.tme" > /dev/null
  fi
  : > "$work/step1-$n.txt"
done
# Each run writes its scene afresh (no old one to replace) and starts with
# the page cache's dirty pages written out, so that no run pays for the
# writing of the one before.
for ((r = 0; r < runs; ++r)); do
  for n in 1000000 3000000; do
    rm -f "$work/vehicle$n.glb"
    sync
    timed "$work/step1-$n.txt" "$build/quarvis" step1 "$work/vehicle$n" --history "$work/vehicle$n.tme" --format gltf
  done
done
s1m=$(awk '{ print $1 }' "$work/step1-1000000.txt" | median)
s3m=$(awk '{ print $1 }' "$work/step1-3000000.txt" | median)
echo "1M: $s1m s, 3M: $s3m s"
row 3 "glTF Step 1, 3M elements" "$s3m s" "1M $s1m s" "$(ratio "$s3m" "$s1m")" "<= 3.3" "$(met "$(ratio "$s3m" "$s1m")" 3.3)"

echo "== 6. the step log against the model file, 1M (load $(load))"
"$build/bench/quarvis-step-log-bench" "$work/vehicle1000000.dyn" "$work/step-log" $((2 * runs + 1)) | tee "$work/step-log.txt"
model_rate=$(awk '$1 == "model" { print $8 }' "$work/step-log.txt")
log_rate=$(awk '$1 == "step" { print $8 }' "$work/step-log.txt")
row 6 "step log written, 1M ($(awk '$1 == "step" { print $3 }' "$work/step-log.txt") MB)" "$log_rate MB/s" \
  "model file $model_rate MB/s" "$(ratio "$model_rate" "$log_rate")" "<= 1" "$(met "$(ratio "$model_rate" "$log_rate")" 1)"

echo "== 4. --compact against gltfpack -cc -kn (load $(load))"
if command -v gltfpack > /dev/null; then
  "$here/gltf-compact-bench.sh" "$build" 1000000 20 "$work/compact" | tee "$work/compact.txt"
  for kind in static animated; do
    r=$(awk -v n="$kind-compact" '$1 == n { print $3 }' "$work/compact.txt")
    step=$(awk -v n="$kind-compact" '$1 == n { print $12 }' "$work/compact.txt")
    peer_step=$(awk -v n="$kind-gltfpack" '$1 == n { print $12 }' "$work/compact.txt")
    row 4 "--compact $kind, 1M (grid step $step; gltfpack $peer_step)" \
      "$(awk -v n="$kind-compact" '$1 == n { print $2 }' "$work/compact.txt") bytes" \
      "gltfpack $(awk -v n="$kind-gltfpack" '$1 == n { print $2 }' "$work/compact.txt")" "$r" "<= 1.2" "$(met "$r" 1.2)"
  done
else
  echo "gltfpack is missing (scripts/install-deps.sh --bench): skipped"
  row 4 "--compact against gltfpack" "skipped: no gltfpack" "" "" "<= 1.2" ""
fi

echo "== 7. shell-heavy and solid-heavy models; 5. the keyword deck against a plain parser (load $(load))"
"$build/bench/quarvis-bench" --work "$work" --sizes 1000000 --decks keyword-sparse --states 6 --repeat "$runs" \
  --stages step0-deck,step0,step1-st,step1 | tee "$work/shell.txt"
"$build/bench/quarvis-bench" --work "$work" --sizes 1190000 --decks solid-sparse --states 6 --repeat "$runs" \
  --stages step0,step1-st,step1 | tee "$work/solid.txt"
deck=$(ls "$work"/vehicle_1000000_s6_keyword-sparse.dyn)
: > "$work/plain-keyword.txt"
for ((r = 0; r < runs; ++r)); do timed "$work/plain-keyword.txt" "$build/bench/quarvis-plain-keyword" "$deck"; done
plain_kw=$(awk 'NR == 1 || $1 < m { m = $1 } END { print m }' "$work/plain-keyword.txt")
deck_s=$(awk '$1 == "step0-deck" { print $5 }' "$work/shell.txt")
row 5 "Step 0 of the 1M keyword deck, model file written" "$deck_s s" "plain parser $plain_kw s" \
  "$(ratio "$deck_s" "$plain_kw")" "<= 1" "$(met "$(ratio "$deck_s" "$plain_kw")" 1)"
for model in shell solid; do
  file=$work/$model.txt
  name=$([ "$model" = shell ] && echo "shell-heavy 1M" || echo "solid-heavy 1.19M")
  st=$(awk '$1 == "step1-st" { print $5 }' "$file")
  row 7 "static Step 1, $name" "$st s" "" "" "<= 1.5 s" "$(met "$st" 1.5)"
  s0=$(awk '$1 == "step0" { print $7 }' "$file")
  row 7 "Step 0 with the history, $name" "$s0 MB/s" "" "" ">= 400 MB/s" "$(met 400 "$s0")"
  s1=$(awk '$1 == "step1" { printf "%.1f", $9 / $5 }' "$file")
  row 7 "dynamic Step 1, $name (MB/s of scene)" "$s1 MB/s" "" "" ">= 300 MB/s" "$(met 300 "$s1")"
done

echo
echo "== Targets ($(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores; medians of $runs runs, fastest for items 5 and 7)"
printf '| item | work | figure | floor or peer | ratio | target | | load |\n|---|---|---|---|---|---|---|---|\n'
awk -F'\t' '{ printf "| %s | %s | %s | %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5, $6, $7, $8 }' "$summary"
