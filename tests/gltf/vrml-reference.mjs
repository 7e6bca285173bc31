// What a Quarvis VRML scene shows, read from its text: the parts' points,
// polygons and morph frames, the clock's cycle and the deletion fractions.
// The glTF tests compare a glTF scene of the same model with it.

function numbers(text) {
  return text.split(/[\s,]+/).filter((s) => s !== "").map(Number);
}

function triples(values) {
  const points = [];
  for (let i = 0; i + 2 < values.length; i += 3) points.push([values[i], values[i + 1], values[i + 2]]);
  return points;
}

export function readVrmlReference(text) {
  const partNames = [...text.matchAll(/partName\[\d+\] = '([^']*)';/g)].map((m) => m[1]);
  const cycle = Number(/DEF Clock TimeSensor \{\s*cycleInterval (\S+)/.exec(text)[1]);
  const parts = new Map();
  const shape = /DEF (\S+)_Coordinate Coordinate \{\s*point \[([^\]]*)\]\s*\}\s*coordIndex \[([^\]]*)\]/g;
  for (const m of text.matchAll(shape)) {
    const before = text.lastIndexOf("geometry Indexed", m.index);
    const lines = text.startsWith("geometry IndexedLineSet", before);
    let polygons = 0, corners = 0;
    for (const i of numbers(m[3])) {
      if (i >= 0) { ++corners; continue; }
      polygons += lines ? Math.max(corners - 1, 0) : Math.max(corners - 2, 0);
      corners = 0;
    }
    parts.set(m[1], { points: triples(numbers(m[2])), polygons, lines, frames: [] });
  }
  let keys;
  const morph = /DEF (\S+)_Morph CoordinateInterpolator \{\s*key \[([^\]]*)\]\s*keyValue \[([^\]]*)\]/g;
  for (const m of text.matchAll(morph)) {
    keys = numbers(m[2]);
    const part = parts.get(m[1]);
    const values = triples(numbers(m[3]));
    const n = part.points.length;
    part.frames = keys.map((_, f) => values.slice(f * n, (f + 1) * n));
  }
  // The deletion scripts are driven only in a dynamic scene, and hide a
  // part only when their fraction lies inside the cycle.
  const deleteFractions = keys
    ? [...text.matchAll(/DEF (\S+)_DELETE Script \{[^}]*?deleteFraction (\S+)/g)]
        .map((m) => [m[1], Number(m[2])])
        .filter(([, fraction]) => fraction < 1)
    : [];
  let size = 0;
  for (const part of parts.values())
    for (const p of part.points) size = Math.max(size, ...p.map(Math.abs));
  return { partNames, cycle, parts, keys, deleteFractions, size };
}
