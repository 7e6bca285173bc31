// Plays a VRML/X3D scene's morph without X_ITE's geometry rebuild.
//
// Each moving part is a CoordinateInterpolator (PART_Morph) fed by
// ClockControl.fraction_changed and feeding PART_Coordinate.point. When
// the points change, X_ITE rebuilds every geometry on them from scratch
// (triangulation, normals with the crease angle, bounding box, copies of
// every array, uploads): at 100,000 elements that is most of a second a
// frame. Here the routes into the interpolators are taken out and the
// viewer moves the points itself:
//
//  - at load, for every geometry on a moving Coordinate, the map from
//    X_ITE's triangle (or line) vertices to the Coordinate's points (X_ITE
//    keeps it, the point index of each vertex, `coordIndices`) and, for
//    face sets, each vertex's corner of its polygon and the corners that
//    meet at each point (the crease-angle rule needs them);
//  - per frame, every part's points at the fraction shown (the
//    interpolator's linear interpolation between its keys, the
//    displacement from the first key times the deformation scale) written
//    into the Coordinate's own array (so picking, measuring and anything
//    reading the field sees them; no event, so no rebuild), into the
//    vertex arrays through the map, the normals computed as X_ITE computes
//    them, and both sent with bufferSubData into X_ITE's buffers;
//  - each geometry's box is the box of its part over every key (at the
//    scale in use), set once, so culling never loses a part that moves.
//
// X_ITE's internals used here are checked at load (field names, arrays,
// buffers, the triangulation X_ITE made, the normals it computed); when
// anything differs, createMorph returns null and the scene plays through
// its interpolators as written.

const kSliceMs = 40;

function nextTask() {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

// The interpolator's value at fraction f: the keys' indices and weight, as
// X_ITE's X3DInterpolatorNode picks them (clamped at both ends).
export function keyInterval(keys, f) {
  const n = keys.length;
  if (n === 1) return [0, 0, 0];
  if (!(f > keys[0])) return [0, 1, 0];
  let lo = 0, hi = n; // first key > f
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (keys[mid] <= f) lo = mid + 1;
    else hi = mid;
  }
  if (lo === n) return [n - 2, n - 1, 1];
  const w = (f - keys[lo - 1]) / (keys[lo] - keys[lo - 1]);
  return [lo - 1, lo, Math.min(1, Math.max(0, w))];
}

// Writes the n points at fraction f into out (3n numbers): the keys'
// values (keyValues: n points per key) interpolated, then the displacement
// from the first key times scale.
export function interpolatePoints(keys, keyValues, n, f, scale, out) {
  const [i0, i1, w] = keyInterval(keys, f);
  const m = 3 * n;
  const a = i0 * m, b = i1 * m;
  if (scale === 1) {
    for (let i = 0; i < m; ++i) {
      const v0 = keyValues[a + i];
      out[i] = v0 + w * (keyValues[b + i] - v0);
    }
  } else {
    for (let i = 0; i < m; ++i) {
      const v0 = keyValues[a + i];
      const base = keyValues[i];
      out[i] = base + scale * (v0 + w * (keyValues[b + i] - v0) - base);
    }
  }
}

// The polygons of an IndexedFaceSet's coordIndex as X_ITE triangulates a
// convex one: polygons of fewer than three corners are skipped, the others
// fanned from their first corner. Returns the corners (positions in
// coordIndex of the kept polygons, polygon after polygon), each polygon's
// first corner (faceStart, one more entry at the end) and, for each
// triangle vertex, its corner; null when the point indices do not match
// `vertexPoints`, X_ITE's own (another triangulation).
export function faceTables(coordIndex, vertexPoints) {
  const corners = [];
  const faceStart = [0];
  const vertexCorner = new Int32Array(vertexPoints.length);
  let v = 0;
  let polygon = [];
  const close = () => {
    if (polygon.length >= 3) {
      const first = corners.length;
      for (const c of polygon) corners.push(c);
      for (let i = 1; i + 1 < polygon.length; ++i)
        for (const k of [0, i, i + 1]) {
          if (v >= vertexPoints.length || vertexPoints[v] !== coordIndex[polygon[k]]) return false;
          vertexCorner[v++] = first + k;
        }
      faceStart.push(corners.length);
    }
    polygon = [];
    return true;
  };
  for (let i = 0; i < coordIndex.length; ++i) {
    if (coordIndex[i] >= 0) polygon.push(i);
    else if (!close()) return null;
  }
  if (!close() || v !== vertexPoints.length) return null;
  const cornerPoint = Int32Array.from(corners, (c) => coordIndex[c]);
  const cornerFace = new Int32Array(corners.length);
  for (let f = 0; f + 1 < faceStart.length; ++f) cornerFace.fill(f, faceStart[f], faceStart[f + 1]);
  // The corners that meet at each point, grouped point by point.
  let points = 0;
  for (const p of cornerPoint) points = Math.max(points, p + 1);
  const pointStart = new Int32Array(points + 1);
  for (const p of cornerPoint) ++pointStart[p + 1];
  for (let p = 0; p < points; ++p) pointStart[p + 1] += pointStart[p];
  const fill = pointStart.slice(0, points);
  const pointCorners = new Int32Array(cornerPoint.length);
  for (let c = 0; c < cornerPoint.length; ++c) pointCorners[fill[cornerPoint[c]]++] = c;
  // The same corners' polygons, as offsets of their normals.
  const pointFaces = Int32Array.from(pointCorners, (c) => 3 * cornerFace[c]);
  return {
    cornerPoint,
    cornerFace,
    faceStart: Int32Array.from(faceStart),
    pointStart,
    pointCorners,
    pointFaces,
    vertexCorner,
    faceNormals: new Float64Array(3 * (faceStart.length - 1)),
    cornerNormals: new Float32Array(3 * cornerPoint.length),
  };
}

