#!/usr/bin/env node
// Both viewers show the same panel for the same model: the bundled sample
// converted to a VRML scene (X_ITE viewer) and a compact glTF scene (three.js
// viewer), published and opened side by side in Debian's chromium. Same
// section titles, controls, part names, deletion-group labels, time readout
// with its total, view labels and background; every view of the glTF viewer
// fitted to the model. A screenshot of the two (viewers-side-by-side.png)
// goes to the artefact folder. Then a generated model of 100,000 elements
// as a compact glTF scene: its long tasks (main-thread tasks over 50 ms)
// while it loads and plays stay under a generous bound, the figures printed.
//
// Usage: node tests/web/shared-panel.test.mjs QUARVIS_BINARY QUARVIS_GENERATE [ARTEFACT_DIR]

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startServer } from "./static-server.mjs";
import { watchLongTasks } from "./long-tasks.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..", "..");
const quarvis = path.resolve(process.argv[2] ?? "build/quarvis");
const generate = path.resolve(process.argv[3] ?? "build/samples/quarvis-generate");
const artefacts = path.resolve(process.argv[4] ?? mkdtempSync(path.join(os.tmpdir(), "quarvis-panel-artefacts-")));
const CHROMIUM = process.env.QUARVIS_CHROMIUM ?? "/usr/bin/chromium";
// A main-thread task longer than this while a large scene loads or plays
// fails the test; the old loader blocked the page for seconds at this size.
const LONG_TASK_BOUND_MS = 1500;

let work, server, browser;
const problems = [];

function run(cwd, program, ...args) {
  return execFileSync(program, args, { cwd, encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
}

async function open(url, prepare) {
  const page = await browser.newPage();
  await page.setViewportSize({ width: 1000, height: 660 });
  page.setDefaultTimeout(120000);
  page.on("console", (m) => {
    if ((m.type() === "error" || m.type() === "warning") && !/GL Driver Message|GPU stall/.test(m.text()))
      problems.push(`console ${m.type()}: ${m.text()}`);
  });
  page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
  page.on("request", (r) => {
    if (!["127.0.0.1"].includes(new URL(r.url()).hostname) && !/^(data|blob):/.test(r.url()))
      problems.push(`request outside the folder: ${r.url()}`);
  });
  if (prepare) await prepare(page);
  await page.goto(url);
  return page;
}

// What the panel shows, read the same way in both viewers.
function panelFacts(page) {
  return page.evaluate(() => {
    const text = (e) => e.textContent.replace(/\u00a0/g, " ").trim();
    const panel = document.querySelector(".quarvis-panel");
    return {
      sections: [...panel.querySelectorAll(".quarvis-section-title")].map((e) => text(e).replace(/ \(\d+\)$/, "")),
      views: [...panel.querySelectorAll(".quarvis-viewpoints button")].map(text),
      checks: [...panel.querySelectorAll(".quarvis-check")].map(text),
      pass: panel.querySelector(".quarvis-speed input").value,
      parts: [...panel.querySelectorAll(".quarvis-parts > .quarvis-part")].map((row) => ({
        label: text(row.querySelector(":scope > label")),
        groups: [...row.querySelectorAll(".quarvis-group")].map(text),
      })),
      time: text(panel.querySelector(".quarvis-time")),
    };
  });
}

// The colour of the scene's top-left pixel and the box of the pixels that
// differ from it (the model), in the canvas's pixels.
async function drawn(page, selector) {
  const png = await page.locator(selector).screenshot();
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
    context.drawImage(bitmap, 0, 0);
    const { data, width, height } = context.getImageData(0, 0, bitmap.width, bitmap.height);
    const background = [data[0], data[1], data[2]];
    let x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (let y = 0; y < height; y += 2)
      for (let x = 0; x < width; x += 2) {
        const i = 4 * (y * width + x);
        if (Math.abs(data[i] - background[0]) + Math.abs(data[i + 1] - background[1]) + Math.abs(data[i + 2] - background[2]) > 30) {
          x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
        }
      }
    return { background, box: x1 < 0 ? null : [x0, y0, x1, y1], width, height };
  }, png.toString("base64"));
}

const pages = {};

