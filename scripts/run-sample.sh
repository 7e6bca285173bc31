#!/usr/bin/env bash
# Installs what the project needs, builds the command line and converts the
# bundled sample crash model into a morphing VRML scene and its page. Outputs
# go to sample-output/ (the sample itself stays as it is). Only the program
# `quarvis` is built; scripts/test.sh builds the rest into the same folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD_TARGETS=quarvis scripts/build.sh
build=${BUILD_DIR:-build}
out=sample-output
mkdir -p "$out"
cp samples/crash_tube/crash_tube.dyn samples/crash_tube/crash_tube.tme "$out/"
"$build/quarvis" convert "$out/crash_tube.dyn" --history "$out/crash_tube.tme"
