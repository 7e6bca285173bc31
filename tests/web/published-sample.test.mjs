#!/usr/bin/env node
// The bundled sample, published with `quarvis publish`, in a real browser:
// Debian's chromium driven by playwright-core, the folders served on
// 127.0.0.1 by a small static server of this test. Checks the viewer and its
// control panel against the names the scene offers (InputData.partName,
// N_BodySwitch, N_Coordinate, Clock, ClockControl, ViewPartName,
// TouchControl, the seven viewpoints), and the desktop view's way in: the
// page Quarvis writes, opened from a file, with the viewer injected (an X3D
// run of a generated model of 1000 parts, for the long list).
//
// Usage: node tests/web/published-sample.test.mjs QUARVIS_BINARY [ARTEFACT_DIR]
//
// Headless chromium renders WebGL 2 with SwiftShader (software, through
// ANGLE's Vulkan back end) by itself when started with --disable-gpu; no GL
// flag is needed (--use-angle=swiftshader changes nothing). Its console
// notes "GL Driver Message ... GPU stall due to ReadPixels" (X_ITE reads
// pixels to find what is under the pointer) come from the driver, not the
// page, and are not counted as problems.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import { startServer } from "./static-server.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..", "..");
const quarvis = path.resolve(process.argv[2] ?? process.env.QUARVIS ?? "build/quarvis");
const artefacts = path.resolve(process.argv[3] ?? mkdtempSync(path.join(os.tmpdir(), "quarvis-web-artefacts-")));
const CHROMIUM = process.env.QUARVIS_CHROMIUM ?? "/usr/bin/chromium";
const VIEWPOINTS = ["Normal", "Front", "Rear", "Top", "Bottom", "Right_Side", "Left_Side"];
const PANEL_PARTS = 1000; // parts of the generated model that the panel lists
const LONG_NAME = "Panel1_front_left_side_member_inner_reinforcement"; // wider than the panel

// Prints how long the stages of a test take (TAP comment lines).
function stopwatch(name) {
  let last = performance.now();
  return (stage) => {
    const now = performance.now();
    console.log(`# ${name}: ${stage} ${((now - last) / 1000).toFixed(1)} s`);
    last = now;
  };
}

// ------------------------------------------------------------ samples

let work;
let server;
let browser;
const samples = {};

