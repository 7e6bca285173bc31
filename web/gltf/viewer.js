// The three.js viewer of Quarvis glTF scenes (BASE.glb): the scene with the
// control panel both viewers share (panel/). The page's entry
// (quarvis-gltf-viewer.js) has started reading the scene in a worker
// (scene-worker.js) while this module and three.js load; the page only
// makes the batches' buffers and draws.

import * as THREE from "three";
import { OrbitControls } from "three/addons/controls/OrbitControls.js";
import { boxCorners, buildPanel, displayName, fitDistance, groupTimes, kDefaultPassSeconds, kFitAll, kViews, nearWhite,
         partColour } from "../panel/panel.js";
import { attachCoarse, batchPartAt, fringeUniforms, kNoValue, placeBatch, placeValues, showBatch, useCoarse, useFringe,
         valueAt, valuesOverFrames, vertexAt } from "./batch.js";
import { kDefaultColourMap, mapTable } from "../panel/colour-maps.js";
import { paintLegend } from "../panel/legend.js";
import { pickFaces } from "./pick.js";
import { gpuDone, markChanged, uploadInSlices, uploadSome } from "./upload.js";
import { modelFromRecord } from "./from-record.js";
import { attachIds } from "./ids.js";
import { element } from "../panel/dom.js";

// The same background as the X_ITE viewer's.
const kBackground = 0xeef0f3;
// The page's time a frame tick spends sending changed arrays.
const kUploadMs = 30;
// The rasterizer's time for a moving frame above which the next moving
// frames are drawn coarser: about ten frames a second with the rest of a
// frame's work.
const kMovingFrameBudgetMs = 80;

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

// The animation time of a model time: the inverse of modelTimeOf.
function animationTimeOf(keyTimes, frameTimes, t) {
  if (keyTimes.length === 0) return 0;
  if (t <= frameTimes[0]) return keyTimes[0];
  for (let i = 1; i < keyTimes.length; ++i)
    if (t <= frameTimes[i]) {
      const span = frameTimes[i] - frameTimes[i - 1];
      return keyTimes[i - 1] + (span > 0 ? (t - frameTimes[i - 1]) / span : 1) * (keyTimes[i] - keyTimes[i - 1]);
    }
  return keyTimes[keyTimes.length - 1];
}

// Weights of a point inside a triangle or on a line (its corners' positions
// in a flat array): how much each corner's value counts at the point.
function cornerWeights(position, corners, p) {
  const at = (v) => [position[3 * v], position[3 * v + 1], position[3 * v + 2]];
  const sub = (a, b) => a.map((x, i) => x - b[i]);
  const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const [a, b, c] = corners.map(at);
  const ap = sub(p, a), ab = sub(b, a);
  if (!c) {
    const u = Math.min(Math.max(dot(ap, ab) / Math.max(dot(ab, ab), 1e-30), 0), 1);
    return [1 - u, u];
  }
  const ac = sub(c, a);
  const d00 = dot(ab, ab), d01 = dot(ab, ac), d11 = dot(ac, ac), d20 = dot(ap, ab), d21 = dot(ap, ac);
  const det = d00 * d11 - d01 * d01;
  if (Math.abs(det) < 1e-30) return [1 / 3, 1 / 3, 1 / 3];
  const v = Math.min(Math.max((d11 * d20 - d01 * d21) / det, 0), 1);
  const w = Math.min(Math.max((d00 * d21 - d01 * d20) / det, 0), 1 - v);
  return [1 - v - w, v, w];
}

