#!/usr/bin/env bash
# Converts the bundled sample into dynamic and static scenes, VRML and X3D,
# checks that the X3D files are well-formed XML and loads all four in the
# independent browser implementation, with the script checks.
# Usage: check-sample.sh QUARVIS_BINARY
set -euo pipefail
quarvis="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$here/../.."
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cp "$root/samples/crash_tube/crash_tube.dyn" "$root/samples/crash_tube/crash_tube.tme" "$work/"
"$quarvis" convert "$work/crash_tube.dyn" --history "$work/crash_tube.tme" --output "$work/dynamic" >/dev/null
"$quarvis" step1 "$work/dynamic" --static >/dev/null
cp "$work/dynamic.wrl" "$work/static.wrl"
"$quarvis" step1 "$work/dynamic" --static --format x3d >/dev/null
cp "$work/dynamic.x3d" "$work/static.x3d"
"$quarvis" step1 "$work/dynamic" --history "$work/crash_tube.tme" --format x3d >/dev/null
"$quarvis" step1 "$work/dynamic" --history "$work/crash_tube.tme" >/dev/null
xmllint --noout --nonet "$work/dynamic.x3d" "$work/static.x3d"
parts=$(sed -n 's/^[ \t]*numberOfParts = \([0-9]*\);.*/\1/p' "$work/dynamic.wrl")
cd "$root"
node tests/browser/check-scene.mjs --script-checks --expect-parts "$parts" \
  "$work/dynamic.wrl" "$work/static.wrl" "$work/dynamic.x3d" "$work/static.x3d"
