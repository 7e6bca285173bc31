/*
 * Quarvis viewer: shows the pages Quarvis writes in a current web browser.
 *
 * A Quarvis page embeds its scene with <embed src="BASE.wrl" ...> (a VRML
 * plug-in) and names a control applet <applet code="QuarvisJApplet.class">.
 * This script replaces every <embed> whose src (or data-src) ends in .wrl or
 * .x3d by an X_ITE browser of the same size that loads the scene (BASE.x3d
 * when the page names BASE.wrl and only the X3D file exists), and the applet
 * by a control panel that drives the scene through the names the scene
 * offers:
 *
 *   InputData.partName            the parts (read once the scene is loaded)
 *   N_BodySwitch.whichChoice      0 shows part N, 1 hides it
 *   ViewPartName.PartNameText     the part under the pointer
 *   Clock                         the TimeSensor of the morph (started here)
 *   ClockControl.IsReverse        plays the morph backwards
 *   ClockControl.set_fraction     shows one moment of the morph
 *   TouchControl.TouchEnabled     switches the parts' touch sensors
 *   Normal, Front, ... Left_Side  the seven viewpoints (set_bind)
 *   N_tsK_DELETE.output           hides deletion group N_tsK once eroded
 *
 * Like the glTF viewer it steps through the states (every key of the morph
 * shown at least once per pass), scales the deformation (displacements
 * from the first key times the scale) and measures the distance between
 * two picked points (a click then picks in place of hiding).
 *
 * The morph is played by the viewer (xite/morph.js: the points written
 * into X_ITE's vertex arrays, no rebuild of the geometry each frame) and
 * X_ITE's frames are shown on a 2D canvas once drawn (xite/frames.js), so
 * the page is not held while a software rasterizer draws. Where X_ITE is
 * not as those modules expect, the interpolators play the morph and X_ITE
 * shows its frames as it does by itself.
 *
 * Besides the scene's views the viewer adds "Fit all", a viewpoint that
 * frames the whole model over the whole morph, and starts on it. A part's
 * deletion groups (parts named PART_tsK) are listed under it and follow it;
 * a group the user hides stays hidden while the morph plays. A page that
 * holds nothing but the scene and the panel gets the whole window: the
 * panel keeps its width, the scene takes the rest.
 *
 * The scene is read as a stream by quarvis-scene-reader.js, which keeps its
 * bulk arrays out of the text X_ITE parses (scenes of a million elements are
 * larger than a browser string).
 *
 * It runs as a <script src> in the page or injected into a page that has
 * already loaded. Where X_ITE, the reader and the style sheet come from:
 *   window.QUARVIS_XITE_URL    address of x_ite.min.js
 *                              (default: BASE + "x_ite/x_ite.min.js")
 *   window.QUARVIS_VIEWER_BASE folder of quarvis-scene-reader.js and
 *                              quarvis-viewer.css
 *                              (default: the folder of this script)
 * Nothing is loaded from the network except the scene and these files.
 *
 * window.QuarvisViewer.ready resolves with the viewers once every scene has
 * loaded (or failed); each viewer element carries data-state="loading",
 * "ready" or "error".
 */
