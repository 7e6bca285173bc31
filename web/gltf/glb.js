// Reading a binary glTF (.glb) without three.js, so that it can run in a
// worker: the container, meshopt-compressed views, accessors as typed
// arrays, node transforms.

const kComponent = {
  5120: [Int8Array, 1, "getInt8", 127],
  5121: [Uint8Array, 1, "getUint8", 255],
  5122: [Int16Array, 2, "getInt16", 32767],
  5123: [Uint16Array, 2, "getUint16", 65535],
  5125: [Uint32Array, 4, "getUint32", 0],
  5126: [Float32Array, 4, "getFloat32", 0],
};
const kItemSize = { SCALAR: 1, VEC2: 2, VEC3: 3, VEC4: 4, MAT2: 4, MAT3: 9, MAT4: 16 };

export class GlbError extends Error {}

// The JSON document and the binary chunk of a .glb.
export function parseGlb(buffer) {
  const bytes = new Uint8Array(buffer);
  const view = new DataView(buffer);
  if (bytes.length < 20 || view.getUint32(0, true) !== 0x46546c67)
    throw new GlbError("not a binary glTF file (no 'glTF' header)");
  const length = view.getUint32(8, true);
  if (length > bytes.length) throw new GlbError(`the file is cut short: ${bytes.length} of its ${length} bytes`);
  let json = null, bin = new Uint8Array(0);
  for (let at = 12; at + 8 <= length; ) {
    const size = view.getUint32(at, true), type = view.getUint32(at + 4, true);
    if (at + 8 + size > length) throw new GlbError(`a chunk at byte ${at} runs past the end of the file`);
    const chunk = bytes.subarray(at + 8, at + 8 + size);
    if (type === 0x4e4f534a) json = JSON.parse(new TextDecoder().decode(chunk));
    else if (type === 0x004e4942) bin = chunk;
    at += 8 + size + ((4 - (size % 4)) % 4);
  }
  if (!json) throw new GlbError("the file has no JSON chunk");
  return { json, bin };
}

// The bytes of every buffer view, decoding meshopt-compressed ones with
// the decoder (three.js's meshopt_decoder module, ready).
// Views are decoded when first read: a scene's COLOR_0 (for other viewers)
// is never decoded here.
export function bufferViews(json, bin, decoder) {
  const list = json.bufferViews ?? [];
  const decoded = new Array(list.length);
  const decode = (bv) => {
    const ext = bv.extensions?.EXT_meshopt_compression;
    if (ext) {
      if (!decoder) throw new GlbError("the scene is compressed (EXT_meshopt_compression) and no decoder is at hand");
      const source = bin.subarray(ext.byteOffset ?? 0, (ext.byteOffset ?? 0) + ext.byteLength);
      const target = new Uint8Array(ext.count * ext.byteStride);
      decoder.decodeGltfBuffer(target, ext.count, ext.byteStride, source, ext.mode, ext.filter);
      // The view's own stride (none: tightly packed); the coding's byteStride is
      // the size of the elements meshopt coded, not a stride of the data.
      return { bytes: target, stride: bv.byteStride ?? 0 };
    }
    if ((bv.buffer ?? 0) !== 0) throw new GlbError("a buffer view refers to a buffer outside the file");
    return { bytes: bin.subarray(bv.byteOffset ?? 0, (bv.byteOffset ?? 0) + bv.byteLength), stride: bv.byteStride ?? 0 };
  };
  return new Proxy(decoded, {
    get(target, key) {
      if (typeof key !== "string" || !/^\d+$/.test(key)) return target[key];
      const i = Number(key);
      if (i >= list.length) return undefined;
      return (target[i] ??= decode(list[i]));
    },
  });
}

// A SCALAR accessor of normalized UNSIGNED_SHORT as it is stored (no copy),
// or null when it is not one stored tightly, without sparse values.
export function rawShorts(json, views, index) {
  const a = json.accessors[index];
  if (a.componentType !== 5123 || a.type !== "SCALAR" || !a.normalized || a.sparse || a.bufferView === undefined) return null;
  const view = views[a.bufferView];
  const at = view.bytes.byteOffset + (a.byteOffset ?? 0);
  if ((view.stride && view.stride !== 2) || at % 2 !== 0) return null;
  return new Uint16Array(view.bytes.buffer, at, a.count);
}

