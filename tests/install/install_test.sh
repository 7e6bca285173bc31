#!/usr/bin/env bash
# The install rule: cmake --install into a temporary prefix, then the
# installed program converts and publishes the bundled sample (VRML with
# X_ITE, glTF with three.js) from a folder of its own, reading the viewers'
# files from the prefix, not from the source tree.
#
#   install_test.sh BUILD_DIR SOURCE_DIR [--gui]
set -euo pipefail
build=$1 source=$2 gui=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix data=$work/prefix/share/quarvis
fail() { echo "install_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "install failed"; }
[ -x "$prefix/bin/quarvis" ] || fail "bin/quarvis not installed"
if [ "$gui" = --gui ]; then [ -x "$prefix/bin/quarvis-gui" ] || fail "bin/quarvis-gui not installed"; fi
# Every file of web/, in its folder.
(cd "$source/web" && find . -type f) | while read -r f; do
  cmp -s "$source/web/$f" "$data/web/$f" || fail "web/$f not installed as it is"
done
for f in x_ite/x_ite.min.js x_ite/x_ite.css x_ite/assets/lib/mikktspace_bg.wasm x_ite/assets/linetype/linetypes.png \
         three/build/three.module.js \
         three/examples/jsm/loaders/GLTFLoader.js uplot/dist/uPlot.esm.js; do
  [ -f "$data/$f" ] || fail "share/quarvis/$f not installed"
done

# A mark in every installed viewer file, so that the published copies tell
# where they were read from.
mark="/* installed copy */"
find "$data/web" -type f \( -name '*.js' -o -name '*.mjs' -o -name '*.css' \) -exec sh -c 'printf "\n%s\n" "$1" >>"$2"' _ "$mark" {} \;

run=$work/run
mkdir -p "$run"
cp "$source/samples/crash_tube/crash_tube.dyn" "$source/samples/crash_tube/crash_tube.tme" "$run/"
cd "$run"
unset QUARVIS_WEB_DIR QUARVIS_XITE_DIR QUARVIS_THREE_DIR
"$prefix/bin/quarvis" convert crash_tube.dyn --history crash_tube.tme >/dev/null
"$prefix/bin/quarvis" publish crash_tube >/dev/null
"$prefix/bin/quarvis" step1 crash_tube --history crash_tube.tme --format gltf >/dev/null
"$prefix/bin/quarvis" publish crash_tube --gltf --output gltf_web >/dev/null

for folder in crash_tube_web gltf_web; do
  [ -f "$folder/index.html" ] || fail "$folder/index.html missing"
  copied=0
  while read -r f; do
    grep -qF "$mark" "$f" || fail "$f was not read from the prefix"
    copied=$((copied + 1))
  done < <(find "$folder/viewer" -maxdepth 1 -type f \( -name '*.js' -o -name '*.mjs' -o -name '*.css' \))
  [ "$copied" -gt 0 ] || fail "$folder/viewer holds no viewer file"
done
[ -f crash_tube_web/crash_tube.wrl ] && [ -f crash_tube_web/viewer/x_ite/x_ite.min.js ] || fail "VRML folder incomplete"
[ -f gltf_web/crash_tube.glb ] && [ -f gltf_web/viewer/three/build/three.module.js ] && [ -f gltf_web/viewer/uplot/dist/uPlot.esm.js ] || fail "glTF folder incomplete"
echo "install_test: installed to a prefix, converted and published the sample with the installed program"
