// The two merged batches the viewer draws (faces, lines), from the arrays
// of build-scene.js or of the three.js loader's nodes.
//
// Drawing. Software WebGL spends its time per vertex and per draw call, and
// three.js morphs on the GPU through a texture that holds every target.
// So every part without a texture is drawn in one of two merged batches
// (faces, lines), whose positions the viewer computes on the CPU when the
// time changes: the base positions plus the part's weighted targets, in the
// root's frame (the part node's own transform, the grid of a compact scene,
// is applied once at load). The part nodes stay in the scene graph, not
// drawn: the animation sets their weights and erosion scale, the panel their
// visibility, and a batch's index holds the triangles or lines of the parts
// shown, rebuilt when that set changes.

import { markChanged } from "./upload.js";
import * as THREE from "three";

// A fringe plot colours a vertex by its value through the colour map (a
// texture row) over [uMin, uMax]; a vertex the result does not cover
// (value kNoValue) keeps its part's colour. The map is looked up per
// fragment, so the colours between two vertices follow the values.
export const kNoValue = Math.fround(-1e30);  // as a Float32Array holds it
const kBatchVertexShader = `
attribute vec3 partColor;
attribute float value;
uniform float uFringe;
uniform float uMin;
uniform float uMax;
varying vec3 vColor;
varying vec3 vView;
varying float vT;
varying float vCovered;
void main() {
  vec4 view = modelViewMatrix * vec4(position, 1.0);
  vView = view.xyz;
  vColor = partColor;
#ifdef FRINGE
  vCovered = uFringe > 0.5 && value > -1e29 ? 1.0 : 0.0;
  vT = (value - uMin) / max(uMax - uMin, 1e-30);
#endif
  gl_Position = projectionMatrix * view;
}`;
const kFringeColour = `
uniform sampler2D uMap;
varying float vT;
varying float vCovered;
vec3 fringe(vec3 partColour) {
#ifdef FRINGE
  return vCovered > 0.5 ? texture2D(uMap, vec2(clamp(vT, 0.0, 1.0) * (255.0 / 256.0) + 0.5 / 256.0, 0.5)).rgb : partColour;
#else
  return partColour;
#endif
}`;

// Faces: flat shading from the screen-space derivatives (the scene has no
// normals), lit from the camera with an ambient share; lines unlit.
const kFaceFragmentShader = kFringeColour + `
varying vec3 vColor;
varying vec3 vView;
void main() {
  vec3 n = normalize(cross(dFdx(vView), dFdy(vView)));
  // A light a little above and left of the eye: a face turned to the
  // viewer is not lit full, so a white part stays shaded on the light
  // background.
  float lit = abs(dot(n, normalize(vec3(-0.35, 0.45, 1.0))));
  gl_FragColor = vec4(fringe(vColor) * (0.25 + 0.62 * lit), 1.0);
}`;
const kLineFragmentShader = kFringeColour + `
varying vec3 vColor;
void main() { gl_FragColor = vec4(fringe(vColor), 1.0); }`;

// The uniforms every batch shares: the result's range and colour map.
export function fringeUniforms(table) {
  const map = new THREE.DataTexture(table, table.length / 4, 1);
  map.magFilter = map.minFilter = THREE.LinearFilter;
  map.needsUpdate = true;
  return { uFringe: { value: 0 }, uMin: { value: 0 }, uMax: { value: 1 }, uMap: { value: map } };
}

// A batch from its arrays: { isLines, base, colours, allIndices, parts:
// [{ vStart, vCount, iStart, iCount, targets, valueStarts }], values:
// [{ name, index, data, offset, scale }] }, with its parts' nodes (what
// the animation and the panel set: visible, scale, weights); uniforms from
// fringeUniforms.
export function batchFromArrays(arrays, nodes, uniforms) {
  const { isLines, base, colours, allIndices } = arrays;
  // Given the index of every part shown (arrays.index), the parts start
  // shown; otherwise showBatch fills the index.
  const allShown = arrays.index?.length === allIndices.length;
  const parts = arrays.parts.map((p, k) => ({
    ...p, node: nodes[k], moving: p.targets.some(Boolean), shown: allShown, at: allShown ? p.iStart : -1,
  }));
  const geometry = new THREE.BufferGeometry();
  const position = new THREE.BufferAttribute(arrays.positions ?? base.slice(), 3).setUsage(THREE.DynamicDrawUsage);
  geometry.setAttribute("position", position);
  geometry.setAttribute("partColor", new THREE.BufferAttribute(colours, 3, true));
  const value = new THREE.BufferAttribute(new Float32Array(base.length / 3).fill(kNoValue), 1);
  geometry.setAttribute("value", value.setUsage(THREE.DynamicDrawUsage));
  const index = allShown ? arrays.index : new Uint32Array(allIndices.length);
  geometry.setIndex(new THREE.BufferAttribute(index, 1).setUsage(THREE.DynamicDrawUsage));
  geometry.setDrawRange(0, allShown ? allIndices.length : 0);
  const material = new THREE.ShaderMaterial({
    vertexShader: kBatchVertexShader,
    fragmentShader: isLines ? kLineFragmentShader : kFaceFragmentShader,
    side: THREE.DoubleSide,
    defines: {},
    uniforms: uniforms ?? fringeUniforms(new Uint8Array(8).fill(255)),
  });
  const mesh = isLines ? new THREE.LineSegments(geometry, material) : new THREE.Mesh(geometry, material);
  mesh.frustumCulled = false;
  return { mesh, parts, base, allIndices, shownParts: allShown ? [...parts] : [], isLines, moving: parts.some((p) => p.moving),
           values: arrays.values ?? [], valuesOf: "", drawCount: allShown ? allIndices.length : 0, coarse: null };
}