function run(...args) {
  return execFileSync(quarvis, args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
}

// What a scene file says about itself: its part names (InputData's
// initialize()) and the clock's cycle interval.
function sceneFacts(file) {
  const text = readFileSync(file, "utf8");
  const parts = [...text.matchAll(/^\t\tpartName\[(\d+)\] = '([^']*)';$/gm)].map((m, i) => {
    assert.equal(Number(m[1]), i);
    return m[2];
  });
  const cycle = /cycleInterval[ ="]+([0-9.eE+-]+)/.exec(text);
  const deleting = [...text.matchAll(/^DEF (\S+)_DELETE Script|<Script DEF=["'](\S+)_DELETE["']/gm)].map((m) => m[1] ?? m[2]);
  // Deletion groups: PART_tsK, listed under PART by time step.
  const groups = {};
  for (const name of parts) {
    const match = /^(.+)_ts(\d+)$/.exec(name);
    if (match && parts.includes(match[1])) (groups[match[1]] ??= []).push([Number(match[2]), name]);
  }
  for (const owner of Object.keys(groups)) groups[owner] = groups[owner].sort((a, b) => a[0] - b[0]).map((g) => g[1]);
  const grouped = new Set(Object.values(groups).flat());
  for (const name of deleting) assert.ok(grouped.has(name), `${name} deletes a group`);
  const owners = parts.filter((name) => !grouped.has(name));
  return { parts, owners, groups, cycleInterval: cycle ? Number(cycle[1]) : NaN, deleting };
}

// A deck of n parts with one shell each, in the banner layout, for the
// panel's long list.
function panelDeck(n) {
  const banner = (title) => {
    const pad = 78 - title.length;
    return "$" + " ".repeat(Math.floor(pad / 2)) + title + " ".repeat(Math.ceil(pad / 2)) + "$";
  };
  const rule = "$" + "-".repeat(79);
  const lines = [rule, banner("PART CARDS"), rule, "$"];
  for (let p = 1; p <= n; ++p) lines.push("*PART", p === 1 ? LONG_NAME : `Panel${p}`, "$#     pid     secid       mid", `${p} 1 1`);
  lines.push(rule, banner("NODE INFORMATION"), rule, "$", "*NODE", "$# nid x y z");
  const side = Math.ceil(Math.sqrt(n));
  for (let p = 0; p < n; ++p) {
    const x = (p % side) * 12;
    const y = Math.floor(p / side) * 12;
    lines.push(`${4 * p + 1} ${x} ${y} 0`, `${4 * p + 2} ${x + 10} ${y} 0`, `${4 * p + 3} ${x + 10} ${y + 10} 0`);
    lines.push(`${4 * p + 4} ${x} ${y + 10} 0`);
  }
  lines.push(rule, banner("SHELL ELEMENTS"), rule, "$", "*ELEMENT_SHELL", "$# eid pid n1 n2 n3 n4");
  for (let p = 0; p < n; ++p) lines.push(`${p + 1} ${p + 1} ${4 * p + 1} ${4 * p + 2} ${4 * p + 3} ${4 * p + 4}`);
  lines.push(rule, "*END");
  return lines.join("\n") + "\n";
}

function buildSamples() {
  const sample = path.join(root, "samples", "crash_tube");
  for (const kind of ["vrml", "x3d"]) {
    const folder = path.join(work, kind);
    mkdirSync(folder);
    for (const f of ["crash_tube.dyn", "crash_tube.tme"]) cpSync(path.join(sample, f), path.join(folder, f));
    const format = kind === "x3d" ? ["--format", "x3d"] : [];
    run("convert", path.join(folder, "crash_tube.dyn"), "--history", "crash_tube.tme", ...format);
    run("publish", path.join(folder, "crash_tube"));
    const scene = path.join(folder, kind === "x3d" ? "crash_tube.x3d" : "crash_tube.wrl");
    samples[kind] = { folder, web: path.join(folder, "crash_tube_web"), scene, ...sceneFacts(scene) };
  }
  // A static X3D run: its page names panels.wrl, only panels.x3d exists.
  const panels = path.join(work, "panels");
  mkdirSync(panels);
  writeFileSync(path.join(panels, "panels.dyn"), panelDeck(PANEL_PARTS));
  run("convert", path.join(panels, "panels.dyn"), "--format", "x3d");
  samples.panels = { folder: panels, ...sceneFacts(path.join(panels, "panels.x3d")) };
}

// ------------------------------------------------------------ static server

// ------------------------------------------------------------ pages

// Opens a page and keeps what a user would not want to see: console errors
// and warnings, uncaught exceptions, failed or foreign requests, downloads.
async function openPage(url, { expectedFailures = [], before: prepare } = {}) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 660 } });
  // Software WebGL on a busy machine: a frame may take a few hundred ms.
  page.setDefaultTimeout(60000);
  const problems = [];
  const expected = (text) => expectedFailures.some((pattern) => pattern.test(text));
  page.on("console", (message) => {
    if (message.type() !== "error" && message.type() !== "warning") return;
    // Chromium's notes about its software GL driver, not the page's.
    if (/GL Driver Message|GPU stall/.test(message.text())) return;
    const where = message.location()?.url ?? "";
    if (!expected(`${message.text()} ${where}`)) problems.push(`console ${message.type()}: ${message.text()} (${where})`);
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("requestfailed", (request) => {
    if (!expected(request.url())) problems.push(`request failed: ${request.url()} ${request.failure()?.errorText}`);
  });
  page.on("response", (response) => {
    if (response.status() >= 400 && !expected(response.url())) problems.push(`HTTP ${response.status()}: ${response.url()}`);
  });
  page.on("request", (request) => {
    const url = new URL(request.url());
    if (!["127.0.0.1", ""].includes(url.hostname) && !["data:", "blob:", "file:"].includes(url.protocol))
      problems.push(`request outside the published folder: ${request.url()}`);
  });
  page.on("download", (download) => problems.push(`download started: ${download.url()}`));
  if (prepare) await prepare(page);
  await page.goto(url);
  return { page, problems };
}

// Waits until every scene of the page has loaded; returns their states.
async function viewerReady(page) {
  await page.waitForFunction(() => window.QuarvisViewer);
  return page.evaluate(async () => {
    const views = await window.QuarvisViewer.ready;
    return views.map((view) => ({ state: view.root.dataset.state, url: view.root.dataset.sceneUrl ?? "" }));
  });
}

// Reads the scene through X_ITE's own API, not through the panel.
function sceneRead(page, body, arg) {
  return page.evaluate(
    ([source, value]) => {
      const browser = document.querySelector("x3d-canvas").browser;
      const scene = browser.currentScene;
      const node = (name) => scene.getNamedNode(name);
      const field = (name, f) => node(name).getField(f).getValue();
      return new Function("browser", "scene", "node", "field", "arg", source)(browser, scene, node, field, value);
    },
    [body, arg],
  );
}

const whichChoices = (page, parts) =>
  sceneRead(page, "return arg.map((n) => field(n + '_BodySwitch', 'whichChoice'));", parts);

// A sum over every coordinate of every part: changes when any part moves.
const coordinateSum = (page, parts) =>
  sceneRead(
    page,
    "let s = 0; for (const n of arg) for (const p of node(n + '_Coordinate').getField('point')) s += p.x + 2 * p.y + 3 * p.z; return s;",
    parts,
  );

// Clicks without Playwright's wait for the element to hold still over two
// animation frames: the panel does not move, and each frame of software
// WebGL is slow.
const FORCE = { force: true };
const press = (page, selector) => page.click(selector, FORCE);

const panelRows = (page) =>
  page.$$eval(".quarvis-parts > .quarvis-part", (rows) => rows.map((row) => row.dataset.part));
const groupRows = (page) =>
  page.$$eval(".quarvis-parts > .quarvis-part", (rows) =>
    Object.fromEntries(
      rows
        .filter((row) => row.querySelector(".quarvis-group"))
        .map((row) => [row.dataset.part, [...row.querySelectorAll(".quarvis-group")].map((g) => g.dataset.part)]),
    ),
  );
const rowBox = (page, part) => page.locator(`.quarvis-part[data-part="${part}"] > label > input`);

// Unfolds the deletion groups of a part in the panel.
async function unfold(page, part) {
  const fold = page.locator(`.quarvis-part[data-part="${part}"] > .quarvis-fold`);
  if ((await fold.getAttribute("aria-expanded")) !== "true") await fold.click(FORCE);
}

// One pass of the morph, in seconds (the panel's number field).
async function setPass(page, seconds) {
  await page.$eval(".quarvis-speed input", (input, s) => {
    input.value = String(s);
    input.dispatchEvent(new Event("change", { bubbles: true }));
  }, seconds);
}

// Waits for X_ITE to draw `count` frames and for the last one to be on the
// page (the viewer copies each frame off X_ITE's canvas once it is done).
async function frames(page, count = 2) {
  for (let i = 0; i < count; ++i) await sceneRead(page, "return browser.nextFrame().then(() => 0);");
  await page.evaluate(() => window.QuarvisViewer.views[0].frames?.shown());
}

// Checks the page loaded cleanly and the panel and scene took the places and
// sizes of the plug-in and the applet.
async function checkLoaded(page, problems, sample) {
  const states = await viewerReady(page);
  assert.equal(states.length, 1);
  assert.equal(states[0].state, "ready", `scene did not load: ${JSON.stringify(states)}`);
  assert.deepEqual(problems, []);
  // The page holds only the scene and the panel: they fill the window side
  // by side, the panel at the applet's width, and follow the window's size
  // (X_ITE's canvas too).
  const layout = () =>
    page.evaluate(() => {
      const box = (selector) => {
        const r = document.querySelector(selector)?.getBoundingClientRect();
        return r && [Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)];
      };
      return {
        embeds: document.querySelectorAll("embed, applet").length,
        scene: box(".quarvis-scene"),
        canvas: box(".quarvis-scene x3d-canvas"),
        panel: box(".quarvis-panel"),
        loading: document.querySelectorAll(".quarvis-loading").length,
        scrolls: document.documentElement.scrollWidth > innerWidth || document.documentElement.scrollHeight > innerHeight,
      };
    });
  const filling = (width, height) => ({
    embeds: 0,
    scene: [0, 0, width - 155, height],
    canvas: [0, 0, width - 155, height],
    panel: [width - 155, 0, 155, height],
    loading: 0,
    scrolls: false,
  });
  const size = page.viewportSize();
  assert.deepEqual(await layout(), filling(size.width, size.height));
  await page.setViewportSize({ width: 900, height: 500 });
  await page.waitForFunction(() => document.querySelector("x3d-canvas").getBoundingClientRect().width === 745);
  assert.deepEqual(await layout(), filling(900, 500));
  await page.setViewportSize(size);
  await page.waitForFunction((w) => document.querySelector("x3d-canvas").getBoundingClientRect().width === w, size.width - 155);
  assert.deepEqual(await layout(), filling(size.width, size.height));

  // A part per row in InputData's order, its deletion groups under it.
  assert.deepEqual(await panelRows(page), sample.owners, "the panel lists InputData's parts in order");
  assert.deepEqual(await groupRows(page), sample.groups, "each part's deletion groups under it");
}

