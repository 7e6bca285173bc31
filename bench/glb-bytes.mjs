#!/usr/bin/env node
// Where the bytes of binary glTF scenes go: the JSON chunk, and the binary
// chunk's stored (for a meshopt-coded view, coded) bytes by what reads them
// (indices, positions, morph targets, colours, result values, animation,
// the ids for picking; a
// view that accessors of several kinds share split in proportion to the
// bytes each reads);
// the counts of views and accessors; and the position precision: the step
// of the integer grid (the part node's scale times the dequantizing factor)
// or "float".
//
// Usage: node bench/glb-bytes.mjs SCENE.glb...

import { readFileSync } from "node:fs";

const kinds = ["json", "indices", "positions", "targets", "colours", "results", "animation", "other", "ids"];
console.log(["scene", "bytes", ...kinds, "views", "accessors", "step"].join("\t"));
for (const file of process.argv.slice(2)) {
  const bytes = readFileSync(file);
  const jsonLength = bytes.readUInt32LE(12);
  const doc = JSON.parse(bytes.subarray(20, 20 + jsonLength).toString("utf8"));
  const accessors = doc.accessors ?? [], views = doc.bufferViews ?? [];
  // Per view: the bytes each kind reads from it (an accessor counted once).
  const readers = views.map(() => new Map());
  const seen = new Set();
  const itemBytes = (a) => ({ 5120: 1, 5121: 1, 5122: 2, 5123: 2 }[a.componentType] ?? 4) *
    ({ SCALAR: 1, VEC2: 2, VEC3: 3, VEC4: 4 }[a.type] ?? 16);
  const add = (v, kind, size) => {
    if (v !== undefined) readers[v].set(kind, (readers[v].get(kind) ?? 0) + size);
  };
  const mark = (a, kind) => {
    if (a === undefined || seen.has(a)) return;
    seen.add(a);
    const accessor = accessors[a];
    add(accessor.bufferView, kind, accessor.count * itemBytes(accessor));
    if (accessor.sparse) {
      add(accessor.sparse.indices.bufferView, kind, accessor.sparse.count * 4);
      add(accessor.sparse.values.bufferView, kind, accessor.sparse.count * itemBytes(accessor));
    }
  };
  const quantized = [];
  for (const mesh of doc.meshes ?? [])
    for (const p of mesh.primitives) {
      mark(p.indices, "indices");
      mark(p.attributes.POSITION, "positions");
      mark(p.attributes.COLOR_0, "colours");
      for (const t of p.targets ?? []) {
        mark(t.POSITION, "targets");
        mark(t.COLOR_0, "colours");
      }
      for (const r of p.extras?.results ?? []) mark(r.accessor, "results");
      mark(p.extras?.nodeIds, "ids");
      mark(p.extras?.elementIds, "ids");
    }
  // The ids' streams of the whole scene (a scene written before them names
  // its ids per primitive, above).
  const sceneExtras = doc.scenes?.[doc.scene ?? 0]?.extras ?? {};
  for (const a of [...(sceneExtras.nodeIds ?? []), ...(sceneExtras.elementIds ?? [])]) mark(a, "ids");
  for (const node of doc.nodes ?? []) {
    if (node.mesh === undefined) continue;
    const p = doc.meshes[node.mesh].primitives[0];
    const a = accessors[p.attributes.POSITION];
    if (a.componentType === 5126) continue;
    const range = !a.normalized ? 1 : { 5120: 127, 5121: 255, 5122: 32767, 5123: 65535 }[a.componentType];
    quantized.push((node.scale?.[0] ?? 1) / range);
  }
  for (const animation of doc.animations ?? [])
    for (const s of animation.samplers) {
      mark(s.input, "animation");
      mark(s.output, "animation");
    }
  const sizes = Object.fromEntries(kinds.map((k) => [k, 0]));
  sizes.json = jsonLength;
  views.forEach((view, i) => {
    const coded = view.extensions?.EXT_meshopt_compression;
    const stored = coded ? coded.byteLength : view.byteLength;
    const read = [...readers[i].values()].reduce((x, y) => x + y, 0);
    if (read === 0) sizes.other += stored;
    for (const [kind, size] of readers[i]) sizes[kind] += Math.round((stored * size) / read);
  });
  const step = quantized.length === 0 ? "float"
    : Math.min(...quantized) === Math.max(...quantized) ? quantized[0].toPrecision(6)
    : `${Math.min(...quantized).toPrecision(6)}..${Math.max(...quantized).toPrecision(6)}`;
  console.log([file, bytes.length, ...kinds.map((k) => sizes[k]), views.length, accessors.length, step].join("\t"));
}