before(async () => {
  work = mkdtempSync(path.join(os.tmpdir(), "quarvis-panel-"));
  mkdirSync(artefacts, { recursive: true });
  for (const kind of ["vrml", "gltf"]) {
    const folder = path.join(work, kind);
    mkdirSync(folder);
    for (const ext of [".dyn", ".tme"])
      copyFileSync(path.join(root, "samples", "crash_tube", "crash_tube" + ext), path.join(folder, "crash_tube" + ext));
    const format = kind === "gltf" ? ["--format", "gltf", "--compact"] : [];
    run(folder, quarvis, "convert", "crash_tube.dyn", "--history", "crash_tube.tme", ...format);
    run(folder, quarvis, "publish", "crash_tube");
  }
  server = await startServer(work);
  const profile = mkdtempSync(path.join(os.tmpdir(), "quarvis-chromium-"));
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
           "--disable-sync", "--no-first-run"],
  });
  pages.vrml = await open(`${server.origin}/vrml/crash_tube_web/index.html`);
  pages.gltf = await open(`${server.origin}/gltf/crash_tube_web/index.html`);
  await pages.vrml.evaluate(() => window.QuarvisViewer.ready.then(() => true));
  await pages.gltf.evaluate(() => window.QuarvisGltfViewer.ready.then(() => true));
});

