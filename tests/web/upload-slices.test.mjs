#!/usr/bin/env node
// The glTF viewer's uploads in slices (web/gltf/upload.js), against a
// stand-in WebGL context that keeps each buffer's bytes: what the GPU side
// holds after the first upload and after changes equals the arrays, large
// arrays go up a slice at a time, small ones are left to three.js, and two
// contexts keep their own queues.
//
// Usage: node tests/web/upload-slices.test.mjs

import { test } from "node:test";
import assert from "node:assert/strict";
import { kSliceBytes, markChanged, uploadInSlices, uploadSome, uploadsPending } from "../../web/gltf/upload.js";

// A WebGL context that keeps what is uploaded to each buffer.
function fakeContext() {
  const gl = {
    ARRAY_BUFFER: 0x8892, ELEMENT_ARRAY_BUFFER: 0x8893,
    ARRAY_BUFFER_BINDING: 0x8894, ELEMENT_ARRAY_BUFFER_BINDING: 0x8895,
    SYNC_GPU_COMMANDS_COMPLETE: 0x9117, SYNC_STATUS: 0x9114, SIGNALED: 0x9119,
    bound: new Map(), subData: 0, wholeUploads: 0,
    createBuffer: () => ({ bytes: null }),
    bindBuffer(target, buffer) { this.bound.set(target, buffer); },
    getParameter(p) {
      return this.bound.get(p === this.ARRAY_BUFFER_BINDING ? this.ARRAY_BUFFER : this.ELEMENT_ARRAY_BUFFER) ?? null;
    },
    bufferData(target, data) {
      const buffer = this.bound.get(target);
      if (typeof data === "number") buffer.bytes = new Uint8Array(data);
      else {
        buffer.bytes = new Uint8Array(data.buffer, data.byteOffset, data.byteLength).slice();
        ++this.wholeUploads;
      }
    },
    bufferSubData(target, offset, data, srcOffset, length) {
      // A length of 0 sends the rest of the array, as WebGL 2 does.
      const part = data.subarray(srcOffset, length ? srcOffset + length : data.length);
      assert.ok(part.byteLength <= kSliceBytes, "a slice at most kSliceBytes");
      this.bound.get(target).bytes.set(new Uint8Array(part.buffer, part.byteOffset, part.byteLength), offset);
      ++this.subData;
    },
    bindVertexArray() {},
    fenceSync: () => ({}),
    flush() {},
    getSyncParameter() { return this.SIGNALED; },
    deleteSync() {},
  };
  return { gl, renderer: { getContext: () => gl, resetState() {} } };
}

// What three.js does at a geometry's first draw: a buffer for each array,
// filled with gl.bufferData.
function firstDraw(gl, arrays) {
  return arrays.map(([target, array]) => {
    const buffer = gl.createBuffer();
    gl.bindBuffer(target, buffer);
    gl.bufferData(target, array, 0x88e8);
    return buffer;
  });
}

const held = (buffer, array) => new Uint8Array(array.buffer, array.byteOffset, array.byteLength).every((b, i) => buffer.bytes[i] === b);
const attribute = (array) => ({ array, ranges: [], version: 0,
  addUpdateRange(start, count) { this.ranges.push([start, count]); },
  set needsUpdate(on) { if (on) ++this.version; } });

test("large arrays go up in slices, whole; small ones as three.js sends them", async () => {
  const { gl, renderer } = fakeContext();
  const positions = Float32Array.from({ length: 3 * 200_001 }, (_, i) => i * 0.5);
  const index = Uint32Array.from({ length: 700_003 }, (_, i) => (i * 7919) % 200_001);
  const colours = new Uint8Array(1000).fill(9);
  let buffers;
  await uploadInSlices(renderer, [() => (buffers = firstDraw(gl, [[gl.ARRAY_BUFFER, positions], [gl.ELEMENT_ARRAY_BUFFER, index]])),
                                  () => firstDraw(gl, [[gl.ARRAY_BUFFER, colours]])]);
  assert.equal(gl.wholeUploads, 1, "only the small array went up whole");
  assert.ok(held(buffers[0], positions) && held(buffers[1], index));
  assert.equal(gl.subData, Math.ceil(positions.byteLength / kSliceBytes) + Math.ceil(index.byteLength / kSliceBytes));
  assert.equal(uploadsPending(renderer), false);

  // A frame's changes: a range of the positions, then all of the index.
  const position = attribute(positions), indices = attribute(index);
  positions.fill(-1, 3 * 150_000, 3 * 190_000);
  index.reverse();
  markChanged(position, 3 * 150_000, 3 * 40_000);
  markChanged(indices);
  assert.equal(position.version + indices.version, 0, "not left to three.js");
  assert.ok(uploadsPending(renderer));
  // With no time to spare, one slice a call.
  let calls = 0;
  const before = gl.subData;
  while (!uploadSome(renderer, 0)) ++calls;
  assert.equal(gl.subData - before, calls + 1);
  assert.ok(calls >= 3);
  assert.ok(held(buffers[0], positions) && held(buffers[1], index));

  // No parts shown: an index of no elements sends nothing.
  markChanged(indices, 0, 0);
  assert.equal(uploadsPending(renderer), false);

  // A small array's change goes to three.js, with its range.
  const small = attribute(colours);
  markChanged(small, 10, 5);
  assert.deepEqual(small.ranges, [[10, 5]]);
  assert.equal(small.version, 1);
  assert.equal(uploadsPending(renderer), false);
});

test("each context keeps its own queue", async () => {
  const a = fakeContext(), b = fakeContext();
  const big = () => new Float32Array(kSliceBytes / 2);
  const arrays = [big(), big()];
  const buffers = [];
  await uploadInSlices(a.renderer, [() => buffers.push(...firstDraw(a.gl, [[a.gl.ARRAY_BUFFER, arrays[0]]]))]);
  await uploadInSlices(b.renderer, [() => buffers.push(...firstDraw(b.gl, [[b.gl.ARRAY_BUFFER, arrays[1]]]))]);
  arrays[1].fill(3);
  markChanged(attribute(arrays[1]));
  assert.equal(uploadsPending(a.renderer), false);
  assert.ok(uploadSome(a.renderer), "nothing of the other context's");
  assert.ok(!held(buffers[1], arrays[1]));
  assert.ok(uploadSome(b.renderer));
  assert.ok(held(buffers[1], arrays[1]));
});