// Whether the batch's shaders colour by values at all: without a fringe
// plot the shaders leave the value and its lookup out (a software
// rasterizer spends a good share of a frame on them).
export function useFringe(batch, on) {
  const defines = batch.mesh.material.defines;
  if (Boolean(defines.FRINGE) === on) return;
  if (on) defines.FRINGE = 1;
  else delete defines.FRINGE;
  batch.mesh.material.needsUpdate = true;
}

// The values of a result (by name; "" none) at the parts' current weights,
// interpolated between frames as the positions are, into the batch's value
// attribute: the parts shown that the result covers, kNoValue elsewhere.
export function placeValues(batch, name) {
  const attribute = batch.mesh.geometry.attributes.value;
  const out = attribute.array;
  const result = batch.values.find((r) => r.name === name);
  if (!result) {
    if (batch.valuesOf === "") return;
    out.fill(kNoValue);
  } else {
    const { data, offset, scale } = result;
    for (const part of batch.parts) {
      if (!part.shown) continue;
      const from = part.vStart, n = part.vCount, to = from + n;
      const start = part.valueStarts?.[result.index] ?? -1;
      if (start < 0) {
        out.fill(kNoValue, from, to);
        continue;
      }
      // value = offset + scale × item, weighted: the items' weighted sum
      // scaled once.
      const weights = part.node.morphTargetInfluences;
      let first = true, total = 0;
      for (let k = 0; k < part.targets.length; ++k) {
        const w = weights[k];
        if (w === 0) continue;
        const at = start + k * n;
        if (first) for (let i = 0; i < n; ++i) out[from + i] = w * data[at + i];
        else for (let i = 0; i < n; ++i) out[from + i] += w * data[at + i];
        first = false;
        total += w;
      }
      if (first) (total = 1), out.set(data.subarray(start, start + n), from);
      if (scale !== 1 || offset !== 0)
        for (let i = from; i < to; ++i) out[i] = offset * total + scale * out[i];
    }
  }
  batch.valuesOf = result ? name : "";
  markChanged(attribute);
}

// A result's value at a batch vertex at its part's current weights;
// undefined where the result does not cover the part.
export function valueAt(batch, part, v, name) {
  const result = batch.values.find((r) => r.name === name);
  const start = result ? part.valueStarts?.[result.index] ?? -1 : -1;
  if (start < 0) return undefined;
  const weights = part.node.morphTargetInfluences, n = part.vCount, i = v - part.vStart;
  const { data, offset, scale } = result;
  let sum = 0, any = false;
  for (let k = 0; k < part.targets.length; ++k)
    if (weights[k]) (sum += weights[k] * (offset + scale * data[start + k * n + i])), (any = true);
  return any ? sum : offset + scale * data[start + i];
}

// A result's value at a batch vertex in every frame (the frames of the
// part's targets); null where the result does not cover the part.
export function valuesOverFrames(batch, part, v, name) {
  const result = batch.values.find((r) => r.name === name);
  const start = result ? part.valueStarts?.[result.index] ?? -1 : -1;
  if (start < 0) return null;
  const n = part.vCount, i = v - part.vStart;
  return part.targets.map((_, k) => result.offset + result.scale * result.data[start + k * n + i]);
}