// Panel switches set the parts' switches; the scene's own changes show in
// the panel.
async function checkShowHide(page, parts) {
  const part = parts[0];
  await rowBox(page, part).uncheck(FORCE);
  assert.equal((await whichChoices(page, [part]))[0], 1, `hiding ${part} in the panel`);
  await rowBox(page, part).check(FORCE);
  assert.equal((await whichChoices(page, [part]))[0], 0, `showing ${part} in the panel`);

  await press(page, ".quarvis-parts-section button:has-text('None')");
  assert.ok((await whichChoices(page, parts)).every((v) => v === 1), "None hides every part");
  assert.ok(
    await page.$$eval(".quarvis-part input", (boxes) => boxes.every((b) => !b.checked)),
    "None unticks every row at once",
  );
  await press(page, ".quarvis-parts-section button:has-text('All')");
  assert.ok((await whichChoices(page, parts)).every((v) => v === 0), "All shows every part");

  // A switch changed inside the scene (as a touch does) unticks its row.
  const last = (await panelRows(page)).at(-1);
  await sceneRead(page, "node(arg + '_BodySwitch').getField('whichChoice').setValue(1); return 0;", last);
  await frames(page);
  assert.equal(await rowBox(page, last).isChecked(), false, `row of ${last} after its switch went to 1`);
  await rowBox(page, last).check(FORCE);
  assert.equal((await whichChoices(page, [last]))[0], 0);
}

// Each of the panel's views looks in the direction of the scene's view of
// that name, with its up (the same rotation), and is fitted to the model:
// all of it in the picture, taking a good part of it. The scene's own views
// stay unbound, as written.
async function checkViewpoints(page) {
  for (const name of [...VIEWPOINTS.slice(1), VIEWPOINTS[0]]) {
    await press(page, `.quarvis-viewpoints button[data-viewpoint="${name}"]`);
    await frames(page);
    assert.deepEqual(await sceneRead(page, "return arg.filter((n) => field(n, 'isBound'));", VIEWPOINTS), []);
    const active = await page.$$eval(".quarvis-viewpoints .quarvis-active", (b) => b.map((x) => x.dataset.viewpoint));
    assert.deepEqual(active, [name]);
    const [own, written] = await sceneRead(page, `
      const bound = Array.from(scene.rootNodes).filter((n) => n && n.getNodeTypeName() === "Viewpoint" && n.isBound);
      const r = (v) => [v.orientation.x, v.orientation.y, v.orientation.z, v.orientation.angle];
      return [bound.map(r), r(node(arg))];`, name);
    assert.deepEqual(own, [written], `${name}: the scene's direction`);
    const lit = await litPixels(page);
    const [left, top, right, bottom] = lit.box;
    const where = `${name}: ${JSON.stringify(lit.box)} in ${lit.width}x${lit.height}`;
    assert.ok(left >= 2 && top >= 2 && right < lit.width - 2 && bottom < lit.height - 2, `the whole model: ${where}`);
    assert.ok(right - left > 0.3 * lit.width || bottom - top > 0.3 * lit.height, `the model fills the view: ${where}`);
  }
}

function timeShown(page) {
  return page.$eval(".quarvis-time", (o) => ({ text: o.textContent, fraction: Number(o.dataset.fraction) }));
}

// Play moves the parts and the time; pause holds both.
async function checkPlayPause(page, sample) {
  const start = await coordinateSum(page, sample.parts);
  await press(page, ".quarvis-play");
  await page.waitForFunction(() => Number(document.querySelector(".quarvis-time").dataset.fraction) > 0.2);
  const moved = await coordinateSum(page, sample.parts);
  assert.notEqual(moved, start, "playing changes the parts' coordinates");
  await press(page, ".quarvis-pause");
  await frames(page, 2);
  assert.equal(await sceneRead(page, "return field('Clock', 'isActive');"), false, "pause stops the clock");
  await page.waitForTimeout(250);
  const held = await coordinateSum(page, sample.parts);
  const shown = await timeShown(page);
  await page.waitForTimeout(300);
  assert.equal(await coordinateSum(page, sample.parts), held, "paused, the parts stay");
  assert.deepEqual(await timeShown(page), shown, "paused, the time stays");

  // The time is the fraction the scene shows times the clock's cycle
  // interval as written, in the model's units.
  const fraction = await sceneRead(page, "return field('ClockControl', 'fraction_changed');");
  assert.ok(Math.abs(shown.fraction - fraction) < 1e-6, `${shown.fraction} vs ${fraction}`);
  const [, t, end] = /^t = (\S+) of (\S+)$/.exec(shown.text) ?? [];
  assert.equal(Number(end), sample.cycleInterval, shown.text);
  assert.ok(Math.abs(Number(t) - fraction * sample.cycleInterval) <= 1e-3 * sample.cycleInterval, shown.text);
  return fraction;
}

// The clock's side of the moment shown (the panel's adapter keeps it:
// the TimeSensor's fraction, or the viewer's own while it moves the moment
// itself) and the fraction the scene shows, read in one go.
const clockAndShown = (page) =>
  page.evaluate(() => {
    const view = window.QuarvisViewer.views[0];
    return [view.controls.position, view.scene.getNamedNode("ClockControl").getField("fraction_changed").getValue()];
  });

// Reverse goes through ClockControl.IsReverse: the scene then shows
// 1 - the clock's fraction; the moment shown does not jump.
async function checkReverse(page, pausedAt) {
  await press(page, ".quarvis-reverse");
  await frames(page);
  assert.equal(await page.getAttribute(".quarvis-reverse", "aria-pressed"), "true");
  const reverseField = await sceneRead(
    page,
    "try { return field('ClockControl', 'reverse'); } catch { return null; }",
  );
  if (reverseField !== null) assert.equal(reverseField, true, "ClockControl's reverse field");
  const still = await sceneRead(page, "return field('ClockControl', 'fraction_changed');");
  assert.ok(Math.abs(still - pausedAt) < 1e-4, `reversing keeps the moment: ${pausedAt} -> ${still}`);

  await setPass(page, 20);
  await press(page, ".quarvis-play");
  await page.waitForFunction((s) => {
    const f = window.QuarvisViewer.views[0].scene.getNamedNode("ClockControl").getField("fraction_changed").getValue();
    return f < s - 1e-4;
  }, still);
  const [, shown] = await clockAndShown(page);
  assert.ok(shown < still, `reversed play goes back in time: ${still} -> ${shown}`);
  await press(page, ".quarvis-pause");
  await frames(page, 2);
  const [clock, held] = await clockAndShown(page);
  assert.ok(Math.abs(clock + held - 1) < 1e-4, `reversed: clock ${clock}, scene ${held}`);

  await press(page, ".quarvis-play");
  await page.waitForTimeout(300);
  await press(page, ".quarvis-reverse");
  await frames(page, 2);
  assert.equal(await page.getAttribute(".quarvis-reverse", "aria-pressed"), "false");
  await press(page, ".quarvis-pause");
  await frames(page, 2);
  const [clock2, shown2] = await clockAndShown(page);
  assert.ok(Math.abs(clock2 - shown2) < 1e-4, `forward again: clock ${clock2}, scene ${shown2}`);
}

