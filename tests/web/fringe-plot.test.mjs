#!/usr/bin/env node
// Fringe plots and plots over time in the three.js viewer: the bundled
// sample as a compact glTF scene with its displacement result, to which the
// fixture generator (fixtures/results-scene.mjs, the layout of
// docs/gltf-results.md) adds a made-up element result on the faces and the
// globals a .tme history does not give; published and opened in Debian's
// chromium. The
// panel's result, range and colour map change what is drawn; the legend
// and the plot's cursor follow the time; dragging the cursor sets it; the
// pointer read-out gives the value at the point; the marker's read-out and
// the "this state" range equal the values in the file; picked node and
// face are plotted with the values in the file. Then a real run, the
// projectile d3plot family of tests/data/realdata, converted with its
// plastic strain: the energies and deleted elements plotted are the
// scene's. Screenshots (fringe-plot.png of the sample, fringe-projectile.png
// of the run, the one docs/images/fringe-plot.png shows) go to the
// artefact folder.
//
// Usage: node tests/web/fringe-plot.test.mjs QUARVIS_BINARY [ARTEFACT_DIR]

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startServer } from "./static-server.mjs";
import { addResults } from "./fixtures/results-scene.mjs";
import { bufferViews, parseGlb, readAccessor } from "../../web/gltf/glb.js";
import { MeshoptDecoder } from "three/examples/jsm/libs/meshopt_decoder.module.js";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..", "..");
const quarvis = path.resolve(process.argv[2] ?? "build/quarvis");
const artefacts = path.resolve(process.argv[3] ?? mkdtempSync(path.join(os.tmpdir(), "quarvis-fringe-artefacts-")));
const CHROMIUM = process.env.QUARVIS_CHROMIUM ?? "/usr/bin/chromium";

let work, server, browser, page, file;
const problems = [];

// The results in the file: per part name, per result, the values of each
// frame (vertices in POSITION order).
async function resultsInFile(bytes) {
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  const { json, bin } = parseGlb(buffer);
  await MeshoptDecoder.ready;
  const views = bufferViews(json, bin, MeshoptDecoder);
  const scene = json.scenes[0].extras;
  const parts = new Map();
  for (const node of json.nodes) {
    const primitive = node.mesh !== undefined ? json.meshes[node.mesh].primitives[0] : null;
    if (!primitive?.extras?.results) continue;
    const count = json.accessors[primitive.attributes.POSITION].count;
    const own = {};
    for (const { name, accessor } of primitive.extras.results) {
      const range = scene.results.find((r) => r.name === name);
      const q = readAccessor(json, views, accessor).array;
      const frames = [];
      for (let f = 0; f < q.length / count; ++f)
        frames.push(Array.from(q.subarray(f * count, (f + 1) * count), (x) => range.min + x * (range.max - range.min)));
      own[name] = frames;
    }
    parts.set(node.name, own);
  }
  return { parts, results: scene.results, globals: scene.globals, frameTimes: json.animations[0].extras.frameTimes,
           keyTimes: json.animations[0].extras.keyTimes, keyFrames: json.animations[0].extras.keyFrames };
}

before(async () => {
  work = mkdtempSync(path.join(os.tmpdir(), "quarvis-fringe-"));
  mkdirSync(artefacts, { recursive: true });
  for (const ext of [".dyn", ".tme"])
    copyFileSync(path.join(root, "samples", "crash_tube", "crash_tube" + ext), path.join(work, "crash_tube" + ext));
  const run = (...args) => execFileSync(quarvis, args, { cwd: work, encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
  run("convert", "crash_tube.dyn", "--history", "crash_tube.tme", "--format", "gltf", "--compact", "--result", "displacement");
  const glb = path.join(work, "crash_tube.glb");
  writeFileSync(glb, await addResults(readFileSync(glb), { compactValues: true }));
  file = await resultsInFile(readFileSync(glb));
  run("publish", "crash_tube");
  server = await startServer(path.join(work, "crash_tube_web"));
  const profile = mkdtempSync(path.join(os.tmpdir(), "quarvis-chromium-"));
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    acceptDownloads: true,
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
           "--disable-sync", "--no-first-run"],
  });
  page = await browser.newPage({ viewport: { width: 1200, height: 760 } });
  page.setDefaultTimeout(60000);
  page.on("console", (m) => {
    if ((m.type() === "error" || m.type() === "warning") && !/GL Driver Message|GPU stall/.test(m.text()))
      problems.push(`console ${m.type()}: ${m.text()}`);
  });
  page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
  page.on("requestfailed", (r) => problems.push(`request failed: ${r.url()}`));
  page.on("request", (r) => {
    if (new URL(r.url()).hostname !== "127.0.0.1" && !/^(data|blob):/.test(r.url()))
      problems.push(`request outside the folder: ${r.url()}`);
  });
  await page.goto(server.origin + "/");
  await page.evaluate(() => window.QuarvisGltfViewer.ready.then(() => true));
});

