#!/usr/bin/env bash
# Runs the scene checker on the hand-made fixtures: the good scenes must pass,
# and every broken scene must fail for its own reason. Broken scenes are the
# committed broken_* fixtures plus one-line edits of the good VRML and X3D
# fixtures made here, each introducing a single fault.
#
# Usage: bash tests/browser/self-test.sh   (after 'npm ci' at the repository root)
set -u

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
checker="$here/check-scene.mjs"
fixtures="$here/fixtures"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if ! (cd "$here/../.." && node -e 'require.resolve("x_ite-node")') 2>/dev/null; then
  echo "self-test FAIL: x_ite-node is not installed; run 'npm ci' at the repository root"
  exit 1
fi

failures=0
fail() {
  echo "self-test FAIL: $*"
  failures=$((failures + 1))
}

# run EXPECTED_STATUS LABEL ARGS... : runs the checker, output in $work/LABEL.out
run() {
  local expected="$1" label="$2"
  shift 2
  node "$checker" "$@" >"$work/$label.out" 2>&1
  local status=$?
  if [ "$status" -ne "$expected" ]; then
    fail "$label: checker exited $status, expected $expected"
    sed 's/^/    /' "$work/$label.out"
  fi
}

# The report block of one file: its ok/FAIL line and the problem lines below.
block() {
  awk -v file="$2" '
    /^(ok  |FAIL) / { inside = (index($0, " " file " (") > 0) }
    /^scene check:/ { inside = 0 }
    inside' "$work/$1.out"
}

expect_ok() {
  block "$1" "$2" | grep -q '^ok ' || {
    fail "$1: $2 did not pass"
    block "$1" "$2" | sed 's/^/    /'
  }
}

expect_fail() {
  local out
  out="$(block "$1" "$2")"
  if ! grep -q '^FAIL ' <<<"$out"; then
    fail "$1: $2 was not reported as failing"
  elif ! grep -qF -- "$3" <<<"$out"; then
    fail "$1: $2 failed without the message '$3'"
    sed 's/^/    /' <<<"$out"
  fi
}

# variant NAME SOURCE SED_SCRIPT : a copy of fixtures/SOURCE with one edit
variant() {
  local target="$work/$1"
  sed -e "$3" "$fixtures/$2" >"$target"
  cmp -s "$target" "$fixtures/$2" && fail "variant $1: the edit changed nothing"
  variants+=("$target")
}

# Usage errors stop before anything is loaded.
run 2 usage-no-file
run 2 usage-bad-count --expect-parts two "$fixtures/two_parts.wrl"

# The good scenes pass every check, and so does the VRML scene made static
# (no interpolators, no deletion scripts, none of their routes).
variants=()
variant static.wrl two_parts.wrl '/DEF part_[A-Za-z]*_Morph CoordinateInterpolator/,/^\t\t\t\t}/d; /DEF AllDeleteScript Group/,/^ROUTE Clock/{/^ROUTE/!d}; /_Morph\./d; /_DELETE\./d'
run 0 good --script-checks --expect-parts 2 "$fixtures/two_parts.wrl" "$fixtures/two_parts.x3d" "$work/static.wrl"
expect_ok good "$fixtures/two_parts.wrl"
expect_ok good "$fixtures/two_parts.x3d"
expect_ok good "$work/static.wrl"
grep -q 'CoordinateInterpolator\|_DELETE' "$work/static.wrl" && fail "static.wrl still has interpolators or deletion scripts"

run 1 wrong-count --expect-parts 3 "$fixtures/two_parts.x3d"
expect_fail wrong-count "$fixtures/two_parts.x3d" "numberOfParts is 2, expected 3"

