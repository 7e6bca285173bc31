// The three.js viewer of Quarvis glTF scenes (BASE.glb): the scene with a
// control panel like the X_ITE viewer's. Everything it needs ships in the
// published folder (three.js through the page's import map).
//
// The page holds <div class="quarvis-gltf" data-src="BASE.glb"></div>.
// window.QuarvisGltfViewer.ready resolves with the viewer's state once the
// scene is shown (the browser test drives the viewer through it).

import * as THREE from "three";
import { GLTFLoader } from "three/addons/loaders/GLTFLoader.js";
import { OrbitControls } from "three/addons/controls/OrbitControls.js";
import { MeshoptDecoder } from "three/addons/libs/meshopt_decoder.module.js";
import { boxCorners, buildPanel, displayName, fitDistance, groupTimes, kDefaultPassSeconds, kFitAll, kViews, nearWhite, partColour } from "./panel/panel.js";

// The same background as the X_ITE viewer's.
const kBackground = 0xeef0f3;

function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

// The model time of an animation time: the frame times interpolated over
// the weight keys' times.
function modelTimeOf(keyTimes, frameTimes, t) {
  if (keyTimes.length === 0) return 0;
  if (t <= keyTimes[0]) return frameTimes[0];
  for (let i = 1; i < keyTimes.length; ++i)
    if (t <= keyTimes[i]) {
      const a = (t - keyTimes[i - 1]) / (keyTimes[i] - keyTimes[i - 1]);
      return frameTimes[i - 1] + a * (frameTimes[i] - frameTimes[i - 1]);
    }
  return frameTimes[frameTimes.length - 1];
}

async function loadScene(url, onProgress) {
  const loader = new GLTFLoader();
  loader.setMeshoptDecoder(MeshoptDecoder);
  const address = new URL(url, document.baseURI);
  if (address.protocol !== "file:")
    return new Promise((resolve, reject) =>
      loader.load(url, resolve, (e) => onProgress(e.loaded, e.total),
                  (e) => reject(new Error(`${url}: ${e.message ?? e}`))));
  // A page opened from a file (the desktop application's view) may not
  // fetch; XMLHttpRequest reads local files.
  const bytes = await new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open("GET", address.href);
    request.responseType = "arraybuffer";
    request.onprogress = (e) => onProgress(e.loaded, e.lengthComputable ? e.total : 0);
    request.onload = () => (request.response && request.response.byteLength > 0
      ? resolve(request.response) : reject(new Error(`${url}: cannot be read`)));
    request.onerror = () => reject(new Error(`${url}: cannot be read`));
    request.send();
  });
  return new Promise((resolve, reject) =>
    loader.parse(bytes, new URL(".", address).href, resolve, (e) => reject(new Error(`${url}: ${e.message ?? e}`))));
}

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