after(async () => {
  await browser?.close();
  server?.srv.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

// Until the page's canvas shows what was just changed (the viewer draws
// off the page and copies a frame once it is done).
async function settle() {
  await page.evaluate(async () => (window.quarvisViewer = await window.QuarvisGltfViewer.ready) && null);
  await page.waitForFunction(() => window.quarvisViewer.shown(), null, { polling: 50 });
}

// The viewer at animation time t, drawn.
async function at(seconds) {
  await page.evaluate(async (t) => {
    const v = await window.QuarvisGltfViewer.ready;
    v.setTime(t);
  }, seconds);
  await settle();
  // The legend follows the time within 100 ms.
  await page.waitForTimeout(150);
}

// The scene's pixels as a histogram of coarse colours (what is drawn, not
// where), and the colour at the middle of a named part.
async function pixels() {
  const png = await page.locator(".qg-scene canvas").screenshot();
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
    context.drawImage(bitmap, 0, 0);
    const { data } = context.getImageData(0, 0, bitmap.width, bitmap.height);
    const counts = {};
    for (let i = 0; i < data.length; i += 16) {
      const key = [data[i] >> 5, data[i + 1] >> 5, data[i + 2] >> 5].join(",");
      counts[key] = (counts[key] ?? 0) + 1;
    }
    return counts;
  }, png.toString("base64"));
}

// How much two histograms differ: the share of pixels in other colours.
function difference(a, b) {
  let total = 0, moved = 0;
  for (const key of new Set([...Object.keys(a), ...Object.keys(b)])) {
    total += Math.max(a[key] ?? 0, b[key] ?? 0);
    moved += Math.abs((a[key] ?? 0) - (b[key] ?? 0));
  }
  return moved / total;
}

const choose = (selector, value) => page.selectOption(selector, value);

// How many pixels of the part's own colour (its batch colour) the scene
// shows in the box of the part's points, with the given result chosen.
async function partPixels(name, result) {
  await choose(".quarvis-result", result);
  await settle();
  const where = await page.evaluate(async (name) => {
    const v = await window.QuarvisGltfViewer.ready;
    const batch = v.batches.find((b) => b.parts.some((p) => p.node.name === name));
    const part = batch.parts.find((p) => p.node.name === name);
    const points = batch.mesh.geometry.attributes.position.array;
    const r = v.canvas.getBoundingClientRect();
    const xs = [], ys = [];
    for (let i = part.vStart; i < part.vStart + part.vCount; ++i) {
      const p = v.camera.position.clone().set(points[3 * i], points[3 * i + 1], points[3 * i + 2])
        .applyMatrix4(batch.mesh.matrixWorld).project(v.camera);
      xs.push(((p.x + 1) / 2) * r.width);
      ys.push(((1 - p.y) / 2) * r.height);
    }
    const colour = Array.from(batch.mesh.geometry.attributes.partColor.array.subarray(3 * part.vStart, 3 * part.vStart + 3));
    return { box: [Math.min(...xs) - 2, Math.min(...ys) - 2, Math.max(...xs) + 2, Math.max(...ys) + 2], colour };
  }, name);
  const png = await page.locator(".qg-scene canvas").screenshot();
  return page.evaluate(async ([base64, { box, colour }]) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
    context.drawImage(bitmap, 0, 0);
    const { data, width } = context.getImageData(0, 0, bitmap.width, bitmap.height);
    let n = 0;
    for (let y = Math.max(0, Math.floor(box[1])); y < Math.min(bitmap.height, box[3]); ++y)
      for (let x = Math.max(0, Math.floor(box[0])); x < Math.min(width, box[2]); ++x) {
        const i = 4 * (y * width + x);
        if (Math.abs(data[i] - colour[0]) + Math.abs(data[i + 1] - colour[1]) + Math.abs(data[i + 2] - colour[2]) < 40) ++n;
      }
    return n;
  }, [png.toString("base64"), where]);
}