// A marker drawn over everything: a ring of a few pixels round a point.
function maximumMarker() {
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute("position", new THREE.BufferAttribute(new Float32Array(3), 3));
  const material = new THREE.ShaderMaterial({
    vertexShader: `void main() { gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0); gl_PointSize = 22.0; }`,
    fragmentShader: `void main() {
      float r = length(gl_PointCoord - vec2(0.5)) * 2.0;
      if (r > 1.0 || r < 0.55) discard;
      gl_FragColor = r > 0.8 ? vec4(1.0) : vec4(0.0, 0.0, 0.0, 1.0);
    }`,
    depthTest: false,
    depthWrite: false,
  });
  const points = new THREE.Points(geometry, material);
  points.frustumCulled = false;
  points.renderOrder = 10;
  points.visible = false;
  points.raycast = () => {};
  return points;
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

// The viewer in its host element, with the scene that loading (the
// entry's startLoading) reads: { scene, listen(onProgress) }.
export async function createViewer(host, loading) {
  const url = host.dataset.src;
  host.classList.add("qg-viewer");
  const main = element("div", "qg-main");
  const sceneBox = element("div", "qg-scene");
  const status = element("div", "qg-status", "Loading " + url + " …");
  sceneBox.append(status);
  main.append(sceneBox);
  const panelBox = element("div", "quarvis-panel");
  host.replaceChildren(main, panelBox);
  // The colour map and range of fringe plots, shared by the batches.
  const uniforms = fringeUniforms(mapTable(kDefaultColourMap));

  let model, idsComing = null, coarseComing = null;
  const onProgress = (stage, done, total) => {
    status.textContent = stage === "Loading"
      ? `Loading ${url}: ${(done / 1e6).toFixed(1)}` + (total ? ` of ${(total / 1e6).toFixed(1)} MB` : " MB")
      : `${stage} ${url}` + (total > 1 ? `: ${done} of ${total} parts` : " …");
  };
  try {
    loading.listen(onProgress);
    const loaded = await loading.scene;
    // Received (a long while for a large record): the buffers in a task of
    // their own.
    await new Promise((r) => setTimeout(r, 0));
    if (loaded.record) {
      model = modelFromRecord(loaded.record, uniforms);
      idsComing = loaded.ids;
      coarseComing = loaded.coarse;
    } else {
      // Textured parts: three.js's loader, on the page.
      const { loadGltf, modelFromGltf } = await import("./from-gltf.js");
      model = modelFromGltf(await loadGltf(url, onProgress));
    }
  } catch (e) {
    status.textContent = `${url}: ${e.message ?? e}`;
    status.classList.add("qg-error");
    throw e;
  }
  status.textContent = "Drawing " + url + " …";
  // The page's own steps of loading in tasks of their own (the model's
  // buffers, the renderer and views, the panel, the first frames).
  const nextTask = () => new Promise((r) => setTimeout(r, 0));
  await nextTask();

  // What the next frame has to redo; nothing is drawn while nothing changed.
  const pending = { draw: true, place: true };

  // Renderer, the panel's light neutral background; the batches light their
  // facets themselves, the lights are for textured parts. No
  // multisampling: a software rasterizer draws a frame twice as fast
  // without it, and the edges of flat-shaded facets read well enough.
  // The renderer draws on a canvas that is not on the page, and a finished
  // frame is copied onto the page's canvas (a 2D one) once the rasterizer
  // is done with it (a fence, below). A WebGL canvas on the page is read
  // back by the compositor at the end of the task that drew on it, so the
  // page's thread would wait for the whole frame's rasterizing (seconds at
  // a million elements in a software rasterizer); this way it waits for a
  // copy of pixels already there, and every part shows at the same time.
  // The drawing buffer is kept: the copy and a screenshot read it in later
  // tasks.
  const renderer = new THREE.WebGLRenderer({ antialias: false, preserveDrawingBuffer: true });
  // The shaders are the viewer's own: no asking the GPU side for their
  // logs at their first use (each question a wait on the page's thread).
  renderer.debug.checkShaderErrors = false;
  const shown = element("canvas");
  const shownContext = shown.getContext("2d", { alpha: false });
  // While the model moves (playing, orbiting) a frame is drawn at half the
  // resolution in each direction, a quarter of the pixels: a software
  // rasterizer keeps up, and the eye does not see the detail of a moving
  // picture. Still, it is drawn again at full resolution. Where a moving
  // frame still takes the rasterizer longer than the budget, the next ones
  // are drawn at a third, then a quarter of the resolution, then with the
  // coarse triangles too (gltf/coarse.js, once the worker has made them),
  // and finer again once frames are well inside it (movingResolution).
  const stillRatio = Math.min(window.devicePixelRatio, 2);
  const movingRatios = [2, 3, 4, 4].map((d) => stillRatio / d);
  const kCoarseLevel = 3;
  let movingLevel = 0;
  // The batches' triangles over their coarse ones (0: none made yet).
  let coarseGain = 0;
  const movingRatio = () => movingRatios[movingLevel];
  renderer.setPixelRatio(stillRatio);
  sceneBox.prepend(shown);
  const scene = new THREE.Scene();
  scene.background = new THREE.Color(kBackground);
  scene.add(model.scene);
  const camera = new THREE.PerspectiveCamera(45, 1, 0.01, 1000);
  scene.add(camera);
  scene.add(new THREE.AmbientLight(0xffffff, 0.9));
  const headlight = new THREE.DirectionalLight(0xffffff, 2.2);
  headlight.position.set(0, 0, 1);
  camera.add(headlight, headlight.target);
  let controls = null;
  let orbiting = false;

  await nextTask();
  const { root, partNodes, batches, drawnAlone, viewNodes, box, sceneExtras } = model;
  const batchBox = model.localBox;
  const batchPartOf = new Map();
  for (const batch of batches) for (const part of batch.parts) batchPartOf.set(part.node, part);
  if (!batchBox.isEmpty()) {
    const sphere = batchBox.getBoundingSphere(new THREE.Sphere());
    for (const batch of batches) batch.mesh.geometry.boundingSphere = sphere;
  }

  // Animation: the pass length scales the scene's animation; the time shown
  // is the model's, the frame times over the weights' keys.
  const clip = model.animation;
  const extras = clip ? clip.extras : {};
  const keyTimes = clip ? clip.keyTimes : [];
  const frameTimes = (extras.keyFrames ?? []).map((f) => extras.frameTimes[f]);
  const state = { time: 0, playing: false, reverse: false, pass: kDefaultPassSeconds, step: false, scale: 1 };
  const listeners = new Set();
  const emit = (what, detail) => listeners.forEach((l) => l(what, detail));
  const setTime = (t) => {
    state.time = Math.min(Math.max(t, 0), clip.duration);
    clip.setTime(state.time);
    pending.draw = pending.place = true;
    emit("time");
  };
  // The batches as the nodes say now (before drawing or picking): the
  // parts shown, their positions and the values of the result shown.
  const refreshBatches = () => {
    let placed = false;
    for (const batch of batches)
      if (showBatch(batch) || pending.place) {
        placeBatch(batch, state.scale);
        placeValues(batch, fringe.name);
        placed = true;
      }
    pending.place = false;
    if (placed) valuesPlaced();
  };

  // Fringe plots: the result shown ("" none), its range, colour map and
  // the marker at the maximum at the time shown.
  const sceneResults = (sceneExtras.results ?? []).filter((r) => batches.some((b) => b.values.some((v) => v.name === r.name)));
  const fringe = { name: "", mode: "run", own: null, map: kDefaultColourMap, marker: false, state: null };
  const marker = maximumMarker();
  root.add(marker);
  // Plots over time beside the scene, for scenes with results or globals.
  const plotHost = sceneResults.length || sceneExtras.globals ? element("div", "qg-plots") : null;
  if (plotHost) main.append(plotHost);
  // The range and the largest value of the values placed, over the parts
  // shown that the result covers.
  const valuesPlaced = () => {
    fringe.state = null;
    if (!fringe.name) {
      marker.visible = false;
      return;
    }
    if (fringe.mode === "state" || fringe.marker) {
      let min = Infinity, max = -Infinity, at = null;
      for (const batch of batches) {
        const values = batch.mesh.geometry.attributes.value.array;
        for (const part of batch.shownParts)
          for (let i = part.vStart, end = part.vStart + part.vCount; i < end; ++i) {
            const v = values[i];
            if (v === kNoValue) continue;
            if (v < min) min = v;
            if (v > max) (max = v), (at = [batch, part, i]);
          }
      }
      fringe.state = { min, max, at };
    }
    const { min, max } = rangeOf();
    uniforms.uMin.value = min;
    uniforms.uMax.value = max;
    const at = fringe.state?.at;
    marker.visible = fringe.marker && !!at;
    if (marker.visible) {
      const [batch, , i] = at;
      const p = batch.mesh.geometry.attributes.position.array;
      marker.geometry.attributes.position.array.set(p.subarray(3 * i, 3 * i + 3));
      marker.geometry.attributes.position.needsUpdate = true;
    }
  };
  const rangeOf = () => {
    const r = sceneResults.find((x) => x.name === fringe.name);
    if (fringe.mode === "own" && fringe.own) return { mode: "own", min: fringe.own[0], max: fringe.own[1] };
    if (fringe.mode === "state" && fringe.state && fringe.state.max >= fringe.state.min)
      return { mode: "state", min: fringe.state.min, max: fringe.state.max };
    return { mode: fringe.mode, min: r?.min ?? 0, max: r?.max ?? 1 };
  };
  // Applied at once (the switch is the page's work, measured whole).
  const fringeChanged = () => {
    refreshBatches();
    for (const batch of batches) placeValues(batch, fringe.name);
    valuesPlaced();
    uniforms.uFringe.value = fringe.name ? 1 : 0;
    for (const batch of batches) useFringe(batch, !!fringe.name);
    pending.draw = true;
    emit("results");
  };

  // Views: each looks from its camera's direction with its camera's up,
  // fitted to the model's box ("Fit all" from the Normal camera's). The
  // orbit controls turn about the box's centre with that up.
  let boundView = kFitAll;
  const corners = batchBox.isEmpty() ? [] : boxCorners(batchBox.min.toArray(), batchBox.max.toArray())
    .map((c) => new THREE.Vector3(...c).applyMatrix4(root.matrixWorld).toArray());
  if (corners.length === 0 && !box.isEmpty()) corners.push(...boxCorners(box.min.toArray(), box.max.toArray()));
  // With a legend over the scene (at its left), the model is fitted to the
  // picture right of it: the camera moves sideways so that the model's
  // middle is in the middle of that part, and turns about the point ahead.
  const legendWidth = () => {
    const legend = sceneBox.querySelector(".quarvis-legend");
    const width = sceneBox.clientWidth;
    if (!legend || legend.hidden || !width) return 0;
    const right = legend.getBoundingClientRect().right - sceneBox.getBoundingClientRect().left + 6;
    return right > 0 && right < width / 2 ? right / width : 0;
  };
  const fitTo = (quaternion, name) => {
    const axis = (x, y, z) => new THREE.Vector3(x, y, z).applyQuaternion(quaternion).toArray();
    const vfov = THREE.MathUtils.degToRad(camera.fov);
    const covered = legendWidth();
    const aspect = camera.aspect * (1 - covered);
    const smaller = aspect >= 1 ? vfov : 2 * Math.atan(Math.tan(vfov / 2) * aspect);
    const back = axis(0, 0, 1);
    const fit = corners.length ? fitDistance(corners, axis(1, 0, 0), axis(0, 1, 0), back, smaller, aspect)
      : { centre: [0, 0, 0], distance: 1 };
    const distance = fit.distance;
    // The free part's middle is at x = covered in normalized device
    // coordinates; a point ahead at that distance shows there when the
    // camera stands that far to its left.
    const aside = covered * distance * Math.tan(vfov / 2) * camera.aspect;
    const centre = new THREE.Vector3(...fit.centre).addScaledVector(new THREE.Vector3(...axis(1, 0, 0)), -aside);
    camera.position.copy(centre).addScaledVector(new THREE.Vector3(...back), distance);
    camera.quaternion.copy(quaternion);
    camera.up.set(0, 1, 0).applyQuaternion(quaternion);
    const depth = box.getSize(new THREE.Vector3()).length() + distance;
    camera.near = distance / 100;
    camera.far = depth * 2;
    camera.updateProjectionMatrix();
    if (controls) controls.dispose();
    controls = new OrbitControls(camera, shown);
    controls.target.copy(centre);
    controls.update();
    camera.updateMatrixWorld();
    controls.addEventListener("start", () => (orbiting = true));
    controls.addEventListener("end", () => {
      orbiting = false;
      pending.draw = true;
    });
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
  let edgesOn = false;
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
            const [r, g, b] = (hue.get(part.node) ?? [0.7, 0.7, 0.7]).map((c) => Math.round(c * 255));
            const out = attribute.array;
            // Element by element: a million vertices in a few ms.
            for (let i = 3 * part.vStart, end = 3 * (part.vStart + part.vCount); i < end; i += 3) {
              out[i] = r;
              out[i + 1] = g;
              out[i + 2] = b;
            }
          }
        markChanged(attribute);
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

  await nextTask();
  // Picking: the part, its kind and the nearest vertex of the hit triangle
  // or line, at the time shown.
  // Points are named in the model's coordinates (the scene's are scaled to
  // the object size).
  const sceneScale = sceneExtras.sceneScale > 0 ? sceneExtras.sceneScale : 1;
  const raycaster = new THREE.Raycaster();
  raycaster.params.Line.threshold = box.getSize(new THREE.Vector3()).length() / 500;
  // The nearest of a pick's corners to the hit point (in the batch's
  // frame): the part, its kind and that point at the time shown.
  const pickInfo = (batch, node, corners, local, face) => {
    const part = entryOf.get(node);
    if (!part) return null;
    const position = batch.mesh.geometry.attributes.position.array;
    let nearest = corners[0], best = Infinity;
    for (const v of corners) {
      const d = Math.hypot(position[3 * v] - local.x, position[3 * v + 1] - local.y, position[3 * v + 2] - local.z);
      if (d < best) (best = d), (nearest = v);
    }
    const bp = batchPartOf.get(node);
    const vertex = nearest - bp.vStart;
    const info = { part, elementKind: node.userData.kind, vertex, nodeId: bp.nodeIds?.[vertex],
                   point: vertexAt(batch, bp, nearest).map((c) => c / sceneScale), batch, batchPart: bp,
                   batchVertex: nearest, corners };
    // The element of the triangle or line hit, as the scene numbers it.
    if (bp.elementIds && face >= 0 && face < bp.elementIds.length) {
      info.elementId = bp.elementIds[face];
      info.elementIdsFrom = bp.elementIdsFrom;
    }
    // The result shown, at the point picked: its corners' values weighted
    // by where the point lies between them (as the colours are drawn).
    if (fringe.name) {
      const values = corners.map((v) => valueAt(batch, bp, v, fringe.name));
      if (values.every((v) => v !== undefined)) {
        const weights = cornerWeights(position, corners, [local.x, local.y, local.z]);
        info.result = { name: fringe.name, value: values.reduce((sum, v, k) => sum + weights[k] * v, 0) };
      }
    }
    return info;
  };
  // Faces through the parts' boxes (pick.js; every triangle when the
  // deformation scale moves points out of them), lines and textured parts
  // through three.js's raycaster; the nearest hit wins.
  const pick = (event) => {
    const r = shown.getBoundingClientRect();
    const ndc = new THREE.Vector2(((event.clientX - r.left) / r.width) * 2 - 1, -((event.clientY - r.top) / r.height) * 2 + 1);
    raycaster.setFromCamera(ndc, camera);
    refreshBatches();
    const faces = batches.find((b) => !b.isLines);
    let faceHit = null;
    if (faces) {
      const origin = root.worldToLocal(raycaster.ray.origin.clone());
      const direction = root.worldToLocal(raycaster.ray.origin.clone().add(raycaster.ray.direction)).sub(origin);
      if (state.scale !== 1) for (const part of faces.parts) part.box = undefined;
      faceHit = pickFaces(faces, origin.toArray(), direction.toArray());
    }
    const others = [...batches.filter((b) => b.isLines).map((b) => b.mesh), ...drawnAlone.filter((n) => n.visible && n.scale.x !== 0)];
    const hit = raycaster.intersectObjects(others, false)[0];
    if (faceHit && (!hit || faceHit.distance <= hit.distance)) {
      const local = root.worldToLocal(raycaster.ray.at(faceHit.distance, new THREE.Vector3()));
      return pickInfo(faces, faceHit.part.node, faceHit.corners, local, faceHit.face);
    }
    if (!hit) return null;
    const batch = batches.find((b) => b.mesh === hit.object);
    if (!batch) {
      const part = entryOf.get(hit.object);
      return part ? { part, elementKind: hit.object.userData.kind } : null;
    }
    const index = batch.mesh.geometry.index.array;
    const node = batchPartAt(batch, hit.index);
    const line = node ? (hit.index - batchPartOf.get(node).at) / 2 : -1;
    return pickInfo(batch, node, [index[hit.index], index[hit.index + 1]], root.worldToLocal(hit.point.clone()), line);
  };
  let clickHides = true, measuring = false, plotPicking = false;
  // The pointer is picked at most once per frame (a large model's pick
  // takes a while).
  let moved = null;
  shown.addEventListener("pointermove", (event) => {
    if (event.buttons) return;
    if (!moved) requestAnimationFrame(() => {
      const last = moved;
      moved = null;
      emit("pointer", clickHides || measuring || plotPicking ? pick(last) : null);
    });
    moved = event;
  });
  let downAt = null;
  shown.addEventListener("pointerdown", (e) => (downAt = [e.clientX, e.clientY]));
  shown.addEventListener("pointerup", (event) => {
    const still = downAt && Math.hypot(event.clientX - downAt[0], event.clientY - downAt[1]) < 4;
    downAt = null;
    if (!still) return;
    const info = pick(event);
    if (measuring) {
      if (info && info.point) emit("pick", info);
      return;
    }
    if (plotPicking) {
      if (info && info.corners) emit("plot-pick", info);
      return;
    }
    if (!clickHides || !info) return;
    setShown(info.part.node, false);
    emit("part", info.part);
    emit("pointer", pick(event));
  });

  const adapter = {
    parts,
    dynamic: !!clip,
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
      edgesOn = on;
      edges.forEach((w) => (w.visible = on));
      pending.draw = true;
    },
    colours,
    results: sceneResults.length === 0 ? undefined : {
      list: sceneResults,
      legendHost: sceneBox,
      current: () => fringe.name,
      select: (name) => {
        fringe.name = sceneResults.some((r) => r.name === name) ? name : "";
        fringe.own = null;
        fringeChanged();
      },
      range: () => {
        if (pending.place) refreshBatches();
        return rangeOf();
      },
      setRange: (mode, min, max) => {
        if (mode === "own") {
          const now = rangeOf();
          fringe.own = Number.isFinite(min) && Number.isFinite(max) && max > min ? [min, max] : fringe.own ?? [now.min, now.max];
        }
        fringe.mode = mode;
        fringeChanged();
      },
      map: () => fringe.map,
      setMap: (name) => {
        fringe.map = name;
        const texture = uniforms.uMap.value;
        texture.image.data.set(mapTable(name, texture.image.width));
        texture.needsUpdate = true;
        pending.draw = true;
        emit("results");
      },
      marker: { get on() { return fringe.marker; }, set(on) { fringe.marker = !!on; fringeChanged(); } },
      maximum: () => {
        if (pending.place) refreshBatches();
        const at = fringe.state?.at;
        if (!at) return null;
        const [batch, part, i] = at;
        const entry = entryOf.get(part.node);
        return { value: fringe.state.max, nodeId: part.nodeIds?.[i - part.vStart], part: entry?.label,
                 point: vertexAt(batch, part, i) };
      },
    },
    history: sceneResults.length === 0 && !sceneExtras.globals ? undefined : {
      plotHost,
      globals: sceneExtras.globals ?? null,
      seekTime: (t) => clip && setTime(animationTimeOf(keyTimes, frameTimes, t)),
      pickForPlots: { get on() { return plotPicking; }, set(on) { plotPicking = !!on; } },
      nodeSeries: (info) => nodeSeries(info),
      elementSeries: (info) => elementSeries(info),
    },
    setClickHides: (on) => (clickHides = on),
    stepStates: { on: false, set(on) { this.on = state.step = on; } },
    scale: { value: 1, set(s) { this.value = state.scale = s; pending.draw = pending.place = true; } },
    measure: { on: false, set(on) { this.on = measuring = on; } },
    // Drawn afresh: toBlob in the same task reads the picture just drawn;
    // a fringe plot's legend is painted on it.
    screenshot: () => new Promise((resolve) => {
      refreshBatches();
      uploadSome(renderer);
      // At full resolution with the edges, even while the model moves.
      if (renderer.getPixelRatio() !== stillRatio) renderer.setPixelRatio(stillRatio);
      for (const wire of edges) wire.visible = edgesOn;
      for (const batch of batches) useCoarse(batch, false);
      renderer.render(scene, camera);
      pending.draw = true;
      const canvas = renderer.domElement;
      const legend = sceneBox.querySelector(".quarvis-legend");
      if (!legend || legend.hidden) return canvas.toBlob(resolve, "image/png");
      const picture = element("canvas");
      picture.width = canvas.width;
      picture.height = canvas.height;
      const context = picture.getContext("2d");
      context.drawImage(canvas, 0, 0);
      paintLegend(context, legend, shown.getBoundingClientRect(), canvas.width / shown.clientWidth, fringe.map);
      picture.toBlob(resolve, "image/png");
    }),
    on: (l) => listeners.add(l),
  };
  // Over time, for the plots: a picked node's displacement from the first
  // frame (its part's morph targets: in the scene's coordinates, as the
  // pick read-out's, which a scale factor may have made other than the
  // model's) and the result at a picked face's corners (their nodal
  // values), at the frames' model times.
  const targetTimes = extras.frameTimes ?? [];
  const nodeSeries = (info) => {
    const { batchPart: part, batchVertex: v } = info;
    const j = 3 * (v - part.vStart);
    const first = part.targets[0];
    const d = part.targets.map((t) => [0, 1, 2].map((c) => (t ? t[j + c] : 0) - (first ? first[j + c] : 0)));
    const name = info.nodeId !== undefined ? "node " + info.nodeId : "the point nearest the click";
    return {
      title: `Displacement of ${name} (${info.part.label}), in the scene's coordinates`,
      times: targetTimes.slice(0, d.length),
      series: [{ label: "magnitude", values: d.map((x) => Math.hypot(...x)) },
               ...["x", "y", "z"].map((axis, c) => ({ label: axis, values: d.map((x) => x[c]) }))],
      pick: info,
    };
  };
  const elementSeries = (info) => {
    if (!info) return null;
    const name = fringe.name || sceneResults[0]?.name;
    const { batch, batchPart: part, corners } = info;
    const ids = part.nodeIds;
    const series = [];
    corners.forEach((v, k) => {
      const values = name ? valuesOverFrames(batch, part, v, name) : null;
      const id = ids ? ids[v - part.vStart] : undefined;
      if (values) series.push({ label: id !== undefined ? "node " + id : "corner " + (k + 1), values });
    });
    return {
      title: series.length ? `${name} at the corners of the picked face (nodal values), ${info.part.label}`
        : `${name ?? "No result"} does not cover ${info.part.label}`,
      times: targetTimes.slice(0, series[0]?.values.length ?? targetTimes.length),
      series,
      pick: info,
    };
  };
  const setPlaying = (on) => {
    state.playing = on && !!clip;
    // Stopped: drawn again at full resolution, with the edges.
    pending.draw = true;
    emit("playing");
  };

  const resize = () => {
    const w = sceneBox.clientWidth, h = sceneBox.clientHeight;
    renderer.setSize(w, h, false);
    // The page's canvas at the still resolution; a moving frame's fewer
    // pixels are scaled up when copied.
    shown.width = Math.max(1, Math.round(w * stillRatio));
    shown.height = Math.max(1, Math.round(h * stillRatio));
    shownContext.fillStyle = "#" + kBackground.toString(16).padStart(6, "0");
    shownContext.fillRect(0, 0, shown.width, shown.height);
    camera.aspect = w / Math.max(h, 1);
    camera.updateProjectionMatrix();
    pending.draw = true;
  };
  new ResizeObserver(resize).observe(sceneBox);
  resize();
  fitAll();
  if (clip) setTime(0);
  // With results the parts' written colours are the fringe's white: the
  // part colours ("None") are distinct hues.
  if (sceneResults.length && !colours.on) colours.set(true);
  // The scene was written for its first result: shown from the start.
  if (sceneResults.length) {
    fringe.name = sceneResults[0].name;
    uniforms.uFringe.value = 1;
    for (const batch of batches) useFringe(batch, true);
    pending.place = true;
  }
  await nextTask();
  const panel = await buildPanel(panelBox, adapter);
  status.remove();
  // The legend is there now: the view is fitted around it.
  if (sceneResults.length && boundView) showView(boundView);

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

  // Shaders compiled without blocking the page (where the browser can).
  if (renderer.extensions.has("KHR_parallel_shader_compile")) await renderer.compileAsync(scene, camera);
  else {
    renderer.compile(scene, camera);
    await gpuDone(renderer.getContext());
  }
  // A program's first use asks the GPU side for its uniforms and
  // attributes, and waits: one program a task.
  for (const program of renderer.info.programs ?? []) {
    program.getUniforms();
    program.getAttributes();
    await nextTask();
  }
  // The first frame's work in tasks of its own: the buffers' first upload
  // in slices (gltf/upload.js) with one triangle or line a batch drawn,
  // each batch alone first (a software rasterizer compiles its pipeline
  // then), and the first picture at the moving resolution; the full one
  // follows when still.
  refreshBatches();
  await nextTask();
  renderer.setPixelRatio(movingRatio());
  const ranges = batches.map((b) => ({ ...b.mesh.geometry.drawRange }));
  batches.forEach((b, i) => b.mesh.geometry.setDrawRange(0, Math.min(b.isLines ? 2 : 3, ranges[i].count)));
  const alone = (batch) => () => {
    for (const b of batches) b.mesh.visible = b === batch;
    renderer.render(scene, camera);
    for (const b of batches) b.mesh.visible = true;
  };
  await uploadInSlices(renderer, [...batches.map(alone), () => renderer.render(scene, camera)]);
  batches.forEach((b, i) => b.mesh.geometry.setDrawRange(ranges[i].start, ranges[i].count));
  pending.draw = true;
  orbiting = true;
  const fullResolution = () => {
    orbiting = false;
    pending.draw = true;
  };

  // Drawing follows the GPU: a frame is drawn only once the previous one is
  // done (a fence) and shown, so the page never waits on a slow rasterizer
  // with a second frame's buffers. Stepping through states holds the time
  // at each state until it has been drawn.
  const gl = renderer.getContext();
  let fence = null;
  const drawn = { at: 0, moving: false };
  const gpuBusy = () => {
    if (!fence || !gl.fenceSync) return false;
    if (gl.getSyncParameter(fence, gl.SYNC_STATUS) !== gl.SIGNALED) return true;
    gl.deleteSync(fence);
    fence = null;
    if (drawn.moving) movingResolution(performance.now() - drawn.at);
    return false;
  };
  // The moving resolution from the time the rasterizer took for moving
  // frames: coarser after two in a row over the budget, finer after two in
  // a row under a third of it (a step finer has at most 2.25 times the
  // pixels, so it stays inside; leaving the coarse triangles multiplies
  // the time by about their gain, so the bar is lower there). One slow
  // frame (the machine busy with something else) changes nothing.
  const movingBudget = { ms: kMovingFrameBudgetMs };
  let slowFrames = 0, fastFrames = 0;
  const movingResolution = (ms) => {
    const levels = coarseGain > 1 ? movingRatios.length : kCoarseLevel;
    const finerBelow = movingLevel === kCoarseLevel ? movingBudget.ms / (1.5 * coarseGain) : movingBudget.ms / 3;
    slowFrames = ms > movingBudget.ms ? slowFrames + 1 : 0;
    fastFrames = ms < finerBelow ? fastFrames + 1 : 0;
    if (slowFrames >= 2 && movingLevel < levels - 1) ++movingLevel, (slowFrames = 0);
    else if (fastFrames >= 2 && movingLevel > 0) --movingLevel, (fastFrames = 0);
  };
  // The frame the rasterizer finished, onto the page's canvas.
  let drawing = false, uploading = false;
  const present = () => {
    const from = renderer.domElement;
    shownContext.drawImage(from, 0, 0, from.width, from.height, 0, 0, shown.width, shown.height);
    drawing = false;
    if (++frames === 1) setTimeout(fullResolution, 0), shownFirst();
  };
  let last = performance.now(), frames = 0, polling = false, shownFirst;
  const firstFrame = new Promise((r) => (shownFirst = r));
  // The fence is looked at every few ms rather than at the next animation
  // frame: a software rasterizer finishes at any moment, and the next frame
  // then starts at once instead of up to a display refresh later.
  const poll = () => {
    if (gpuBusy()) {
      setTimeout(poll, 2);
      return;
    }
    polling = false;
    tick(performance.now());
  };
  const tick = (now) => {
    const dt = (now - last) / 1000;
    last = now;
    if (gpuBusy()) return;
    if (drawing) present();
    // A frame's changed arrays go up a slice at a time, a few ms a tick
    // (gltf/upload.js); it is drawn once they are all there.
    if (uploading) {
      if (!uploadSome(renderer, kUploadMs)) return;
      uploading = false;
    } else {
      if (state.playing && clip && !(state.step && pending.draw)) setTime(advance(dt));
      if (!pending.draw) return;
      refreshBatches();
      pending.draw = false;
      if (!uploadSome(renderer, kUploadMs)) {
        uploading = true;
        return;
      }
    }
    // A moving picture: fewer pixels and no edges (drawn again when still).
    const moving = state.playing || orbiting;
    const ratio = moving ? movingRatio() : stillRatio;
    if (renderer.getPixelRatio() !== ratio) renderer.setPixelRatio(ratio);
    for (const wire of edges) wire.visible = edgesOn && !moving;
    for (const batch of batches) useCoarse(batch, moving && movingLevel === kCoarseLevel);
    renderer.render(scene, camera);
    drawing = true;
    drawn.at = performance.now();
    drawn.moving = moving;
    if (gl.fenceSync) {
      fence = gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0);
      gl.flush();
      if (!polling) {
        polling = true;
        setTimeout(poll, 2);
      }
    } else present();
  };
  renderer.setAnimationLoop(tick);
  // The ids for picking are made once the first frame is shown; until then
  // (and without them) a pick names the part and the point only.
  const ids = !idsComing ? Promise.resolve() : firstFrame.then(idsComing).then(
    (list) => attachIds(batches, list), (e) => console.warn(`${url}: no ids for picking: ${e.message}`));
  // Then the coarse triangles for moving frames; until then (and without
  // them) a moving frame draws every triangle.
  const coarse = !coarseComing ? Promise.resolve() : ids.then(() => coarseComing(loading.simplifierUrl)).then(
    (made) => {
      const batch = made && batches[made.batch];
      if (!batch || batch.isLines) return;
      attachCoarse(batch, made);
      const all = batch.allIndices.length, few = made.indices.length;
      coarseGain = few > 0 ? all / few : 0;
    }, (e) => console.warn(`${url}: no coarse triangles for moving frames: ${e.message}`));

  return {
    model, state, partNodes, batches, adapter, setTime, setPlaying, setShown, fitAll, showView, pick,
    modelTime: () => modelTimeOf(keyTimes, frameTimes, state.time),
    ids,  // resolves once the parts' ids for picking are there
    coarse,  // resolves once the coarse triangles for moving frames are there (or not made)
    frames: () => frames, camera, renderer, canvas: shown, panel: panelBox, movingBudget,
    // Whether the page's canvas shows the model as it is now.
    shown: () => !pending.draw && !drawing && !uploading && !fence, box, plots: panel.plots ?? null,
  };
}
