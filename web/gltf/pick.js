// Picking in the batch of faces without testing every triangle: only the
// parts whose box (over the frames they are shown in, from the worker) the
// ray meets, nearest first, their triangles at the positions drawn.

// Where a ray (origin o, direction d) enters a box [x0, y0, z0, x1, y1, z1];
// Infinity when it misses.
function boxEntry(o, d, b) {
  let near = 0, far = Infinity;
  for (let c = 0; c < 3; ++c) {
    if (Math.abs(d[c]) < 1e-12) {
      if (o[c] < b[c] || o[c] > b[c + 3]) return Infinity;
      continue;
    }
    let t0 = (b[c] - o[c]) / d[c], t1 = (b[c + 3] - o[c]) / d[c];
    if (t0 > t1) [t0, t1] = [t1, t0];
    near = Math.max(near, t0);
    far = Math.min(far, t1);
    if (near > far) return Infinity;
  }
  return near;
}

// The distance along the ray to a triangle, or Infinity (both sides).
function triangleHit(o, d, p, a, b, c) {
  const e1 = [p[3 * b] - p[3 * a], p[3 * b + 1] - p[3 * a + 1], p[3 * b + 2] - p[3 * a + 2]];
  const e2 = [p[3 * c] - p[3 * a], p[3 * c + 1] - p[3 * a + 1], p[3 * c + 2] - p[3 * a + 2]];
  const h = [d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]];
  const det = e1[0] * h[0] + e1[1] * h[1] + e1[2] * h[2];
  if (Math.abs(det) < 1e-20) return Infinity;
  const s = [o[0] - p[3 * a], o[1] - p[3 * a + 1], o[2] - p[3 * a + 2]];
  const u = (s[0] * h[0] + s[1] * h[1] + s[2] * h[2]) / det;
  if (u < 0 || u > 1) return Infinity;
  const q = [s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]];
  const v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
  if (v < 0 || u + v > 1) return Infinity;
  const t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
  return t > 0 ? t : Infinity;
}

// The nearest hit of a ray (in the batch's frame) on the parts shown:
// { part, distance, corners: [a, b, c] (batch vertices), face (the
// triangle's place among its part's) } or null.
export function pickFaces(batch, origin, direction) {
  const positions = batch.mesh.geometry.attributes.position.array;
  const candidates = [];
  for (const part of batch.shownParts) {
    const entry = part.box ? boxEntry(origin, direction, part.box) : 0;
    if (entry < Infinity) candidates.push([entry, part]);
  }
  candidates.sort((x, y) => x[0] - y[0]);
  let best = null;
  for (const [entry, part] of candidates) {
    if (best && entry > best.distance) break;
    const index = batch.allIndices;
    for (let i = part.iStart, end = part.iStart + part.iCount; i < end; i += 3) {
      const t = triangleHit(origin, direction, positions, index[i], index[i + 1], index[i + 2]);
      if (t < (best ? best.distance : Infinity))
        best = { part, distance: t, corners: [index[i], index[i + 1], index[i + 2]], face: (i - part.iStart) / 3 };
    }
  }
  return best;
}