test("choosing a result colours the parts and shows its legend; none gives the part colours back", async () => {
  const options = await page.$$eval(".quarvis-result option", (o) => o.map((x) => x.value));
  assert.deepEqual(options, ["", ...file.results.map((r) => r.name)]);
  // The first result from the start.
  assert.equal(await page.inputValue(".quarvis-result"), file.results[0].name);
  assert.equal(await page.textContent(".quarvis-legend-title"), file.results[0].name);
  await at(file.keyTimes[file.keyTimes.length - 1]);
  const first = await pixels();
  await choose(".quarvis-result", "");
  await settle();
  const none = await pixels();
  assert.equal(await page.isVisible(".quarvis-legend"), false, "no legend without a result");
  assert.ok(difference(none, first) > 0.05, `the part colours against the first result: ${difference(none, first)}`);
  await choose(".quarvis-result", "plastic-strain");
  await settle();
  const strain = await pixels();
  const legend = await page.evaluate(() => {
    const box = document.querySelector(".quarvis-legend");
    return { hidden: box.hidden, title: box.querySelector(".quarvis-legend-title").textContent, min: Number(box.dataset.min),
             max: Number(box.dataset.max), ticks: [...box.querySelectorAll(".quarvis-legend-tick")].map((t) => Number(t.textContent)) };
  });
  const range = file.results.find((r) => r.name === "plastic-strain");
  assert.equal(legend.hidden, false);
  assert.equal(legend.title, "plastic-strain");
  assert.equal(legend.min, range.min);
  assert.ok(Math.abs(legend.max - range.max) < 1e-6 * range.max, `${legend.max} against ${range.max}`);
  // Highest at the top, lowest at the bottom, as written (4 digits).
  assert.ok(Math.abs(legend.ticks[0] - range.max) <= 1e-3 * range.max, legend.ticks.join());
  assert.equal(legend.ticks.at(-1), range.min);
  assert.ok(difference(none, strain) > 0.05, `the fringe changes the picture: ${difference(none, strain)}`);

  // The screenshot button's picture carries the legend: its colour bar,
  // red at the top, blue at the bottom, where the page shows it.
  const [download] = await Promise.all([page.waitForEvent("download"), page.click(".quarvis-screenshot")]);
  const shot = path.join(artefacts, "fringe-screenshot-button.png");
  await download.saveAs(shot);
  const bar = await page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d", { willReadFrequently: true });
    context.drawImage(bitmap, 0, 0);
    const canvas = document.querySelector(".qg-scene canvas").getBoundingClientRect();
    const r = document.querySelector(".quarvis-legend-bar").getBoundingClientRect();
    const ratio = bitmap.width / canvas.width;
    const pixel = (y) => Array.from(context.getImageData(Math.round((r.left - canvas.left + r.width / 2) * ratio),
                                                         Math.round((y - canvas.top) * ratio), 1, 1).data.slice(0, 3));
    return { top: pixel(r.top + 4), bottom: pixel(r.bottom - 4) };
  }, readFileSync(shot).toString("base64"));
  assert.ok(bar.top[0] > 200 && bar.top[2] < 60, `top of the bar: ${bar.top}`);
  assert.ok(bar.bottom[2] > 200 && bar.bottom[0] < 60, `bottom of the bar: ${bar.bottom}`);
  // The beams (the tether), which plastic-strain does not cover, keep their
  // colour; displacement covers them.
  const tether = { none: await partPixels("Tether", "") };
  tether.strain = await partPixels("Tether", "plastic-strain");
  tether.displacement = await partPixels("Tether", "displacement");
  assert.ok(tether.none > 20 && Math.abs(tether.strain - tether.none) <= 0.1 * tether.none, JSON.stringify(tether));
  assert.ok(tether.displacement < 0.2 * tether.none, JSON.stringify(tether));
  await choose(".quarvis-result", "");
  await settle();
  assert.ok(difference(none, await pixels()) < 0.01, "none draws the part colours again");
  assert.equal(await page.isVisible(".quarvis-legend"), false);
  assert.deepEqual(problems, []);
});