// An accessor's values as floats (normalized integers scaled to -1..1 or
// 0..1), or as they are with asIntegers (indices): { array, itemSize, count }.
// The values go into `into` when given (an array of count × itemSize
// values of the same kind), saving a copy of a large accessor.
export function readAccessor(json, views, index, asIntegers = false, into = null) {
  const a = json.accessors[index];
  const itemSize = kItemSize[a.type];
  const [Type, size, getter, max] = kComponent[a.componentType] ?? [];
  if (!Type || !itemSize) throw new GlbError(`accessor ${index}: unknown type`);
  if (into && into.length !== a.count * itemSize) throw new GlbError(`accessor ${index}: ${a.count} items, not ${into.length / itemSize}`);
  const out = into ?? (asIntegers ? new Uint32Array(a.count * itemSize) : new Float32Array(a.count * itemSize));
  const scale = a.normalized && max ? 1 / max : 1;
  if (a.bufferView !== undefined) {
    const view = views[a.bufferView];
    const stride = view.stride || size * itemSize;
    const offset = a.byteOffset ?? 0;
    const at = view.bytes.byteOffset + offset;
    if (stride === size * itemSize && at % size === 0) {
      const source = new Type(view.bytes.buffer, at, a.count * itemSize);
      if (scale === 1) out.set(source);
      else for (let i = 0; i < source.length; ++i) out[i] = Math.max(source[i] * scale, -1);
    } else if (stride % size === 0 && at % size === 0 && a.count > 0) {
      // Items in a wider stride (a compact scene's VEC3 of shorts or bytes
      // padded to 8 or 4 bytes): read through a typed array all the same.
      const step = stride / size;
      const source = new Type(view.bytes.buffer, at, (a.count - 1) * step + itemSize);
      if (itemSize === 3 && out instanceof Float32Array) {
        if (scale === 1) triples(source, step, a.count, out);
        else scaledTriples(source, step, a.count, scale, out);
      } else {
        for (let i = 0, o = 0; i < a.count; ++i)
          for (let c = 0; c < itemSize; ++c, ++o) {
            const v = source[i * step + c];
            out[o] = scale === 1 ? v : Math.max(v * scale, -1);
          }
      }
    } else {
      const data = new DataView(view.bytes.buffer, view.bytes.byteOffset, view.bytes.byteLength);
      for (let i = 0; i < a.count; ++i)
        for (let c = 0; c < itemSize; ++c) {
          const v = data[getter](offset + i * stride + c * size, true);
          out[i * itemSize + c] = scale === 1 ? v : Math.max(v * scale, -1);
        }
    }
  }
  if (a.sparse) applySparse(json, views, a, out, itemSize, scale);
  return { array: out, itemSize, count: a.count };
}

// Positions and morph targets of a compact scene (integers in a wider
// stride, normalized or not), the bulk of its values: loops of their own,
// which see few kinds of arrays and so stay fast.
function triples(source, step, count, out) {
  for (let i = 0, s = 0, o = 0; i < count; ++i, s += step, o += 3) {
    out[o] = source[s];
    out[o + 1] = source[s + 1];
    out[o + 2] = source[s + 2];
  }
}

function scaledTriples(source, step, count, scale, out) {
  for (let i = 0, s = 0, o = 0; i < count; ++i, s += step, o += 3) {
    out[o] = Math.max(source[s] * scale, -1);
    out[o + 1] = Math.max(source[s + 1] * scale, -1);
    out[o + 2] = Math.max(source[s + 2] * scale, -1);
  }
}

function applySparse(json, views, a, out, itemSize, scale) {
  const { count, indices, values } = a.sparse;
  const read = (part, componentType, n) => {
    const [Type, size, getter] = kComponent[componentType];
    const view = views[part.bufferView];
    const data = new DataView(view.bytes.buffer, view.bytes.byteOffset, view.bytes.byteLength);
    const result = [];
    for (let i = 0; i < n; ++i) result.push(data[getter]((part.byteOffset ?? 0) + i * size, true));
    return [result, Type];
  };
  const [at] = read(indices, indices.componentType, count);
  const [v] = read(values, a.componentType, count * itemSize);
  at.forEach((row, i) => {
    for (let c = 0; c < itemSize; ++c) out[row * itemSize + c] = v[i * itemSize + c] * scale;
  });
}

// A node's local transform as a column-major 4×4 matrix.
export function nodeMatrix(node) {
  if (node.matrix) return node.matrix.slice();
  const [x, y, z, w] = node.rotation ?? [0, 0, 0, 1];
  const [sx, sy, sz] = node.scale ?? [1, 1, 1];
  const [tx, ty, tz] = node.translation ?? [0, 0, 0];
  return [
    (1 - 2 * (y * y + z * z)) * sx, 2 * (x * y + z * w) * sx, 2 * (x * z - y * w) * sx, 0,
    2 * (x * y - z * w) * sy, (1 - 2 * (x * x + z * z)) * sy, 2 * (y * z + x * w) * sy, 0,
    2 * (x * z + y * w) * sz, 2 * (y * z - x * w) * sz, (1 - 2 * (x * x + y * y)) * sz, 0,
    tx, ty, tz, 1,
  ];
}

// Points (or directions, without the translation) times a matrix, in
// place; returns whether any input value was not zero.
export function transformPoints(points, m, isDirection) {
  const w = isDirection ? 0 : 1;
  let any = false;
  for (let i = 0; i < points.length; i += 3) {
    const x = points[i], y = points[i + 1], z = points[i + 2];
    if (x !== 0 || y !== 0 || z !== 0) any = true;
    points[i] = m[0] * x + m[4] * y + m[8] * z + w * m[12];
    points[i + 1] = m[1] * x + m[5] * y + m[9] * z + w * m[13];
    points[i + 2] = m[2] * x + m[6] * y + m[10] * z + w * m[14];
  }
  return any;
}
