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

const kViewNames = ["Normal", "Front", "Rear", "Top", "Bottom", "Right_Side", "Left_Side"];

function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

function button(text, onClick) {
  const b = element("button", "", text);
  b.type = "button";
  b.addEventListener("click", onClick);
  return b;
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

function formatTime(t) {
  return Number(t.toPrecision(4)).toString();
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
  float lit = abs(dot(n, normalize(vView)));
  gl_FragColor = vec4(vColor * (0.35 + 0.65 * lit), 1.0);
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

// The positions of the parts shown at their nodes' current weights.
function placeBatch(batch) {
  if (!batch.moving) return;
  const position = batch.mesh.geometry.attributes.position;
  const out = position.array, base = batch.base;
  for (const part of batch.parts) {
    if (!part.moving || !part.shown) continue;
    const weights = part.node.morphTargetInfluences;
    const from = 3 * part.vStart, to = from + 3 * part.vCount;
    out.set(base.subarray(from, to), from);
    for (let k = 0; k < part.targets.length; ++k) {
      const w = weights[k], t = part.targets[k];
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

async function createViewer(host) {
  const url = host.dataset.src;
  host.classList.add("qg-viewer");
  const sceneBox = element("div", "qg-scene");
  const status = element("div", "qg-status", "Loading " + url + " …");
  sceneBox.append(status);
  const panel = element("div", "qg-panel");
  host.append(sceneBox, panel);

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

  // Renderer, a light neutral background; the batches light their facets
  // from the camera themselves, the lights are for textured parts. No
  // multisampling: a software rasterizer draws a frame twice as fast
  // without it, and the edges of flat-shaded facets read well enough.
  const renderer = new THREE.WebGLRenderer({ antialias: false, preserveDrawingBuffer: true });
  renderer.setPixelRatio(Math.min(window.devicePixelRatio, 2));
  sceneBox.prepend(renderer.domElement);
  const scene = new THREE.Scene();
  scene.background = new THREE.Color(0xeef0f3);
  scene.add(gltf.scene);
  const camera = new THREE.PerspectiveCamera(45, 1, 0.01, 1000);
  scene.add(camera);
  scene.add(new THREE.AmbientLight(0xffffff, 0.9));
  const headlight = new THREE.DirectionalLight(0xffffff, 2.2);
  headlight.position.set(0, 0, 1);
  camera.add(headlight, headlight.target);
  const controls = new OrbitControls(camera, renderer.domElement);
  controls.addEventListener("change", () => (pending.draw = true));

  const root = gltf.scene.children[0];
  const partNodes = root.children.filter((n) => n.userData && n.userData.part !== undefined);
  const viewNodes = new Map(root.children.filter((n) => n.isCamera).map((n) => [n.name, n]));
  const batchable = (n) => n.geometry && !n.material?.map && !Array.isArray(n.material);
  const batches = [
    buildBatch(partNodes.filter((n) => n.isMesh && batchable(n)), false),
    buildBatch(partNodes.filter((n) => n.isLineSegments && batchable(n)), true),
  ].filter((b) => b.parts.length > 0);
  const batchOf = new Map();
  for (const batch of batches) {
    root.add(batch.mesh);
    for (const part of batch.parts) {
      part.node.layers.disableAll();
      batchOf.set(part.node, batch);
    }
  }
  const drawnAlone = partNodes.filter((n) => !batchOf.has(n));

  // Animation: one clip, held by the mixer; the pass length scales it.
  const clip = gltf.animations[0];
  const mixer = new THREE.AnimationMixer(gltf.scene);
  const action = clip ? mixer.clipAction(clip) : null;
  const extras = clip ? gltf.parser.json.animations[0].extras ?? {} : {};
  const weightTrack = clip ? clip.tracks.find((t) => t.name.endsWith(".morphTargetInfluences")) : null;
  const keyTimes = weightTrack ? Array.from(weightTrack.times) : [];
  const frameTimes = (extras.keyFrames ?? []).map((f) => extras.frameTimes[f]);
  // One pass lasts the scene's cycle (the model's end time in seconds), at
  // least a few seconds: crash times are milliseconds.
  const state = { time: 0, playing: false, reverse: false, pass: clip ? Math.max(clip.duration, 5) : 0 };
  if (action) {
    action.play();
    action.paused = true;
  }
  // three.js takes ".", ":", "/", "[", "]" and blanks out of node names for
  // its animation paths; the tracks are bound by now, so the parts take
  // back the model's names for the panel.
  for (const node of partNodes) {
    const index = gltf.parser.associations.get(node)?.nodes;
    if (index !== undefined) node.name = gltf.parser.json.nodes[index].name ?? node.name;
  }
  const setTime = (t) => {
    state.time = Math.min(Math.max(t, 0), clip.duration);
    action.time = state.time;
    mixer.update(0);
    pending.draw = pending.place = true;
  };
  // The batches as the nodes say now (before drawing or picking).
  const refreshBatches = () => {
    for (const batch of batches) if (showBatch(batch) || pending.place) placeBatch(batch);
    pending.place = false;
  };

  // Fit all: the box around every point in every frame in which its part
  // is shown (a deletion group only up to its time: its elements were
  // deleted for flying apart).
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
  const fitAll = () => {
    const centre = box.getCenter(new THREE.Vector3());
    const radius = Math.max(box.getSize(new THREE.Vector3()).length() / 2, 1e-6);
    const normal = viewNodes.get("Normal");
    const direction = new THREE.Vector3(0, 0, 1);
    if (normal) direction.applyQuaternion(normal.getWorldQuaternion(new THREE.Quaternion()));
    const fov = THREE.MathUtils.degToRad(camera.fov);
    const distance = radius / Math.sin(Math.min(fov, fov * camera.aspect) / 2);
    camera.position.copy(centre).addScaledVector(direction, distance);
    if (normal) camera.quaternion.copy(normal.getWorldQuaternion(new THREE.Quaternion()));
    camera.near = distance / 100;
    camera.far = distance * 10;
    camera.updateProjectionMatrix();
    controls.target.copy(centre);
    controls.update();
    pending.draw = true;
    viewLabel.textContent = "View: Fit all";
  };
  const showView = (name) => {
    const node = viewNodes.get(name);
    camera.position.copy(node.getWorldPosition(new THREE.Vector3()));
    camera.quaternion.copy(node.getWorldQuaternion(new THREE.Quaternion()));
    const centre = box.getCenter(new THREE.Vector3());
    const ahead = new THREE.Vector3(0, 0, -1).applyQuaternion(camera.quaternion);
    const distance = Math.max(ahead.dot(centre.clone().sub(camera.position)), 1e-6);
    controls.target.copy(camera.position).addScaledVector(ahead, distance);
    camera.near = distance / 100;
    camera.far = distance * 10 + box.getSize(new THREE.Vector3()).length() * 2;
    camera.updateProjectionMatrix();
    controls.update();
    pending.draw = true;
    viewLabel.textContent = "View: " + name;
  };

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

  // Panel.
  const pointer = element("div", "qg-pointer");
  const clickHides = element("input");
  clickHides.type = "checkbox";
  clickHides.checked = true;
  const clickLabel = element("label", "", " Click hides a part");
  clickLabel.prepend(clickHides);
  const edgesBox = element("input");
  edgesBox.type = "checkbox";
  const edgesLabel = element("label", "", " Mesh edges");
  edgesLabel.prepend(edgesBox);
  edgesBox.addEventListener("change", () => {
    edges.forEach((w) => (w.visible = edgesBox.checked));
    pending.draw = true;
  });

  const timeText = element("span", "qg-time");
  const slider = element("input", "qg-slider");
  slider.type = "range";
  slider.min = 0;
  slider.max = 1000;
  slider.value = 0;
  const passInput = element("input", "qg-pass");
  passInput.type = "number";
  passInput.min = "0";
  passInput.step = "any";
  passInput.value = formatTime(state.pass);
  const playButton = button("▶ Play", () => setPlaying(!state.playing));
  const reverseButton = button("⇄ Reverse", () => {
    state.reverse = !state.reverse;
    reverseButton.classList.toggle("qg-on", state.reverse);
  });
  const setPlaying = (on) => {
    state.playing = on && !!action;
    playButton.textContent = state.playing ? "❚❚ Pause" : "▶ Play";
    playButton.classList.toggle("qg-on", state.playing);
  };
  const showTime = () => {
    timeText.textContent = "t = " + formatTime(modelTimeOf(keyTimes, frameTimes, state.time));
    if (clip) slider.value = String(Math.round((state.time / clip.duration) * 1000));
  };
  slider.addEventListener("input", () => {
    setTime((Number(slider.value) / 1000) * clip.duration);
    showTime();
  });
  passInput.addEventListener("change", () => {
    const v = Number(passInput.value);
    if (v > 0) state.pass = v;
    passInput.value = formatTime(state.pass);
  });
  if (!action) for (const c of [playButton, reverseButton, slider, passInput]) c.disabled = true;

  const viewLabel = element("div", "", "View: Fit all");
  const views = element("div", "qg-row qg-views");
  views.append(button("Fit all", fitAll));
  for (const name of kViewNames) if (viewNodes.has(name)) views.append(button(name.replace("_", " "), () => showView(name)));

  // Parts list: deletion groups folded under their part, hidden and shown
  // with it.
  const rows = new Map();
  const list = element("div", "qg-parts");
  const groupsOf = new Map();
  for (const node of partNodes) {
    const parent = node.userData.deletionGroupOf;
    if (parent && partNodes.some((n) => n.name === parent)) {
      if (!groupsOf.has(parent)) groupsOf.set(parent, []);
      groupsOf.get(parent).push(node);
    }
  }
  const setShown = (node, shown) => {
    node.visible = shown;
    pending.draw = true;
    rows.get(node.name).box.checked = shown;
    for (const group of groupsOf.get(node.name) ?? []) setShown(group, shown);
  };
  const addRow = (container, node, isGroup) => {
    const row = element("div", "qg-part" + (isGroup ? " qg-group" : ""));
    const box = element("input");
    box.type = "checkbox";
    box.checked = true;
    box.addEventListener("change", () => setShown(node, box.checked));
    const groups = groupsOf.get(node.name);
    const label = element("label", "", node.name);
    if (isGroup && node.userData.deleteTime !== undefined) label.title = "erodes at t = " + formatTime(node.userData.deleteTime);
    label.prepend(box);
    row.append(label);
    container.append(row);
    rows.set(node.name, { row, box, node });
    if (groups) {
      const fold = element("button", "qg-fold", "▸ " + groups.length);
      fold.type = "button";
      const sub = element("div", "qg-groups");
      sub.hidden = true;
      fold.addEventListener("click", () => {
        sub.hidden = !sub.hidden;
        fold.textContent = (sub.hidden ? "▸ " : "▾ ") + groups.length;
      });
      row.prepend(fold);
      container.append(sub);
      for (const g of groups) addRow(sub, g, true);
    }
  };
  for (const node of partNodes) {
    const parent = node.userData.deletionGroupOf;
    if (!(parent && groupsOf.has(parent))) addRow(list, node, false);
  }
  const all = element("div", "qg-row");
  all.append(button("All", () => partNodes.forEach((n) => setShown(n, true))),
             button("None", () => partNodes.forEach((n) => setShown(n, false))));

  const playRow = element("div", "qg-row");
  playRow.append(playButton, reverseButton);
  const passRow = element("label", "qg-row", "One pass ");
  passRow.append(passInput, " s");
  panel.append(element("h2", "", "Under the pointer"), pointer, clickLabel, edgesLabel,
               element("h2", "", "Animation"), playRow, timeText, slider, passRow,
               element("h2", "", "Views"), viewLabel, views,
               element("h2", "", "Parts"), all, list);

  // Picking: the part under the pointer; a click hides it.
  const raycaster = new THREE.Raycaster();
  raycaster.params.Line.threshold = box.getSize(new THREE.Vector3()).length() / 500;
  let over = null;
  const pick = (event) => {
    const r = renderer.domElement.getBoundingClientRect();
    const ndc = new THREE.Vector2(((event.clientX - r.left) / r.width) * 2 - 1, -((event.clientY - r.top) / r.height) * 2 + 1);
    raycaster.setFromCamera(ndc, camera);
    refreshBatches();
    const targets = [...batches.map((b) => b.mesh), ...drawnAlone.filter((n) => n.visible && n.scale.x !== 0)];
    const hit = raycaster.intersectObjects(targets, false)[0];
    if (!hit) return null;
    const batch = batches.find((b) => b.mesh === hit.object);
    return batch ? batchPartAt(batch, batch.isLines ? hit.index : hit.faceIndex * 3) : hit.object;
  };
  renderer.domElement.addEventListener("pointermove", (event) => {
    const node = clickHides.checked ? pick(event) : null;
    if (over) rows.get(over.name)?.row.classList.remove("qg-over");
    over = node;
    pointer.textContent = node ? node.name : "";
    if (over) rows.get(over.name)?.row.classList.add("qg-over");
  });
  let downAt = null;
  renderer.domElement.addEventListener("pointerdown", (e) => (downAt = [e.clientX, e.clientY]));
  renderer.domElement.addEventListener("pointerup", (event) => {
    const still = downAt && Math.hypot(event.clientX - downAt[0], event.clientY - downAt[1]) < 4;
    downAt = null;
    if (!still || !clickHides.checked) return;
    const node = pick(event);
    if (node) setShown(node, false);
  });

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
  showTime();
  status.remove();

  let last = performance.now(), lastText = 0, frames = 0;
  renderer.setAnimationLoop((now) => {
    const dt = (now - last) / 1000;
    last = now;
    if (state.playing && clip) {
      const advance = (dt * clip.duration) / state.pass;
      let t = state.time + (state.reverse ? -advance : advance);
      if (t > clip.duration) t = 0;
      if (t < 0) t = clip.duration;
      setTime(t);
      if (now - lastText > 100) {
        showTime();
        lastText = now;
      }
    }
    if (!pending.draw) return;
    refreshBatches();
    pending.draw = false;
    renderer.render(scene, camera);
    ++frames;
  });

  return {
    gltf, state, partNodes, batches, rows, setTime, setPlaying, setShown, fitAll, showView,
    modelTime: () => modelTimeOf(keyTimes, frameTimes, state.time),
    frames: () => frames, camera, renderer, panel,
  };
}

const hosts = [...document.querySelectorAll(".quarvis-gltf")];
window.QuarvisGltfViewer = { ready: Promise.all(hosts.map(createViewer)).then((v) => v[0]) };