// The normal of every triangle vertex, as X_ITE computes a face set's
// normals: each polygon's normal (a triangle's from its corners, a quad's
// from its diagonals, a larger polygon's by Newell's method; turned round
// when the polygon runs clockwise), then at each corner the sum of the
// normals of the polygons meeting at its point that lie within the crease
// angle of its own polygon's (its own included), normalized.
export function faceNormals(tables, points, cosCrease, flat, clockwise, out) {
  const { cornerPoint, faceStart, faceNormals: fn, cornerNormals: cn, cornerFace, pointStart, pointCorners, pointFaces, vertexCorner } = tables;
  const faces = faceStart.length - 1;
  for (let f = 0; f < faces; ++f) {
    const s = faceStart[f], k = faceStart[f + 1] - s;
    let x, y, z;
    if (k === 3) {
      const a = 3 * cornerPoint[s], b = 3 * cornerPoint[s + 1], c = 3 * cornerPoint[s + 2];
      const x1 = points[c] - points[b], y1 = points[c + 1] - points[b + 1], z1 = points[c + 2] - points[b + 2];
      const x2 = points[a] - points[b], y2 = points[a + 1] - points[b + 1], z2 = points[a + 2] - points[b + 2];
      x = y1 * z2 - z1 * y2;
      y = z1 * x2 - x1 * z2;
      z = x1 * y2 - y1 * x2;
    } else if (k === 4) {
      const a = 3 * cornerPoint[s], b = 3 * cornerPoint[s + 1], c = 3 * cornerPoint[s + 2], d = 3 * cornerPoint[s + 3];
      const x1 = points[c] - points[a], y1 = points[c + 1] - points[a + 1], z1 = points[c + 2] - points[a + 2];
      const x2 = points[d] - points[b], y2 = points[d + 1] - points[b + 1], z2 = points[d + 2] - points[b + 2];
      x = y1 * z2 - z1 * y2;
      y = z1 * x2 - x1 * z2;
      z = x1 * y2 - y1 * x2;
    } else {
      x = y = z = 0;
      for (let i = 0; i < k; ++i) {
        const p = 3 * cornerPoint[s + i], q = 3 * cornerPoint[s + ((i + 1) % k)];
        x += (points[p + 1] - points[q + 1]) * (points[p + 2] + points[q + 2]);
        y += (points[p + 2] - points[q + 2]) * (points[p] + points[q]);
        z += (points[p] - points[q]) * (points[p + 1] + points[q + 1]);
      }
    }
    let length = Math.hypot(x, y, z);
    if (clockwise) length = -length;
    if (length) (x /= length), (y /= length), (z /= length);
    fn[3 * f] = x;
    fn[3 * f + 1] = y;
    fn[3 * f + 2] = z;
  }
  if (flat) {
    for (let c = 0; c < cornerFace.length; ++c) {
      const f = 3 * cornerFace[c];
      cn[3 * c] = fn[f];
      cn[3 * c + 1] = fn[f + 1];
      cn[3 * c + 2] = fn[f + 2];
    }
  } else {
    const points = pointStart.length - 1;
    for (let p = 0; p < points; ++p) {
      const start = pointStart[p], end = pointStart[p + 1];
      for (let i = start; i < end; ++i) {
        const c = pointCorners[i];
        const f = pointFaces[i];
        const px = fn[f], py = fn[f + 1], pz = fn[f + 2];
        let x = 0, y = 0, z = 0;
        for (let j = start; j < end; ++j) {
          const g = pointFaces[j];
          const qx = fn[g], qy = fn[g + 1], qz = fn[g + 2];
          if (qx * px + qy * py + qz * pz > cosCrease) (x += qx), (y += qy), (z += qz);
        }
        const length = Math.hypot(x, y, z);
        if (length) (x /= length), (y /= length), (z /= length);
        cn[3 * c] = x;
        cn[3 * c + 1] = y;
        cn[3 * c + 2] = z;
      }
    }
  }
  for (let v = 0; v < vertexCorner.length; ++v) {
    const c = 3 * vertexCorner[v];
    out[3 * v] = cn[c];
    out[3 * v + 1] = cn[c + 1];
    out[3 * v + 2] = cn[c + 2];
  }
}