// The scene's drawn pixels: their bounding box, the one nearest their
// middle and how many there are (every second pixel counted), in canvas
// pixels; null when nothing is drawn.
async function litPixels(page) {
  const png = await page.locator(".quarvis-scene x3d-canvas").screenshot();
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
    context.drawImage(bitmap, 0, 0);
    const { data, width, height } = context.getImageData(0, 0, bitmap.width, bitmap.height);
    // The background is the colour of the corner pixel; the model's pixels
    // differ from it.
    const [r0, g0, b0] = data;
    const lit = [];
    for (let y = 0; y < height; y += 2)
      for (let x = 0; x < width; x += 2) {
        const i = 4 * (y * width + x);
        if (Math.abs(data[i] - r0) + Math.abs(data[i + 1] - g0) + Math.abs(data[i + 2] - b0) > 30) lit.push([x, y]);
      }
    if (!lit.length) return null;
    const xs = lit.map((p) => p[0]);
    const ys = lit.map((p) => p[1]);
    const least = (v) => v.reduce((a, b) => Math.min(a, b), Infinity);
    const most = (v) => v.reduce((a, b) => Math.max(a, b), -Infinity);
    const cx = xs.reduce((s, v) => s + v, 0) / lit.length;
    const cy = ys.reduce((s, v) => s + v, 0) / lit.length;
    lit.sort((a, b) => Math.hypot(a[0] - cx, a[1] - cy) - Math.hypot(b[0] - cx, b[1] - cy));
    return {
      x: lit[0][0],
      y: lit[0][1],
      count: lit.length,
      box: [least(xs), least(ys), most(xs), most(ys)],
      width,
      height,
    };
  }, png.toString("base64"));
}

// Finds where a part is drawn: with every other part hidden, the
// pixel of the scene nearest the middle of the part's pixels.
async function partPixel(page, part) {
  await press(page, ".quarvis-parts-section button:has-text('None')");
  await rowBox(page, part).check(FORCE);
  await frames(page, 2);
  const box = await page.locator(".quarvis-scene x3d-canvas").boundingBox();
  const spot = await litPixels(page);
  return spot && { x: box.x + spot.x, y: box.y + spot.y, count: spot.count };
}

