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

import * as THREE from "three";

const kBatchVertexShader = `
attribute vec3 partColor;
varying vec3 vColor;
varying vec3 vView;
void main() {
  vec4 view = modelViewMatrix * vec4(position, 1.0);
  vView = view.xyz;
  vColor = partColor;
  gl_Position = projectionMatrix * view;
}`;

// Faces: flat shading from the screen-space derivatives (the scene has no
// normals), lit from the camera with an ambient share; lines unlit.
const kFaceFragmentShader = `
varying vec3 vColor;
varying vec3 vView;
void main() {
  vec3 n = normalize(cross(dFdx(vView), dFdy(vView)));
  // A light a little above and left of the eye: a face turned to the
  // viewer is not lit full, so a white part stays shaded on the light
  // background.
  float lit = abs(dot(n, normalize(vec3(-0.35, 0.45, 1.0))));
  gl_FragColor = vec4(vColor * (0.25 + 0.62 * lit), 1.0);
}`;
const kLineFragmentShader = `
varying vec3 vColor;
void main() { gl_FragColor = vec4(vColor, 1.0); }`;

// A batch from its arrays: { isLines, base, colours, allIndices, parts:
// [{ vStart, vCount, iStart, iCount, targets }] }, with its parts' nodes
// (what the animation and the panel set: visible, scale, weights).
export function batchFromArrays(arrays, nodes) {
  const { isLines, base, colours, allIndices } = arrays;
  const parts = arrays.parts.map((p, k) => ({
    ...p, node: nodes[k], moving: p.targets.some(Boolean), shown: false, at: -1,
  }));
  const geometry = new THREE.BufferGeometry();
  const position = new THREE.BufferAttribute(base.slice(), 3).setUsage(THREE.DynamicDrawUsage);
  geometry.setAttribute("position", position);
  geometry.setAttribute("partColor", new THREE.BufferAttribute(colours, 3, true));
  geometry.setIndex(new THREE.BufferAttribute(new Uint32Array(allIndices.length), 1).setUsage(THREE.DynamicDrawUsage));
  geometry.setDrawRange(0, 0);
  const material = new THREE.ShaderMaterial({
    vertexShader: kBatchVertexShader,
    fragmentShader: isLines ? kLineFragmentShader : kFaceFragmentShader,
    side: THREE.DoubleSide,
  });
  const mesh = isLines ? new THREE.LineSegments(geometry, material) : new THREE.Mesh(geometry, material);
  mesh.frustumCulled = false;
  return { mesh, parts, base, allIndices, shownParts: [], isLines, moving: parts.some((p) => p.moving) };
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
  const index = batch.mesh.geometry.index;
  batch.shownParts = [];
  let n = 0;
  for (const part of batch.parts) {
    part.at = part.shown ? n : -1;
    if (!part.shown) continue;
    index.array.set(batch.allIndices.subarray(part.iStart, part.iStart + part.iCount), n);
    n += part.iCount;
    batch.shownParts.push(part);
  }
  index.clearUpdateRanges();
  index.addUpdateRange(0, n);
  index.needsUpdate = true;
  batch.mesh.geometry.setDrawRange(0, n);
  return true;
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
  position.needsUpdate = true;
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