// "Fit all" with the legend shown: the model is drawn right of the
// legend's box, not under it, and still fills a good part of the picture.
test("Fit all leaves the legend's box free", async () => {
  await choose(".quarvis-result", file.results[0].name);
  await at(0);
  await page.click(".quarvis-viewpoints .quarvis-fit-all");
  await settle();
  const legend = await page.evaluate(() => {
    const box = document.querySelector(".quarvis-legend").getBoundingClientRect();
    const canvas = document.querySelector(".qg-scene canvas").getBoundingClientRect();
    document.querySelector(".quarvis-legend").style.visibility = "hidden";
    return { right: box.right - canvas.left, bottom: box.bottom - canvas.top };
  });
  const png = await page.locator(".qg-scene canvas").screenshot();
  await page.evaluate(() => (document.querySelector(".quarvis-legend").style.visibility = ""));
  const drawn = await page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
    context.drawImage(bitmap, 0, 0);
    const { data, width, height } = context.getImageData(0, 0, bitmap.width, bitmap.height);
    const at = (x, y) => 4 * (y * width + x);
    const background = [data[at(width - 1, height - 1)], data[at(width - 1, height - 1) + 1], data[at(width - 1, height - 1) + 2]];
    let left = width, right = -1;
    for (let y = 0; y < height; ++y)
      for (let x = 0; x < width; ++x) {
        const i = at(x, y);
        if (Math.abs(data[i] - background[0]) + Math.abs(data[i + 1] - background[1]) + Math.abs(data[i + 2] - background[2]) > 30)
          (left = Math.min(left, x)), (right = Math.max(right, x));
      }
    return { left, right, width };
  }, png.toString("base64"));
  assert.ok(drawn.left >= legend.right, `the model from x = ${drawn.left}, the legend to ${legend.right}`);
  assert.ok(drawn.right < drawn.width - 2, `the whole model: ${JSON.stringify(drawn)}`);
  assert.ok(drawn.right - drawn.left > 0.4 * (drawn.width - legend.right), `fitted: ${JSON.stringify(drawn)}`);
  assert.deepEqual(problems, []);
});