// The real pointer over a part names it in the panel; a click hides it
// (the scene's touch sensor) and the panel follows.
async function checkPointer(page, parts) {
  let target = null;
  for (const part of parts) {
    const spot = await partPixel(page, part);
    if (spot && spot.count > 200) {
      target = { part, ...spot };
      break;
    }
  }
  assert.ok(target, "some part is drawn large enough to point at");
  await page.mouse.move(target.x - 40, target.y - 40);
  await page.mouse.move(target.x, target.y, { steps: 4 });
  await page.waitForFunction(
    (part) => document.querySelector(".quarvis-part-name").dataset.part === part,
    target.part,
  );
  assert.equal(await sceneRead(page, "return field('ViewPartName', 'PartNameText');"), target.part);
  assert.equal(await page.getAttribute(`.quarvis-part[data-part="${target.part}"]`, "class"), "quarvis-part quarvis-pointed");
  // The nearest point of the part under the pointer, with its coordinates;
  // the scene gives no element or node ids, and the panel says so.
  await page.waitForFunction(() => /^Point \(/m.test(document.querySelector(".quarvis-pick").textContent));
  assert.match(await page.textContent(".quarvis-pick"),
               /^Element: the scene gives no element ids\nPoint \([-0-9.e]+, [-0-9.e]+, [-0-9.e]+\) \(the scene gives no node ids\)/);

  await page.mouse.click(target.x, target.y);
  await frames(page, 2);
  assert.equal((await whichChoices(page, [target.part]))[0], 1, "a click on the part hides it");
  assert.equal(await rowBox(page, target.part).isChecked(), false, "and its row");
  // Hidden, it is no longer under the pointer.
  await page.mouse.move(target.x + 1, target.y + 1);
  await page.waitForFunction(() => document.querySelector(".quarvis-part-name").dataset.part === "");

  // Without touch sensors, no name and no hiding.
  await rowBox(page, target.part).check(FORCE);
  await page.locator(".quarvis-touch").uncheck(FORCE);
  await frames(page);
  const enabled = await sceneRead(page, "return arg.map((n) => field(n + '_BodyTouch', 'enabled'));", parts);
  assert.ok(enabled.every((e) => e === false), "TouchEnabled FALSE reaches every touch sensor");
  await page.mouse.move(target.x - 1, target.y - 1);
  await page.mouse.click(target.x, target.y);
  await frames(page, 2);
  assert.equal((await whichChoices(page, [target.part]))[0], 0, "touch off: a click hides nothing");
  assert.equal(await page.getAttribute(".quarvis-part-name", "data-part"), "");
  await page.locator(".quarvis-touch").check(FORCE);
  await frames(page);
  assert.ok(
    (await sceneRead(page, "return arg.map((n) => field(n + '_BodyTouch', 'enabled'));", parts)).every(Boolean),
    "TouchEnabled TRUE reaches every touch sensor",
  );
  await press(page, ".quarvis-parts-section button:has-text('All')");
  return target;
}

const boundView = (page) =>
  page.$eval(".quarvis-view-name", (o) => ({ text: o.textContent, name: o.dataset.viewpoint }));

// Moves the moment shown with the slider (0 to 1000).
async function slide(page, value) {
  await page.$eval(
    ".quarvis-slider",
    (slider, v) => {
      slider.value = String(v);
      slider.dispatchEvent(new Event("input", { bubbles: true }));
    },
    value,
  );
  await frames(page, 2);
}

// The viewer starts on "Fit all", a view of its own: every drawn pixel lies
// inside the picture, at the start and at the end of the morph, and the
// model takes a good part of it. The scene's seven views stay as written.
async function checkFitAll(page) {
  assert.deepEqual(await sceneRead(page, "return arg.filter((n) => field(n, 'isBound'));", VIEWPOINTS), []);
  assert.deepEqual(await boundView(page), { text: "View: Fit all", name: "FitAll" });
  const active = () => page.$$eval(".quarvis-viewpoints .quarvis-active", (b) => b.map((x) => x.dataset.viewpoint));
  assert.deepEqual(await active(), ["FitAll"]);
  const shots = [];
  for (const moment of [0, 1000]) {
    await slide(page, moment);
    const lit = await litPixels(page);
    assert.ok(lit, "the model is drawn");
    const [left, top, right, bottom] = lit.box;
    const where = `${JSON.stringify(lit.box)} in ${lit.width}x${lit.height} at ${moment}`;
    assert.ok(left >= 4 && top >= 4 && right < lit.width - 4 && bottom < lit.height - 4, `the whole model: ${where}`);
    // Undeformed, the model takes a good part of the view.
    if (moment === 0)
      assert.ok(right - left > 0.4 * lit.width || bottom - top > 0.4 * lit.height, `the model fills the view: ${where}`);
    shots.push(lit.box);
  }
  await slide(page, 0);
  // Another view, then back.
  await press(page, '.quarvis-viewpoints button[data-viewpoint="Front"]');
  await frames(page);
  assert.deepEqual(await boundView(page), { text: "View: Front", name: "Front" });
  await press(page, ".quarvis-viewpoints .quarvis-fit-all");
  await frames(page);
  assert.deepEqual(await boundView(page), { text: "View: Fit all", name: "FitAll" });
  assert.deepEqual(await active(), ["FitAll"]);
  assert.deepEqual(await sceneRead(page, "return arg.filter((n) => field(n, 'isBound'));", VIEWPOINTS), []);
  return shots;
}

// Play starts from the moment shown, however long the page stood still
// before (the first play of the page, a 20 s pass).
async function checkPlayStartsAtTheMomentShown(page) {
  await slide(page, 450);
  await setPass(page, 20);
  await page.waitForTimeout(2000);
  const from = await sceneRead(page, "return field('ClockControl', 'fraction_changed');");
  assert.ok(Math.abs(from - 0.45) < 1e-3, String(from));
  const start = Date.now();
  await press(page, ".quarvis-play");
  await page.waitForTimeout(500);
  const shown = await sceneRead(page, "return field('ClockControl', 'fraction_changed');");
  const elapsed = (Date.now() - start) / 1000;
  assert.ok(shown >= from - 1e-3 && shown <= from + elapsed / 20 + 0.005,
    `play from ${from}: ${shown} after ${elapsed} s of a 20 s pass`);
  await press(page, ".quarvis-pause");
  await frames(page, 2);
  await setPass(page, 5);
  await slide(page, 0);
}

// The deletion groups under their part: named by their time, hidden and
// shown with the part; one the user hid stays hidden while the morph plays
// (its deletion script would show it again every frame), the others come
// and go with the morph.
async function checkDeletionGroups(page, sample) {
  const owner = Object.keys(sample.groups).find((p) => sample.groups[p].length >= 3);
  const groups = sample.groups[owner];
  await unfold(page, owner);
  const fractions = await sceneRead(page, "return arg.map((n) => field(n + '_DELETE', 'deleteFraction'));", groups);
  const labels = await page.$$eval(`.quarvis-part[data-part="${owner}"] .quarvis-group .quarvis-part-label`, (l) =>
    l.map((x) => x.textContent.replace(/\u00a0/g, " ")),
  );
  // Named by the time they are gone: the first key of the morph after
  // their deletion time.
  const keys = await sceneRead(page, "return Array.from(node(arg + '_Morph').getField('key'));", sample.owners[0]);
  assert.deepEqual(
    labels,
    fractions.map((f) => {
      const gone = keys.find((k) => k * sample.cycleInterval > f * sample.cycleInterval * (1 + 1e-5));
      return `gone at t = ${Number((gone * sample.cycleInterval).toPrecision(4))}`;
    }),
  );
  const at = await rowBox(page, groups[0]).boundingBox();
  assert.ok(at && at.height > 0, "unfolded, the groups are shown");

  // With the part.
  await rowBox(page, owner).uncheck(FORCE);
  assert.deepEqual(await whichChoices(page, [owner, ...groups]), [owner, ...groups].map(() => 1));
  for (const g of groups) assert.equal(await rowBox(page, g).isChecked(), false, g);
  await rowBox(page, owner).check(FORCE);
  assert.deepEqual(await whichChoices(page, [owner, ...groups]), [owner, ...groups].map(() => 0));
  for (const g of groups) assert.equal(await rowBox(page, g).isChecked(), true, g);

  // One group hidden by hand, and every group of another part with it.
  const hidden = groups.at(-1);
  await rowBox(page, hidden).uncheck(FORCE);
  assert.equal((await whichChoices(page, [hidden]))[0], 1);
  const other = Object.keys(sample.groups).find((p) => p !== owner);
  await rowBox(page, other).uncheck(FORCE);
  const free = groups.slice(0, -1);
  const freeFractions = fractions.slice(0, -1);
  await setPass(page, 5);
  await press(page, ".quarvis-play");
  // Watched at a few moments of the pass (or the next ones, on a slow
  // machine).
  const seen = new Set();
  const beforeItsTime = new Set(); // moments when the hidden group would show
  const enough = () => seen.size >= 5 && beforeItsTime.size >= 2;
  for (const until = Date.now() + 60000; !enough() && Date.now() < until; ) {
    const [fraction, choices] = await sceneRead(
      page,
      "return [field('ClockControl', 'fraction_changed'), arg.map((n) => field(n + '_BodySwitch', 'whichChoice'))];",
      [hidden, ...sample.groups[other], ...free],
    );
    seen.add(Math.floor(fraction * 10));
    if (fraction < fractions.at(-1) - 0.05) beforeItsTime.add(Math.floor(fraction * 10));
    const [hiddenChoice, ...rest] = choices;
    assert.equal(hiddenChoice, 1, `the hidden group at ${fraction}`);
    const otherChoices = rest.splice(0, sample.groups[other].length);
    assert.ok(otherChoices.every((c) => c === 1), `the groups of the hidden part at ${fraction}: ${otherChoices}`);
    // The others: shown until their time, then gone (a frame's leeway).
    rest.forEach((choice, i) => {
      if (Math.abs(freeFractions[i] - fraction) > 0.15)
        assert.equal(choice, freeFractions[i] < fraction ? 1 : 0, `${free[i]} (${freeFractions[i]}) at ${fraction}`);
    });
    await page.waitForTimeout(150);
  }
  assert.ok(enough(), `the morph was watched at a few moments: ${[...seen]}, before the group's time ${[...beforeItsTime]}`);
  await press(page, ".quarvis-pause");
  await frames(page, 2);
  assert.equal(await rowBox(page, hidden).isChecked(), false);
  assert.equal(await rowBox(page, other).isChecked(), false);
  await press(page, ".quarvis-parts-section button:has-text('All')");
  await setPass(page, 5);
  await slide(page, 0);
  assert.ok((await whichChoices(page, sample.parts)).every((v) => v === 0), "All at the start shows everything");
}

// ------------------------------------------------------------ the tests

before(async () => {
  work = mkdtempSync(path.join(os.tmpdir(), "quarvis-web-"));
  mkdirSync(artefacts, { recursive: true });
  buildSamples();
  server = await startServer(work);
  const profile = mkdtempSync(path.join(os.tmpdir(), "quarvis-chromium-"));
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      // What the desktop view allows its local pages (Qt WebEngine's
      // LocalContentCanAccessFileUrls, on by default).
      "--allow-file-access-from-files",
    ],
  });
  samples.profile = profile;
});

after(async () => {
  await browser?.close();
  server?.srv.close();
  if (work) rmSync(work, { recursive: true, force: true });
  if (samples.profile) rmSync(samples.profile, { recursive: true, force: true });
});

