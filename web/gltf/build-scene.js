// Builds what the viewer draws from a Quarvis glTF document, as plain typed
// arrays (no three.js), so that it can run in a worker and be handed over
// whole: every part without a texture goes into one of two merged batches
// (faces, lines), its points in the root node's frame (the part node's own
// transform, the grid of a compact scene, applied here), a colour per
// vertex, its index, and its morph targets (null for a target that does
// not move it). The animation's samplers are read for the viewer to play.

import { GlbError, nodeMatrix, rawShorts, readAccessor, transformPoints } from "./glb.js";
import { frameWeights, framesFromIncrements, hasIncrements } from "./increments.js";
import { recoverIds, sceneIds } from "./ids.js";

// A scene this builder does not take (textures, several primitives): the
// viewer then loads it with three.js's loader.
export class Unsupported extends Error {
  name = "Unsupported";
}

const srgb = (c) => Math.round(255 * (c <= 0.0031308 ? 12.92 * c : 1.055 * Math.pow(c, 1 / 2.4) - 0.055));

// The record the viewer needs; `transfer` lists its buffers. progress(done,
// total) is called as parts are built.
export function buildScene(json, views, progress = () => {}) {
  // Geometry is read once per accessor; the animation's key times, shared
  // by every sampler, are kept.
  const accessor = (i, asIntegers, into) => readAccessor(json, views, i, asIntegers, into);
  const cache = new Map();
  const shared = (i) => {
    if (!cache.has(i)) cache.set(i, readAccessor(json, views, i));
    return cache.get(i);
  };
  accessor.count = (i) => json.accessors[i].count;
  accessor.json = json;
  accessor.views = views;
  const sceneIndex = json.scene ?? 0;
  const rootIndex = json.scenes?.[sceneIndex]?.nodes?.[0];
  const root = json.nodes?.[rootIndex];
  if (!root) throw new GlbError("the scene has no root node");
  const children = (root.children ?? []).map((i) => [i, json.nodes[i]]);
  const partEntries = children.filter(([, n]) => n.extras && n.extras.part !== undefined);

  const parts = [];
  const faces = [], lines = [];
  // Ids for picking: the parts' meshes take their share of the scene's
  // streams in node order.
  accessor.ids = sceneIds(json, views);
  accessor.idJobs = [];
  let nodeAt = 0, elementAt = 0;
  for (const [nodeIndex, node] of partEntries) {
    const mesh = node.mesh !== undefined ? json.meshes[node.mesh] : null;
    const part = { name: node.name ?? "", extras: node.extras, nodeIndex, batch: -1, weights: [] };
    parts.push(part);
    if (!mesh) continue;
    if (mesh.primitives.length !== 1) throw new Unsupported("a part with several primitives");
    const primitive = mesh.primitives[0];
    const material = json.materials?.[primitive.material] ?? {};
    if (material.pbrMetallicRoughness?.baseColorTexture || material.emissiveTexture)
      throw new Unsupported("a textured part");
    const mode = primitive.mode ?? 4;
    if (mode !== 4 && mode !== 1) throw new Unsupported("a primitive of mode " + mode);
    part.weights = (mesh.weights ?? (primitive.targets ?? []).map(() => 0)).slice();
    (mode === 4 ? faces : lines).push({ part, node, primitive, material, nodeAt, elementAt });
    nodeAt += accessor.count(primitive.attributes.POSITION);
    const corners = mode === 4 ? 3 : 2;
    elementAt += Math.floor((primitive.indices !== undefined ? accessor.count(primitive.indices)
                                                             : accessor.count(primitive.attributes.POSITION)) / corners);
  }
  const batches = [];
  let done = 0;
  const total = faces.length + lines.length;
  const resultNames = (json.scenes?.[sceneIndex]?.extras?.results ?? []).map((r) => r.name);
  for (const [list, isLines] of [[faces, false], [lines, true]]) {
    if (list.length === 0) continue;
    const batch = buildBatch(list, isLines, batches.length, accessor, () => progress(++done, total));
    batch.values = readValues(list, batch.parts, resultNames, json, accessor);
    batches.push(batch);
  }
  const animation = readAnimation(json, accessor, shared, new Map(parts.map((p, i) => [p.nodeIndex, i])));
  const box = modelBox(batches, parts, animation);
  const cameras = children
    .filter(([, n]) => n.camera !== undefined)
    .map(([, n]) => ({ name: n.name ?? "", matrix: nodeMatrix(n) }));
  // The arrays the page draws from at first (every part shown, at the
  // first frame's base positions), made here rather than on the page's
  // thread.
  for (const b of batches) {
    b.positions = b.base.slice();
    b.index = b.allIndices.slice();
  }
  const transfer = [];
  for (const b of batches) {
    transfer.push(b.base.buffer, b.colours.buffer, b.allIndices.buffer, b.positions.buffer, b.index.buffer,
                  ...b.values.map((v) => v.data.buffer));
    if (b.targetData) transfer.push(b.targetData.buffer);
    for (const p of b.parts) for (const ids of [p.nodeIds, p.elementIds]) if (ids) transfer.push(ids.buffer);
  }
  return {
    record: {
      parts, batches, animation, box, cameras,
      rootMatrix: nodeMatrix(root),
      sceneExtras: json.scenes?.[sceneIndex]?.extras ?? {},
    },
    transfer,
    // The parts' ids from the scene's streams, made once the record has
    // gone (recovering a compact scene's takes a while): { list: [{ batch,
    // entry, nodeIds, elementIds, elementIdsFrom }] for attachIds, transfer }.
    recoverIds: () => recoverIds(accessor.ids, accessor.idJobs),
  };
}