test("the colour map and the range change the picture; the state's range is that of the values shown", async () => {
  const middle = file.keyTimes[Math.floor(file.keyTimes.length / 2)];
  const frame = file.keyFrames[Math.floor(file.keyTimes.length / 2)];
  await at(middle);
  await choose(".quarvis-result", "displacement");
  await settle();
  const rainbow = await pixels();
  await choose(".quarvis-colour-map", "viridis");
  await settle();
  const viridis = await pixels();
  assert.ok(difference(rainbow, viridis) > 0.05, `viridis against rainbow: ${difference(rainbow, viridis)}`);
  assert.equal(await page.getAttribute(".quarvis-legend", "data-map"), "viridis");
  await choose(".quarvis-colour-map", "rainbow");

  // This state: the lowest and highest value of the parts shown now.
  const shown = await page.evaluate(async () =>
    (await window.QuarvisGltfViewer.ready).partNodes.filter((p) => p.visible && p.scale.x !== 0).map((p) => p.name));
  let lo = Infinity, hi = -Infinity;
  for (const name of shown) for (const v of file.parts.get(name)?.displacement?.[frame] ?? []) (lo = Math.min(lo, v)), (hi = Math.max(hi, v));
  await choose(".quarvis-range", "state");
  await settle();
  const state = await pixels();
  const legend = await page.evaluate(() => ({ ...document.querySelector(".quarvis-legend").dataset }));
  assert.ok(Math.abs(Number(legend.min) - lo) < 1e-5 * hi && Math.abs(Number(legend.max) - hi) < 1e-5 * hi,
            `state range ${legend.min}..${legend.max} against ${lo}..${hi}`);
  assert.ok(hi < file.results.find((r) => r.name === "displacement").max, "half-way, less than over the run");
  assert.ok(difference(rainbow, state) > 0.05, `the state's range against the run's: ${difference(rainbow, state)}`);
  // The same for a result that leaves the beams out: their vertices count
  // for nothing.
  await choose(".quarvis-result", "plastic-strain");
  await settle();
  let [slo, shi] = [Infinity, -Infinity];
  for (const name of shown) for (const v of file.parts.get(name)?.["plastic-strain"]?.[frame] ?? []) (slo = Math.min(slo, v)), (shi = Math.max(shi, v));
  const strain = await page.evaluate(() => ({ ...document.querySelector(".quarvis-legend").dataset }));
  assert.ok(Math.abs(Number(strain.min) - slo) < 1e-4 * shi && Math.abs(Number(strain.max) - shi) < 1e-4 * shi,
            `plastic-strain's state range ${strain.min}..${strain.max} against ${slo}..${shi}`);
  await choose(".quarvis-result", "displacement");
  await settle();

  // An own range, typed: above every value shown, so all is drawn in the
  // lowest colour (the impactor, at the top of the state's range, too).
  await choose(".quarvis-range", "own");
  await page.fill(".quarvis-range-max", String(2 * hi));
  await page.fill(".quarvis-range-min", String(hi));
  await page.press(".quarvis-range-min", "Enter");
  await settle();
  const own = await page.evaluate(() => ({ ...document.querySelector(".quarvis-legend").dataset }));
  assert.deepEqual([Number(own.min), Number(own.max)], [Number(String(hi)), Number(String(2 * hi))]);
  const typed = await pixels();
  assert.ok(difference(state, typed) > 0.05, `a range above the values: ${difference(state, typed)}`);
  await choose(".quarvis-range", "run");
  assert.deepEqual(problems, []);
});

