// A glTF scene through three.js's loader, for scenes the worker's builder
// does not take (textured parts): the same batches and the same model
// record for the viewer as modelFromRecord gives, with the part nodes
// three.js made and its animation mixer.

import * as THREE from "three";
import { GLTFLoader } from "three/addons/loaders/GLTFLoader.js";
import { MeshoptDecoder } from "three/addons/libs/meshopt_decoder.module.js";
import { batchFromArrays, expandByPart } from "./batch.js";
import { frameWeights, framesFromIncrements, hasIncrements } from "./increments.js";
import { readBytes } from "./read-bytes.js";

export async function loadGltf(url, onProgress) {
  const address = new URL(url, document.baseURI);
  const bytes = await readBytes(address.href, (done, total) => onProgress("Loading", done, total));
  const loader = new GLTFLoader();
  loader.setMeshoptDecoder(MeshoptDecoder);
  onProgress("Building", 0, 1);
  return new Promise((resolve, reject) =>
    loader.parse(bytes, new URL(".", address).href, resolve, (e) => reject(new Error(`${url}: ${e.message ?? e}`))));
}

// An attribute's points times a matrix, as floats (quantized and
// interleaved attributes through three.js's accessors); a direction (a
// morph target) takes the matrix without its translation.
function transformedPoints(attribute, m, out, at, isDirection) {
  const e = m.elements, a = attribute.array;
  const plain = !attribute.isInterleavedBufferAttribute && !attribute.normalized && attribute.itemSize === 3;
  const w = isDirection ? 0 : 1;
  let any = false;
  for (let i = 0, o = at; i < attribute.count; ++i, o += 3) {
    const x = plain ? a[3 * i] : attribute.getX(i);
    const y = plain ? a[3 * i + 1] : attribute.getY(i);
    const z = plain ? a[3 * i + 2] : attribute.getZ(i);
    if (x !== 0 || y !== 0 || z !== 0) any = true;
    out[o] = e[0] * x + e[4] * y + e[8] * z + w * e[12];
    out[o + 1] = e[1] * x + e[5] * y + e[9] * z + w * e[13];
    out[o + 2] = e[2] * x + e[6] * y + e[10] * z + w * e[14];
  }
  return any;
}

const kIdentity = new THREE.Matrix4();

function batchArrays(nodes, isLines, increments) {
  const parts = [];
  let vertexCount = 0, indexCount = 0;
  for (const node of nodes) {
    const geometry = node.geometry;
    const count = geometry.attributes.position.count;
    const indices = geometry.index ? geometry.index.count : count;
    parts.push({ node, vStart: vertexCount, vCount: count, iStart: indexCount, iCount: indices, targets: [] });
    vertexCount += count;
    indexCount += indices;
  }
  const base = new Float32Array(3 * vertexCount);
  const colours = new Uint8Array(3 * vertexCount);
  const allIndices = new Uint32Array(indexCount);
  const colour = new THREE.Color();
  for (const part of parts) {
    const { node } = part;
    const geometry = node.geometry;
    node.updateMatrix();
    transformedPoints(geometry.attributes.position, node.matrix, base, 3 * part.vStart, false);
    // A plain scene's part node has no transform: its float targets are
    // used as they are, not copied.
    const asLoaded = node.matrix.equals(kIdentity);
    for (const target of geometry.morphAttributes.position ?? []) {
      let t = null, moves = false;
      if (asLoaded && target.array instanceof Float32Array && !target.isInterleavedBufferAttribute &&
          target.itemSize === 3 && target.array.length === 3 * part.vCount) {
        t = target.array;
        moves = t.some((x) => x !== 0);
      } else {
        t = new Float32Array(3 * part.vCount);
        moves = transformedPoints(target, node.matrix, t, 0, true);
      }
      part.targets.push(moves ? t : null);
    }
    if (increments) framesFromIncrements(part.targets);
    const material = node.material;
    colour.copy(isLines && material.emissive ? material.emissive : material.color).convertLinearToSRGB();
    const r = Math.round(colour.r * 255), g = Math.round(colour.g * 255), b = Math.round(colour.b * 255);
    for (let i = 3 * part.vStart, end = 3 * (part.vStart + part.vCount); i < end; i += 3) {
      colours[i] = r;
      colours[i + 1] = g;
      colours[i + 2] = b;
    }
    const index = geometry.index;
    for (let i = 0; i < part.iCount; ++i) allIndices[part.iStart + i] = part.vStart + (index ? index.getX(i) : i);
    // The part's own buffers are not drawn; its targets now live here.
    delete geometry.morphAttributes.position;
  }
  for (const part of parts) delete part.node;
  return { isLines, base, colours, allIndices, parts };
}