after(async () => {
  await browser?.close();
  server?.srv.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

test("the same model shows the same panel in both viewers", async () => {
  const vrml = await panelFacts(pages.vrml);
  const gltf = await panelFacts(pages.gltf);
  // Both offer the same sections and controls, in the same order
  // (stepping through states, the deformation scale and measuring too).
  assert.deepEqual(vrml.sections, gltf.sections);
  // A scene without results has no results section, legend or plots.
  for (const page of Object.values(pages))
    assert.deepEqual(await page.evaluate(() => [".quarvis-result", ".quarvis-legend", ".quarvis-plots"]
      .filter((s) => document.querySelector(s))), []);
  assert.deepEqual(vrml.views, ["Fit all", "Normal", "Front", "Rear", "Top", "Bottom", "Right", "Left"]);
  assert.deepEqual(gltf.views, vrml.views);
  assert.deepEqual(vrml.checks, gltf.checks);
  assert.equal(await pages.vrml.locator(".quarvis-scale input").count(), 1);
  assert.ok(vrml.checks.includes("Mesh edges") && vrml.checks.includes("Distinct part colours"), vrml.checks.join());
  assert.equal(vrml.pass, "5");
  assert.equal(gltf.pass, vrml.pass);
  // Every part once, by its plain name, its groups named by when they are
  // gone (the first frame after their deletion).
  assert.deepEqual(gltf.parts, vrml.parts);
  assert.ok(vrml.parts.every((p) => !p.label.startsWith("part_")), JSON.stringify(vrml.parts));
  const groups = vrml.parts.flatMap((p) => p.groups);
  assert.ok(groups.length > 0 && groups.every((g) => /^gone at t = [0-9.e-]+$/.test(g)), groups.join());
  // The time with its total, then the unit the user gives.
  assert.match(vrml.time, /^t = 0 of [0-9.]+$/);
  assert.equal(gltf.time, vrml.time);
  for (const page of Object.values(pages)) {
    await page.fill(".quarvis-unit input", "s");
    await page.waitForFunction(() => /\u00a0s$/.test(document.querySelector(".quarvis-time").textContent));
    await page.fill(".quarvis-unit input", "");
  }
  assert.deepEqual(problems, []);
});

test("the same background and the same picture side by side", async () => {
  const vrml = await drawn(pages.vrml, "x3d-canvas");
  const gltf = await drawn(pages.gltf, ".qg-scene canvas");
  vrml.background.forEach((c, i) => assert.ok(Math.abs(c - gltf.background[i]) <= 3, `${vrml.background} against ${gltf.background}`));
  assert.ok(vrml.box && gltf.box, "both draw the model");
  // Both on "Fit all": the model's picture has about the same shape.
  const shape = ({ box }) => (box[2] - box[0]) / (box[3] - box[1]);
  assert.ok(Math.abs(shape(vrml) / shape(gltf) - 1) < 0.25, `${vrml.box} against ${gltf.box}`);
  const shots = [];
  for (const kind of ["vrml", "gltf"]) shots.push((await pages[kind].screenshot()).toString("base64"));
  const sheet = await browser.newPage();
  await sheet.setViewportSize({ width: 2000, height: 660 });
  await sheet.setContent(`<body style="margin:0;display:flex">${shots.map((s) => `<img src="data:image/png;base64,${s}">`).join("")}</body>`);
  await sheet.screenshot({ path: path.join(artefacts, "viewers-side-by-side.png") });
  await sheet.close();
  console.log(`# screenshot: ${path.join(artefacts, "viewers-side-by-side.png")}`);
});

// Until the glTF viewer's canvas shows the model as it is now (it draws
// off the page and copies a frame once it is done).
async function gltfShown(page) {
  await page.evaluate(async () => (window.quarvisViewer = await window.QuarvisGltfViewer.ready) && null);
  await page.waitForFunction(() => window.quarvisViewer.shown(), null, { polling: 50 });
}

test("each view of the glTF viewer shows the whole model, fitted", async () => {
  const page = pages.gltf;
  for (const name of ["Normal", "Front", "Rear", "Top", "Bottom", "Right_Side", "Left_Side", "FitAll"]) {
    await page.click(`.quarvis-viewpoints button[data-viewpoint="${name}"]`);
    await gltfShown(page);
    const { box, width, height } = await drawn(page, ".qg-scene canvas");
    const where = `${name}: ${JSON.stringify(box)} in ${width}x${height}`;
    assert.ok(box, where);
    assert.ok(box[0] >= 2 && box[1] >= 2 && box[2] < width - 2 && box[3] < height - 2, `the whole model: ${where}`);
    assert.ok(box[2] - box[0] > 0.3 * width || box[3] - box[1] > 0.3 * height, `fitted: ${where}`);
    assert.equal(await page.getAttribute(".quarvis-view-name", "data-viewpoint"), name);
  }
  assert.deepEqual(problems, []);
});

test("a glTF scene of 100,000 elements loads and plays without long main-thread tasks", async () => {
  const folder = path.join(work, "large");
  run(work, generate, "vehicle", folder, "--elements", "100000");
  run(folder, quarvis, "convert", "vehicle.dyn", "--history", "vehicle.tme", "--format", "gltf", "--compact");
  run(folder, quarvis, "publish", "vehicle");
  const stages = [];
  const page = await open(`${server.origin}/large/vehicle_web/index.html`, async (p) => {
    await watchLongTasks(p);
    // The loading stages the page names while the worker builds the scene.
    await p.addInitScript(() => {
      window.quarvisStages = [];
      new MutationObserver(() => {
        const status = document.querySelector(".qg-status");
        const stage = status?.textContent.split(" ")[0];
        if (stage && window.quarvisStages.at(-1) !== stage) window.quarvisStages.push(stage);
      }).observe(document, { subtree: true, childList: true, characterData: true });
    });
  });
  const opened = Date.now();
  await page.evaluate(() => window.QuarvisGltfViewer.ready.then(() => true));
  const ready = (Date.now() - opened) / 1000;
  const loading = await page.evaluate(() => window.quarvisLongTasks.splice(0));
  stages.push(...(await page.evaluate(() => window.quarvisStages)));
  await page.click(".quarvis-play");
  await page.waitForTimeout(3000);
  await page.click(".quarvis-pause");
  const playing = await page.evaluate(() => window.quarvisLongTasks.splice(0));
  const longest = (tasks) => Math.round(tasks.reduce((m, t) => Math.max(m, t), 0));
  console.log(`# 100,000 elements: ready ${ready.toFixed(1)} s; long tasks loading ${loading.length}, longest ` +
              `${longest(loading)} ms; playing ${playing.length}, longest ${longest(playing)} ms; stages ${stages.join(", ")}`);
  assert.deepEqual(stages.filter((s) => ["Loading", "Decoding", "Building"].includes(s)), ["Loading", "Decoding", "Building"]);
  assert.ok(longest(loading) < LONG_TASK_BOUND_MS, `loading: ${loading.map(Math.round)}`);
  assert.ok(longest(playing) < LONG_TASK_BOUND_MS, `playing: ${playing.map(Math.round)}`);
  assert.match(await page.textContent(".quarvis-time"), /^t = [0-9.e-]+ of [0-9.e-]+$/);
  assert.deepEqual(problems, []);
  await page.close();
});