test("the legend and the plot's cursor follow the time; dragging the cursor sets it", async () => {
  await choose(".quarvis-result", "plastic-strain");
  assert.equal(await page.getAttribute(".quarvis-plots", "data-plot"), "energies");
  const energies = await page.evaluate(async () => (await window.QuarvisGltfViewer.ready).plots.chart().data.map((s) => Array.from(s)));
  const g = file.globals;
  assert.deepEqual(energies, [g.times, g.kineticEnergy, g.internalEnergy, g.totalEnergy], "the energies as written");
  const readings = [];
  for (const k of [1, Math.floor(file.keyTimes.length / 2), file.keyTimes.length - 1]) {
    await at(file.keyTimes[k]);
    readings.push(await page.evaluate(async () => {
      const v = await window.QuarvisGltfViewer.ready;
      const cursor = document.querySelector(".quarvis-plot-cursor");
      const chart = v.plots.chart();
      return { time: v.modelTime(), legend: document.querySelector(".quarvis-legend-time").textContent,
               legendTime: Number(document.querySelector(".quarvis-legend-time").dataset.time),
               left: parseFloat(cursor.style.left), expected: chart.valToPos(v.modelTime(), "x") };
    }));
  }
  for (const [i, r] of readings.entries()) {
    assert.equal(r.legendTime, r.time, JSON.stringify(r));
    assert.match(r.legend, /^t = [0-9.e-]+$/);
    assert.ok(Math.abs(r.left - r.expected) <= 1, JSON.stringify(r));
    if (i > 0) assert.ok(r.left > readings[i - 1].left && r.legend !== readings[i - 1].legend, JSON.stringify(readings));
  }
  // A time unit typed in the panel shows in the legend as well.
  await page.fill(".quarvis-unit input", "ms");
  assert.match(await page.textContent(".quarvis-legend-time"), /^t = [0-9.e-]+\u00a0ms$/);
  await page.fill(".quarvis-unit input", "");
  assert.match(await page.textContent(".quarvis-legend-time"), /^t = [0-9.e-]+$/);
  // The cursor follows playback too.
  await at(0);
  await page.click(".quarvis-play");
  await page.waitForTimeout(1200);
  await page.click(".quarvis-pause");
  await page.waitForTimeout(200);
  const played = await page.evaluate(async () => {
    const v = await window.QuarvisGltfViewer.ready;
    return { time: v.modelTime(), left: parseFloat(document.querySelector(".quarvis-plot-cursor").style.left),
             expected: v.plots.chart().valToPos(v.modelTime(), "x") };
  });
  assert.ok(played.time > 0 && Math.abs(played.left - played.expected) <= 1, JSON.stringify(played));

  // Drag the cursor to a quarter of the run.
  await at(0);
  const box = await page.locator(".quarvis-plots .u-over").boundingBox();
  const target = await page.evaluate(async () => {
    const v = await window.QuarvisGltfViewer.ready;
    const chart = v.plots.chart();
    const end = chart.data[0].at(-1);
    return { x: chart.valToPos(end / 4, "x"), time: end / 4, left: parseFloat(document.querySelector(".quarvis-plot-cursor").style.left) };
  });
  await page.mouse.move(box.x + target.left + 1, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + (target.left + target.x) / 2, box.y + box.height / 2, { steps: 4 });
  await page.mouse.move(box.x + target.x, box.y + box.height / 2, { steps: 4 });
  await page.mouse.up();
  await settle();
  const dragged = await page.evaluate(async () => (await window.QuarvisGltfViewer.ready).modelTime());
  const end = file.frameTimes.at(-1);
  assert.ok(Math.abs(dragged - target.time) < 0.02 * end, `dragged to ${dragged}, meant ${target.time}`);
  // The readout follows the time within 100 ms (later on a busy machine).
  const readout = `t = ${Number(dragged.toPrecision(4))} of`;
  await page
    .waitForFunction((text) => document.querySelector(".quarvis-time").textContent.startsWith(text), readout, { timeout: 5000 })
    .catch(() => {});
  assert.match(await page.textContent(".quarvis-time"), new RegExp(`^${readout}`));
  assert.deepEqual(problems, []);
});

// The screen point of the middle of a part's drawn points.
function partOnScreen(name) {
  return page.evaluate(async (name) => {
    const v = await window.QuarvisGltfViewer.ready;
    const batch = v.batches.find((b) => b.parts.some((p) => p.node.name === name));
    const part = batch.parts.find((p) => p.node.name === name);
    const points = batch.mesh.geometry.attributes.position.array;
    const lo = [Infinity, Infinity, Infinity], hi = [-Infinity, -Infinity, -Infinity];
    for (let i = 3 * part.vStart; i < 3 * (part.vStart + part.vCount); ++i) {
      lo[i % 3] = Math.min(lo[i % 3], points[i]);
      hi[i % 3] = Math.max(hi[i % 3], points[i]);
    }
    const centre = v.camera.position.clone().set(...lo.map((l, c) => (l + hi[c]) / 2))
      .applyMatrix4(batch.mesh.matrixWorld).project(v.camera);
    const r = v.canvas.getBoundingClientRect();
    return { x: r.left + ((centre.x + 1) / 2) * r.width, y: r.top + ((1 - centre.y) / 2) * r.height };
  }, name);
}