export function modelFromGltf(gltf) {
  const root = gltf.scene.children[0];
  const partNodes = root.children.filter((n) => n.userData && n.userData.part !== undefined);
  const viewNodes = new Map(root.children.filter((n) => n.isCamera).map((n) => [n.name, n]));
  const increments = hasIncrements(gltf.parser.json.animations?.[0]?.extras);
  const batchable = (n) => n.geometry && !n.material?.map && !Array.isArray(n.material);
  const batches = [];
  for (const isLines of [false, true]) {
    const nodes = partNodes.filter((n) => (isLines ? n.isLineSegments : n.isMesh) && batchable(n));
    if (nodes.length) batches.push(batchFromArrays(batchArrays(nodes, isLines, increments), nodes));
  }
  const batched = new Set();
  for (const batch of batches) {
    root.add(batch.mesh);
    for (const part of batch.parts) {
      part.node.layers.disableAll();
      batched.add(part.node);
    }
  }
  const drawnAlone = partNodes.filter((n) => !batched.has(n));

  const clip = gltf.animations[0];
  const extras = clip ? gltf.parser.json.animations[0].extras ?? {} : {};
  let animation = null;
  if (clip) {
    const mixer = new THREE.AnimationMixer(gltf.scene);
    const action = mixer.clipAction(clip);
    action.play();
    action.paused = true;
    const weightTrack = clip.tracks.find((t) => t.name.endsWith(".morphTargetInfluences"));
    animation = {
      duration: clip.duration,
      keyTimes: weightTrack ? Array.from(weightTrack.times) : [],
      extras,
      setTime(t) {
        action.time = t;
        mixer.update(0);
        // three.js draws the other parts' increments as they are.
        if (increments) for (const node of batched) frameWeights(node.morphTargetInfluences);
      },
    };
  }

  // The model's box: every point in every frame in which its part is shown
  // (a deletion group only up to its deletion time).
  gltf.scene.updateMatrixWorld(true);
  const framesUntil = (node) => {
    const until = node.userData.deleteTime ?? Infinity;
    return [-1, ...(extras.keyFrames ?? []).filter((f) => extras.frameTimes[f] <= until)];
  };
  const localBox = new THREE.Box3();
  for (const batch of batches) for (const part of batch.parts) expandByPart(localBox, batch, part, framesUntil(part.node));
  const box = localBox.isEmpty() ? new THREE.Box3() : localBox.clone().applyMatrix4(root.matrixWorld);
  const point = new THREE.Vector3();
  for (const node of drawnAlone) {
    if (!node.geometry) continue;
    const position = node.geometry.attributes.position;
    const targets = node.geometry.morphAttributes.position ?? [];
    for (const f of framesUntil(node)) {
      // Increments: frame f is the sum of the targets up to f.
      const summed = f < 0 ? [] : increments ? targets.slice(0, f + 1) : [targets[f]];
      for (let i = 0; i < position.count; ++i) {
        point.fromBufferAttribute(position, i);
        for (const target of summed)
          if (target) point.x += target.getX(i), point.y += target.getY(i), point.z += target.getZ(i);
        box.expandByPoint(point.applyMatrix4(node.matrixWorld));
      }
    }
  }
  return {
    scene: gltf.scene, root, partNodes, batches, drawnAlone, viewNodes, animation, localBox, box,
    sceneExtras: gltf.parser.json.scenes?.[0]?.extras ?? {},
  };
}
