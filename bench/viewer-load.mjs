#!/usr/bin/env node
// How a published scene fares in the web viewer: serves a folder written by
// `quarvis publish` on 127.0.0.1, opens it in Debian's chromium (headless,
// software WebGL) and reports the time to load and build the scene, the time
// of the first frame, and, while the panel plays the morph, the frames drawn
// and whether the parts move, and the page's long tasks (main-thread tasks
// over 50 ms) once the scene is built, still and playing. Prints the loading
// messages as they change.
//
// With --scale, then the deformation scale set to S in the panel (paused):
// the time until the morph's keys are rewritten and the long tasks
// meanwhile.
//
// Usage: node bench/viewer-load.mjs PUBLISHED_FOLDER [--play SECONDS] [--screenshot FILE] [--scale S]

import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";
import { chromium } from "playwright-core";
import { startServer } from "../tests/web/static-server.mjs";
import { watchLongTasks } from "../tests/web/long-tasks.mjs";

const { values, positionals } = parseArgs({
  allowPositionals: true,
  options: { play: { type: "string", default: "60" }, screenshot: { type: "string" }, scale: { type: "string" } },
});
if (positionals.length !== 1) {
  console.error("usage: node bench/viewer-load.mjs PUBLISHED_FOLDER [--play SECONDS] [--screenshot FILE] [--scale S]");
  process.exit(2);
}
const folder = path.resolve(positionals[0]);
const playSeconds = Number(values.play);

const started = performance.now();
const seconds = () => ((performance.now() - started) / 1000).toFixed(1);
const say = (text) => console.log(`${seconds().padStart(7)} s  ${text}`);

const server = await startServer(folder);
const profile = mkdtempSync(path.join(os.tmpdir(), "quarvis-bench-chromium-"));
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.QUARVIS_CHROMIUM ?? "/usr/bin/chromium",
  headless: true,
  viewport: { width: 1200, height: 660 },
  args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--no-first-run"],
});
try {
  await watchLongTasks(browser);
  const page = await browser.newPage();
  page.setDefaultTimeout(0);
  page.on("console", (m) => {
    if ((m.type() === "error" || m.type() === "warning") && !/GL Driver Message|GPU stall/.test(m.text()))
      say(`console ${m.type()}: ${m.text()}`);
  });
  page.on("pageerror", (e) => say(`page error: ${e.message}`));
  page.on("crash", () => say("the page crashed"));

  await page.goto(server.origin + "/index.html");
  let last = "";
  for (;;) {
    const status = await page.evaluate(() => {
      const root = document.querySelector(".quarvis-scene");
      const text = document.querySelector(".quarvis-loading-text")?.textContent ?? "";
      return { state: root?.dataset.state ?? "none", text };
    });
    const line = status.state === "loading" ? status.text.replace(/[\d.]+ MB of/, "… MB of") : status.state;
    if (line !== last) {
      say(status.state === "loading" ? status.text : status.state + (status.text ? ": " + status.text : ""));
      last = line;
    }
    if (status.state !== "loading") break;
    await new Promise((r) => setTimeout(r, 500));
  }

  const facts = await page.evaluate(async () => {
    const browser = document.querySelector("x3d-canvas").browser;
    const scene = browser.currentScene;
    const names = Array.from(scene.getNamedNode("InputData").getField("partName"), String);
    let points = 0;
    for (const n of names) points += scene.getNamedNode(n + "_Coordinate").getField("point").length;
    // nextFrame() resolves before the frame is drawn: two of them span a
    // whole frame.
    await browser.nextFrame();
    const t = performance.now();
    await browser.nextFrame();
    return { parts: names.length, points, stillFrame: (performance.now() - t) / 1000 };
  });
  say(`${facts.parts} parts, ${facts.points} points; a still frame ${facts.stillFrame.toFixed(1)} s`);
  const drive = await page.evaluate(() => {
    const view = window.QuarvisViewer.views[0];
    return {
      frames: Boolean(view.frames),
      morph: view.morph ? view.morph.parts.length : 0,
      differ: view.morph ? view.morph.normalsDiffer : 0,
    };
  });
  say(
    (drive.frames ? "frames shown off X_ITE's canvas" : "X_ITE's canvas on the page") + "; " +
      (drive.morph ? `the viewer's own morph of ${drive.morph} parts (${drive.differ} normals off X_ITE's at load)` : "the morph through X_ITE's interpolators"),
  );

  const sum = () =>
    page.evaluate(() => {
      const scene = document.querySelector("x3d-canvas").browser.currentScene;
      let s = 0;
      // The first point of every part.
      for (const n of scene.getNamedNode("InputData").getField("partName")) {
        const point = scene.getNamedNode(n + "_Coordinate").getField("point");
        if (point.length) s += point[0].x + 2 * point[0].y + 3 * point[0].z;
      }
      return s;
    });
  // Long tasks from here on: the scene is built.
  await page.evaluate(() => window.quarvisLongTasks.splice(0));
  const before = await sum();
  await page.evaluate(() => {
    window.__frames = 0;
    const browser = document.querySelector("x3d-canvas").browser;
    const count = () => {
      ++window.__frames;
      browser.nextFrame().then(count);
    };
    browser.nextFrame().then(count);
  });
  await page.click(".quarvis-play", { force: true });
  await page.evaluate(() => (window.__frames = 0));
  say("playing");
  const playStart = performance.now();
  const times = [];
  let moved = false; // at any of the moments looked at
  while ((performance.now() - playStart) / 1000 < playSeconds) {
    await new Promise((r) => setTimeout(r, 5000));
    times.push(await page.evaluate(() => [window.__frames, document.querySelector(".quarvis-time")?.textContent ?? ""]));
    if ((await sum()) !== before) moved = true;
    say(`frames ${times.at(-1)[0]}, time shown ${times.at(-1)[1]}`);
  }
  const tasks = await page.evaluate(() => window.quarvisLongTasks.splice(0));
  say(
    `long tasks once built: ${tasks.length}, longest ${Math.round(tasks.reduce((m, t) => Math.max(m, t), 0))} ms, ` +
      `${tasks.filter((t) => t > 200).length} over 200 ms (${tasks.map(Math.round).sort((a, b) => b - a).slice(0, 5).join(", ")} ms the longest)`,
  );
  const frames = times.at(-1)?.[0] ?? 0;
  say(
    `played ${playSeconds} s: ${frames} frames (${(frames / playSeconds).toFixed(2)} per second); parts ${moved ? "moved" : "did not move"}`,
  );
  if (values.scale !== undefined) {
    await page.click(".quarvis-pause", { force: true });
    await page.evaluate(() => window.quarvisLongTasks.splice(0));
    const ms = await page.evaluate(async (scale) => {
      const input = document.querySelector(".quarvis-scale input");
      const t = performance.now();
      input.value = scale;
      input.dispatchEvent(new Event("change"));
      await window.QuarvisViewer.views[0].controls.scaling;
      await document.querySelector("x3d-canvas").browser.nextFrame();
      return performance.now() - t;
    }, values.scale);
    const scaling = await page.evaluate(() => window.quarvisLongTasks.splice(0));
    say(`deformation x ${values.scale}: ${(ms / 1000).toFixed(2)} s; long tasks ${scaling.length}, longest ${Math.round(scaling.reduce((m, t) => Math.max(m, t), 0))} ms`);
  }
  if (values.screenshot) {
    await page.screenshot({ path: values.screenshot });
    say(`screenshot ${values.screenshot}`);
  }
} finally {
  await browser.close();
  server.srv.close();
  rmSync(profile, { recursive: true, force: true });
}