test("the pointer gives the value at the point; the marker names the largest value of the state", async () => {
  // Two thirds into the crash: the tube part-way crushed.
  const k = Math.round((2 * (file.keyTimes.length - 1)) / 3), frame = file.keyFrames[k];
  await choose(".quarvis-result", "displacement");
  await page.evaluate(async () => (await window.QuarvisGltfViewer.ready).fitAll());
  await at(file.keyTimes[k]);
  const where = await partOnScreen("Impactor");
  await page.mouse.move(where.x, where.y);
  await page.waitForFunction(() => /displacement = /.test(document.querySelector(".quarvis-pick").textContent));
  const text = await page.textContent(".quarvis-pick");
  const value = Number(/displacement = (\S+) here/.exec(text)[1]);
  const own = file.parts.get("Impactor").displacement[frame];
  const [lo, hi] = [Math.min(...own), Math.max(...own)];
  assert.ok(value >= lo - 1e-3 * hi && value <= hi + 1e-3 * hi, `${value} in the impactor's ${lo}..${hi}: ${text}`);

  await page.check(".quarvis-marker");
  await page.waitForFunction(() => /^Maximum /.test(document.querySelector(".quarvis-maximum").textContent));
  const shown = await page.evaluate(async () =>
    (await window.QuarvisGltfViewer.ready).partNodes.filter((p) => p.visible && p.scale.x !== 0).map((p) => p.name));
  let max = -Infinity, part = "";
  for (const name of shown) for (const v of file.parts.get(name)?.displacement?.[frame] ?? []) if (v > max) (max = v), (part = name);
  const read = await page.textContent(".quarvis-maximum");
  const m = /^Maximum (\S+) at (?:node \d+|a point) of (.+)$/.exec(read);
  assert.ok(m, read);
  assert.ok(Math.abs(Number(m[1]) - max) <= 1e-3 * max, `${read} against ${max} (${part})`);
  assert.equal(m[2], part.replace(/^part_/, "").replaceAll(".", "_"));
  assert.equal(await page.evaluate(async () => (await window.QuarvisGltfViewer.ready).model.root.children.some((c) => c.isPoints && c.visible)), true);
  await page.screenshot({ path: path.join(artefacts, "fringe-plot.png") });
  console.log(`# screenshot: ${path.join(artefacts, "fringe-plot.png")}`);
  await page.uncheck(".quarvis-marker");
  assert.deepEqual(problems, []);
});

test("a picked node's displacement and a picked face's values over time are those in the file", async () => {
  const k = file.keyTimes.length - 1;
  await choose(".quarvis-result", "plastic-strain");
  await at(file.keyTimes[k]);
  await page.check(".quarvis-plot-pick");
  const where = await partOnScreen("Impactor");
  await page.mouse.click(where.x, where.y);
  await page.waitForFunction(() => document.querySelector(".quarvis-plots").dataset.plot === "node");
  const node = await page.evaluate(async () => {
    const v = await window.QuarvisGltfViewer.ready;
    const chart = v.plots.chart();
    return { title: document.querySelector(".quarvis-plots .u-title").textContent, data: chart.data.map((s) => Array.from(s)),
             shown: v.partNodes.every((p) => p.visible) };
  });
  assert.ok(node.shown, "picking for the plots hides nothing");
  const m = /^Displacement of (?:node \d+|the point nearest the click) \(Impactor\), in the scene's coordinates$/.exec(node.title);
  assert.ok(m, node.title);
  assert.deepEqual(node.data[0], file.frameTimes);
  // The magnitude from the morph targets follows the file's displacement
  // (in model units: the scene's coordinates are scaled) at one of the
  // impactor's vertices, frame by frame, with one factor for all frames.
  const frames = file.parts.get("Impactor").displacement;
  const last = frames.length - 1;
  const fits = frames[0].map((_, i) => {
    const factor = node.data[1][last] / frames[last][i];
    return frames.every((f, k2) => Math.abs(f[i] * factor - node.data[1][k2]) <= 2e-3 * node.data[1][last]);
  });
  assert.ok(node.data[1][last] > 0 && fits.some(Boolean), `the plotted magnitude ${node.data[1].slice(0, 5)} follows a vertex's displacement`);

  await page.click('.quarvis-plot-tab[data-plot="element"]');
  const face = await page.evaluate(async () => {
    const v = await window.QuarvisGltfViewer.ready;
    return { title: document.querySelector(".quarvis-plots .u-title").textContent, data: v.plots.chart().data.map((s) => Array.from(s)),
             labels: [...document.querySelectorAll(".quarvis-plots .u-legend .u-label")].map((l) => l.textContent) };
  });
  assert.match(face.title, /^plastic-strain at the corners of the picked face \(nodal values\), Impactor$/);
  assert.equal(face.data.length, 4, "three corners");
  const strain = file.parts.get("Impactor")["plastic-strain"];
  for (const series of face.data.slice(1))
    assert.ok(strain[0].some((_, i) => strain.every((f, k2) => Math.abs(f[i] - series[k2]) <= 1e-4 * file.results[1].max)),
              `a corner's values ${series.slice(0, 4)} are a vertex's in the file`);
  await page.uncheck(".quarvis-plot-pick");
  await page.screenshot({ path: path.join(artefacts, "fringe-plot-element.png") });
  assert.deepEqual(problems, []);
});

