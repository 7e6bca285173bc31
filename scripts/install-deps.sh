#!/usr/bin/env bash
# Installs the Debian packages the project needs to build and test
# (scripts/install-deps.sh --bench: and to run the benchmarks).
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev
  libxml2-utils
  nlohmann-json3-dev libmeshoptimizer-dev
  qt6-base-dev qt6-webengine-dev libgl-dev
  xvfb xauth
  chromium
  clang libclang-rt-dev  # fuzz/run.sh: libFuzzer and the sanitizers' runtimes
)
# --bench: also what the benchmarks compare against (gltfpack, the peer of
# the compact glTF scene in bench/gltf-compact-bench.sh); the tests need none.
if [ "${1:-}" = "--bench" ]; then
  packages+=(gltfpack)
fi
# Node.js runs the browser checks of the scenes; machines that bring their
# own Node.js keep it.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
