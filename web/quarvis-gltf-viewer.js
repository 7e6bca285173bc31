// The page's entry for the three.js viewer of Quarvis glTF scenes
// (BASE.glb). The page holds <div class="quarvis-gltf" data-src="BASE.glb">
// </div>; everything the viewer needs ships in the published folder (three.js
// through the page's import map).
//
// This module imports nothing heavy: it starts reading each scene in a
// worker (gltf/load-scene.js) at once, so the scene is read, decoded and
// built while the page loads and compiles three.js and the viewer
// (gltf/viewer.js), which then shows it.
// window.QuarvisGltfViewer.ready resolves with the viewer's state once the
// scene is shown (the browser test drives the viewer through it).

import { loadSceneRecord } from "./gltf/load-scene.js";

// The address of a three.js addon as the page's import map names it (for
// the worker, which has no import map). import.meta.resolve where the
// browser has it; older engines (Qt WebEngine 6.4) read the map itself.
function addonUrl(path) {
  if (typeof import.meta.resolve === "function") return import.meta.resolve("three/addons/" + path);
  const map = document.querySelector('script[type="importmap"]');
  const folder = map ? JSON.parse(map.textContent).imports?.["three/addons/"] : null;
  return new URL(path, new URL(folder ?? "./three/examples/jsm/", document.baseURI)).href;
}

// A scene's reading under way: its promise and its progress, passed on to
// the viewer once it listens (the last report first).
function startLoading(url) {
  let listener = null, last = null;
  const scene = loadSceneRecord(url, addonUrl("libs/meshopt_decoder.module.js"), (...report) => {
    last = report;
    listener?.(...report);
  });
  // A failure is the viewer's to show; until it listens it is not unhandled.
  scene.catch(() => {});
  return {
    scene,
    // meshoptimizer's simplifier, for the coarse triangles of moving frames.
    simplifierUrl: addonUrl("libs/meshopt_simplifier.module.js"),
    listen: (onProgress) => {
      listener = onProgress;
      if (last) onProgress(...last);
    },
  };
}

const hosts = [...document.querySelectorAll(".quarvis-gltf")];
const loading = hosts.map((host) => {
  // Said at once; the viewer puts its own status in its place.
  host.textContent = `Loading ${host.dataset.src} …`;
  return startLoading(host.dataset.src);
});
window.QuarvisGltfViewer = {
  ready: import("./gltf/viewer.js")
    .then(({ createViewer }) => Promise.all(hosts.map((host, i) => createViewer(host, loading[i]))))
    .then((viewers) => viewers[0]),
};
