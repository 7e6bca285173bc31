// Coarse triangles for moving frames. A software rasterizer spends a large
// model's frame per triangle: at a million elements a frame takes it half a
// second whatever the resolution. While the model moves the viewer can draw
// each part's surface simplified instead (meshoptimizer's simplifier, which
// keeps a subset of the part's own vertices: the morph and the values of
// every vertex stay as they are, and a coarse triangle moves with its
// corners). A part's border is kept, so no gap opens between two parts.
// A crash model starts smooth and ends folded: the triangles are chosen on
// each part's shape in its last frame, where a coarse triangle would cut
// across a fold; the smooth start takes them with little error. Made in
// the scene's worker once the first frame is shown, from a copy of the
// faces' batch kept for it.

// A part with fewer triangles is drawn whole.
export const kCoarseMinTriangles = 64;
// The share of a part's triangles aimed at, and the error allowed on the
// way, as a share of the part's size.
export const kCoarseShare = 0.25;
export const kCoarseError = 0.01;

// What the simplification needs of a record's batch of faces, copied (the
// record's arrays are handed over to the page): its triangles and each
// part's points in its last frame that moves it; null without faces.
export function keepFaces(record) {
  const batch = record.batches.findIndex((b) => !b.isLines);
  if (batch < 0) return null;
  const b = record.batches[batch];
  const shape = b.base.slice();
  for (const p of b.parts) {
    const last = p.targets.findLast(Boolean);
    if (!last) continue;
    const from = 3 * p.vStart;
    for (let j = 0; j < 3 * p.vCount; ++j) shape[from + j] += last[j];
  }
  return {
    batch,
    shape,
    allIndices: b.allIndices.slice(),
    parts: b.parts.map(({ vStart, vCount, iStart, iCount }) => ({ vStart, vCount, iStart, iCount })),
  };
}

// Each part's coarse triangles (batch vertex numbers), one part after the
// other: { batch, indices, starts, counts } (starts, counts per part, in
// indices); simplifier: meshoptimizer's MeshoptSimplifier, ready.
export function coarseFaces(kept, simplifier) {
  const { shape, allIndices, parts } = kept;
  const pieces = [];
  let total = 0;
  for (const p of parts) {
    let piece = allIndices.subarray(p.iStart, p.iStart + p.iCount);
    if (p.iCount >= 3 * kCoarseMinTriangles) {
      const local = new Uint32Array(p.iCount);
      for (let i = 0; i < p.iCount; ++i) local[i] = piece[i] - p.vStart;
      const positions = shape.subarray(3 * p.vStart, 3 * (p.vStart + p.vCount));
      const target = 3 * Math.floor((p.iCount * kCoarseShare) / 3);
      const [simple] = simplifier.simplify(local, positions, 3, target, kCoarseError, ["LockBorder"]);
      if (simple.length > 0 && simple.length < p.iCount) {
        for (let i = 0; i < simple.length; ++i) simple[i] += p.vStart;
        piece = simple;
      }
    }
    pieces.push(piece);
    total += piece.length;
  }
  const indices = new Uint32Array(total), starts = new Uint32Array(parts.length), counts = new Uint32Array(parts.length);
  let at = 0;
  pieces.forEach((piece, k) => {
    indices.set(piece, at);
    starts[k] = at;
    counts[k] = piece.length;
    at += piece.length;
  });
  return { batch: kept.batch, indices, starts, counts };
}