(function () {
  "use strict";

  if (window.QuarvisViewer) {
    window.QuarvisViewer.scan();
    return;
  }

  const ownScript = document.currentScript;

  // ------------------------------------------------------------ locations

  function folderOf(url) {
    return new URL(".", url).href;
  }

  function viewerBase() {
    const configured = window.QUARVIS_VIEWER_BASE;
    if (configured) return new URL(String(configured).replace(/\/*$/, "/"), document.baseURI).href;
    if (ownScript && ownScript.src) return folderOf(ownScript.src);
    return folderOf(document.baseURI);
  }

  function xiteURL() {
    const configured = window.QUARVIS_XITE_URL;
    if (configured) return new URL(String(configured), document.baseURI).href;
    return new URL("x_ite/x_ite.min.js", viewerBase()).href;
  }

  // ------------------------------------------------------------ resources

  // The viewer's style and the shared panel's (the panel shows its status
  // while the scene loads).
  let stylePromise = null;
  function loadStyle() {
    if (!stylePromise) {
      stylePromise = Promise.all(
        ["quarvis-viewer.css", "panel/panel.css"].map(
          (file) =>
            new Promise((resolve) => {
              const link = document.createElement("link");
              link.rel = "stylesheet";
              link.href = new URL(file, viewerBase()).href;
              link.onload = link.onerror = () => resolve();
              (document.head || document.documentElement).appendChild(link);
            }),
        ),
      );
    }
    return stylePromise;
  }

  let xitePromise = null;
  function loadXite() {
    if (!xitePromise) {
      xitePromise = new Promise((resolve, reject) => {
        if (window.X3D && window.customElements && customElements.get("x3d-canvas")) {
          resolve(window.X3D);
          return;
        }
        const url = xiteURL();
        const script = document.createElement("script");
        // X_ITE finds its components and assets beside the script it was
        // loaded from (document.currentScript), so it must come in by src.
        script.src = url;
        script.onload = () => {
          if (window.X3D) resolve(window.X3D);
          else reject(new Error("X_ITE did not start (" + url + ")"));
        };
        script.onerror = () => reject(new Error("X_ITE could not be loaded from " + url));
        (document.head || document.documentElement).appendChild(script);
      });
    }
    return xitePromise;
  }

  let readerPromise = null;
  function loadReader() {
    if (!readerPromise) {
      readerPromise = new Promise((resolve, reject) => {
        if (window.QuarvisSceneReader) {
          resolve(window.QuarvisSceneReader);
          return;
        }
        const url = new URL("quarvis-scene-reader.js", viewerBase()).href;
        const script = document.createElement("script");
        script.src = url;
        script.onload = () => {
          if (window.QuarvisSceneReader) resolve(window.QuarvisSceneReader);
          else reject(new Error("the scene reader did not start (" + url + ")"));
        };
        script.onerror = () => reject(new Error("the scene reader could not be loaded from " + url));
        (document.head || document.documentElement).appendChild(script);
      });
    }
    return readerPromise;
  }

  // The panel shared with the glTF viewer: ES modules in panel/ beside the
  // style sheet (a dynamic import works from this classic script).
  let panelPromise = null;
  function loadPanel() {
    if (!panelPromise) panelPromise = import(new URL("panel/panel.js", viewerBase()).href);
    return panelPromise;
  }

  // How X_ITE's frames reach the page and how the morph is played
  // (xite/frames.js, xite/morph.js): modules beside the panel. A viewer
  // folder without them plays as X_ITE does by itself.
  let drivePromise = null;
  function loadDrive() {
    if (!drivePromise)
      drivePromise = Promise.all(["xite/frames.js", "xite/morph.js"].map((file) => import(new URL(file, viewerBase()).href)))
        .then(([frames, morph]) => ({ ...frames, ...morph }))
        .catch((error) => {
          console.warn("Quarvis viewer: X_ITE draws and morphs by itself (" + error.message + ")");
          return null;
        });
    return drivePromise;
  }

  // A file that cannot be read at all (missing, refused): .status is the
  // HTTP status, 0 for a local file. Other errors are about its content.
  function unreadable(message, status) {
    const error = new Error(message);
    error.unreadable = true;
    error.status = status;
    return error;
  }

  function nextTask() {
    return new Promise((resolve) => setTimeout(resolve, 0));
  }

  // Feeds a file's bytes to consume(chunk) as they arrive, reporting
  // progress(loaded, total); total is 0 when unknown. Served files stream;
  // local files (file:, where fetch is not allowed) are read whole first,
  // then fed in slices so the page can show the progress.
  async function streamBytes(url, consume, progress) {
    if (/^(https?|blob):$/i.test(new URL(url).protocol) && window.ReadableStream) {
      let response;
      try {
        response = await fetch(url);
      } catch {
        throw unreadable("cannot be read", 0);
      }
      if (!response.ok) throw unreadable("HTTP " + response.status + " " + (response.statusText || ""), response.status);
      const total = Number(response.headers.get("Content-Length")) || 0;
      const reader = response.body.getReader();
      let loaded = 0;
      try {
        for (;;) {
          const { done, value } = await reader.read();
          if (done) break;
          consume(value);
          loaded += value.length;
          progress(loaded, total);
        }
      } catch (error) {
        // A fault in the content: the rest of the file is not wanted.
        reader.cancel().catch(() => {});
        throw error;
      }
      return;
    }
    const buffer = await new Promise((resolve, reject) => {
      const request = new XMLHttpRequest();
      request.open("GET", url);
      request.responseType = "arraybuffer";
      request.onprogress = (event) => progress(event.loaded, event.lengthComputable ? event.total : 0);
      request.onload = () => {
        // Local files report status 0 on success.
        const ok = (request.status >= 200 && request.status < 300) || (request.status === 0 && request.response);
        if (ok) resolve(request.response);
        else reject(unreadable("HTTP " + request.status + " " + (request.statusText || ""), request.status));
      };
      request.onerror = () => reject(unreadable("cannot be read", 0));
      request.send();
    });
    const bytes = new Uint8Array(buffer);
    const slice = 16 << 20;
    for (let at = 0; at < bytes.length; at += slice) {
      consume(bytes.subarray(at, at + slice));
      progress(Math.min(bytes.length, at + slice), bytes.length);
      await nextTask();
    }
  }

  // ------------------------------------------------------------ helpers

  function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function button(label, title, onClick) {
    const node = element("button", "quarvis-button", label);
    node.type = "button";
    if (title) node.title = title;
    node.addEventListener("click", onClick);
    return node;
  }

  // An element's size attribute as a CSS length ("620" -> "620px").
  function cssSize(value, fallback) {
    const text = String(value ?? "").trim();
    if (/^\d+(\.\d+)?$/.test(text)) return text + "px";
    if (/^\d+(\.\d+)?(px|%|em|rem|vw|vh)$/.test(text)) return text;
    return fallback;
  }

  function megabytes(bytes) {
    return (bytes / 1048576).toFixed(bytes < 10485760 ? 1 : 0) + " MB";
  }

  // The scene an embed names: its src, or data-src on pages written for
  // this viewer (a src would have the browser fetch the file itself first).
  function sceneSource(embed) {
    const src = embed.getAttribute("src") || embed.getAttribute("data-src") || "";
    const path = src.replace(/[?#].*$/, "");
    return /\.(wrl|x3d)$/i.test(path) ? src : null;
  }

  function isQuarvisApplet(node) {
    return /(^|\/)QuarvisJApplet\.class$/i.test((node.getAttribute("code") || "").trim());
  }

  function namedNode(scene, name) {
    try {
      return scene.getNamedNode(name);
    } catch {
      return null;
    }
  }

  // The scene's parts: InputData.partName.
  function partNames(scene) {
    const inputData = namedNode(scene, "InputData");
    try {
      return inputData ? Array.from(inputData.getField("partName"), String) : [];
    } catch {
      return [];
    }
  }

  // The box around every point of the scene, at every key of the morph: the
  // reader's vec3 arrays are the Coordinate points and the interpolators'
  // key values. null for a scene without points.
  function modelBounds(arrays) {
    let x0 = Infinity, y0 = Infinity, z0 = Infinity;
    let x1 = -Infinity, y1 = -Infinity, z1 = -Infinity;
    for (const array of arrays) {
      if (!array || array.kind !== "vec3") continue;
      const data = array.data;
      for (let i = 0; i + 2 < data.length; i += 3) {
        const x = data[i], y = data[i + 1], z = data[i + 2];
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
        if (z < z0) z0 = z;
        if (z > z1) z1 = z;
      }
    }
    return x0 <= x1 ? { min: [x0, y0, z0], max: [x1, y1, z1] } : null;
  }

  // A viewpoint that looks at the model's box from the direction of `like`
  // (one of the scene's views), with its up, just far enough for the whole
  // box to be in the picture (of the given aspect), turning about the box's
  // centre.
  function fittedViewpoint(scene, X3D, Panel, bounds, aspect, like, description) {
    const node = scene.createNode("Viewpoint");
    let orientation = new X3D.SFRotation();
    let fieldOfView = 0.7854;
    if (like) {
      orientation = like.getField("orientation").copy();
      fieldOfView = Number(like.getField("fieldOfView").getValue()) || fieldOfView;
    }
    const axis = (x, y, z) => {
      const v = orientation.multVec(new X3D.SFVec3f(x, y, z));
      return [v.x, v.y, v.z];
    };
    const back = axis(0, 0, 1);
    const fit = Panel.fitDistance(Panel.boxCorners(bounds.min, bounds.max), axis(1, 0, 0), axis(0, 1, 0), back,
                                  fieldOfView, aspect);
    const [x, y, z] = fit.centre.map((c, k) => c + fit.distance * back[k]);
    node.position = new X3D.SFVec3f(x, y, z);
    node.orientation = orientation;
    node.fieldOfView = fieldOfView;
    node.centerOfRotation = new X3D.SFVec3f(...fit.centre);
    node.description = description;
    return node;
  }

  // The panel's views: "Fit all" (from the scene's first view) and each of
  // the scene's seven views fitted to the model, as viewpoints of the
  // viewer's own put first in the scene (the world starts on "Fit all").
  // The scene's own viewpoints stay as written. name -> node.
  function addFittedViewpoints(scene, X3D, bounds, Panel, aspect) {
    const fitted = new Map();
    if (!bounds) return fitted;
    const first = namedNode(scene, Panel.kViews[0][0]);
    fitted.set(Panel.kFitAll, fittedViewpoint(scene, X3D, Panel, bounds, aspect, first, "Fit all"));
    for (const [name, label] of Panel.kViews) {
      const like = namedNode(scene, name);
      if (like) fitted.set(name, fittedViewpoint(scene, X3D, Panel, bounds, aspect, like, label));
    }
    scene.rootNodes.unshift(...fitted.values());
    return fitted;
  }

  // The same light grey behind the model as in the glTF viewer, unless the
  // scene has a background of its own.
  function addBackground(scene, forEachNode, X3DConstants) {
    let has = false;
    forEachNode(scene, X3DConstants, (node) => {
      if (node.getNodeTypeName() === "Background") has = true;
    });
    if (has) return;
    const background = scene.createNode("Background");
    background.skyColor = new window.X3D.MFColor(new window.X3D.SFColor(0.933, 0.941, 0.953));
    scene.rootNodes.unshift(background);
  }

  // ------------------------------------------------------------ the scene

  // X_ITE's nextFrame() resolves once a frame's events are through, before
  // it draws; the second one comes after the first frame is drawn. A page
  // that is not shown draws nothing, so it does not wait there.
  async function firstFrameDrawn(browser) {
    if (document.visibilityState === "hidden") return;
    await browser.nextFrame();
    await browser.nextFrame();
  }

  // X_ITE rebuilds a geometry whenever its points change, every frame of a
  // morph, and each time derives tangents (used by normal maps only, which
  // Quarvis scenes never have) and texture coordinates (used by textured
  // shapes only). Leaving both out halves a morph frame of a large scene.
  const untexturedGeometries = new WeakSet();
  function spareGeometryWork(scene, X3DConstants, forEachNode) {
    const owner = (object, name) => {
      for (let p = object; p; p = Object.getPrototypeOf(p)) if (Object.prototype.hasOwnProperty.call(p, name)) return p;
      return null;
    };
    forEachNode(scene, X3DConstants, (node) => {
      if (node.getNodeTypeName() !== "Shape") return;
      const geometry = node.getField("geometry").getValue();
      if (!geometry) return;
      const appearance = node.getField("appearance");
      const textured = appearance.getValue() && appearance.getField("texture").getValue();
      if (!textured) untexturedGeometries.add(geometry);
      const tangents = owner(geometry, "generateTangents");
      if (tangents && !tangents.quarvisNoTangents) {
        tangents.quarvisNoTangents = true;
        tangents.generateTangents = function () {};
      }
      const texCoords = owner(geometry, "generateTexCoords");
      if (texCoords && !texCoords.quarvisTexCoordsOnDemand) {
        texCoords.quarvisTexCoordsOnDemand = true;
        const generate = texCoords.generateTexCoords;
        texCoords.generateTexCoords = function () {
          if (!untexturedGeometries.has(this)) generate.call(this);
        };
      }
    });
  }

  // At another resolution than the page's (the X_ITE viewer's while
  // playing) X_ITE draws lines with a line-type texture, which it reads
  // back from the GPU once loaded: a wait for the frame being drawn. So it
  // is loaded while the scene is built (at most a few seconds).
  async function lineTypesLoaded(browser, X3DConstants) {
    if (typeof browser.getLinetypeTexture !== "function") return;
    const texture = browser.getLinetypeTexture();
    if (!texture || typeof texture.checkLoadState !== "function") return;
    const until = performance.now() + 5000;
    while (performance.now() < until) {
      const state = texture.checkLoadState();
      if (state === X3DConstants.COMPLETE_STATE || state === X3DConstants.FAILED_STATE) return;
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  }

  // Each part's shapes are grouped in a Collision node (PART_Detect); with
  // collisions on, X_ITE tests every shape against the avatar at every
  // frame, which only walking and flying through the scene use (the viewer
  // examines it). Off, a frame of a large model spares that traversal.
  function noCollisions(scene, names) {
    for (const name of names) {
      const group = namedNode(scene, name + "_Detect");
      if (!group || group.getNodeTypeName() !== "Collision") continue;
      for (const field of ["enabled", "collide"]) {
        try {
          group.getField(field).setValue(false);
          break;
        } catch {
          // The field's name in the other encoding.
        }
      }
    }
  }

  // The longest stretch of the morph's work in one task while playing.
  const kMorphSliceMs = 30;

  // One embedded scene: an X_ITE browser in the embed's place.
  class SceneView {
    constructor(embed) {
      this.src = sceneSource(embed);
      this.root = element("div", "quarvis-scene");
      this.root.dataset.state = "loading";
      this.root.style.width = cssSize(embed.getAttribute("width"), "640px");
      this.root.style.height = cssSize(embed.getAttribute("height"), "480px");
      this.overlay = element("div", "quarvis-loading");
      this.spinner = element("div", "quarvis-spinner");
      this.message = element("div", "quarvis-loading-text", "Loading " + this.src);
      this.bar = element("div", "quarvis-progress");
      this.barFill = element("div", "quarvis-progress-fill");
      this.bar.appendChild(this.barFill);
      this.overlay.append(this.spinner, this.message, this.bar);
      this.root.appendChild(this.overlay);
      embed.replaceWith(this.root);
      this.panels = [];
      this.ready = this.load();
    }

    progress(text, fraction) {
      this.message.textContent = text;
      if (fraction === null) this.bar.classList.add("quarvis-progress-unknown");
      else {
        this.bar.classList.remove("quarvis-progress-unknown");
        this.barFill.style.width = Math.round(100 * Math.min(1, Math.max(0, fraction))) + "%";
      }
    }

    // The scene's address and, for a .wrl, the .x3d beside it.
    candidates() {
      const url = new URL(this.src, document.baseURI);
      const list = [url.href];
      if (/\.wrl$/i.test(url.pathname)) {
        const x3d = new URL(url.href);
        x3d.pathname = x3d.pathname.replace(/\.wrl$/i, (m) => (m === ".WRL" ? ".X3D" : ".x3d"));
        list.push(x3d.href);
      }
      return list;
    }

    // Reads the scene through the scene reader: { url, name, bytes,
    // skeleton, arrays }.
    async fetchScene(Reader) {
      const failures = [];
      for (const url of this.candidates()) {
        const name = decodeURIComponent(url.replace(/[?#].*$/, "").replace(/^.*\//, ""));
        this.progress("Loading " + name, null);
        const splitter = new Reader.SceneSplitter(name);
        try {
          await streamBytes(
            url,
            (chunk) => splitter.push(chunk),
            (loaded, total) =>
              this.progress(
                "Loading " + name + ": " + megabytes(loaded) + (total ? " of " + megabytes(total) : ""),
                total ? loaded / total : null,
              ),
          );
        } catch (error) {
          if (!error.unreadable) throw error;
          failures.push(name + " (" + error.message.trim() + ")");
          continue;
        }
        return { url, name, bytes: splitter.bytes, ...splitter.finish() };
      }
      let message = "The scene could not be loaded: " + failures.join(", ") + ".";
      if (location.protocol === "file:")
        message += " Browsers do not let a page opened from a file read other files: serve the folder with a web server.";
      throw new Error(message);
    }

    async load() {
      try {
        const reading = loadReader().then((Reader) => this.fetchScene(Reader));
        const [X3D, source, Reader, Panel, , Drive] = await Promise.all([
          loadXite(), reading, loadReader(), loadPanel(), loadStyle(), loadDrive(),
        ]);
        this.X3D = X3D;
        this.url = source.url;
        this.progress("Building " + source.name + " (" + megabytes(source.bytes) + ")", null);
        // Let the message show before the parse takes the main thread.
        await new Promise((resolve) => setTimeout(resolve, 30));

        // Frames are copied off X_ITE's canvas once the GPU is done with
        // them (xite/frames.js): the drawing buffer must keep them. X_ITE
        // reads that attribute when the element is made, so the element
        // comes from markup.
        const maker = document.createElement("div");
        maker.innerHTML = '<x3d-canvas preserveDrawingBuffer="true"></x3d-canvas>';
        const canvas = maker.firstElementChild;
        canvas.className = "quarvis-canvas";
        canvas.setAttribute("splashScreen", "false");
        // The panel shows the bound view; no pop-up names over the scene.
        canvas.setAttribute("notifications", "false");
        // Relative addresses in the scene (textures) resolve beside it.
        canvas.setAttribute("baseURL", source.url);
        this.root.insertBefore(canvas, this.overlay);
        this.canvas = canvas;
        const browser = canvas.browser || X3D.getBrowser(canvas);
        this.browser = browser;
        const scene = await browser.createX3DFromString(source.skeleton);
        const bounds = modelBounds(source.arrays);
        Reader.fillSceneArrays(scene, source.arrays, X3D.X3DConstants);
        source.arrays = null;
        spareGeometryWork(scene, X3D.X3DConstants, Reader.forEachNode);
        const size = this.root.getBoundingClientRect();
        this.fitted = addFittedViewpoints(scene, X3D, bounds, Panel, size.height > 0 ? size.width / size.height : 4 / 3);
        addBackground(scene, Reader.forEachNode, X3D.X3DConstants);
        // The views keep the scene's up direction (X_ITE would otherwise
        // turn each one level with its own y axis).
        browser.setBrowserOption("StraightenHorizon", false);
        await browser.replaceWorld(scene);
        this.scene = browser.currentScene;
        // The first frame builds every geometry, which takes a while on a
        // large scene: the loading screen stays until it is drawn.
        this.progress("Drawing " + source.name, null);
        await firstFrameDrawn(browser);
        if (Drive) await this.takeOverDrawing(Drive, Reader, source.name);
        this.overlay.remove();
        this.root.dataset.state = "ready";
        this.root.dataset.sceneUrl = source.url;
        this.controls = new SceneControls(this, Panel);
        await Promise.all(this.panels.map((panel) => panel.attach(this.controls)));
        this.root.dispatchEvent(new CustomEvent("quarvis-scene-ready", { bubbles: true, detail: this }));
      } catch (error) {
        this.root.dataset.state = "error";
        this.spinner.remove();
        this.bar.remove();
        this.message.textContent = String(error && error.message ? error.message : error);
        this.overlay.classList.add("quarvis-error");
        for (const panel of this.panels) panel.fail("No scene: " + this.message.textContent);
        console.warn("Quarvis viewer: " + this.message.textContent);
      }
      return this;
    }

    // X_ITE's frames shown on a 2D canvas once drawn, and the morph played
    // by the viewer (xite/): each falls back to X_ITE's own way when X_ITE
    // is not as expected.
    async takeOverDrawing(Drive, Reader, name) {
      this.frames = Drive.showFramesOffCanvas(this.browser, this.canvas);
      if (this.frames) await lineTypesLoaded(this.browser, this.X3D.X3DConstants);
      const names = partNames(this.scene);
      if (!names.some((n) => namedNode(this.scene, n + "_Morph"))) return;
      this.progress("Preparing the morph of " + name, 0);
      const geometries = Drive.geometriesByCoordinate((visit) =>
        Reader.forEachNode(this.scene, this.X3D.X3DConstants, visit),
      );
      this.morph = await Drive.createMorph(this.scene, names, geometries, (done, total) =>
        this.progress("Preparing the morph of " + name + ": " + done + " of " + total + " parts", done / total),
      );
      if (this.morph) {
        this.morph.show(0);
        noCollisions(this.scene, names);
        await this.browser.nextFrame();
      }
    }

    addPanel(panel) {
      this.panels.push(panel);
      if (this.controls) panel.attach(this.controls);
      else if (this.root.dataset.state === "error") panel.fail("No scene: " + this.message.textContent);
    }
  }

  // What the panel may do with a loaded scene, through its fixed names only:
  // the adapter of the shared panel (web/panel/panel.js).
  class SceneControls {
    constructor(view, Panel) {
      const scene = view.scene;
      this.view = view;
      this.browser = view.browser;
      this.scene = scene;
      this.Panel = Panel;
      this.clock = namedNode(scene, "Clock");
      this.clockControl = namedNode(scene, "ClockControl");
      this.viewPartName = namedNode(scene, "ViewPartName");
      this.touchControl = namedNode(scene, "TouchControl");
      const names = partNames(scene);
      this.morph = view.morph || null;
      this.allParts = names.map((name) => ({
        name,
        label: Panel.displayName(name),
        title: name,
        switchNode: namedNode(scene, name + "_BodySwitch"),
        groups: [],
        owner: null,
      }));
      this.dynamic = names.some((name) => namedNode(scene, name + "_Morph"));
      this.fittedViews = view.fitted;
      this.views = [[Panel.kFitAll, "Fit all"], ...Panel.kViews]
        .filter(([name]) => view.fitted.has(name))
        .map(([name, label]) => ({ name, label }));
      // The end time of the morph, in the model's time units, as written.
      this.endTime = this.clock ? Number(this.clock.getField("cycleInterval").getValue()) : NaN;
      this.timeUnit = "";
      this.frameTimes = this.readFrameTimes();
      this.tieDeletionGroups();
      this.parts = this.allParts.filter((part) => !part.owner);
      this.passSeconds = Panel.kDefaultPassSeconds;
      this.position = 0; // the clock's fraction while stopped
      this.reverse = false;
      this.playing = false;
      this.listeners = new Set();
      this.shownFraction = 0; // what ClockControl passes on to the scene
      if (this.clock) {
        this.clock.getField("fraction_changed").addFieldCallback(this, (value) => {
          this.position = Number(value);
        });
        this.clock.getField("isActive").addFieldCallback(this, (value) => {
          // Stepping through states plays with the clock stopped.
          if (!value && this.playing && !this.ownClock()) {
            this.playing = false;
            this.emit("playing");
          }
        });
      }
      if (this.clockControl) {
        this.clockControl.getField("fraction_changed").addFieldCallback(this, (value) => {
          this.shownFraction = Number(value);
          // The morph at that moment, before X_ITE draws the frame.
          if (this.morph) this.morph.show(this.shownFraction);
          this.erode(this.shownFraction);
          this.emit("time");
        });
      }
      this.followScene();
      this.colours = this.partColours();
      this.clickHides = true;
      // What the glTF viewer offers too: stepping through the states, the
      // deformation scale (moving scenes) and measuring.
      if (this.dynamic) {
        this.keyFractions = this.readKeyFractions();
        this.stepStates = { on: false, set: (on) => this.setStepping(on) };
        // this.scaling: the latest change of scale, until it is through.
        this.scale = { value: 1, set: (s) => (this.scaling = this.setScale(s)) };
      }
      this.measure = { on: false, set: (on) => this.setMeasuring(on) };
    }

    on(listener) {
      this.listeners.add(listener);
    }

    emit(what, detail) {
      for (const listener of this.listeners) listener(what, detail);
    }

    // Seconds since 1970, as the clock's startTime and stopTime count and
    // as X_ITE reads the time when it draws a frame. (The browser's
    // getCurrentTime() is the time of the last frame drawn, which may be
    // long past when nothing moved.)
    now() {
      return Date.now() / 1000;
    }

    // The model times of the morph's keys (the first moving part's keys
    // times the end time).
    readFrameTimes() {
      for (const part of this.allParts) {
        const morph = namedNode(this.scene, part.name + "_Morph");
        if (!morph) continue;
        try {
          return Array.from(morph.getField("key"), (k) => Number(k) * this.endTime);
        } catch {
          return [];
        }
      }
      return [];
    }

    // The morph's keys as fractions of the clock, rising (the first moving
    // part's; every part's morph has the same keys).
    readKeyFractions() {
      for (const part of this.allParts) {
        const morph = namedNode(this.scene, part.name + "_Morph");
        if (!morph) continue;
        try {
          return Array.from(morph.getField("key"), Number).sort((a, b) => a - b);
        } catch {
          return [];
        }
      }
      return [];
    }

    // The parts' CoordinateInterpolators (N_Morph) with their keyValue fields.
    morphs() {
      if (!this.morphList) {
        this.morphList = [];
        for (const part of this.allParts) {
          const morph = namedNode(this.scene, part.name + "_Morph");
          if (morph)
            this.morphList.push({ field: morph.getField("keyValue"), keys: morph.getField("key").length, written: null });
        }
      }
      return this.morphList;
    }

    // The deformation scale: every key's points become the first key's plus
    // s times their displacement from it, written into the interpolators'
    // keyValue arrays (the morph then plays as before). The written values
    // are kept the first time; the work is cut into slices of a few tens of
    // milliseconds so that a large scene keeps the page responsive, and a
    // newer scale stops an older one's run.
    async setScale(s) {
      this.scale.value = s;
      if (this.morph) {
        // The viewer's own morph scales as it interpolates: the parts'
        // boxes and the points at the moment shown, a few parts at a time
        // (X_ITE's frames held meanwhile; a newer scale stops an older
        // one's run), then one frame.
        const work = async () => {
          if (await this.morph.setScaleInSlices(s, kMorphSliceMs))
            await this.morph.showInSlices(this.shownFraction, kMorphSliceMs);
        };
        if (this.view.frames) await this.view.frames.held(work);
        else await work();
        await this.browser.nextFrame();
        return;
      }
      const run = (this.scaleRun = (this.scaleRun || 0) + 1);
      let sliceStart = performance.now();
      for (const morph of this.morphs()) {
        if (run !== this.scaleRun) return;
        const data = morph.field.shrinkToFit();
        if (!morph.written) morph.written = Float32Array.from(data);
        const written = morph.written;
        const first = Math.floor(written.length / Math.max(morph.keys, 1));
        if (s === 1) data.set(written);
        else
          for (let at = 0; at < written.length; at += first)
            for (let i = 0; i < first; ++i) data[at + i] = written[i] + s * (written[at + i] - written[i]);
        // The interpolator reads its keys afresh on the field's event.
        morph.field.addEvent();
        if (performance.now() - sliceStart > 40) {
          await new Promise((resolve) => setTimeout(resolve, 0));
          sliceStart = performance.now();
        }
      }
      // Stopped: the moment shown is drawn again with the new keys.
      if (!this.playing) this.show(this.position);
    }

    // Stepping through states: while playing, the viewer moves the moment
    // itself (the clock stays stopped), a frame at a time, never past the
    // next key, so every state is drawn at least once per pass however slow
    // the drawing.
    setStepping(on) {
      on = Boolean(on);
      if (on === this.stepStates.on) return;
      const wasPlaying = this.playing;
      if (wasPlaying) this.pause();
      this.stepStates.on = on;
      if (wasPlaying) this.play();
    }

    //
    // With the viewer's own morph, each moment's points are computed (in
    // slices of a few tens of ms, X_ITE's frames held meanwhile) before the
    // moment is sent to the scene, and the next moment waits until that
    // frame is on the page: no task of the page holds both the morph and
    // X_ITE's frame.
    async stepLoop() {
      const run = (this.stepRun = (this.stepRun || 0) + 1);
      const frames = this.morph && this.view.frames;
      let last = performance.now();
      let first = true;
      while (this.playing && run === this.stepRun) {
        if (!frames || !first) await this.browser.nextFrame();
        if (frames) await frames.shown();
        first = false;
        if (!this.playing || run !== this.stepRun) return;
        const now = performance.now();
        const dt = (now - last) / 1000;
        last = now;
        let next = this.position >= 1 ? 0 : Math.min(1, this.position + dt / this.passSeconds);
        if (this.position < 1 && this.stepStates && this.stepStates.on) {
          // The keys in the clock's direction (ClockControl turns a
          // reversed clock's fraction round).
          const keys = this.reverse ? this.keyFractions.map((k) => 1 - k) : this.keyFractions;
          const key = keys.reduce((best, k) => (k > this.position && k < best ? k : best), Infinity);
          next = Math.min(next, key);
        }
        if (frames) {
          // The fraction the scene will show (ClockControl's).
          const shown = this.reverse ? 1 - next : next;
          await frames.held(() => this.morph.showInSlices(shown, kMorphSliceMs));
          if (!this.playing || run !== this.stepRun) return;
        }
        this.show(next);
      }
    }

    // Measuring: a click on a part picks the point of it nearest the click
    // (where it is now) in place of hiding it; the touch sensors stay on
    // while measuring, whatever "Click hides a part" says.
    setMeasuring(on) {
      on = Boolean(on);
      if (on === this.measure.on) return;
      this.measure.on = on;
      for (const part of this.allParts) {
        const touch = namedNode(this.scene, part.name + "_BodyTouch");
        const visible = namedNode(this.scene, part.name + "_BodyVisible");
        if (!touch || !visible) continue;
        try {
          if (on) this.scene.deleteRoute(touch, "touchTime", visible, "touchTime");
          else this.scene.addRoute(touch, "touchTime", visible, "touchTime");
        } catch {
          // A scene without that route: nothing to change.
        }
      }
      if (this.touchControl) this.touchControl.getField("TouchEnabled").setValue(on || this.clickHides);
    }

    // Hands the panel what the scene changes by itself: the part under the
    // pointer and the bound view.
    followScene() {
      const byName = new Map(this.allParts.map((part) => [part.name, part]));
      if (this.viewPartName)
        this.viewPartName.getField("PartNameText").addFieldCallback(this, (value) => {
          const part = byName.get(String(value));
          this.pointed = part;
          this.emit("pointer", part ? { part } : null);
        });
      // Where the pointer is on a part (its touch sensor's hit point): the
      // nearest point of the part at the time shown, at most ten times a
      // second.
      let latest = null, scheduled = false;
      const report = () => {
        scheduled = false;
        if (!latest) return;
        const [part, hit] = latest;
        // Only while the scene still names that part under the pointer.
        if (part !== this.pointed) return;
        const point = this.nearestPoint(part, hit);
        if (point) this.emit("pointer", { part, point });
      };
      for (const part of this.allParts) {
        const touch = namedNode(this.scene, part.name + "_BodyTouch");
        if (!touch) continue;
        touch.getField("hitPoint_changed").addFieldCallback(this, (value) => {
          latest = [part, [value.x, value.y, value.z]];
          if (!scheduled) {
            scheduled = true;
            setTimeout(report, 100);
          }
        });
        // A click while measuring: the point of the part nearest it.
        touch.getField("touchTime").addFieldCallback(this, () => {
          if (!this.measure.on || !latest || latest[0] !== part) return;
          const point = this.nearestPoint(part, latest[1]);
          if (point) this.emit("pick", { part, point });
        });
      }
      for (const node of this.fittedViews.values())
        node.getField("isBound").addFieldCallback(this, () => this.emit("view"));
    }

    // The point of a part nearest a hit point, where it is now.
    nearestPoint(part, hit) {
      const coordinate = namedNode(this.scene, part.name + "_Coordinate");
      if (!coordinate) return null;
      let best = null, distance = Infinity;
      for (const p of coordinate.getField("point")) {
        const d = (p.x - hit[0]) ** 2 + (p.y - hit[1]) ** 2 + (p.z - hit[2]) ** 2;
        if (d < distance) (distance = d), (best = [p.x, p.y, p.z]);
      }
      return best;
    }

    // A part named PART_tsK is a deletion group of PART: the elements of
    // PART deleted at time step K. Its script N_DELETE hides it once the
    // morph is past its time. The viewer takes that script's output over
    // (instead of its route to the switch), so that the group shows only
    // while it is neither eroded nor hidden by the user.
    tieDeletionGroups() {
      this.erodable = [];
      const byName = new Map(this.allParts.map((part) => [part.name, part]));
      for (const part of this.allParts) {
        const match = /^(.+)_ts(\d+)$/.exec(part.name);
        const owner = match && byName.get(match[1]);
        if (!owner || owner.owner) continue;
        part.owner = owner;
        part.step = Number(match[2]);
        part.userHidden = false;
        part.eroded = false;
        part.goneTime = part.lastShownTime = NaN;
        owner.groups.push(part);
        const script = namedNode(this.scene, part.name + "_DELETE");
        if (!script || !part.switchNode) continue;
        let fraction = NaN;
        try {
          fraction = Number(script.getField("deleteFraction").getValue());
          this.scene.deleteRoute(script, "output", part.switchNode, "whichChoice");
        } catch {
          continue;
        }
        Object.assign(part, this.Panel.groupTimes(fraction * this.endTime, this.frameTimes));
        part.eroded = part.switchNode.getField("whichChoice").getValue() === 1;
        // With the viewer's own morph, the viewer erodes the group as its
        // script would (gone once the moment shown is past its fraction):
        // hundreds of scripts no longer run at every frame.
        if (this.morph && this.clockControl) {
          try {
            this.scene.deleteRoute(this.clockControl, "fraction_changed", script, "set_fraction");
            part.deleteFraction = fraction;
            this.erodable.push(part);
            continue;
          } catch {
            // Not fed by the clock: its script goes on as written.
          }
        }
        script.getField("output").addFieldCallback(this, (value) => {
          const eroded = value === 1;
          if (eroded === part.eroded) return;
          part.eroded = eroded;
          this.applyGroup(part);
        });
      }
      for (const part of this.allParts) part.groups.sort((a, b) => a.step - b.step);
      // Changes that come from the scene (a click hides a part): a part's
      // groups go with it; a group hidden so counts as hidden by the user.
      // X_ITE hands a switch's changes over at its next frame, after
      // whatever else the panel did meanwhile: the viewer's own value of a
      // part's switch (lastSet) is no change from the scene.
      for (const part of this.allParts) {
        if (!part.switchNode) continue;
        part.switchNode.getField("whichChoice").addFieldCallback(this, (value) => {
          if (part.owner) {
            if (value === this.groupChoice(part)) return;
            part.userHidden = value === 1;
            this.applyGroup(part);
          } else if (value !== part.lastSet) {
            part.lastSet = value;
            this.setGroupsShown(part, value !== 1);
          }
          this.emit("part", part);
        });
      }
    }

    // The deletion groups the viewer erodes itself, at fraction f.
    erode(f) {
      for (const group of this.erodable) {
        const eroded = f > group.deleteFraction;
        if (eroded === group.eroded) continue;
        group.eroded = eroded;
        this.applyGroup(group);
      }
    }

    groupChoice(group) {
      return group.userHidden || group.eroded ? 1 : 0;
    }

    applyGroup(group) {
      if (!group.switchNode) return;
      const field = group.switchNode.getField("whichChoice");
      const choice = this.groupChoice(group);
      if (field.getValue() !== choice) field.setValue(choice);
    }

    setGroupsShown(part, shown) {
      for (const group of part.groups) {
        if (group.userHidden === !shown) continue;
        group.userHidden = !shown;
        this.applyGroup(group);
      }
    }

    // Shown as far as the user is concerned: a deletion group that the user
    // did not hide counts as shown even while it is eroded.
    setShown(part, shown) {
      if (part.owner) {
        part.userHidden = !shown;
        this.applyGroup(part);
        return;
      }
      part.lastSet = shown ? 0 : 1;
      if (part.switchNode) part.switchNode.getField("whichChoice").setValue(part.lastSet);
      this.setGroupsShown(part, shown);
    }

    isShown(part) {
      if (part.owner) return !part.userHidden;
      return part.switchNode ? part.switchNode.getField("whichChoice").getValue() !== 1 : false;
    }

    showView(name) {
      const node = this.fittedViews.get(name);
      if (node) node.getField("set_bind").setValue(true);
    }

    boundView() {
      for (const [name, node] of this.fittedViews) if (node.getField("isBound").getValue()) return name;
      return "";
    }

    setClickHides(value) {
      this.clickHides = Boolean(value);
      if (this.touchControl) this.touchControl.getField("TouchEnabled").setValue(this.clickHides || this.measure.on);
    }

    time() {
      return this.shownFraction * this.endTime;
    }

    fraction() {
      return this.shownFraction;
    }

    // Shows the moment at clock fraction f without running the clock.
    show(fraction) {
      this.position = fraction;
      if (this.clockControl) this.clockControl.getField("set_fraction").setValue(fraction);
    }

    // The viewer moves the moment itself while playing: when stepping
    // through states, and whenever it plays the morph itself (the points of
    // the next moment are then computed a few parts at a time before X_ITE
    // draws it, the clock stopped).
    ownClock() {
      return Boolean((this.stepStates && this.stepStates.on) || (this.morph && this.view.frames));
    }

    play() {
      if (!this.clock || this.playing) return;
      if (this.ownClock()) {
        this.playing = true;
        this.movingResolution();
        this.emit("playing");
        this.stepLoop();
        return;
      }
      const clock = this.clock;
      // startTime before loop and enabled: a clock that loops, is enabled
      // and has a startTime past its stopTime starts at once, from the
      // startTime it holds (0 at first: a moment that depends on the hour).
      clock.getField("cycleInterval").setValue(this.passSeconds);
      clock.getField("startTime").setValue(this.now() - this.position * this.passSeconds);
      clock.getField("loop").setValue(true);
      clock.getField("enabled").setValue(true);
      this.playing = true;
      this.movingResolution();
      this.emit("playing");
    }

    pause() {
      if (!this.clock || !this.playing) return;
      if (this.ownClock()) {
        this.playing = false;
        this.movingResolution();
        this.emit("playing");
        return;
      }
      this.clock.getField("stopTime").setValue(this.now());
      this.playing = false;
      this.movingResolution();
      this.emit("playing");
    }

    // While the morph plays, X_ITE draws at half the resolution in each
    // direction (a quarter of the pixels for a software rasterizer; the
    // shown frame is scaled up), as the glTF viewer does; still, at full
    // resolution. Only where frames are shown off X_ITE's canvas.
    movingResolution() {
      if (!this.view.frames) return;
      if (this.stillScale === undefined) this.stillScale = Number(this.browser.getBrowserOption("ContentScale")) || 1;
      const scale = this.playing ? this.stillScale / 2 : this.stillScale;
      if (this.browser.getBrowserOption("ContentScale") !== scale) this.browser.setBrowserOption("ContentScale", scale);
    }

    // Runs fn with the clock stopped, then starts it again if it was running.
    async stopped(fn) {
      const wasPlaying = this.playing;
      if (wasPlaying) {
        this.pause();
        await this.browser.nextFrame();
      }
      fn();
      if (wasPlaying) this.play();
    }

    // Jumps to the moment at the shown fraction s (0 start, 1 end).
    seek(shown) {
      return this.stopped(() => this.show(this.reverse ? 1 - shown : shown));
    }

    // Reverses the direction of play; the moment shown stays where it is.
    setReverse(value) {
      value = Boolean(value);
      if (value === this.reverse) return Promise.resolve();
      return this.stopped(() => {
        this.reverse = value;
        if (this.clockControl) this.clockControl.getField("IsReverse").setValue(value);
        this.show(1 - this.position);
        this.emit("reverse");
      });
    }

    setPassSeconds(seconds) {
      this.passSeconds = seconds;
      if (this.playing && this.clock && !this.ownClock()) this.clock.getField("cycleInterval").setValue(seconds);
    }

    // The shapes of a part: [{ shape, material, faces }] from its
    // Collision group (N_Detect), as the scene writes every part.
    shapesOf(part) {
      if (part.shapes) return part.shapes;
      part.shapes = [];
      const group = namedNode(this.scene, part.name + "_Detect");
      if (!group) return part.shapes;
      // Through the scene's SFNode wrappers (field access by name).
      for (const node of group.getField("children")) {
        if (!node || node.getNodeTypeName() !== "Shape") continue;
        const geometry = node.geometry;
        const appearance = node.appearance;
        const material = appearance && appearance.material;
        part.shapes.push({ node, geometry, material, faces: Boolean(geometry) && geometry.getNodeTypeName() === "IndexedFaceSet" });
      }
      return part.shapes;
    }

    // Mesh edges: a line set over each part's faces, sharing its moving
    // points, added to the part's group while edges are on.
    setEdges(on) {
      for (const part of this.allParts) {
        const group = namedNode(this.scene, part.name + "_Detect");
        if (!group) continue;
        const children = group.getField("children");
        for (const shape of this.shapesOf(part)) {
          if (!shape.faces) continue;
          if (!shape.edges) {
            shape.edges = this.edgeShape(shape);
            if (this.morph) this.morph.addGeometry(part.name, shape.edges.geometry);
          }
          const at = Array.from(children).findIndex((c) => c && c.getValue() === shape.edges.getValue());
          if (on && at < 0) children.push(shape.edges);
          if (!on && at >= 0) children.splice(at, 1);
        }
      }
    }

    edgeShape(shape) {
      const X3D = window.X3D;
      const faces = shape.geometry.getField("coordIndex");
      const lines = this.scene.createNode("IndexedLineSet");
      lines.coord = shape.geometry.coord;
      // Each face's outline, closed: corners then the first again.
      const index = [];
      let first = -1;
      for (const value of faces) {
        if (value < 0) {
          if (first >= 0) index.push(first, -1);
          first = -1;
          continue;
        }
        if (first < 0) first = value;
        index.push(value);
      }
      if (first >= 0) index.push(first, -1);
      lines.coordIndex = new X3D.MFInt32(...index);
      const material = this.scene.createNode("Material");
      material.emissiveColor = new X3D.SFColor(0.13, 0.13, 0.13);
      material.diffuseColor = new X3D.SFColor(0, 0, 0);
      const appearance = this.scene.createNode("Appearance");
      appearance.material = material;
      const node = this.scene.createNode("Shape");
      node.appearance = appearance;
      node.geometry = lines;
      return node;
    }

    // Distinct part colours: offered for every scene, on at the start when
    // the written palette is near-white (parts hard to tell apart).
    partColours() {
      const written = [];
      for (const part of this.allParts)
        for (const shape of this.shapesOf(part))
          if (shape.material && shape.faces) {
            const c = shape.material.getField("diffuseColor").getValue();
            written.push([c.r, c.g, c.b]);
          }
      const colours = { on: false, set: (on) => this.setColours(on) };
      this.coloursState = colours;
      if (this.Panel.nearWhite(written)) this.setColours(true);
      return colours;
    }

    setColours(on) {
      const X3D = window.X3D;
      this.coloursState.on = on;
      this.parts.forEach((part, i) => {
        const [r, g, b] = this.Panel.partColour(i);
        for (const member of [part, ...part.groups])
          for (const shape of this.shapesOf(member)) {
            if (!shape.material) continue;
            const field = shape.material.getField(shape.faces ? "diffuseColor" : "emissiveColor");
            if (!shape.written) shape.written = field.copy();
            field.setValue(on ? new X3D.SFColor(r, g, b) : shape.written);
            // A dull surface: no highlight washes a face turned to the eye
            // out to white.
            if (shape.faces) {
              const specular = shape.material.getField("specularColor");
              if (!shape.writtenSpecular) shape.writtenSpecular = specular.copy();
              specular.setValue(on ? new X3D.SFColor(0.08, 0.08, 0.08) : shape.writtenSpecular);
            }
          }
      });
    }

    // The canvas as a PNG, drawn afresh (X_ITE's drawing buffer is not kept).
    async screenshot() {
      await this.browser.nextFrame();
      const frames = this.view.frames;
      if (frames) {
        // At full resolution, even while playing.
        const moving = this.playing;
        if (moving) {
          this.playing = false;
          this.movingResolution();
          await this.browser.nextFrame();
        }
        await frames.shown();
        const blob = await new Promise((resolve) => frames.canvas.toBlob(resolve, "image/png"));
        if (moving) {
          this.playing = true;
          this.movingResolution();
        }
        return blob;
      }
      const canvas = this.view.canvas.shadowRoot ? this.view.canvas.shadowRoot.querySelector("canvas") : null;
      const source = canvas || this.view.root.querySelector("canvas");
      return new Promise((resolve) => source.toBlob(resolve, "image/png"));
    }
  }

  // ------------------------------------------------------------ the panel

  class ControlPanel {
    constructor(applet) {
      this.root = element("div", "quarvis-panel");
      this.root.style.width = cssSize(applet.getAttribute("width"), "155px");
      this.root.style.height = cssSize(applet.getAttribute("height"), "620px");
      this.status = element("div", "quarvis-panel-status", "Loading the scene…");
      this.root.appendChild(this.status);
      applet.replaceWith(this.root);
    }

    fail(message) {
      this.status.textContent = message;
      this.status.classList.add("quarvis-error");
    }

    // Builds the shared panel (web/panel/) for the scene's controls.
    attach(controls) {
      if (this.attached) return this.attached;
      this.attached = loadPanel().then((Panel) => {
        this.status.remove();
        return Panel.buildPanel(this.root, controls);
      });
      return this.attached;
    }
  }

  // ------------------------------------------------------------ the page

  const views = [];
  const panels = [];

  function pair() {
    panels.forEach((panel, index) => {
      if (panel.view) return;
      const view = views[Math.min(index, views.length - 1)];
      if (!view) return;
      panel.view = view;
      view.addPanel(panel);
    });
  }

  function scan() {
    const before = views.length + panels.length;
    for (const embed of document.querySelectorAll("embed")) if (sceneSource(embed)) views.push(new SceneView(embed));
    for (const applet of document.querySelectorAll("applet")) if (isQuarvisApplet(applet)) panels.push(new ControlPanel(applet));
    if (views.length + panels.length > before) loadStyle();
    pair();
    return views.length;
  }

  // A page that holds nothing but one scene and its panel (the page Quarvis
  // writes) gives them the whole window, side by side: the panel keeps its
  // width, the scene takes the rest, and both follow the window's size.
  function fillWindow() {
    if (views.length !== 1 || panels.length !== 1 || !document.body) return false;
    const scene = views[0].root;
    const panel = panels[0].root;
    const quiet = new Set(["SCRIPT", "NOSCRIPT", "STYLE", "LINK", "META", "TITLE", "BR"]);
    for (const node of document.body.childNodes) {
      if (node === scene || node === panel) continue;
      if (node.nodeType === Node.TEXT_NODE && !node.textContent.trim()) continue;
      if (node.nodeType === Node.COMMENT_NODE) continue;
      if (node.nodeType === Node.ELEMENT_NODE && quiet.has(node.tagName)) continue;
      return false;
    }
    const frame = element("div", "quarvis-fill");
    scene.before(frame);
    frame.append(scene, panel);
    panel.style.flexBasis = panel.style.width;
    scene.style.width = scene.style.height = panel.style.height = "";
    document.documentElement.classList.add("quarvis-filled");
    return true;
  }

  let resolveReady;
  const ready = new Promise((resolve) => {
    resolveReady = resolve;
  });

  async function finish() {
    scan();
    pair();
    // A panel without a scene says so.
    for (const panel of panels) if (!panel.view) panel.fail("This page embeds no VRML or X3D scene.");
    fillWindow();
    await Promise.all(views.map((view) => view.ready));
    resolveReady(views);
  }

  window.QuarvisViewer = {
    ready,
    fillWindow,
    views,
    panels,
    scan,
  };

  if (document.readyState === "loading") {
    // Replace embeds as the parser inserts them, before the browser asks for
    // a plug-in (and starts downloading the scene as a file).
    const observer = new MutationObserver(() => scan());
    observer.observe(document.documentElement || document, { childList: true, subtree: true });
    document.addEventListener("DOMContentLoaded", () => {
      observer.disconnect();
      finish();
    });
  } else {
    finish();
  }
})();
