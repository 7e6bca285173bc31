#!/usr/bin/env node
// The coarse triangles of moving frames (web/gltf/coarse.js) with
// meshoptimizer's simplifier from three.js: a large part is simplified on
// its shape in its last frame (a flat sheet folded at the end keeps its
// fold), every part's triangles use its own vertices only, and a small
// part is drawn whole.
//
// Usage: node tests/web/coarse-faces.test.mjs

import { test } from "node:test";
import assert from "node:assert/strict";
import { MeshoptSimplifier } from "three/examples/jsm/libs/meshopt_simplifier.module.js";
import { coarseFaces, keepFaces, kCoarseMinTriangles } from "../../web/gltf/coarse.js";

// A flat n × n grid of quads at z = 0 from (x0, 0), two triangles a quad.
function grid(n, x0) {
  const points = [], triangles = [];
  for (let j = 0; j <= n; ++j) for (let i = 0; i <= n; ++i) points.push(x0 + i, j, 0);
  for (let j = 0; j < n; ++j)
    for (let i = 0; i < n; ++i) {
      const a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
      triangles.push(a, b, d, a, d, c);
    }
  return { points, triangles };
}

test("coarse triangles follow the last frame's folds, stay in their part, and leave small parts whole", async () => {
  await MeshoptSimplifier.ready;
  const sheet = grid(20, 0), small = grid(2, 30);
  assert.ok(small.triangles.length / 3 < kCoarseMinTriangles && sheet.triangles.length / 3 >= kCoarseMinTriangles);
  const base = new Float32Array([...sheet.points, ...small.points]);
  const sheetVertices = sheet.points.length / 3;
  const allIndices = new Uint32Array([...sheet.triangles, ...small.triangles.map((v) => v + sheetVertices)]);
  // The sheet is folded along x = 10 in its last frame (a roof shape);
  // an earlier frame and the small part do not move it.
  const fold = new Float32Array(sheet.points.length);
  for (let v = 0; v < sheetVertices; ++v) fold[3 * v + 2] = 10 - Math.abs(sheet.points[3 * v] - 10);
  const parts = [
    { vStart: 0, vCount: sheetVertices, iStart: 0, iCount: sheet.triangles.length, targets: [null, fold, null] },
    { vStart: sheetVertices, vCount: small.points.length / 3, iStart: sheet.triangles.length,
      iCount: small.triangles.length, targets: [] },
  ];
  const record = { batches: [{ isLines: true, parts: [] }, { isLines: false, base, allIndices, parts }] };
  const kept = keepFaces(record);
  assert.equal(kept.batch, 1);
  // The record's arrays are handed over to the page: the kept ones are copies.
  assert.notEqual(kept.allIndices.buffer, allIndices.buffer);
  const { batch, indices, starts, counts } = coarseFaces(kept, MeshoptSimplifier);
  assert.equal(batch, 1);
  assert.deepEqual([...starts], [0, counts[0]]);
  assert.equal(indices.length, counts[0] + counts[1]);

  const sheetPart = indices.subarray(0, counts[0]);
  assert.ok(sheetPart.length < sheet.triangles.length / 2, `${sheetPart.length / 3} of ${sheet.triangles.length / 3} triangles`);
  assert.ok(sheetPart.every((v) => v < sheetVertices), "the sheet's triangles use its own vertices");
  // No triangle crosses the fold: each lies on one side of x = 10.
  for (let i = 0; i < sheetPart.length; i += 3) {
    const xs = [0, 1, 2].map((k) => base[3 * sheetPart[i + k]]);
    assert.ok(xs.every((x) => x <= 10) || xs.every((x) => x >= 10), `triangle ${i / 3} crosses the fold: x ${xs}`);
  }
  assert.deepEqual([...indices.subarray(counts[0])], [...allIndices.subarray(sheet.triangles.length)]);
  // A batch of lines alone has nothing to simplify.
  assert.equal(keepFaces({ batches: [{ isLines: true, parts: [] }] }), null);
});