function buildBatch(list, isLines, batchIndex, accessor, step) {
  const entries = [];
  let vertexCount = 0, indexCount = 0;
  for (const { part, primitive } of list) {
    const count = accessor.count(primitive.attributes.POSITION);
    const indices = primitive.indices !== undefined ? accessor.count(primitive.indices) : count;
    entries.push({ vStart: vertexCount, vCount: count, iStart: indexCount, iCount: indices, targets: [], part });
    vertexCount += count;
    indexCount += indices;
  }
  const base = new Float32Array(3 * vertexCount);
  const colours = new Uint8Array(3 * vertexCount);
  const allIndices = new Uint32Array(indexCount);
  // Every target that may move a part, in one buffer of the batch (the
  // targets are views of it): one buffer handed over rather than thousands,
  // which the page would take long to receive. A target whose bounds are
  // all zero moves nothing and takes no room.
  const moves = (a) => !(a.min && a.max && [...a.min, ...a.max].every((x) => x === 0));
  let targetSize = 0;
  list.forEach(({ primitive }, k) => {
    for (const target of primitive.targets ?? [])
      if (target.POSITION !== undefined && moves(accessor.json.accessors[target.POSITION])) targetSize += 3 * entries[k].vCount;
  });
  const targetData = new Float32Array(targetSize);
  const increments = hasIncrements(accessor.json.animations?.[0]?.extras);
  let targetAt = 0;
  list.forEach(({ part, node, primitive, material, nodeAt, elementAt }, k) => {
    const e = entries[k];
    const m = nodeMatrix(node);
    const points = base.subarray(3 * e.vStart, 3 * (e.vStart + e.vCount));
    accessor(primitive.attributes.POSITION, false, points);
    transformPoints(points, m, false);
    for (const target of primitive.targets ?? []) {
      if (target.POSITION === undefined || !moves(accessor.json.accessors[target.POSITION])) {
        e.targets.push(null);
        continue;
      }
      const t = targetData.subarray(targetAt, targetAt + 3 * e.vCount);
      accessor(target.POSITION, false, t);
      if (transformPoints(t, m, true)) {
        e.targets.push(t);
        targetAt += t.length;
      } else {
        e.targets.push(null);
      }
    }
    if (increments) framesFromIncrements(e.targets);
    const [r, g, b] = (material.pbrMetallicRoughness?.baseColorFactor ?? [1, 1, 1]).map(srgb);
    for (let i = 3 * e.vStart, end = 3 * (e.vStart + e.vCount); i < end; i += 3) {
      colours[i] = r;
      colours[i + 1] = g;
      colours[i + 2] = b;
    }
    const index = primitive.indices !== undefined ? accessor(primitive.indices, true).array
                                                  : Uint32Array.from({ length: e.iCount }, (_, i) => i);
    for (let i = 0; i < e.iCount; ++i) allIndices[e.iStart + i] = e.vStart + index[i];
    // Ids for picking: the node number of each vertex, the element of each
    // triangle or line (gltf_ids.h); a scene written before the streams
    // names its ids in the primitive's extras.
    if (accessor.ids) {
      accessor.idJobs.push({ batch: batchIndex, entry: k, nodeAt, elementAt, vertices: e.vCount, index,
                             corners: isLines ? 2 : 3 });
    } else {
      const ids = primitive.extras ?? {};
      if (ids.nodeIds !== undefined) e.nodeIds = accessor(ids.nodeIds, true).array;
      if (ids.elementIds !== undefined) {
        e.elementIds = accessor(ids.elementIds, true).array;
        e.elementIdsFrom = ids.elementIdsFrom ?? "";
      }
    }
    part.batch = batchIndex;
    part.entry = k;
    step();
  });
  for (const e of entries) delete e.part;
  return { isLines, base, colours, allIndices, parts: entries, targetData };
}

