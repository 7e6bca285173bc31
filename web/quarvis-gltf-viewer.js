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
  return new Promise((resolve, reject) =>
    loader.load(url, resolve, (e) => onProgress(e.loaded, e.total),
                (e) => reject(new Error(`${url}: ${e.message ?? e}`))));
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

  // Renderer, a light neutral background, light from the camera plus an
  // ambient share so that facets read.
  const renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
  renderer.setPixelRatio(window.devicePixelRatio);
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

  const root = gltf.scene.children[0];
  const partNodes = root.children.filter((n) => n.userData && n.userData.part !== undefined);
  const viewNodes = new Map(root.children.filter((n) => n.isCamera).map((n) => [n.name, n]));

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
  const setTime = (t) => {
    state.time = Math.min(Math.max(t, 0), clip.duration);
    action.time = state.time;
    mixer.update(0);
  };

  // Fit all: the box around every point in every frame in which its part
  // is shown (a deletion group only up to its time: its elements were
  // deleted for flying apart).
  const box = new THREE.Box3();
  gltf.scene.updateMatrixWorld(true);
  const point = new THREE.Vector3();
  for (const node of partNodes) {
    if (!node.geometry) continue;
    const position = node.geometry.attributes.position;
    const targets = node.geometry.morphAttributes.position ?? [];
    const until = node.userData.deleteTime ?? Infinity;
    const frames = [-1];
    (extras.keyFrames ?? []).forEach((f) => { if (extras.frameTimes[f] <= until) frames.push(f); });
    for (const f of frames) {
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
    viewLabel.textContent = "View: " + name;
  };

  // Optional edges: a wireframe drawn with each part's geometry and weights.
  const edgeMaterial = new THREE.MeshBasicMaterial({ color: 0x202020, wireframe: true, transparent: true, opacity: 0.35 });
  const edges = [];
  for (const node of partNodes)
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
  edgesBox.addEventListener("change", () => edges.forEach((w) => (w.visible = edgesBox.checked)));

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
    const hits = raycaster.intersectObjects(partNodes.filter((n) => n.visible && n.scale.x !== 0), false);
    return hits.length ? hits[0].object : null;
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
    controls.update();
    renderer.render(scene, camera);
    ++frames;
  });

  return {
    gltf, state, partNodes, rows, setTime, setPlaying, setShown, fitAll, showView,
    modelTime: () => modelTimeOf(keyTimes, frameTimes, state.time),
    frames: () => frames, camera, renderer, panel,
  };
}

const hosts = [...document.querySelectorAll(".quarvis-gltf")];
window.QuarvisGltfViewer = { ready: Promise.all(hosts.map(createViewer)).then((v) => v[0]) };