function buildBatch(nodes, isLines) {
  const parts = [];
  let vertexCount = 0, indexCount = 0;
  for (const node of nodes) {
    const geometry = node.geometry;
    const count = geometry.attributes.position.count;
    const indices = geometry.index ? geometry.index.count : count;
    parts.push({ node, vStart: vertexCount, vCount: count, iStart: indexCount, iCount: indices, targets: [], moving: false, shown: false, at: -1 });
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
      part.moving ||= moves;
    }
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
  const geometry = new THREE.BufferGeometry();
  const position = new THREE.BufferAttribute(base.slice(), 3).setUsage(THREE.DynamicDrawUsage);
  geometry.setAttribute("position", position);
  geometry.setAttribute("partColor", new THREE.BufferAttribute(colours, 3, true));
  geometry.setIndex(new THREE.BufferAttribute(new Uint32Array(indexCount), 1).setUsage(THREE.DynamicDrawUsage));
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
function showBatch(batch) {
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
function placeBatch(batch, scale) {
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
function batchPartAt(batch, at) {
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
function expandByPart(box, batch, part, frames) {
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
function vertexAt(batch, part, v) {
  const out = [0, 1, 2].map((c) => batch.base[3 * v + c]);
  const weights = part.node.morphTargetInfluences ?? [];
  const j = 3 * (v - part.vStart);
  part.targets.forEach((t, k) => {
    if (t && weights[k]) for (let c = 0; c < 3; ++c) out[c] += weights[k] * t[j + c];
  });
  return out;
}

// The parts and their deletion groups as the panel lists them. Names may
// carry the scene's "part_" prefix; a group names its part either way.
function panelParts(partNodes, frameTimes) {
  const entry = (node) => {
    const extras = node.userData;
    const label = displayName(node.name);
    const full = extras.title && extras.title !== label ? extras.title : node.name;
    return { name: node.name, label, title: full + " (part " + extras.part + ")", node, groups: [] };
  };
  const owners = new Map();
  const all = partNodes.map(entry);
  for (const p of all) if (p.node.userData.deletionGroupOf === undefined) owners.set(displayName(p.name), p);
  const parts = [];
  for (const p of all) {
    const of = p.node.userData.deletionGroupOf;
    const owner = of !== undefined ? owners.get(displayName(of)) : null;
    if (!owner) {
      parts.push(p);
      continue;
    }
    const extras = p.node.userData;
    const computed = groupTimes(extras.deleteTime, frameTimes);
    p.goneTime = extras.goneTime ?? computed.goneTime;
    p.lastShownTime = extras.lastShownTime ?? computed.lastShownTime;
    p.owner = owner;
    owner.groups.push(p);
  }
  for (const p of parts) p.groups.sort((a, b) => (a.node.userData.deleteTime ?? 0) - (b.node.userData.deleteTime ?? 0));
  return { parts, all };
}

async function createViewer(host) {
  const url = host.dataset.src;
  host.classList.add("qg-viewer");
  const sceneBox = element("div", "qg-scene");
  const status = element("div", "qg-status", "Loading " + url + " …");
  sceneBox.append(status);
  const panelBox = element("div", "quarvis-panel");
  host.append(sceneBox, panelBox);

  let gltf;
  try {
    gltf = await loadScene(url, (loaded, total) => {
      status.textContent = `Loading ${url}: ${(loaded / 1e6).toFixed(1)}` + (total ? ` of ${(total / 1e6).toFixed(1)} MB` : " MB");
    });
  } catch (e) {
    status.textContent = String(e.message ?? e);
    status.classList.add("qg-error");
    throw e;
  }

  // What the next frame has to redo; nothing is drawn while nothing changed.
  const pending = { draw: true, place: true };

  // Renderer, the panel's light neutral background; the batches light their
  // facets themselves, the lights are for textured parts. No
  // multisampling: a software rasterizer draws a frame twice as fast
  // without it, and the edges of flat-shaded facets read well enough.
  const renderer = new THREE.WebGLRenderer({ antialias: false, preserveDrawingBuffer: true });
  renderer.setPixelRatio(Math.min(window.devicePixelRatio, 2));
  sceneBox.prepend(renderer.domElement);
  const scene = new THREE.Scene();
  scene.background = new THREE.Color(kBackground);
  scene.add(gltf.scene);
  const camera = new THREE.PerspectiveCamera(45, 1, 0.01, 1000);
  scene.add(camera);
  scene.add(new THREE.AmbientLight(0xffffff, 0.9));
  const headlight = new THREE.DirectionalLight(0xffffff, 2.2);
  headlight.position.set(0, 0, 1);
  camera.add(headlight, headlight.target);
  let controls = null;

  const root = gltf.scene.children[0];
  const partNodes = root.children.filter((n) => n.userData && n.userData.part !== undefined);
  const viewNodes = new Map(root.children.filter((n) => n.isCamera).map((n) => [n.name, n]));
  const batchable = (n) => n.geometry && !n.material?.map && !Array.isArray(n.material);
  const batches = [
    buildBatch(partNodes.filter((n) => n.isMesh && batchable(n)), false),
    buildBatch(partNodes.filter((n) => n.isLineSegments && batchable(n)), true),
  ].filter((b) => b.parts.length > 0);
  const batchOf = new Map();
  const batchPartOf = new Map();
  for (const batch of batches) {
    root.add(batch.mesh);
    for (const part of batch.parts) {
      part.node.layers.disableAll();
      batchOf.set(part.node, batch);
      batchPartOf.set(part.node, part);
    }
  }
  const drawnAlone = partNodes.filter((n) => !batchOf.has(n));

  // Animation: one clip, held by the mixer; the pass length scales it.
  const clip = gltf.animations[0];
  const mixer = new THREE.AnimationMixer(gltf.scene);
  const action = clip ? mixer.clipAction(clip) : null;
  const extras = clip ? gltf.parser.json.animations[0].extras ?? {} : {};
  const sceneExtras = gltf.parser.json.scenes?.[0]?.extras ?? {};
  const weightTrack = clip ? clip.tracks.find((t) => t.name.endsWith(".morphTargetInfluences")) : null;
  const keyTimes = weightTrack ? Array.from(weightTrack.times) : [];
  const frameTimes = (extras.keyFrames ?? []).map((f) => extras.frameTimes[f]);
  const state = { time: 0, playing: false, reverse: false, pass: kDefaultPassSeconds, step: false, scale: 1 };
  if (action) {
    action.play();
    action.paused = true;
  }
  const listeners = new Set();
  const emit = (what, detail) => listeners.forEach((l) => l(what, detail));
  const setTime = (t) => {
    state.time = Math.min(Math.max(t, 0), clip.duration);
    action.time = state.time;
    mixer.update(0);
    pending.draw = pending.place = true;
    emit("time");
  };
  // The batches as the nodes say now (before drawing or picking).
  const refreshBatches = () => {
    for (const batch of batches) if (showBatch(batch) || pending.place) placeBatch(batch, state.scale);
    pending.place = false;
  };

  // The model's box: every point in every frame in which its part is shown
  // (a deletion group only up to its time: its elements were deleted for
  // flying apart).
  const box = new THREE.Box3();
  gltf.scene.updateMatrixWorld(true);
  const framesUntil = (node) => {
    const until = node.userData.deleteTime ?? Infinity;
    return [-1, ...(extras.keyFrames ?? []).filter((f) => extras.frameTimes[f] <= until)];
  };
  const batchBox = new THREE.Box3();
  for (const batch of batches) for (const part of batch.parts) expandByPart(batchBox, batch, part, framesUntil(part.node));
  if (!batchBox.isEmpty()) {
    const sphere = batchBox.getBoundingSphere(new THREE.Sphere());
    for (const batch of batches) batch.mesh.geometry.boundingSphere = sphere;
    box.union(batchBox.clone().applyMatrix4(root.matrixWorld));
  }
  const point = new THREE.Vector3();
  for (const node of drawnAlone) {
    if (!node.geometry) continue;
    const position = node.geometry.attributes.position;
    const targets = node.geometry.morphAttributes.position ?? [];
    for (const f of framesUntil(node)) {
      const target = f >= 0 ? targets[f] : null;
      for (let i = 0; i < position.count; ++i) {
        point.fromBufferAttribute(position, i);
        if (target) point.x += target.getX(i), point.y += target.getY(i), point.z += target.getZ(i);
        box.expandByPoint(point.applyMatrix4(node.matrixWorld));
      }
    }
  }

  // Views: each looks from its camera's direction with its camera's up,
  // fitted to the model's box ("Fit all" from the Normal camera's). The
  // orbit controls turn about the box's centre with that up.
  let boundView = kFitAll;
  const corners = batchBox.isEmpty() ? [] : boxCorners(batchBox.min.toArray(), batchBox.max.toArray())
    .map((c) => new THREE.Vector3(...c).applyMatrix4(root.matrixWorld).toArray());
  if (corners.length === 0 && !box.isEmpty()) corners.push(...boxCorners(box.min.toArray(), box.max.toArray()));
  const fitTo = (quaternion, name) => {
    const axis = (x, y, z) => new THREE.Vector3(x, y, z).applyQuaternion(quaternion).toArray();
    const vfov = THREE.MathUtils.degToRad(camera.fov);
    const smaller = camera.aspect >= 1 ? vfov : 2 * Math.atan(Math.tan(vfov / 2) * camera.aspect);
    const back = axis(0, 0, 1);
    const fit = corners.length ? fitDistance(corners, axis(1, 0, 0), axis(0, 1, 0), back, smaller, camera.aspect)
      : { centre: [0, 0, 0], distance: 1 };
    const centre = new THREE.Vector3(...fit.centre), distance = fit.distance;
    camera.position.copy(centre).addScaledVector(new THREE.Vector3(...back), distance);
    camera.quaternion.copy(quaternion);
    camera.up.set(0, 1, 0).applyQuaternion(quaternion);
    const depth = box.getSize(new THREE.Vector3()).length() + distance;
    camera.near = distance / 100;
    camera.far = depth * 2;
    camera.updateProjectionMatrix();
    if (controls) controls.dispose();
    controls = new OrbitControls(camera, renderer.domElement);
    controls.target.copy(centre);
    controls.update();
    camera.updateMatrixWorld();
    controls.addEventListener("change", () => {
      pending.draw = true;
      if (boundView) {
        boundView = "";
        emit("view");
      }
    });
    pending.draw = true;
    boundView = name;
    emit("view");
  };
  const viewQuaternion = (name) => {
    const node = viewNodes.get(name === kFitAll ? "Normal" : name);
    return node ? node.getWorldQuaternion(new THREE.Quaternion()) : new THREE.Quaternion();
  };
  const showView = (name) => fitTo(viewQuaternion(name), name);
  const fitAll = () => showView(kFitAll);

  // Optional edges: a wireframe drawn with the faces' geometry (and each
  // textured part's geometry and weights).
  const edgeMaterial = new THREE.MeshBasicMaterial({ color: 0x202020, wireframe: true, transparent: true, opacity: 0.35 });
  const edges = [];
  for (const batch of batches)
    if (!batch.isLines) {
      const wire = new THREE.Mesh(batch.mesh.geometry, edgeMaterial);
      wire.frustumCulled = false;
      wire.visible = false;
      wire.raycast = () => {};
      root.add(wire);
      edges.push(wire);
    }
  for (const node of drawnAlone)
    if (node.isMesh) {
      const wire = new THREE.Mesh(node.geometry, edgeMaterial);
      wire.morphTargetInfluences = node.morphTargetInfluences;
      wire.visible = false;
      wire.raycast = () => {};
      node.add(wire);
      edges.push(wire);
    }

  const { parts, all } = panelParts(partNodes, extras.frameTimes ?? []);
  const entryOf = new Map(all.map((p) => [p.node, p]));
  const setShown = (node, shown) => {
    node.visible = shown;
    pending.draw = true;
    for (const group of entryOf.get(node)?.groups ?? []) group.node.visible = shown;
  };

  // Distinct colours: the batches' colour per vertex, the written one or a
  // hue per part; on at the start when the written palette is near-white.
  const written = batches.map((b) => b.mesh.geometry.attributes.partColor.array.slice());
  const colours = {
    on: false,
    set(on) {
      colours.on = on;
      const hue = new Map();
      parts.forEach((p, i) => [p, ...p.groups].forEach((e) => hue.set(e.node, partColour(i))));
      batches.forEach((batch, b) => {
        const attribute = batch.mesh.geometry.attributes.partColor;
        if (!on) attribute.array.set(written[b]);
        else
          for (const part of batch.parts) {
            const rgb = (hue.get(part.node) ?? [0.7, 0.7, 0.7]).map((c) => Math.round(c * 255));
            for (let i = 3 * part.vStart, end = 3 * (part.vStart + part.vCount); i < end; i += 3) attribute.array.set(rgb, i);
          }
        attribute.needsUpdate = true;
      });
      pending.draw = true;
    },
  };
  const palette = [];
  for (const batch of batches) {
    if (batch.isLines) continue;
    const a = batch.mesh.geometry.attributes.partColor.array;
    for (const part of batch.parts) if (part.vCount) palette.push([0, 1, 2].map((c) => a[3 * part.vStart + c] / 255));
  }
  if (nearWhite(palette)) colours.set(true);

  // Picking: the part, its kind and the nearest vertex of the hit triangle
  // or line, at the time shown.
  const raycaster = new THREE.Raycaster();
  raycaster.params.Line.threshold = box.getSize(new THREE.Vector3()).length() / 500;
  const pick = (event) => {
    const r = renderer.domElement.getBoundingClientRect();
    const ndc = new THREE.Vector2(((event.clientX - r.left) / r.width) * 2 - 1, -((event.clientY - r.top) / r.height) * 2 + 1);
    raycaster.setFromCamera(ndc, camera);
    refreshBatches();
    const targets = [...batches.map((b) => b.mesh), ...drawnAlone.filter((n) => n.visible && n.scale.x !== 0)];
    const hit = raycaster.intersectObjects(targets, false)[0];
    if (!hit) return null;
    const batch = batches.find((b) => b.mesh === hit.object);
    if (!batch) {
      const part = entryOf.get(hit.object);
      return part ? { part, elementKind: hit.object.userData.kind } : null;
    }
    const node = batchPartAt(batch, batch.isLines ? hit.index : hit.faceIndex * 3);
    const part = entryOf.get(node);
    if (!part) return null;
    const index = batch.mesh.geometry.index.array;
    const corners = batch.isLines ? [index[hit.index], index[hit.index + 1]] : [hit.face.a, hit.face.b, hit.face.c];
    const local = root.worldToLocal(hit.point.clone());
    const position = batch.mesh.geometry.attributes.position.array;
    let nearest = corners[0], best = Infinity;
    for (const v of corners) {
      const d = Math.hypot(position[3 * v] - local.x, position[3 * v + 1] - local.y, position[3 * v + 2] - local.z);
      if (d < best) (best = d), (nearest = v);
    }
    const bp = batchPartOf.get(node);
    const ids = node.userData.nodeIds;
    const vertex = nearest - bp.vStart;
    return { part, elementKind: node.userData.kind, vertex, nodeId: ids ? ids[vertex] : undefined,
             point: vertexAt(batch, bp, nearest) };
  };
  let clickHides = true, measuring = false;
  renderer.domElement.addEventListener("pointermove", (event) => {
    if (event.buttons) return;
    emit("pointer", clickHides || measuring ? pick(event) : null);
  });
  let downAt = null;
  renderer.domElement.addEventListener("pointerdown", (e) => (downAt = [e.clientX, e.clientY]));
  renderer.domElement.addEventListener("pointerup", (event) => {
    const still = downAt && Math.hypot(event.clientX - downAt[0], event.clientY - downAt[1]) < 4;
    downAt = null;
    if (!still) return;
    const info = pick(event);
    if (measuring) {
      if (info && info.point) emit("pick", info);
      return;
    }
    if (!clickHides || !info) return;
    setShown(info.part.node, false);
    emit("part", info.part);
    emit("pointer", pick(event));
  });

  const adapter = {
    parts,
    dynamic: !!action,
    endTime: sceneExtras.endTime ?? frameTimes[frameTimes.length - 1] ?? NaN,
    timeUnit: sceneExtras.timeUnit ?? "",
    isShown: (p) => p.node.visible,
    setShown: (p, on) => setShown(p.node, on),
    time: () => modelTimeOf(keyTimes, frameTimes, state.time),
    fraction: () => (clip ? state.time / clip.duration : 0),
    seek: (f) => clip && setTime(f * clip.duration),
    play: () => setPlaying(true),
    pause: () => setPlaying(false),
    get playing() { return state.playing; },
    get reverse() { return state.reverse; },
    setReverse: (on) => {
      state.reverse = !!on;
      emit("reverse");
    },
    get passSeconds() { return state.pass; },
    setPassSeconds: (s) => (state.pass = s),
    views: [[kFitAll, "Fit all"], ...kViews].filter(([n]) => n === kFitAll || viewNodes.has(n)).map(([name, label]) => ({ name, label })),
    showView,
    boundView: () => boundView,
    setEdges: (on) => {
      edges.forEach((w) => (w.visible = on));
      pending.draw = true;
    },
    colours,
    setClickHides: (on) => (clickHides = on),
    stepStates: { on: false, set(on) { this.on = state.step = on; } },
    scale: { value: 1, set(s) { this.value = state.scale = s; pending.draw = pending.place = true; } },
    measure: { on: false, set(on) { this.on = measuring = on; } },
    screenshot: () => new Promise((resolve) => renderer.domElement.toBlob(resolve, "image/png")),
    on: (l) => listeners.add(l),
  };
  const setPlaying = (on) => {
    state.playing = on && !!action;
    emit("playing");
  };

  const resize = () => {
    const w = sceneBox.clientWidth, h = sceneBox.clientHeight;
    renderer.setSize(w, h, false);
    camera.aspect = w / Math.max(h, 1);
    camera.updateProjectionMatrix();
    pending.draw = true;
  };
  new ResizeObserver(resize).observe(sceneBox);
  resize();
  fitAll();
  if (action) setTime(0);
  await buildPanel(panelBox, adapter);
  status.remove();

  // The next animation time while playing: the pass length scales the
  // clip; stepping through states stops at each key on the way.
  const advance = (dt) => {
    const step = (dt * clip.duration) / state.pass;
    let t = state.time + (state.reverse ? -step : step);
    if (state.step) {
      const k = keyTimes.findIndex((kt) => kt > state.time);
      if (!state.reverse && k >= 0) t = Math.min(t, keyTimes[k]);
      if (state.reverse) {
        const below = keyTimes.filter((kt) => kt < state.time);
        if (below.length) t = Math.max(t, below[below.length - 1]);
      }
    }
    if (t > clip.duration + 1e-9 || (state.time >= clip.duration && !state.reverse)) t = 0;
    else if (t < 0 || (state.time <= 0 && state.reverse)) t = clip.duration;
    return Math.min(t, clip.duration);
  };

  let last = performance.now(), frames = 0;
  renderer.setAnimationLoop((now) => {
    const dt = (now - last) / 1000;
    last = now;
    if (state.playing && clip) setTime(advance(dt));
    if (!pending.draw) return;
    refreshBatches();
    pending.draw = false;
    renderer.render(scene, camera);
    ++frames;
  });

  return {
    gltf, state, partNodes, batches, adapter, setTime, setPlaying, setShown, fitAll, showView,
    modelTime: () => modelTimeOf(keyTimes, frameTimes, state.time),
    frames: () => frames, camera, renderer, panel: panelBox, box,
  };
}

const hosts = [...document.querySelectorAll(".quarvis-gltf")];
window.QuarvisGltfViewer = { ready: Promise.all(hosts.map(createViewer)).then((v) => v[0]) };
