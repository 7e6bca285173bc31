// glTF scenes in real clients: the Khronos glTF-Validator must find neither
// errors nor warnings, and three.js's GLTFLoader (with its meshopt decoder)
// must load them as the VRML scene of the same model shows it: the same
// parts (named by the model file, where the VRML scene has its scene
// names) and polygons, the same points in every frame (through the morph
// weights the animation sets at the frame's key, one frame per state), and
// at every key exactly the deletion groups the VRML scene shows there.
// Plain and compact scenes of small fixtures and of the bundled sample.
//
// Usage: node tests/gltf/gltf-clients.test.mjs QUARVIS_EXECUTABLE

import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, copyFileSync, readFileSync, writeFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { validateBytes } from "gltf-validator";
import { AnimationMixer, LoopOnce, Matrix3, Vector3 } from "three";
import { GLTFLoader } from "three/examples/jsm/loaders/GLTFLoader.js";
import { MeshoptDecoder } from "three/examples/jsm/libs/meshopt_decoder.module.js";
import { readVrmlReference } from "./vrml-reference.mjs";
import { GlbError, bufferViews, parseGlb } from "../../web/gltf/glb.js";
import { buildScene } from "../../web/gltf/build-scene.js";
import { attachIds } from "../../web/gltf/ids.js";

// GLTFLoader reaches image addresses through the browser's global "self".
globalThis.self ??= globalThis;

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.join(here, "..", "..");
const quarvis = path.resolve(process.argv[2]);
const work = mkdtempSync(path.join(tmpdir(), "quarvis-gltf-"));
process.on("exit", () => rmSync(work, { recursive: true, force: true }));

// A 1 x 1 PNG for the texture the part-set fixture names.
const kPixel = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC",
  "base64");

// The single hexahedron, 2 x 2 x 2 about the origin, with two states after
// time 0 (frame 0 is the undeformed model) and a node the second state
// leaves where the first put it.
const kHexModel = `** CONTROL PARAMETERS
   NNOD, NNOD_temp, NELE, NPAT, NPAT_temp, NTIM,  NSEC
 18 8 1 1 1 2 0
** NODE INFORMATION
        11             -1             -1             -1
        12              1             -1             -1
        13              1              1             -1
        14             -1              1             -1
        15             -1             -1              1
        16              1             -1              1
        17              1              1              1
        18             -1              1              1
** ELEMENT INFORMATION
 8 1 11 12 13 14 15 16 17 18
** PART INFORMATION
 Block         1   0  
** TIME SPACING INFORMATION
 1   1
 2   1
** SET for PARTS INFORMATION : blank / sameColor / (texture URL)
`;
const state = (time, lines) =>
  `*KEYWORD\n$ TIME VALUE: ${time}\n$ NODAL DISPLACEMENTS\n$     nid   dx   dy   dz\n${lines.join("\n")}\n*END\n`;
const kHexHistory = state("0.5", [" 17 0.5 0 0", " 11 -0.25 0 0.125"]) + state("1.0", [" 11 -0.5 0 0"]);

// Nine part slots in four sets (a colour, palette colours, the first
// member's colour, a texture), a beam part, a part without elements, and
// a name full of characters no scene name keeps.
const kPartSetModel = `** CONTROL PARAMETERS
   NNOD, NNOD_temp, NELE, NPAT, NPAT_temp, NTIM,  NSEC
 5 5 8 9 8   0   4
** NODE INFORMATION
 1 0 0 0
 2 1 0 0
 3 1 1 0
 4 0 1 0
 5 0 0 1
** ELEMENT INFORMATION
 4 1 1 2 3 4
 4 2 1 2 3 4
 4 3 1 2 3 4
 2 4 1 5
 4 5 1 2 3 4
 4 6 1 2 3 4
 4 7 1 2 3 4
 4 8 1 2 3 4
** PART INFORMATION
 Hood         1   0  
 Door.L         2   0  
 Roof         3   0  
 Rail         4   0  
 Floor         5   0  
 Trunk         6   0  
 Sill         9   0  
 B#1'{a}<b>&c\\d,e[f]"g         8   0  
** TIME SPACING INFORMATION
** SET for PARTS INFORMATION : blank / sameColor / (texture URL)
1    given   givenSameColor 0.2 0.4 0.6
4
2    pairA   blank
3 2
3    pairB   defaultSameColor
5 1 7
2    skin   skin.png
6 3
`;