test("a d3plot run's scene: its energies and deleted elements plotted, its plastic strain drawn", async () => {
  const folder = path.join(work, "projectile");
  mkdirSync(folder);
  const family = path.join(root, "tests", "data", "realdata", "ansys__example-data", "result_files", "d3plot_projectile");
  for (const name of readdirSync(family).filter((f) => /^d3plot\d*$/.test(f))) copyFileSync(path.join(family, name), path.join(folder, name));
  const run = (...args) => execFileSync(quarvis, args, { cwd: folder, encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
  run("convert", "d3plot", "--format", "gltf", "--compact", "--result", "plastic-strain,von-mises");
  run("publish", "d3plot");
  const scene = (await resultsInFile(readFileSync(path.join(folder, "d3plot.glb"))));
  const own = await startServer(path.join(folder, "d3plot_web"));
  const other = await browser.newPage({ viewport: { width: 1200, height: 760 } });
  other.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
  try {
    await other.goto(own.origin + "/");
    const shown = await other.evaluate(async () => {
      const v = await window.QuarvisGltfViewer.ready;
      const data = () => v.plots.chart().data.map((s) => Array.from(s));
      const energies = data();
      document.querySelector('.quarvis-plot-tab[data-plot="deleted"]').click();
      const deleted = data();
      document.querySelector('.quarvis-plot-tab[data-plot="energies"]').click();
      return { energies, deleted, result: document.querySelector(".quarvis-result").value };
    });
    const g = scene.globals;
    assert.deepEqual(shown.energies, [g.times, g.kineticEnergy, g.internalEnergy, g.totalEnergy]);
    assert.deepEqual(shown.deleted, [g.times, g.deletedElements]);
    assert.ok(g.deletedElements.at(-1) > 0, "the run erodes elements");
    assert.equal(shown.result, "plastic-strain");

    // Three quarters into the run, seen from above the plate's side, the
    // marker on: the picture docs/images/fringe-plot.png shows.
    await other.evaluate(async () => {
      const v = await window.QuarvisGltfViewer.ready;
      v.setTime(0.75 * v.model.animation.duration);
      const centre = v.box.getCenter(v.camera.position.clone());
      const from = v.camera.position.clone().sub(centre);
      const distance = from.length();
      v.camera.position.copy(centre).add(from.set(0.55, 0.45, 0.7).normalize().multiplyScalar(distance));
      v.camera.up.set(0, 1, 0);
      v.camera.lookAt(centre);
      v.camera.updateMatrixWorld();
      document.querySelector(".quarvis-marker").click();
      await new Promise((r) => setTimeout(r, 500));
    });
    await other.waitForFunction(() => /^Maximum /.test(document.querySelector(".quarvis-maximum").textContent));
    const legend = await other.evaluate(() => ({ ...document.querySelector(".quarvis-legend").dataset }));
    const range = scene.results.find((r) => r.name === "plastic-strain");
    assert.deepEqual([Number(legend.min), Number(legend.max)], [range.min, range.max]);
    await other.screenshot({ path: path.join(artefacts, "fringe-projectile.png") });
    console.log(`# screenshot: ${path.join(artefacts, "fringe-projectile.png")}`);
  } finally {
    await other.close();
    own.srv.close();
  }
  assert.deepEqual(problems, []);
});
