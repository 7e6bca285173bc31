#!/usr/bin/env node
// The shared panel's arithmetic, without a browser: when a deletion group
// is gone (the frame after its deletion time, with the six-digit rounding
// of the time written), the time readout, and fitting a view so that every
// corner of the model's box is in the picture.
//
// Usage: node tests/web/panel-labels.test.mjs

import { test } from "node:test";
import assert from "node:assert/strict";
import { groupLabel, groupTimes, timeReadout, displayName } from "../../web/panel/labels.js";
import { boxCorners, fitDistance } from "../../web/panel/fit.js";

test("a deletion group is gone at the first frame after its deletion time", () => {
  const frames = [0, 4.97705, 9.954, 14.9808422, 19.96];
  const cases = [
    // deletion time, last frame shown, first frame gone
    [4.97705, 4.97705, 9.954], // at a frame: still there at it
    [4.97704, 4.97705, 9.954], // written with six digits, a hair below the frame
    [14.9808, 14.9808422, 19.96], // six digits of 14.9808422 round down
    [7, 4.97705, 9.954], // between frames
    [-1, NaN, 0], // gone from the start
    [25, 19.96, NaN], // never gone within the run
  ];
  for (const [deleteTime, lastShownTime, goneTime] of cases)
    assert.deepEqual(groupTimes(deleteTime, frames), { lastShownTime, goneTime }, String(deleteTime));
  assert.deepEqual(groupTimes(NaN, frames), { lastShownTime: NaN, goneTime: NaN });
  assert.equal(groupLabel({ goneTime: 9.954, lastShownTime: 4.977 }), "gone at t\u00a0=\u00a09.954");
  assert.equal(groupLabel({ goneTime: NaN, lastShownTime: 19.96 }), "gone after t\u00a0=\u00a019.96");
  assert.equal(groupLabel({ goneTime: NaN, lastShownTime: NaN, step: 4, name: "A_ts4" }), "gone at time step 4");
});

test("names and the time readout", () => {
  assert.equal(displayName("part_Projectile"), "Projectile");
  assert.equal(displayName("Projectile"), "Projectile");
  assert.equal(displayName("part_"), "part_");
  assert.equal(displayName("Tube.front"), "Tube_front");
  assert.equal(timeReadout(26.7449, 70.0279, ""), "t = 26.74 of 70.03");
  assert.equal(timeReadout(0.0005, 0.001, "s"), "t = 0.0005 of 0.001\u00a0s");
  assert.equal(timeReadout(0, NaN, ""), "t = 0");
});

test("a fitted view holds every corner of the box, just", () => {
  const corners = boxCorners([-10, -1, -1], [10, 1, 1]);
  const views = [
    // right, up, back (towards the eye), aspect
    [[1, 0, 0], [0, 1, 0], [0, 0, 1], 16 / 9],
    [[0, 0, -1], [0, 1, 0], [1, 0, 0], 16 / 9], // along the long side
    [[1, 0, 0], [0, 0, 1], [0, -1, 0], 0.5], // taller than wide
  ];
  const fov = Math.PI / 4;
  for (const [right, up, back, aspect] of views) {
    const { centre, distance } = fitDistance(corners, right, up, back, fov, aspect);
    assert.deepEqual(centre, [0, 0, 0]);
    const t = Math.tan(fov / 2);
    const tanH = aspect >= 1 ? t * aspect : t, tanV = aspect >= 1 ? t : t / aspect;
    let fill = 0;
    for (const c of corners) {
      const depth = distance - (c[0] * back[0] + c[1] * back[1] + c[2] * back[2]);
      const x = Math.abs(c[0] * right[0] + c[1] * right[1] + c[2] * right[2]) / (depth * tanH);
      const y = Math.abs(c[0] * up[0] + c[1] * up[1] + c[2] * up[2]) / (depth * tanV);
      assert.ok(depth > 0 && x <= 1 && y <= 1, `${back}: a corner outside (${x}, ${y})`);
      fill = Math.max(fill, x, y);
    }
    assert.ok(fill > 0.9, `${back}: the box fills the picture (${fill})`);
  }
});
