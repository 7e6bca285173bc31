#!/usr/bin/env bash
# Builds the fuzz targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs one or all of them for a given time, each with its own corpus.
#   fuzz/run.sh [TARGET|all] [SECONDS]      e.g. fuzz/run.sh fuzz_deck 600
# New crashing inputs land in fuzz/crashes/; copy them into
# tests/fuzz_regressions/TARGET/ so the normal test suite replays them.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-all}
seconds=${2:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQUARVIS_FUZZ=ON -DQUARVIS_BUILD_TESTS=OFF \
  -DQUARVIS_BUILD_BENCH=OFF -DQUARVIS_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(fuzz_deck fuzz_deck_history fuzz_keyword_deck fuzz_step1 fuzz_d3plot)
[ "$target" = all ] || targets=("$target")
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"
mkdir -p fuzz/crashes
for t in "${targets[@]}"; do
  # Absolute paths: the targets work in a scratch folder of their own.
  corpus=$PWD/build-fuzz/corpus/$t
  mkdir -p "$corpus"
  cp -n fuzz/seeds/$t/* "$corpus/" 2>/dev/null || true
  echo "== $t for ${seconds}s"
  build-fuzz/fuzz/$t "$corpus" -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=4096 \
    -artifact_prefix=$PWD/fuzz/crashes/$t- -print_final_stats=1 2>&1 | tail -20
done