test("published dynamic VRML sample: the panel drives the scene", async () => {
  const sample = samples.vrml;
  const lap = stopwatch("VRML");
  const { page, problems } = await openPage(`${server.origin}/vrml/crash_tube_web/`);
  await checkLoaded(page, problems, sample);
  lap("load");
  // Only the published folder was asked for, the scene once (the embed did
  // not download it as well).
  assert.ok(server.requests.every((r) => r.startsWith("/vrml/crash_tube_web/")), server.requests.join("\n"));
  assert.equal(server.requests.filter((r) => r.endsWith(".wrl")).length, 1);

  const fitted = await checkFitAll(page);
  lap("fit all");
  await unfold(page, Object.keys(sample.groups)[0]);
  await page.mouse.move(5, 5);
  await frames(page, 2);
  await page.screenshot({ path: path.join(artefacts, "viewer-fit-all.png") });
  console.log(`# the viewer on "Fit all" ${JSON.stringify(fitted)}: ${path.join(artefacts, "viewer-fit-all.png")}`);
  await checkPlayStartsAtTheMomentShown(page);
  lap("play from the moment shown");
  await checkShowHide(page, sample.parts);
  lap("show and hide");
  await checkViewpoints(page);
  lap("views");
  await checkDeletionGroups(page, sample);
  lap("deletion groups");

  // The parts list is not rebuilt or touched while the scene plays (the
  // deletion scripts send their switches an event every frame).
  await page.evaluate(() => {
    window.listMutations = 0;
    new MutationObserver((records) => (window.listMutations += records.length)).observe(
      document.querySelector(".quarvis-parts"),
      { subtree: true, childList: true, attributes: true, characterData: true },
    );
  });
  const pausedAt = await checkPlayPause(page, sample);
  lap("play and pause");
  assert.equal(await page.evaluate(() => window.listMutations), 0);
  // At the moment shown, every part's row matches its switch; the groups'
  // rows stay ticked (nobody hid them) while the eroded ones are switched
  // off.
  const rowsShown = await page.$$eval(".quarvis-parts > .quarvis-part > label > input", (b) => b.map((x) => x.checked));
  assert.deepEqual(rowsShown, (await whichChoices(page, sample.owners)).map((c) => c !== 1));
  assert.ok(sample.deleting.length > 0, "the sample has deletion groups");
  const groupChoices = await whichChoices(page, sample.deleting);
  const eroded = await sceneRead(
    page,
    "return arg.map((n) => field(n + '_DELETE', 'deleteFraction') < field('ClockControl', 'fraction_changed'));",
    sample.deleting,
  );
  assert.deepEqual(groupChoices, eroded.map((e) => (e ? 1 : 0)));
  for (const g of sample.deleting) assert.equal(await rowBox(page, g).isChecked(), true, g);

  await checkReverse(page, pausedAt);
  lap("reverse");

  await press(page, '.quarvis-viewpoints button[data-viewpoint="Normal"]');
  await page.waitForTimeout(1200); // the viewpoint transition
  // Parts without deletion groups first: alone in the picture.
  const pointable = [...sample.owners].sort((a, b) => Boolean(sample.groups[a]) - Boolean(sample.groups[b]));
  const target = await checkPointer(page, pointable);
  lap("pointer");

  // The page as a user sees it, mid-crash, a part named under the pointer.
  await setPass(page, 5);
  await page.$eval(".quarvis-slider", (slider) => {
    slider.value = "450";
    slider.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await frames(page, 2);
  await page.mouse.move(target.x, target.y - 2);
  await page.waitForTimeout(400);
  const shot = path.join(artefacts, "published-sample.png");
  await page.screenshot({ path: shot });
  console.log(`# screenshot of the published sample: ${shot}`);
  assert.deepEqual(problems, []);
  await page.close();
});

// What the glTF viewer offers beyond the scene's own controls, in the X_ITE
// viewer: the deformation scale rewrites the morph's keys (displacements
// from the first key times the scale), stepping through states shows every
// key of a pass too short for the frame rate, and measuring picks the
// nearest points of two parts without hiding them.
test("the X_ITE viewer scales the deformation, steps through states and measures", async () => {
  const sample = samples.vrml;
  const { page, problems } = await openPage(`${server.origin}/vrml/crash_tube_web/`);
  await checkLoaded(page, problems, sample);
  const part = sample.owners[0];
  const points = () => sceneRead(page, "return Array.from(node(arg + '_Coordinate').getField('point').shrinkToFit());", part);
  const firstKey = await sceneRead(page, `
    const n = node(arg + '_Coordinate').getField('point').length;
    return Array.from(node(arg + '_Morph').getField('keyValue').shrinkToFit().subarray(0, 3 * n));`, part);
  await slide(page, 500);
  const one = await points();
  assert.ok(one.some((x, i) => Math.abs(x - firstKey[i]) > 1e-4), `${part} has moved half-way through`);
  const scaled = async (scale) => {
    await page.fill(".quarvis-scale input", String(scale));
    await page.dispatchEvent(".quarvis-scale input", "change");
    const want = firstKey.map((b, i) => b + scale * (one[i] - b));
    for (const until = Date.now() + 20000; Date.now() < until; await frames(page, 1)) {
      const now = await points();
      if (now.every((x, i) => Math.abs(x - want[i]) <= 1e-4 * (1 + Math.abs(want[i])))) return true;
    }
    return false;
  };
  assert.ok(await scaled(0), "scale 0 shows the first state");
  assert.ok(await scaled(2.5), "scale 2.5 draws the displacements 2.5 times");
  assert.ok(await scaled(1), "scale 1 shows the scene as written");

  // A pass of 0.2 s, stepping turned on while playing: every key of the
  // morph is shown.
  const keys = await sceneRead(page, "return Array.from(node(arg + '_Morph').getField('key'));", part);
  await setPass(page, 0.2);
  await press(page, ".quarvis-play");
  await page.waitForTimeout(300);
  await page.locator(".quarvis-step").check(FORCE);
  await sceneRead(page, `window.shownFractions = new Set();
    node('ClockControl').getField('fraction_changed').addFieldCallback('test', (v) => window.shownFractions.add(v));
    return 0;`);
  // A frame a key at most: a pass takes as many frames as there are keys,
  // however slow the machine draws them.
  let shown = [], missed = keys;
  for (const until = Date.now() + 60000; missed.length && Date.now() < until; await page.waitForTimeout(500)) {
    shown = await page.evaluate(() => [...window.shownFractions]);
    missed = keys.filter((k) => !shown.some((f) => Math.abs(f - k) < 1e-6));
  }
  assert.equal(await page.isDisabled(".quarvis-pause"), false, "still playing");
  await press(page, ".quarvis-pause");
  assert.deepEqual(missed, [], `${shown.length} moments shown`);
  await page.locator(".quarvis-step").uncheck(FORCE);
  await setPass(page, 5);
  await slide(page, 0);

  // Measuring: a click on each of two parts (each alone in the picture)
  // picks a point of it; the distance is between those points, nothing is
  // hidden. Measuring off, a click hides a part again.
  const targets = [];
  for (const name of sample.owners) {
    const spot = await partPixel(page, name);
    if (spot && spot.count > 200) targets.push({ name, ...spot });
    if (targets.length === 2) break;
  }
  assert.equal(targets.length, 2, "two parts drawn large enough to click");
  await page.locator(".quarvis-measure").check(FORCE);
  for (const t of targets) {
    await press(page, ".quarvis-parts-section button:has-text('None')");
    await rowBox(page, t.name).check(FORCE);
    await page.mouse.move(t.x - 20, t.y - 20);
    await page.mouse.move(t.x, t.y, { steps: 3 });
    await frames(page, 2);
    await page.mouse.click(t.x, t.y);
    await frames(page, 2);
    assert.equal((await whichChoices(page, [t.name]))[0], 0, `measuring: a click on ${t.name} hides nothing`);
  }
  await page.waitForFunction(() => /^Distance /.test(document.querySelector(".quarvis-measure-result").textContent));
  const text = await page.textContent(".quarvis-measure-result");
  const m = /^Distance (\S+) from point \(([^)]*)\) to point \(([^)]*)\)$/.exec(text);
  assert.ok(m, text);
  const [a, b] = [m[2], m[3]].map((p) => p.split(", ").map(Number));
  assert.ok(Math.abs(Number(m[1]) - Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2])) <= 1e-3 * Number(m[1]), text);
  for (const [k, p] of [a, b].entries()) {
    const own = await sceneRead(page, "return Array.from(node(arg + '_Coordinate').getField('point').shrinkToFit());",
                                targets[k].name);
    let near = Infinity;
    for (let i = 0; i < own.length; i += 3) near = Math.min(near, Math.hypot(own[i] - p[0], own[i + 1] - p[1], own[i + 2] - p[2]));
    assert.ok(near <= 1e-4 * (1 + Math.hypot(...p)), `point ${k + 1} is a point of ${targets[k].name}: ${text}`);
  }
  await press(page, ".quarvis-parts-section button:has-text('All')");
  await frames(page, 2);
  await page.screenshot({ path: path.join(artefacts, "xite-measure.png") });
  await page.locator(".quarvis-measure").uncheck(FORCE);
  await frames(page, 2);
  const last = targets[1];
  await page.mouse.click(last.x, last.y);
  await frames(page, 2);
  assert.equal((await whichChoices(page, [last.name]))[0], 1, "measuring off: a click hides the part");
  assert.deepEqual(problems, []);
  await page.close();
});