// The box of n points over every key, each key's displacement from the
// first times scale: [x0, y0, z0, x1, y1, z1].
export function keyBox(keyValues, n, scale) {
  const box = [Infinity, Infinity, Infinity, -Infinity, -Infinity, -Infinity];
  const m = 3 * n;
  for (let at = 0; at + m <= keyValues.length; at += m)
    for (let i = 0; i < m; i += 3)
      for (let k = 0; k < 3; ++k) {
        const base = keyValues[i + k];
        const v = base + scale * (keyValues[at + i + k] - base);
        if (v < box[k]) box[k] = v;
        if (v > box[3 + k]) box[3 + k] = v;
      }
  return box;
}

const internal = (node) => (node && typeof node.getValue === "function" ? node.getValue() : node);

function namedNode(scene, name) {
  try {
    return scene.getNamedNode(name);
  } catch {
    return null;
  }
}

// What this module reads and calls in a geometry node; false when X_ITE is
// not the one it was written for.
function usableGeometry(g) {
  return (
    g &&
    g.coordIndices && typeof g.coordIndices.getValue === "function" &&
    g.vertices && typeof g.vertices.getValue === "function" &&
    g.normals && typeof g.normals.getValue === "function" &&
    g.vertexBuffer && g.normalBuffer && typeof g.setBBox === "function" && g.bbox && g.min &&
    g._rebuild && typeof g._rebuild.addFieldCallback === "function" &&
    typeof g.getCoord === "function" && typeof g.getBrowser === "function"
  );
}

// One geometry on a moving Coordinate: the vertices' points (and, for a
// face set, its corner tables), rebuilt after X_ITE rebuilds it.
class MorphGeometry {
  constructor(part, node) {
    this.part = part;
    this.node = node;
    this.faces = node.getTypeName() === "IndexedFaceSet";
    this.vertexPoints = null;
    this.tables = null;
    node._rebuild.addFieldCallback(this, () => this.rebuilt());
  }

  // Reads X_ITE's arrays after a build: false when they are not as
  // expected.
  map() {
    const g = this.node;
    this.vertexPoints = null;
    this.tables = null;
    const count = g.vertexCount;
    const indices = g.coordIndices.getValue();
    if (!count) return true; // nothing drawn (yet)
    if (indices.length !== count || g.vertices.getValue().length !== 4 * count) return false;
    const n = this.part.count;
    const points = Int32Array.from(indices);
    for (const p of points) if (!(p >= 0 && p < n)) return false;
    if (this.faces) {
      if (g.getNormal && g.getNormal()) return false; // normals of its own
      if (g.normals.getValue().length !== 3 * count) return false;
      if (g._convex && !g._convex.getValue()) return false;
      this.tables = faceTables(g._coordIndex.getValue().subarray(0, g._coordIndex.length), points);
      if (!this.tables) return false;
      const crease = Math.min(Math.max(Number(g._creaseAngle.getValue()), 0), Math.PI);
      this.flat = !(crease > 0) || !g._normalPerVertex.getValue();
      this.cosCrease = Math.cos(crease);
      this.clockwise = !g._ccw.getValue();
    }
    this.vertexPoints = points;
    return true;
  }

  // After X_ITE rebuilt the geometry (from the Coordinate's points, which
  // are the moment shown): the map again, and the box over all keys. A map
  // that is not as expected leaves the geometry as X_ITE built it.
  rebuilt() {
    if (this.map()) this.setBox();
  }

  setBox() {
    const box = this.part.box;
    const g = this.node;
    if (!box || !this.vertexPoints) return;
    const min = g.min.copy(), max = g.max.copy();
    min.set(box[0], box[1], box[2]);
    max.set(box[3], box[4], box[5]);
    g.setBBox(g.bbox.copy().setExtents(min, max));
  }