// The raw values of the scene's results (scene extras.results, by name) for
// the parts of a batch: per result one array, each covered part's values
// frame after frame (vCount values a frame) from its entry's valueStarts[r];
// -1 for a part the result does not cover. A value is offset + scale ×
// the item: compact scenes' normalized shorts stay shorts (half the memory,
// no pass over them here), scaled by the result's min and max.
function readValues(list, entries, names, json, accessor) {
  const ranges = json.scenes?.[json.scene ?? 0]?.extras?.results ?? [];
  const values = [];
  names.forEach((name, r) => {
    let size = 0;
    const sources = list.map(({ primitive }, k) => {
      const at = (primitive.extras?.results ?? []).find((x) => x.name === name)?.accessor;
      if (at === undefined) return -1;
      const count = accessor.count(at);
      if (count % Math.max(entries[k].vCount, 1) !== 0)
        throw new GlbError(`result ${name}: accessor ${at} holds ${count} values, not a whole number of frames of ${entries[k].vCount} vertices`);
      size += count;
      return at;
    });
    for (const e of entries) (e.valueStarts ??= [])[r] = -1;
    if (size === 0) return;
    const min = ranges[r].min, span = ranges[r].max - ranges[r].min;
    const shorts = sources.map((at) => (at < 0 ? null : rawShorts(json, accessor.views, at)));
    const quantized = sources.every((at, k) => at < 0 || shorts[k]);
    const data = quantized ? new Uint16Array(size) : new Float32Array(size);
    let start = 0;
    sources.forEach((at, k) => {
      if (at < 0) return;
      entries[k].valueStarts[r] = start;
      const a = json.accessors[at];
      const read = shorts[k] ?? accessor(at).array;
      if (!quantized && a.normalized && a.componentType === 5123)
        for (let i = 0; i < read.length; ++i) data[start + i] = min + read[i] * span;
      else data.set(read, start);
      start += read.length;
    });
    values.push({ name, index: r, data, offset: quantized ? min : 0, scale: quantized ? span / 65535 : 1 });
  });
  return values;
}

// The animation's channels: per part, the morph weights (linear) and the
// scale that hides a deletion group (step); the key times of the weights
// and the frame times of the model in extras.
function readAnimation(json, accessor, shared, partOfNode) {
  const a = json.animations?.[0];
  if (!a) return null;
  const channels = [];
  let duration = 0, keyTimes = null;
  for (const c of a.channels) {
    const sampler = a.samplers[c.sampler];
    const part = partOfNode.get(c.target.node);
    if (part === undefined || (c.target.path !== "weights" && c.target.path !== "scale")) continue;
    const input = shared(sampler.input).array;
    let output = accessor(sampler.output).array;
    if (c.target.path === "weights" && hasIncrements(a.extras)) {
      output = Float32Array.from(output);  // the accessor's array may be the file's bytes
      const n = output.length / input.length;
      for (let k = 0; k < input.length; ++k) frameWeights(output, k * n, n);
    }
    duration = Math.max(duration, input[input.length - 1] ?? 0);
    if (c.target.path === "weights" && !keyTimes) keyTimes = input;
    channels.push({ part, path: c.target.path, input, output, step: sampler.interpolation === "STEP" });
  }
  return { channels, duration, keyTimes: keyTimes ? Array.from(keyTimes) : [], extras: a.extras ?? {} };
}

// The box around every point in every frame in which its part is shown (a
// deletion group only up to its deletion time: its elements were deleted
// for flying apart), in the root's frame.
function modelBox(batches, parts, animation) {
  const lo = [Infinity, Infinity, Infinity], hi = [-Infinity, -Infinity, -Infinity];
  const extras = animation?.extras ?? {};
  for (const part of parts) {
    if (part.batch < 0) continue;
    const b = batches[part.batch], e = b.parts[part.entry];
    const until = part.extras.deleteTime ?? Infinity;
    const frames = [-1, ...(extras.keyFrames ?? []).filter((f) => extras.frameTimes[f] <= until)];
    const from = 3 * e.vStart, n = 3 * e.vCount;
    // The part's own box too (for picking): every frame it is shown in.
    const plo = [Infinity, Infinity, Infinity], phi = [-Infinity, -Infinity, -Infinity];
    const base = b.base;
    for (const f of frames) {
      const t = f >= 0 ? e.targets[f] : null;
      if (f >= 0 && !t) continue;
      for (let c = 0; c < 3; ++c) {
        let low = plo[c], high = phi[c];
        if (t) {
          for (let j = c; j < n; j += 3) {
            const v = base[from + j] + t[j];
            if (v < low) low = v;
            if (v > high) high = v;
          }
        } else {
          for (let j = c; j < n; j += 3) {
            const v = base[from + j];
            if (v < low) low = v;
            if (v > high) high = v;
          }
        }
        plo[c] = low;
        phi[c] = high;
      }
    }
    e.box = [...plo, ...phi];
    for (let c = 0; c < 3; ++c) {
      lo[c] = Math.min(lo[c], plo[c]);
      hi[c] = Math.max(hi[c], phi[c]);
    }
  }
  return lo[0] <= hi[0] ? { min: lo, max: hi } : null;
}