// A part's morph as the scene file writes it: the keys and the key values.
function morphInFile(text, part) {
  const at = text.indexOf(`DEF ${part}_Morph CoordinateInterpolator {`);
  assert.ok(at >= 0, `${part}_Morph in the file`);
  const numbers = (name) => {
    const m = new RegExp(`\\b${name} \\[([^\\]]*)\\]`).exec(text.slice(at));
    return m[1].split(/[\s,]+/).filter(Boolean).map(Number);
  };
  return { keys: numbers("key"), values: numbers("keyValue") };
}

// The points at fraction f: the key values linearly between the keys on
// either side, displacements from the first key times the scale.
function pointsAt({ keys, values }, f, scale) {
  const n = values.length / keys.length;
  let i = 0;
  while (i + 1 < keys.length && keys[i + 1] <= f) ++i;
  const j = Math.min(i + 1, keys.length - 1);
  const w = j === i || f <= keys[0] ? 0 : Math.min(1, (f - keys[i]) / (keys[j] - keys[i]));
  return Array.from({ length: n }, (_, k) => {
    const v = values[i * n + k] + w * (values[j * n + k] - values[i * n + k]);
    return values[k] + scale * (v - values[k]);
  });
}

// What the GPU draws for a part's face sets (or line sets): each vertex's
// position and normal read back from X_ITE's buffers, the point of the
// Coordinate it stands for, and the normals X_ITE itself gives the points
// the Coordinate holds (a rebuild of the geometry asked for after the read).
function drawnGeometry(page, part, type = "IndexedFaceSet") {
  return page.evaluate(async ([name, type]) => {
    const view = window.QuarvisViewer.views[0];
    const gl = view.browser.getContext();
    const group = view.scene.getNamedNode(name + "_Detect").getValue();
    const geometries = [...group._children].map((c) => c.getValue()._geometry?.getValue())
      .filter((g) => g && g.getTypeName() === type);
    const read = (buffer, length) => {
      const a = new Float32Array(length);
      gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
      gl.getBufferSubData(gl.ARRAY_BUFFER, 0, a);
      return Array.from(a);
    };
    const out = geometries.map((g) => ({
      points: Array.from(g.coordIndices.getValue()),
      vertices: read(g.vertexBuffer, 4 * g.vertexCount),
      normals: type === "IndexedFaceSet" ? read(g.normalBuffer, 3 * g.vertexCount) : [],
    }));
    for (const g of geometries) g.requestRebuild();
    await view.browser.nextFrame();
    geometries.forEach((g, i) => (out[i].xiteNormals = Array.from(g.normals.getValue())));
    return out;
  }, [part, type]);
}

// The viewer moves the points itself (web/xite/morph.js, X_ITE's rebuild
// left out): what the GPU draws at a moment is the file's key values
// interpolated at that moment, times the deformation scale, with the
// normals X_ITE would give those points (the crease angle's smoothing).
test("the X_ITE viewer draws the file's key values at the moment shown", async () => {
  const sample = samples.vrml;
  const { page, problems } = await openPage(`${server.origin}/vrml/crash_tube_web/`);
  await checkLoaded(page, problems, sample);
  assert.equal(await page.evaluate(() => Boolean(window.QuarvisViewer.views[0].morph)), true,
               "the viewer plays the morph");
  const text = readFileSync(sample.scene, "utf8");
  // A part with deletion groups (its elements go) and one of its groups.
  const part = Object.keys(sample.groups)[0];
  const group = sample.groups[part][0];
  const close = (a, b) => Math.abs(a - b) <= 1e-4 * (1 + Math.abs(b));
  const checkVertices = (name, g, want, what) =>
    g.points.forEach((p, v) => {
      for (let k = 0; k < 3; ++k)
        if (!close(g.vertices[4 * v + k], want[3 * p + k]))
          assert.fail(`${name} ${what}: vertex ${v} (point ${p}) ${g.vertices[4 * v + k]} for ${want[3 * p + k]}`);
    });
  let moved = 0;
  for (const [slider, scale] of [[370, 1], [370, 2.5], [1000, 0], [1000, 1], [0, 1]]) {
    await page.fill(".quarvis-scale input", String(scale));
    await page.dispatchEvent(".quarvis-scale input", "change");
    await page.evaluate(() => window.QuarvisViewer.views[0].controls.scaling);
    await slide(page, slider);
    const f = await sceneRead(page, "return field('ClockControl', 'fraction_changed');");
    for (const name of [part, group]) {
      const want = pointsAt(morphInFile(text, name), f, scale);
      const first = pointsAt(morphInFile(text, name), 0, 1);
      const faces = await drawnGeometry(page, name);
      assert.ok(faces.length > 0 && faces.every((g) => g.points.length > 0), `${name} has faces drawn`);
      for (const g of faces) {
        checkVertices(name, g, want, `at ${f} x ${scale}`);
        moved += g.points.filter((p) => !close(want[3 * p], first[3 * p])).length;
        const off = g.normals.filter((n, i) => Math.abs(n - g.xiteNormals[i]) > 1e-4).length;
        assert.ok(off <= 3, `${name} at ${f} x ${scale}: ${off} of ${g.normals.length} normal components differ from X_ITE's`);
      }
    }
  }
  assert.ok(moved > 0, "some points drawn away from the first key");
  // The mesh edges, made on the points as they were, move with them.
  await page.locator(".quarvis-edges").check(FORCE);
  await frames(page, 2);
  await slide(page, 820);
  const f = await sceneRead(page, "return field('ClockControl', 'fraction_changed');");
  const lines = await drawnGeometry(page, part, "IndexedLineSet");
  assert.ok(lines.length > 0 && lines.every((g) => g.points.length > 0), `${part}'s edges are drawn`);
  for (const g of lines) checkVertices(part, g, pointsAt(morphInFile(text, part), f, 1), `edges at ${f}`);
  assert.deepEqual(problems, []);
  await page.close();
});