// The VRML scene's name of a part: "part_" and the model file's name with
// the characters a VRML name cannot hold as "_".
function sceneName(name) {
  const unsafe = (c) => c.charCodeAt(0) <= 0x20 || c.charCodeAt(0) === 0x7f || "\"#',.[\\]{}<>&".includes(c);
  return "part_" + [...name].map((c) => (unsafe(c) ? "_" : c)).join("");
}

// The seconds one pass of the animation lasts unless --duration says.
const kDuration = 5;

// A tetrahedron stored as a hexahedron whose corners repeat, beside a
// pentahedron: faces whose corners collapse are drawn in neither scene.
const kTetModel = `** CONTROL PARAMETERS
   NNOD, NNOD_temp, NELE, NPAT, NPAT_temp, NTIM,  NSEC
 6 6 2 2 2   0   0
** NODE INFORMATION
 1 0 0 0
 2 1 0 0
 3 0 1 0
 4 0 0 1
 5 1 1 0
 6 1 1 1
** ELEMENT INFORMATION
 8 1 1 2 3 4 4 4 4 4
 8 2 2 5 3 3 6 6 4 4
** PART INFORMATION
 Tet         1   0  
 Wedge         2   0  
** TIME SPACING INFORMATION
** SET for PARTS INFORMATION : blank / sameColor / (texture URL)
`;

