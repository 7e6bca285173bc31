// The ids for picking (docs/gltf-results.md, "Ids for picking"): the
// scene's two streams (node ids per vertex, element ids per triangle or
// line, the parts' meshes one after the other) and each part's share of
// them. A compact scene ("idCoding": "predicted") stores what a prediction
// from the mesh misses, as running sums; the ids are recovered here with
// the same predictions the writer made (src/gltf/gltf_ids.cpp).

import { readAccessor } from "./glb.js";

// The scene's streams, or null when its extras have none (a scene that
// names ids per primitive instead).
export function sceneIds(json, views) {
  const extras = json.scenes?.[json.scene ?? 0]?.extras ?? {};
  if (!Array.isArray(extras.nodeIds) || !Array.isArray(extras.elementIds)) return null;
  const stream = (list) => {
    const arrays = list.map((i) => readAccessor(json, views, i, true).array);
    if (arrays.length === 1) return arrays[0];
    const out = new Uint32Array(arrays.reduce((n, a) => n + a.length, 0));
    let at = 0;
    for (const a of arrays) out.set(a, at), (at += a.length);
    return out;
  };
  return {
    nodes: stream(extras.nodeIds),
    elements: stream(extras.elementIds),
    from: extras.elementIdsFrom ?? "",
    predicted: extras.idCoding === "predicted",
  };
}

// Every part's ids, as views of the two streams (two buffers to hand
// over, however many parts): jobs [{ batch, entry, nodeAt, elementAt,
// vertices, index, corners }] (index: the part's own vertex numbers); ids:
// the scene's streams, taken over (null: nothing to do).
export function recoverIds(ids, jobs) {
  const list = [];
  if (!ids) return { list, transfer: [] };
  const { nodes, elements } = ids;
  // The misses: differences of the running sums, the whole stream at once.
  if (ids.predicted)
    for (const stream of [nodes, elements]) for (let i = stream.length - 1; i > 0; --i) stream[i] -= stream[i - 1];
  for (const { batch, entry, nodeAt, elementAt, vertices, index, corners } of jobs) {
    const primitives = Math.floor(index.length / corners);
    if (nodeAt + vertices > nodes.length || elementAt + primitives > elements.length)
      throw new Error(`the scene's ids end before those of part ${entry} of batch ${batch}`);
    const nodeIds = nodes.subarray(nodeAt, nodeAt + vertices);
    const elementIds = elements.subarray(elementAt, elementAt + primitives);
    if (ids.predicted) recover(nodeIds, elementIds, index, corners);
    list.push({ batch, entry, nodeIds, elementIds, elementIdsFrom: ids.from });
  }
  return { list, transfer: [nodes.buffer, elements.buffer] };
}

// Gives the batches' parts their ids (batches: the record's, or the
// viewer's made from them, in the same order).
export function attachIds(batches, list) {
  for (const { batch, entry, nodeIds, elementIds, elementIdsFrom } of list)
    Object.assign(batches[batch].parts[entry], { nodeIds, elementIds, elementIdsFrom });
}

// Primitives looked at around a vertex (as the writer does).
const kScan = 32;

// Work arrays, kept from part to part (a scene has hundreds of parts).
let firstOf = new Uint32Array(0), byVertex = new Uint32Array(0), fillAt = new Uint32Array(0);
let keys = new Float64Array(0), changes = new Uint32Array(0), used = new Uint8Array(0);
const grown = (a, n, Type) => (a.length >= n ? a : new Type(Math.max(n, 2 * a.length)));

function recover(nodeIds, elementIds, index, corners) {
  const vertices = nodeIds.length, primitives = elementIds.length, n = primitives * corners;
  // The primitives of each vertex, in index order: byVertex[firstOf[v] .. firstOf[v + 1]).
  firstOf = grown(firstOf, vertices + 1, Uint32Array);
  byVertex = grown(byVertex, n, Uint32Array);
  fillAt = grown(fillAt, vertices, Uint32Array);
  firstOf.fill(0, 0, vertices + 1);
  for (let i = 0; i < n; ++i) ++firstOf[index[i] + 1];
  for (let v = 0; v < vertices; ++v) firstOf[v + 1] += firstOf[v], (fillAt[v] = firstOf[v]);
  for (let t = 0, i = 0; t < primitives; ++t) for (let j = 0; j < corners; ++j, ++i) byVertex[fillAt[index[i]]++] = t;
  // Node ids, vertex after vertex: the fourth corner of a parallelogram
  // across an edge, else the latest vertex before sharing a primitive,
  // else the vertex before.
  for (let v = 0; v < vertices; ++v) {
    let predicted = 0, found = false, latest = -1;
    const end = Math.min(firstOf[v + 1], firstOf[v] + kScan);
    for (let q = firstOf[v]; q < end && !found; ++q) {
      const t = byVertex[q], c = corners * t;
      let o0 = -1, o1 = -1;
      for (let j = 0; j < corners; ++j) {
        const x = index[c + j];
        if (x === v) continue;
        if (o0 < 0) o0 = x;
        else if (o1 < 0) o1 = x;
      }
      if (o0 >= 0 && o0 < v && o0 > latest) latest = o0;
      if (o1 >= 0 && o1 < v && o1 > latest) latest = o1;
      if (corners !== 3 || o1 < 0 || o0 >= v || o1 >= v || o0 === o1) continue;
      const a = Math.min(o0, o1), b = Math.max(o0, o1);
      const to = Math.min(firstOf[a + 1], firstOf[a] + kScan);
      for (let r = firstOf[a]; r < to; ++r) {
        const u = byVertex[r];
        if (u === t) continue;
        let hasB = false, third = -1;
        for (let j = 3 * u; j < 3 * u + 3; ++j) {
          const x = index[j];
          if (x === b) hasB = true;
          else if (x !== a) third = x;
        }
        if (hasB && third >= 0 && third < v) {
          predicted = nodeIds[a] + nodeIds[b] - nodeIds[third];
          found = true;
          break;
        }
      }
    }
    if (!found) predicted = latest >= 0 ? nodeIds[latest] : v > 0 ? nodeIds[v - 1] : 0;
    nodeIds[v] += predicted;  // modulo 2^32, as the array stores it
  }
  // Element ids: the one before plus the change that last came with the
  // same change of the corners' node id sum (an open-addressed table of
  // them, fillAt most half full).
  let size = 64;
  while (size < 2 * primitives) size *= 2;
  keys = grown(keys, size, Float64Array);
  changes = grown(changes, size, Uint32Array);
  used = grown(used, size, Uint8Array);
  used.fill(0, 0, size);
  let lastSum = 0, last = 0;
  for (let t = 0, i = 0; t < primitives; ++t) {
    let sum = 0;
    for (let j = 0; j < corners; ++j, ++i) sum += nodeIds[index[i]];
    const key = sum - lastSum;
    let slot = (Math.imul((key | 0) ^ ((key / 4294967296) | 0), 0x9e3779b1) >>> 0) & (size - 1);
    while (used[slot] && keys[slot] !== key) slot = (slot + 1) & (size - 1);
    const id = (last + (used[slot] ? changes[slot] : 0) + elementIds[t]) >>> 0;
    elementIds[t] = id;
    used[slot] = 1;
    keys[slot] = key;
    changes[slot] = id - last;  // modulo 2^32, as the array stores it
    lastSum = sum;
    last = id;
  }
}