  // The vertices (and normals) from the part's points, sent to the GPU.
  write(gl, points) {
    const g = this.node;
    const map = this.vertexPoints;
    if (!map) return;
    const vertices = g.vertices.getValue();
    if (vertices.length !== 4 * map.length) return;
    for (let v = 0; v < map.length; ++v) {
      const p = 3 * map[v], o = 4 * v;
      vertices[o] = points[p];
      vertices[o + 1] = points[p + 1];
      vertices[o + 2] = points[p + 2];
    }
    gl.bindBuffer(gl.ARRAY_BUFFER, g.vertexBuffer);
    gl.bufferSubData(gl.ARRAY_BUFFER, 0, vertices);
    if (this.tables) {
      const normals = g.normals.getValue();
      faceNormals(this.tables, points, this.cosCrease, this.flat, this.clockwise, normals);
      gl.bindBuffer(gl.ARRAY_BUFFER, g.normalBuffer);
      gl.bufferSubData(gl.ARRAY_BUFFER, 0, normals);
    }
  }
}

// A moving part: its keys, its points and the geometries on them.
class MorphPart {
  constructor(name, coordinate, keys, keyValues) {
    this.name = name;
    this.coordinate = coordinate;
    this.keys = keys;
    this.keyValues = keyValues;
    this.count = coordinate.length;
    this.box = null;
    this.geometries = [];
  }
}

export class Morph {
  constructor(scene, gl, clockControl) {
    this.scene = scene;
    this.gl = gl;
    this.clockControl = clockControl;
    this.parts = [];
    this.byName = new Map();
    this.scale = 1;
    this.shown = NaN; // the fraction the arrays hold, at this.shownScale
    this.shownScale = 1;
  }

  // Every moving part of the scene, checked; false when the scene or X_ITE
  // is not as expected (the interpolators are then left as written).
  // geometries: each Coordinate node → the geometry nodes on it.
  async prepare(names, geometries, progress) {
    let slice = performance.now();
    for (const [i, name] of names.entries()) {
      const interpolator = internal(namedNode(this.scene, name + "_Morph"));
      if (!interpolator) continue;
      const coordinate = internal(namedNode(this.scene, name + "_Coordinate"));
      if (!coordinate || !coordinate._point || !(coordinate.point instanceof Float32Array)) return false;
      if (interpolator.getTypeName() !== "CoordinateInterpolator") return false;
      const keys = Float64Array.from(interpolator._key.getValue().subarray(0, interpolator._key.length));
      const keyValues = interpolator._keyValue.getValue().subarray(0, 3 * interpolator._keyValue.length);
      const part = new MorphPart(name, coordinate, keys, keyValues);
      if (!keys.length || keyValues.length !== 3 * part.count * keys.length) return false;
      for (let k = 1; k < keys.length; ++k) if (!(keys[k] >= keys[k - 1])) return false;
      part.box = keyBox(keyValues, part.count, 1);
      for (const node of geometries.get(coordinate) ?? []) {
        if (!usableGeometry(node) || node.getCoord() !== coordinate) return false;
        const geometry = new MorphGeometry(part, node);
        if (!geometry.map()) return false;
        geometry.setBox();
        part.geometries.push(geometry);
      }
      this.parts.push(part);
      this.byName.set(name, part);
      if (performance.now() - slice > kSliceMs) {
        progress(i + 1, names.length);
        await nextTask();
        slice = performance.now();
      }
    }
    return this.parts.length > 0 && this.checkNormals();
  }

  // The normals computed here against X_ITE's own, on the points as
  // loaded: the same rule, or this module is not used. (A corner whose
  // neighbour lies at the crease angle to rounding may go either way: a
  // few such differences are allowed.)
  checkNormals() {
    let vertices = 0, differ = 0;
    for (const part of this.parts)
      for (const geometry of part.geometries) {
        if (!geometry.tables) continue;
        const written = geometry.node.normals.getValue();
        const mine = new Float32Array(written.length);
        faceNormals(geometry.tables, part.coordinate.point, geometry.cosCrease, geometry.flat, geometry.clockwise, mine);
        for (let i = 0; i < mine.length; i += 3) {
          const d = Math.abs(mine[i] - written[i]) + Math.abs(mine[i + 1] - written[i + 1]) + Math.abs(mine[i + 2] - written[i + 2]);
          if (d > 1e-4) ++differ;
        }
        vertices += mine.length / 3;
      }
    this.normalsDiffer = differ;
    return differ <= Math.max(4, vertices / 1000);
  }