// Rebuilds the index when the set of parts shown changed (the user's
// choice or the erosion); returns whether it did.
export function showBatch(batch) {
  let changed = false;
  for (const part of batch.parts) {
    const shown = part.node.visible && part.node.scale.x !== 0;
    if (shown !== part.shown) changed = true;
    part.shown = shown;
  }
  if (!changed) return false;
  // The full index, whichever the batch draws now.
  const index = batch.coarse?.full ?? batch.mesh.geometry.index;
  batch.shownParts = [];
  let n = 0;
  for (const part of batch.parts) {
    part.at = part.shown ? n : -1;
    if (!part.shown) continue;
    index.array.set(batch.allIndices.subarray(part.iStart, part.iStart + part.iCount), n);
    n += part.iCount;
    batch.shownParts.push(part);
  }
  markChanged(index, 0, n);
  batch.drawCount = n;
  if (batch.coarse) fillCoarse(batch);
  drawIndex(batch);
  return true;
}

// Coarse triangles for moving frames (coarse.js: { indices, starts, counts
// } per part): a second index of the parts shown, which the batch draws
// while useCoarse says so.
export function attachCoarse(batch, { indices, starts, counts }) {
  batch.parts.forEach((part, k) => {
    part.cStart = starts[k];
    part.cCount = counts[k];
  });
  const attribute = new THREE.BufferAttribute(new Uint32Array(indices.length), 1).setUsage(THREE.DynamicDrawUsage);
  batch.coarse = { indices, attribute, count: 0, full: batch.mesh.geometry.index, on: false };
  fillCoarse(batch);
}

function fillCoarse(batch) {
  const { indices, attribute } = batch.coarse;
  let n = 0;
  for (const part of batch.shownParts) {
    attribute.array.set(indices.subarray(part.cStart, part.cStart + part.cCount), n);
    n += part.cCount;
  }
  markChanged(attribute, 0, n);
  batch.coarse.count = n;
}

// The index the batch draws from: its coarse one while on, else the full.
function drawIndex(batch) {
  const geometry = batch.mesh.geometry, coarse = batch.coarse;
  const on = coarse?.on ?? false;
  const index = on ? coarse.attribute : coarse?.full ?? geometry.index;
  if (geometry.index !== index) geometry.setIndex(index);
  geometry.setDrawRange(0, on ? coarse.count : batch.drawCount);
}

// Draws the batch's coarse triangles (on) or all of them.
export function useCoarse(batch, on) {
  if (!batch.coarse || batch.coarse.on === on) return;
  batch.coarse.on = on;
  drawIndex(batch);
}

// The positions of the parts shown at their nodes' current weights, the
// displacements times the deformation scale.
export function placeBatch(batch, scale) {
  if (!batch.moving) return;
  const position = batch.mesh.geometry.attributes.position;
  const out = position.array, base = batch.base;
  for (const part of batch.parts) {
    if (!part.moving || !part.shown) continue;
    const weights = part.node.morphTargetInfluences;
    const from = 3 * part.vStart, to = from + 3 * part.vCount;
    out.set(base.subarray(from, to), from);
    for (let k = 0; k < part.targets.length; ++k) {
      const w = scale * weights[k], t = part.targets[k];
      if (w === 0 || !t) continue;
      for (let i = from, j = 0; i < to; ++i, ++j) out[i] += w * t[j];
    }
  }
  markChanged(position);
}

// The part whose triangles or lines hold a position of the batch's index.
export function batchPartAt(batch, at) {
  const shown = batch.shownParts;
  let lo = 0, hi = shown.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (shown[mid].at <= at) lo = mid;
    else hi = mid - 1;
  }
  return shown[lo]?.node ?? null;
}

// Grows a box (in the batch's frame) by a part's points in the given
// frames (-1: the base positions).
export function expandByPart(box, batch, part, frames) {
  const base = batch.base, from = 3 * part.vStart, n = 3 * part.vCount;
  const lo = [Infinity, Infinity, Infinity], hi = [-Infinity, -Infinity, -Infinity];
  for (const f of frames) {
    const t = f >= 0 ? part.targets[f] : null;
    if (f >= 0 && !t) continue;
    for (let c = 0; c < 3; ++c)
      for (let j = c; j < n; j += 3) {
        const v = base[from + j] + (t ? t[j] : 0);
        if (v < lo[c]) lo[c] = v;
        if (v > hi[c]) hi[c] = v;
      }
  }
  if (n > 0) box.union(new THREE.Box3(new THREE.Vector3(...lo), new THREE.Vector3(...hi)));
}

// The point of a batch's vertex at its node's current weights, unscaled:
// the model's coordinates at the time shown.
export function vertexAt(batch, part, v) {
  const out = [0, 1, 2].map((c) => batch.base[3 * v + c]);
  const weights = part.node.morphTargetInfluences ?? [];
  const j = 3 * (v - part.vStart);
  part.targets.forEach((t, k) => {
    if (t && weights[k]) for (let c = 0; c < 3; ++c) out[c] += weights[k] * t[j + c];
  });
  return out;
}