test("published dynamic X3D sample", async () => {
  const sample = samples.x3d;
  server.requests.length = 0;
  const { page, problems } = await openPage(`${server.origin}/x3d/crash_tube_web/index.html`);
  await checkLoaded(page, problems, sample);
  assert.ok(server.requests.includes("/x3d/crash_tube_web/crash_tube.x3d"), server.requests.join("\n"));
  await checkShowHide(page, sample.parts);
  // The panel's Top: the scene's direction, fitted to the model; the
  // scene's own view is left as written.
  await press(page, '.quarvis-viewpoints button[data-viewpoint="Top"]');
  await frames(page);
  assert.deepEqual(await boundView(page), { text: "View: Top", name: "Top" });
  assert.equal(await sceneRead(page, "return field('Top', 'isBound');"), false);
  await checkPlayPause(page, sample);
  assert.deepEqual(problems, []);
  await page.close();
});

// A page of the published X3D folder that embeds the scene `name`.
function writeScenePage(page, name) {
  writeFileSync(
    path.join(samples.x3d.web, page),
    '<!DOCTYPE html><script src="viewer/quarvis-viewer.js"></script>' +
      `<embed data-src="${name}" width="400" height="300"><applet code="QuarvisJApplet.class" width="155" height="300"></applet>`,
  );
}

test("a page whose scene is missing or damaged says so", async () => {
  writeScenePage("missing.html", "gone.wrl");
  const { page, problems } = await openPage(`${server.origin}/x3d/crash_tube_web/missing.html`, {
    expectedFailures: [/gone\.(wrl|x3d)|status of 404/],
  });
  const states = await viewerReady(page);
  assert.equal(states[0].state, "error");
  const message = await page.textContent(".quarvis-scene .quarvis-loading-text");
  assert.match(message, /gone\.wrl \(HTTP 404.*gone\.x3d \(HTTP 404/);
  assert.equal(await page.textContent(".quarvis-panel-status"), `No scene: ${message}`);
  assert.deepEqual(problems.filter((p) => !/Quarvis viewer: The scene could not be loaded/.test(p)), []);
  await page.close();

  // A number of a point array damaged: the file, the line and the text.
  const lines = readFileSync(samples.x3d.scene, "utf8").split("\n");
  const at = lines.findIndex((line) => /point="$/.test(line)) + 1;
  lines[at] = lines[at].replace(/\d(?=\S*\s*$)/, "x");
  writeFileSync(path.join(samples.x3d.web, "damaged.x3d"), lines.join("\n"));
  writeScenePage("damaged.html", "damaged.x3d");
  // The viewer stops the download at the fault (the request ends aborted
  // unless it was through already).
  const damaged = await openPage(`${server.origin}/x3d/crash_tube_web/damaged.html`, {
    expectedFailures: [/\/damaged\.x3d$/],
  });
  assert.equal((await viewerReady(damaged.page))[0].state, "error");
  const found = lines[at].trim().split(/\s+/).pop().replace(/,$/, "");
  assert.equal(
    await damaged.page.textContent(".quarvis-scene .quarvis-loading-text"),
    `damaged.x3d, line ${at + 1}: expected a number, found '${found}'`,
  );
  assert.deepEqual(damaged.problems.filter((p) => !/Quarvis viewer: damaged\.x3d, line/.test(p)), []);
  await damaged.page.close();
});

test("the page Quarvis writes for a static X3D scene of 1000 parts, opened from a file, with the viewer injected", async () => {
  // As the desktop view does: the page names BASE.wrl, only BASE.x3d
  // exists, the viewer and X_ITE come from the source tree and the viewer
  // is injected into the loaded page.
  const sample = samples.panels;
  assert.equal(sample.parts.length, PANEL_PARTS);
  const { page, problems } = await openPage(pathToFileURL(path.join(sample.folder, "panels.htm")).href, {
    expectedFailures: [/panels\.wrl|ERR_FILE_NOT_FOUND/],
  });
  await page.waitForLoadState("load");
  assert.equal(await page.locator("embed").count(), 1);
  await page.evaluate(
    ([base, xite]) => {
      window.QUARVIS_VIEWER_BASE = base;
      window.QUARVIS_XITE_URL = xite;
    },
    [
      pathToFileURL(path.join(root, "web")).href + "/",
      pathToFileURL(path.join(root, "node_modules/x_ite/dist/x_ite.min.js")).href,
    ],
  );
  await page.addScriptTag({ content: readFileSync(path.join(root, "web", "quarvis-viewer.js"), "utf8") });
  const states = await viewerReady(page);
  assert.equal(states[0].state, "ready");
  assert.match(states[0].url, /\/panels\.x3d$/, "the .wrl the page names is missing: the viewer takes the .x3d");
  assert.deepEqual(problems, []);
  assert.equal(await page.locator("embed, applet").count(), 0);
  assert.equal(
    await page.$eval(".quarvis-panel", (p) => getComputedStyle(p).flexDirection),
    "column",
    "the style sheet came from QUARVIS_VIEWER_BASE",
  );
  assert.deepEqual(await panelRows(page), sample.parts, "the panel lists every part");
  // A name wider than the panel wraps inside it, whole.
  const long = await page.$eval(`.quarvis-part[data-part="part_${LONG_NAME}"]`, (row) => {
    const label = row.querySelector(".quarvis-part-label");
    const list = row.closest(".quarvis-parts").getBoundingClientRect();
    const box = label.getBoundingClientRect();
    return {
      text: label.textContent,
      inside: box.left >= list.left && box.right <= list.right,
      cut: label.scrollWidth > label.clientWidth,
      lines: Math.round(box.height / parseFloat(getComputedStyle(label).lineHeight)),
    };
  });
  assert.deepEqual(long, { text: LONG_NAME, inside: true, cut: false, lines: long.lines });
  assert.ok(long.lines >= 2, `wrapped over ${long.lines} lines`);

  const controls = await page.$$eval(".quarvis-play, .quarvis-pause, .quarvis-reverse, .quarvis-slider", (c) =>
    c.map((x) => x.disabled),
  );
  assert.deepEqual(controls, [true, true, true, true], "a static scene has no animation to play");
  assert.equal(await page.textContent(".quarvis-time"), "Static scene");

  // The long list: None and All reach every part and row; the last row,
  // reached by scrolling, drives its part.
  await checkShowHide(page, sample.parts);
  const last = sample.parts.at(-1);
  await rowBox(page, last).scrollIntoViewIfNeeded();
  await rowBox(page, last).uncheck(FORCE);
  assert.equal((await whichChoices(page, [last]))[0], 1);
  assert.deepEqual(problems, []);
  await page.close();
});