  // Takes the routes into the interpolators out: from now on the points
  // move only through show().
  takeOver() {
    for (const part of this.parts) {
      try {
        this.scene.deleteRoute(this.clockControl, "fraction_changed", namedNode(this.scene, part.name + "_Morph"), "set_fraction");
      } catch {
        // No such route: the interpolator was not driven by the clock.
      }
    }
  }

  // A geometry added on a part's points (mesh edges): moved with them.
  addGeometry(name, node) {
    const part = this.byName.get(name);
    node = internal(node);
    // (Its coord is the part's Coordinate, set by the caller; X_ITE takes
    // the field in at its next frame.)
    if (!part || !usableGeometry(node)) return false;
    const geometry = new MorphGeometry(part, node);
    geometry.map();
    geometry.setBox();
    part.geometries.push(geometry);
    return true;
  }

  // The scale of the displacements; each geometry's box follows it, a few
  // parts at a time, yielding after each stretch of about `ms`. False when
  // a newer scale came meanwhile.
  async setScaleInSlices(scale, ms) {
    const run = (this.scaleRun = (this.scaleRun || 0) + 1);
    this.scale = scale;
    let slice = performance.now();
    for (const part of this.parts) {
      part.box = keyBox(part.keyValues, part.count, scale);
      for (const geometry of part.geometries) geometry.setBox();
      if (performance.now() - slice > ms) {
        await nextTask();
        if (run !== this.scaleRun) return false;
        slice = performance.now();
      }
    }
    return run === this.scaleRun;
  }

  showPart(part, f) {
    const points = part.coordinate.point;
    interpolatePoints(part.keys, part.keyValues, part.count, f, this.scale, points);
    for (const geometry of part.geometries) geometry.write(this.gl, points);
  }

  // Whether the arrays hold the points at fraction f (to rounding: the
  // fraction may come back from the scene's fields a little off).
  holds(f) {
    return Math.abs(f - this.shown) < 1e-7 && this.scale === this.shownScale;
  }

  // Every part's points at fraction f (the fraction the scene shows), in
  // the Coordinates and the GPU's buffers.
  show(f) {
    if (this.holds(f)) return;
    for (const part of this.parts) this.showPart(part, f);
    this.shown = f;
    this.shownScale = this.scale;
  }

  // The same a few parts at a time, yielding after each stretch of about
  // `ms` (nothing is drawn meanwhile: the caller holds X_ITE's frames).
  async showInSlices(f, ms) {
    if (this.holds(f)) return;
    this.shown = NaN; // half done: a show() meanwhile does it all
    const scale = this.scale;
    let slice = performance.now();
    for (const part of this.parts) {
      this.showPart(part, f);
      if (performance.now() - slice > ms) {
        await nextTask();
        slice = performance.now();
      }
    }
    if (scale === this.scale && Number.isNaN(this.shown)) {
      this.shown = f;
      this.shownScale = scale;
    }
  }
}

// The geometry nodes of a scene on each Coordinate node (X_ITE's nodes,
// not the scene's SFNode wrappers). forEachNode(visit) visits every node of
// the scene once, as SFNodes.
export function geometriesByCoordinate(forEachNode) {
  const byCoordinate = new Map();
  forEachNode((node) => {
    const geometry = internal(node);
    if (!geometry || typeof geometry.getCoord !== "function" || typeof geometry.getTypeName !== "function") return;
    if (!/^Indexed(Face|Line)Set$/.test(geometry.getTypeName())) return;
    const coordinate = geometry.getCoord();
    if (!coordinate) return;
    if (!byCoordinate.has(coordinate)) byCoordinate.set(coordinate, []);
    byCoordinate.get(coordinate).push(geometry);
  });
  return byCoordinate;
}

// The morph of a scene, ready to be driven by show(), or null when the
// scene or X_ITE is not as expected.
export async function createMorph(scene, names, geometries, progress = () => {}) {
  const clockControl = namedNode(scene, "ClockControl");
  if (!clockControl) return null;
  const morph = new Morph(scene, null, clockControl);
  try {
    if (!(await morph.prepare(names, geometries, progress))) return null;
  } catch (error) {
    console.warn("Quarvis viewer: the morph plays through X_ITE (" + error.message + ")");
    return null;
  }
  const first = morph.parts.find((part) => part.geometries.length);
  if (!first) return null;
  morph.gl = first.geometries[0].node.getBrowser().getContext();
  morph.takeOver();
  return morph;
}