function run(folder, args) {
  return execFileSync(quarvis, args, { cwd: folder, encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
}

// Writes the VRML scene and the plain and compact glTF scenes of one model.
function scenes(name, files, step1Args) {
  const folder = mkdtempSync(path.join(work, name + "-"));
  for (const [file, text] of Object.entries(files)) writeFileSync(path.join(folder, file), text);
  const out = {};
  run(folder, ["step1", name, ...step1Args]);
  out.vrml = readVrmlReference(readFileSync(path.join(folder, name + ".wrl"), "latin1"));
  run(folder, ["step1", name, ...step1Args, "--format", "gltf"]);
  out.plain = readFileSync(path.join(folder, name + ".glb"));
  run(folder, ["step1", name, ...step1Args, "--format", "gltf", "--compact"]);
  out.compact = readFileSync(path.join(folder, name + ".glb"));
  out.folder = folder;
  return out;
}

function sampleScenes() {
  const folder = mkdtempSync(path.join(work, "sample-"));
  for (const ext of [".dyn", ".tme"])
    copyFileSync(path.join(root, "samples", "crash_tube", "crash_tube" + ext), path.join(folder, "crash_tube" + ext));
  run(folder, ["step0", "crash_tube.dyn", "--history", "crash_tube.tme"]);
  const files = {};
  for (const ext of [".DAT", ".tme"]) files["crash_tube" + ext] = readFileSync(path.join(folder, "crash_tube" + ext));
  return scenes("crash_tube", files, ["--history", "crash_tube.tme"]);
}

const cases = [
  { label: "hexahedron, dynamic", make: () => scenes("hex", { "hex.DAT": kHexModel, "hex.tme": kHexHistory },
                                                     ["--history", "hex.tme", "--object-size", "4"]) },
  { label: "part sets, static", make: () => scenes("sets", { "sets.DAT": kPartSetModel, "skin.png": kPixel }, []),
    texture: true },
  { label: "tetrahedron and pentahedron, static", make: () => scenes("tet", { "tet.DAT": kTetModel }, []) },
  { label: "crash tube sample, dynamic", make: sampleScenes },
];

async function validate(bytes, folder) {
  const report = await validateBytes(new Uint8Array(bytes), {
    maxIssues: 100,
    externalResourceFunction: (uri) => Promise.resolve(new Uint8Array(readFileSync(path.join(folder, uri)))),
  });
  const serious = report.issues.messages.filter((m) => m.severity <= 1);
  assert.deepEqual(serious, [], "validator errors and warnings");
  return report;
}

async function load(bytes) {
  const loader = new GLTFLoader();
  loader.setMeshoptDecoder(MeshoptDecoder);
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  // Node has no image decoder: a texture's image fails to load, with a
  // message, and the material goes without it.
  const saved = console.error;
  const messages = [];
  console.error = (...args) => messages.push(args.join(" "));
  try {
    const gltf = await new Promise((resolve, reject) => loader.parse(buffer, "", resolve, reject));
    return { gltf, messages };
  } finally {
    console.error = saved;
  }
}

// Points of a mesh in the VRML scene's frame (the root node's children's
// space), with the morph weights as they are now.
function scenePoints(mesh, nodeMatrix) {
  const position = mesh.geometry.attributes.position;
  const targets = mesh.geometry.morphAttributes.position ?? [];
  const weights = mesh.morphTargetInfluences ?? [];
  const points = [];
  const v = new Vector3();
  for (let i = 0; i < position.count; ++i) {
    v.fromBufferAttribute(position, i);
    for (let t = 0; t < targets.length; ++t)
      if (weights[t] !== 0) {
        v.x += weights[t] * targets[t].getX(i);
        v.y += weights[t] * targets[t].getY(i);
        v.z += weights[t] * targets[t].getZ(i);
      }
    v.applyMatrix4(nodeMatrix);
    points.push([v.x, v.y, v.z]);
  }
  return points;
}

function assertPointsNear(actual, expected, tolerance, what) {
  assert.equal(actual.length, expected.length, what + ": point count");
  for (let i = 0; i < actual.length; ++i)
    for (let a = 0; a < 3; ++a)
      if (!(Math.abs(actual[i][a] - expected[i][a]) <= tolerance))
        assert.fail(`${what}: point ${i} axis ${a}: ${actual[i][a]} instead of ${expected[i][a]} (within ${tolerance})`);
}

// The reference point each vertex shows: one whose place in every frame is
// within tolerance of the vertex's (frames: per frame, the points), each
// reference point taken once where points coincide.
function matchVertices(frames, expected, tolerance, what) {
  const cell = Math.max(4 * tolerance, 1e-9);
  const key = (p) => p.map((x) => Math.floor(x / cell)).join(",");
  const buckets = new Map();
  expected[0].forEach((p, j) => {
    const k = key(p);
    if (!buckets.has(k)) buckets.set(k, []);
    buckets.get(k).push(j);
  });
  assert.equal(frames[0].length, expected[0].length, what + ": point count");
  const taken = new Uint8Array(expected[0].length);
  return frames[0].map((p, i) => {
    const candidates = [];
    const c = p.map((x) => Math.floor(x / cell));
    for (let dx = -1; dx <= 1; ++dx)
      for (let dy = -1; dy <= 1; ++dy)
        for (let dz = -1; dz <= 1; ++dz) candidates.push(...(buckets.get([c[0] + dx, c[1] + dy, c[2] + dz].join(",")) ?? []));
    const near = candidates.filter((j) =>
      frames.every((points, f) => points[i].every((x, a) => Math.abs(x - expected[f][j][a]) <= tolerance)));
    const j = near.find((k) => !taken[k]) ?? near[0];
    if (j === undefined) assert.fail(`${what}: vertex ${i} is no point of the VRML scene in every frame`);
    taken[j] = 1;
    return j;
  });
}

// The viewer's own reader (web/gltf, the worker's) takes the file as
// three.js does: each part's points in the root's frame and each morph
// target's offsets (null where nothing moves), the same vertex for vertex;
// targets that are increments (a compact scene's) summed into frames.
function assertViewerRecordAsLoaded(bytes, partNodes, initial, fileName, tolerance) {
  const { json, bin } = parseGlb(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
  const { record, recoverIds } = buildScene(json, bufferViews(json, bin, MeshoptDecoder));
  attachIds(record.batches, recoverIds().list);
  for (const part of record.parts) {
    if (part.batch < 0) continue;
    const batch = record.batches[part.batch], entry = batch.parts[part.entry];
    const node = partNodes.find((n) => fileName(n) === part.name);
    const matrix = initial.get(node.name);
    const position = node.geometry.attributes.position;
    assert.equal(entry.vCount, position.count, part.name + " vertices");
    const v = new Vector3();
    const near = (a, b, what) => {
      if (!(Math.abs(a - b) <= tolerance)) assert.fail(`${part.name} ${what}: ${a} instead of ${b}`);
    };
    for (let i = 0; i < position.count; ++i) {
      v.fromBufferAttribute(position, i).applyMatrix4(matrix);
      v.toArray().forEach((x, a) => near(batch.base[3 * (entry.vStart + i) + a], x, `point ${i}`));
    }
    const targets = node.geometry.morphAttributes.position ?? [];
    const linear = new Matrix3().setFromMatrix4(matrix);  // offsets take no translation
    assert.equal(entry.targets.length, targets.length, part.name + " targets");
    const increments = json.animations?.[0]?.extras?.morphTargets === "increments";
    const sum = new Float64Array(3 * position.count);
    targets.forEach((target, f) => {
      for (let i = 0; i < target.count; ++i) {
        v.fromBufferAttribute(target, i).applyMatrix3(linear);
        v.toArray().forEach((x, a) => {
          const frame = increments ? (sum[3 * i + a] += x) : x;
          near(entry.targets[f]?.[3 * i + a] ?? 0, frame, `frame ${f} point ${i}`);
        });
      }
    });
  }
  // A morph target with another number of points than its part is refused
  // with what is wrong, not read past or short.
  const moves = (t) => [...json.accessors[t.POSITION].min, ...json.accessors[t.POSITION].max].some((x) => x !== 0);
  const moving = json.meshes.flatMap((m) => m.primitives.flatMap((p) => p.targets ?? [])).find(moves);
  if (moving) {
    const damaged = structuredClone(json);
    damaged.accessors[moving.POSITION].count -= 1;
    assert.throws(() => buildScene(damaged, bufferViews(damaged, bin, MeshoptDecoder)),
                  (e) => e instanceof GlbError && /items, not/.test(e.message));
  }
  return record;
}

// Per part of a viewer record: its node ids sorted, and per element id the
// node ids of the corners of its triangles or lines (as many triangles or
// lines as it has, each with its corners' ids).
function recordIds(record) {
  const out = new Map();
  for (const part of record.parts) {
    if (part.batch < 0) continue;
    const batch = record.batches[part.batch], entry = batch.parts[part.entry];
    const corners = batch.isLines ? 2 : 3;
    const elements = new Map();
    for (let t = 0; t < entry.elementIds.length; ++t) {
      const ids = [];
      for (let c = 0; c < corners; ++c) ids.push(entry.nodeIds[batch.allIndices[entry.iStart + corners * t + c] - entry.vStart]);
      const list = elements.get(entry.elementIds[t]) ?? [];
      list.push(ids.sort((a, b) => a - b).join(" "));
      elements.set(entry.elementIds[t], list);
    }
    for (const list of elements.values()) list.sort();
    out.set(part.name, { nodes: Array.from(entry.nodeIds).sort((a, b) => a - b), elements });
  }
  return out;
}

function polygonCount(mesh) {
  const index = mesh.geometry.index;
  return mesh.isLineSegments ? index.count / 2 : index.count / 3;
}

for (const c of cases) {
  test(c.label, async (t) => {
    const made = c.make();
    const reference = made.vrml;
    let plainIds = null;
    for (const kind of ["plain", "compact"]) {
      await t.test(kind, async () => {
        const bytes = made[kind];
        const report = await validate(bytes, made.folder);
        assert.equal(!!report.info.hasTextures, !!c.texture);
        const { gltf, messages } = await load(bytes);
        assert.deepEqual(messages.filter((m) => !m.includes("Couldn't load texture")), []);

        const rootNode = gltf.scene.children[0];
        assert.deepEqual(rootNode.quaternion.toArray().map((x) => +x.toFixed(7)), [-0.7071068, 0, 0, 0.7071068]);
        const partNodes = rootNode.children.filter((n) => n.userData.part !== undefined);
        // three.js takes some characters out of node names; the file's
        // names are the model file's.
        const fileName = (n) => gltf.parser.json.nodes[gltf.parser.associations.get(n).nodes].name;
        assert.deepEqual(partNodes.map((n) => sceneName(fileName(n))).sort(), reference.partNames.slice().sort());
        const cameras = rootNode.children.filter((n) => n.isCamera).map((n) => n.name);
        assert.deepEqual(cameras, ["Normal", "Front", "Rear", "Top", "Bottom", "Right_Side", "Left_Side"]);

        const mixer = new AnimationMixer(gltf.scene);
        const clip = gltf.animations[0];
        // Held at its end, so the last frame's time shows the last frame (a
        // repeating action is back at its start there).
        const action = clip && mixer.clipAction(clip).setLoop(LoopOnce);
        if (action) action.clampWhenFinished = true;
        // The VRML scene's last key repeats when the history is one state
        // short of its frames; the glTF scene has one frame per state.
        const keys = reference.keys && reference.keys.length > 1 && reference.keys.at(-1) === reference.keys.at(-2)
          ? reference.keys.slice(0, -1) : reference.keys;
        if (keys) {
          assert.ok(Math.abs(clip.duration - kDuration) < 1e-6, "one pass lasts the duration");
        } else {
          assert.equal(gltf.animations.length, 0);
        }
        const initial = new Map(partNodes.map((n) => [n.name, n.matrix.clone()]));
        if (!c.texture) {
          // The viewer's ids of the compact scene (recovered from what the
          // predictions missed) are the plain scene's: each part's node
          // ids, and each element's triangles or lines with their corners'.
          const ids = recordIds(assertViewerRecordAsLoaded(bytes, partNodes, initial, fileName, 2e-5 * reference.size));
          if (kind === "plain") plainIds = ids;
          else assert.deepEqual(ids, plainIds);
        }
        const seconds = (key) => key * kDuration;
        const at = (time) => {
          action.reset().play();
          mixer.setTime(time);
          gltf.scene.updateMatrixWorld(true);
        };

        for (const node of partNodes) {
          const part = reference.parts.get(sceneName(fileName(node)));
          const mesh = node.geometry ? node : undefined;
          if (part.points.length === 0 || part.polygons === 0) {
            assert.equal(mesh, undefined, node.name + " has nothing to draw");
            continue;
          }
          assert.ok(mesh, node.name + " has a mesh");
          assert.equal(polygonCount(mesh), part.polygons, node.name + (mesh.isLineSegments ? " lines" : " triangles"));
          assert.equal(!!mesh.isLineSegments, part.lines);
          // Positions as stored: float, or unsigned shorts of the scene's
          // grid (within a step of the point in every frame).
          const quantum = kind === "compact" ? gltf.parser.json.nodes[gltf.parser.associations.get(node).nodes].scale[0] : 0;
          const tolerance = 2e-5 * reference.size + quantum;
          if (!keys) {
            const points = scenePoints(mesh, initial.get(node.name));
            // The compact scene orders the vertices for its coders.
            const order = kind === "compact" ? matchVertices([points], [part.points], tolerance, node.name)
                                             : points.map((_, i) => i);
            assertPointsNear(points, order.map((j) => part.points[j]), tolerance, node.name);
            continue;
          }
          assert.equal(mesh.geometry.morphAttributes.position.length, keys.length, "one target per state");
          const frames = [];
          for (let f = 0; f < keys.length; ++f) {
            at(seconds(keys[f]));
            frames.push(scenePoints(mesh, initial.get(node.name)));
          }
          const order = kind === "compact" ? matchVertices(frames, part.frames, tolerance, node.name)
                                           : frames[0].map((_, i) => i);
          for (let f = 0; f < keys.length; ++f)
            assertPointsNear(frames[f], order.map((j) => part.frames[f][j]), tolerance, `${node.name} frame ${f}`);
          // Half-way between two frames the points are half-way too.
          const f = keys.length - 2;
          at(seconds((keys[f] + keys[f + 1]) / 2));
          const middle = part.frames[f].map((p, i) => p.map((x, a) => (x + part.frames[f + 1][i][a]) / 2));
          assertPointsNear(scenePoints(mesh, initial.get(node.name)), order.map((j) => middle[j]), tolerance,
                           `${node.name} between frames`);
        }

        // Deleted parts: at every key shown exactly when the VRML deletion
        // script shows them (key <= fraction), and gone just after their time.
        const tracks = clip ? clip.tracks.map((track) => track.name) : [];
        for (const [name, fraction] of reference.deleteFractions) {
          const node = partNodes.find((n) => sceneName(fileName(n)) === name);
          if (!node.geometry) continue;
          assert.ok(tracks.includes(node.name + ".scale"), name + " has a scale track");
          for (let f = 0; f < keys.length; ++f) {
            at(seconds(keys[f]));
            assert.equal(node.scale.x > 0, keys[f] <= fraction, `${name} at key ${keys[f]} (fraction ${fraction})`);
          }
          const time = seconds(fraction);
          at(time + 1e-3 * kDuration);
          assert.equal(node.scale.x, 0, `${name} hidden after ${time}`);
        }
        const meshes = partNodes.filter((n) => n.geometry).length;
        if (keys)
          assert.equal(tracks.filter((name) => name.endsWith(".morphTargetInfluences")).length, meshes);
      });
    }
  });
}

// The rainbow of docs/gltf-results.md: blue, cyan, green, yellow, red.
function rainbow(s) {
  const stops = [[0, 0, 1], [0, 1, 1], [0, 1, 0], [1, 1, 0], [1, 0, 0]];
  const x = Math.min(Math.max(s, 0), 1) * 4;
  const i = Math.min(3, Math.floor(x));
  const a = x - i;
  return stops[i].map((c, k) => c + a * (stops[i + 1][k] - c));
}

// A scene with results (the sample's displacement): three.js loads COLOR_0
// and the colours of the morph targets, and at every frame's key the
// colour it blends is the rainbow's at the vertex's raw value.
test("crash tube sample with --result, colours in three.js", async (t) => {
  const folder = mkdtempSync(path.join(work, "results-"));
  for (const ext of [".dyn", ".tme"])
    copyFileSync(path.join(root, "samples", "crash_tube", "crash_tube" + ext), path.join(folder, "crash_tube" + ext));
  run(folder, ["step0", "crash_tube.dyn", "--history", "crash_tube.tme"]);
  for (const kind of ["plain", "compact"]) {
    await t.test(kind, async () => {
      run(folder, ["step1", "crash_tube", "--history", "crash_tube.tme", "--format", "gltf",
                   "--result", "displacement,displacement-z", ...(kind === "compact" ? ["--compact"] : [])]);
      const bytes = readFileSync(path.join(folder, "crash_tube.glb"));
      await validate(bytes, folder);
      const { gltf, messages } = await load(bytes);
      assert.deepEqual(messages, []);
      const results = gltf.parser.json.scenes[0].extras.results;
      assert.deepEqual(results.map((r) => r.name), ["displacement", "displacement-z"]);
      const { min, max } = results[0];
      assert.ok(max > min);
      const mixer = new AnimationMixer(gltf.scene);
      const clip = gltf.animations[0];
      const action = mixer.clipAction(clip).setLoop(LoopOnce);
      action.clampWhenFinished = true;
      const keyTimes = clip.tracks[0].times;
      const meshes = [];
      gltf.scene.traverse((o) => { if (o.isMesh || o.isLineSegments) meshes.push(o); });
      assert.ok(meshes.length > 0);
      // Colours through the weights, within the stored types' steps.
      // Colours are bytes: the base to 1/255, each target to 1/127.
      const tolerance = 0.5 / 127 + 0.5 / 255 + 1e-6;
      const valueTolerance = kind === "compact" ? (max - min) / 65535 : 0;
      for (const mesh of meshes) {
        const color = mesh.geometry.attributes.color;
        assert.ok(color, mesh.name + " has COLOR_0");
        assert.ok(mesh.material.vertexColors, mesh.name + " shows its vertex colours");
        const morphs = mesh.geometry.morphAttributes.color;
        assert.equal(morphs.length, mesh.geometry.morphAttributes.position.length, mesh.name + " colour targets");
        const primitive = gltf.parser.json.meshes[gltf.parser.associations.get(mesh).meshes].primitives[0];
        const raw = await gltf.parser.getDependency("accessor", primitive.extras.results[0].accessor);
        const n = color.count;
        assert.equal(raw.count, n * morphs.length);
        for (let f = 0; f < morphs.length; ++f) {
          action.reset().play();
          mixer.setTime(keyTimes[f]);
          const w = mesh.morphTargetInfluences;
          for (let i = 0; i < n; ++i) {
            const blended = [color.getX(i), color.getY(i), color.getZ(i)];
            for (let k = 0; k < morphs.length; ++k)
              if (w[k] !== 0) {
                blended[0] += w[k] * morphs[k].getX(i);
                blended[1] += w[k] * morphs[k].getY(i);
                blended[2] += w[k] * morphs[k].getZ(i);
              }
            const value = kind === "compact" ? min + raw.getX(i + f * n) * (max - min) : raw.getX(i + f * n);
            const expected = rainbow((value - min) / (max - min));
            for (let c = 0; c < 3; ++c)
              if (!(Math.abs(blended[c] - expected[c]) <= tolerance + 4 * valueTolerance / (max - min)))
                assert.fail(`${mesh.name} frame ${f} vertex ${i} channel ${c}: ${blended[c]} instead of ${expected[c]}`);
          }
        }
      }
    });
  }
});