# Broken scenes, each with one fault. The good scene last shows that a
# failed file leaves nothing behind for the next one.
variants=()
variant unknown_node.wrl two_parts.wrl 's/DEF part_Door_Detect Collision/DEF part_Door_Detect Colision/'
variant bad_route_field.wrl two_parts.wrl 's/ROUTE part_Roof_BodyVisible.output TO/ROUTE part_Roof_BodyVisible.outpt TO/'
variant missing_route.wrl two_parts.wrl '/ROUTE part_Roof_BodyVisible.output TO part_Roof_BodySwitch.whichChoice/d'
variant unlisted_part.wrl two_parts.wrl "s/numberOfParts = 2;/numberOfParts = 1;/; /partName\[1\] = 'part_Roof';/d"
variant morph_size.wrl two_parts.wrl 's/0.5 2 -0.25, 1.5 3 0/0.5 2 -0.25/'
variant no_reverse.wrl two_parts.wrl 's/fraction_changed = 1.0 - value;/fraction_changed = value;/'
variant half_clock.wrl two_parts.wrl 's/else fraction_changed = value;/else fraction_changed = value * 0.5;/'
variant wrong_name.wrl two_parts.wrl "s/if (value == TRUE) partName = 'part_Roof';/if (value == TRUE) partName = 'part_Door';/"
variant three_states.wrl two_parts.wrl '0,/field SFInt32 number 2/s//field SFInt32 number 3/'
variant delete_inverted.wrl two_parts.wrl 's/if (value <= deleteFraction) output = 0;/if (value <= deleteFraction) output = 1;/'
variant script_error.wrl two_parts.wrl 's/if (value > deleteFraction) output = 1;/if (value > deleteFraction) output = undefinedName;/'
variant bad_route_field.x3d two_parts.x3d '0,/toField="whichChoice"/s//toField="whichChoise"/'
variant name_not_shown.x3d two_parts.x3d 's/PartNameText = value;/PartNameText = "";/'
variant no_morph.x3d two_parts.x3d 's/ DEF="part_Roof_Morph"//; /toNode="part_Roof_Morph"/d; /fromNode="part_Roof_Morph"/d'

run 1 broken --script-checks --expect-parts 2 \
  "$fixtures/broken_route.wrl" "$fixtures/broken_syntax.x3d" "${variants[@]}" "$fixtures/two_parts.wrl"
expect_fail broken "$fixtures/broken_route.wrl" "Unknown named or imported node 'ClockControll'"
expect_fail broken "$fixtures/broken_syntax.x3d" "malformed XML"
expect_fail broken "$work/unknown_node.wrl" "Unknown node type or proto 'Colision'"
expect_fail broken "$work/bad_route_field.wrl" "Unknown field 'outpt'"
expect_fail broken "$work/missing_route.wrl" "missing ROUTE part_Roof_BodyVisible.output TO part_Roof_BodySwitch.whichChoice"
expect_fail broken "$work/unlisted_part.wrl" "part 'part_Roof' (DEF part_Roof_BodySwitch) is not listed in InputData"
expect_fail broken "$work/morph_size.wrl" "part_Roof_Morph has 3 keys and 5 key values"
expect_fail broken "$work/no_reverse.wrl" "ClockControl with IsReverse TRUE: fraction 0.25 gave fraction_changed 0.25, expected 0.75"
expect_fail broken "$work/half_clock.wrl" "part_Door_Coordinate point"
expect_fail broken "$work/wrong_name.wrl" "isOver TRUE on part_Roof_BodyTouch: part_Roof_TextVisible.partName is 'part_Door', expected 'part_Roof'"
expect_fail broken "$work/name_not_shown.x3d" "isOver TRUE on part_Door_BodyTouch: ViewPartName.PartNameText is '', expected 'part_Door'"
expect_fail broken "$work/three_states.wrl" "part_Door_BodySwitch.whichChoice is 2, expected 0"
expect_fail broken "$work/delete_inverted.wrl" "part_Door_BodySwitch.whichChoice is 1, expected 0"
expect_fail broken "$work/script_error.wrl" "undefinedName is not defined"
expect_fail broken "$work/bad_route_field.x3d" "whichChoise"
expect_fail broken "$work/no_morph.x3d" "missing DEF part_Roof_Morph (the scene is dynamic)"
expect_ok broken "$fixtures/two_parts.wrl"

if [ "$failures" -eq 0 ]; then
  echo "scene checker self-test: all cases behaved as expected"
  exit 0
fi
echo "scene checker self-test: $failures case(s) misbehaved"
exit 1
