#!/usr/bin/env node
// The bundled sample as a glTF scene, published with `quarvis publish`, in
// Debian's chromium (playwright-core): the three.js viewer loads it with no
// console error and nothing from outside the folder, lists every part (the
// deletion groups folded under their part), hides and shows parts and their
// groups, plays (the parts move and the model time runs), and hides each
// eroded group from its time on. A screenshot goes to the artefact folder.
//
// Usage: node tests/web/gltf-viewer.test.mjs QUARVIS_BINARY [ARTEFACT_DIR]

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startServer } from "./static-server.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..", "..");
const quarvis = path.resolve(process.argv[2] ?? "build/quarvis");
const artefacts = path.resolve(process.argv[3] ?? mkdtempSync(path.join(os.tmpdir(), "quarvis-gltf-artefacts-")));
const CHROMIUM = process.env.QUARVIS_CHROMIUM ?? "/usr/bin/chromium";

let work, server, browser, page, facts, modelNodes;

// The model file's nodes: number -> [x, y, z] (columns of 10 and 15).
function datNodes(file) {
  const lines = readFileSync(file, "utf8").split("\n");
  const nodes = new Map();
  for (let i = lines.indexOf("** NODE INFORMATION") + 1; i < lines.length && !lines[i].startsWith("**"); ++i) {
    const l = lines[i];
    nodes.set(Number(l.slice(0, 10)), [l.slice(10, 25), l.slice(25, 40), l.slice(40, 55)].map(Number));
  }
  return nodes;
}
const problems = [];

// The parts as the scene file names them: nodes with a part number, and
// the deletion groups with their part and time.
function glbFacts(file) {
  const bytes = readFileSync(file);
  const doc = JSON.parse(bytes.subarray(20, 20 + bytes.readUInt32LE(12)).toString("utf8"));
  const parts = doc.nodes.filter((n) => n.extras?.part !== undefined);
  return {
    names: parts.map((n) => n.name),
    groups: parts.filter((n) => n.extras.deletionGroupOf).map((n) => ({
      name: n.name, owner: n.extras.deletionGroupOf, time: n.extras.deleteTime })),
    endTime: doc.scenes[0].extras.endTime,
    sceneScale: doc.scenes[0].extras.sceneScale,
    // The compact scene's grid step (a part node's scale), in the model's units.
    gridStep: Math.max(0, ...parts.map((n) => n.scale?.[0] ?? 0)) / doc.scenes[0].extras.sceneScale,
    frameTimes: doc.animations[0].extras.frameTimes,
    duration: doc.animations[0].extras.duration,
  };
}

before(async () => {
  work = mkdtempSync(path.join(os.tmpdir(), "quarvis-gltf-web-"));
  mkdirSync(artefacts, { recursive: true });
  for (const ext of [".dyn", ".tme"])
    copyFileSync(path.join(root, "samples", "crash_tube", "crash_tube" + ext), path.join(work, "crash_tube" + ext));
  const run = (...args) => execFileSync(quarvis, args, { cwd: work, encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
  run("convert", "crash_tube.dyn", "--history", "crash_tube.tme", "--format", "gltf", "--compact");
  run("publish", "crash_tube");
  facts = glbFacts(path.join(work, "crash_tube_web", "crash_tube.glb"));
  modelNodes = datNodes(path.join(work, "crash_tube.DAT"));
  server = await startServer(path.join(work, "crash_tube_web"));
  const profile = mkdtempSync(path.join(os.tmpdir(), "quarvis-chromium-"));
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    acceptDownloads: true,
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
           "--disable-sync", "--no-first-run"],
  });
  page = await browser.newPage({ viewport: { width: 1200, height: 660 } });
  page.setDefaultTimeout(60000);
  page.on("console", (m) => {
    if ((m.type() === "error" || m.type() === "warning") && !/GL Driver Message|GPU stall/.test(m.text()))
      problems.push(`console ${m.type()}: ${m.text()}`);
  });
  page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
  page.on("requestfailed", (r) => problems.push(`request failed: ${r.url()}`));
  page.on("response", (r) => r.status() >= 400 && problems.push(`HTTP ${r.status()}: ${r.url()}`));
  page.on("request", (r) => {
    if (new URL(r.url()).hostname !== "127.0.0.1" && !r.url().startsWith("data:") && !r.url().startsWith("blob:"))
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

test("the viewer lists every part once, its groups folded under it and named by the time they are gone", async () => {
  const rows = await page.$$eval(".quarvis-parts > .quarvis-part", (items) => items.map((item) => ({
    name: item.dataset.part,
    label: item.querySelector(":scope > label").textContent.trim(),
    groups: [...item.querySelectorAll(".quarvis-group")].map((g) => ({ name: g.dataset.part, label: g.textContent.trim() })),
  })));
  const owners = facts.names.filter((n) => !facts.groups.some((g) => g.name === n));
  assert.deepEqual(rows.map((r) => r.name).sort(), owners.sort());
  for (const row of rows) assert.equal(row.label, row.name.replace(/^part_/, "").replaceAll(".", "_"));
  for (const g of facts.groups) {
    const row = rows.find((r) => r.name === g.owner);
    const listed = row?.groups.find((x) => x.name === g.name);
    assert.ok(listed, `${g.name} under ${g.owner}`);
    // Gone at the first frame after the deletion time.
    const gone = facts.frameTimes.find((t) => t > g.time * (1 + 1e-5));
    assert.equal(listed.label, `gone at t\u00a0=\u00a0${Number(gone.toPrecision(4))}`, g.name);
  }
  assert.deepEqual(problems, []);
});

test("hiding a part hides its groups; All shows everything again", async () => {
  const owner = facts.groups[0].owner;
  await page.click(`.quarvis-part[data-part="${owner}"] > label > input`);
  const hidden = await page.evaluate(async (names) => {
    const v = await window.QuarvisGltfViewer.ready;
    return names.map((n) => v.partNodes.find((p) => p.name === n).visible);
  }, [owner, ...facts.groups.filter((g) => g.owner === owner).map((g) => g.name)]);
  assert.ok(hidden.every((shown) => shown === false), JSON.stringify(hidden));
  await page.getByRole("button", { name: "All", exact: true }).click();
  const shown = await page.evaluate(async () => (await window.QuarvisGltfViewer.ready).partNodes.every((p) => p.visible));
  assert.ok(shown);
  assert.deepEqual(problems, []);
});

test("the pointer names the part under it; a click hides that part alone", async () => {
  // The middle of a part's box on the screen, at time 0 and on "Fit all":
  // the impactor is a block at one end, the middle of the tube its near
  // wall; both are drawn in the one batch of faces. The ids for picking
  // come after the first frame.
  await page.evaluate(async () => (await window.QuarvisGltfViewer.ready).ids);
  for (const name of ["Impactor", "Tube.middle"]) {
    await page.evaluate(async () => {
      const v = await window.QuarvisGltfViewer.ready;
      v.setTime(0);
      v.fitAll();
    });
    const at = await partOnScreen(name);
    await page.mouse.move(at.x, at.y);
    // Picked on the next frame.
    await page.waitForFunction((name) => document.querySelector(".quarvis-part-name").dataset.part === name, name);
    // The pick names the element (its number in the model file: the
    // history is a .tme) and its kind, and the nearest node with its
    // coordinates (the model's, as drawn at the time shown): a corner of that
    // element in the scene's ids.
    const text = await page.$eval(".quarvis-pick", (e) => e.textContent);
    // At time 0 the node is where the model file has it.
    const numbers = /\nNode (\d+) \(([-0-9.e]+), ([-0-9.e]+), ([-0-9.e]+)\)/.exec(text);
    assert.ok(numbers && modelNodes.has(Number(numbers[1])), text);
    modelNodes.get(Number(numbers[1])).forEach((x, c) =>
      assert.ok(Math.abs(Number(numbers[c + 2]) - x) <= 1e-3 * (1 + Math.abs(x)) + facts.gridStep,
                `${text} against the model file's ${x} (grid step ${facts.gridStep})`));
    const m = /^Element #(\d+) of the model file \((shell|solid)\)\nNode (\d+) \(([-0-9.e]+), ([-0-9.e]+), ([-0-9.e]+)\)/.exec(text);
    assert.ok(m, text);
    const corner = await page.evaluate(async ([name, element, node]) => {
      const v = await window.QuarvisGltfViewer.ready;
      const batch = v.batches.find((b) => b.parts.some((p) => p.node.name === name));
      const part = batch.parts.find((p) => p.node.name === name);
      let found = null;
      for (let t = 0; t < part.elementIds.length && !found; ++t) {
        if (part.elementIds[t] !== element) continue;
        for (let c = 0; c < 3; ++c) {
          const vertex = batch.allIndices[part.iStart + 3 * t + c];
          if (part.nodeIds[vertex - part.vStart] === node)
            found = Array.from(batch.mesh.geometry.attributes.position.array.subarray(3 * vertex, 3 * vertex + 3));
        }
      }
      return found;
    }, [name, Number(m[1]), Number(m[3])]);
    assert.ok(corner, `node ${m[3]} is a corner of element #${m[1]}: ${text}`);
    [m[4], m[5], m[6]].forEach((x, c) =>
      assert.ok(Math.abs(Number(x) - corner[c] / facts.sceneScale) <= 1e-3 * (1 + Math.abs(corner[c] / facts.sceneScale)), text));
    await page.mouse.down();
    await page.mouse.up();
    const shown = await page.evaluate(async () =>
      Object.fromEntries((await window.QuarvisGltfViewer.ready).partNodes.map((p) => [p.name, p.visible])));
    const ownGroups = facts.groups.filter((g) => g.owner === name).map((g) => g.name);
    for (const [part, visible] of Object.entries(shown))
      assert.equal(visible, part !== name && !ownGroups.includes(part), `${part} after a click on ${name}`);
    await page.mouse.move(at.x, at.y + 1);
    await page.waitForTimeout(200);
    assert.notEqual(await page.$eval(".quarvis-part-name", (e) => e.dataset.part), name, "a hidden part is not picked");
    await page.getByRole("button", { name: "All", exact: true }).click();
  }
  assert.deepEqual(problems, []);
});

test("playing moves the parts and runs the model time; eroded groups vanish at their time", async () => {
  const before = await page.evaluate(async () => {
    const v = await window.QuarvisGltfViewer.ready;
    v.setTime(0);
    return v.modelTime();
  });
  await page.click(".quarvis-play");
  await page.waitForTimeout(1500);
  const playing = await page.evaluate(async () => {
    const v = await window.QuarvisGltfViewer.ready;
    const mesh = v.partNodes.find((p) => p.morphTargetInfluences);
    return { time: v.modelTime(), weights: mesh.morphTargetInfluences.slice(), text: document.querySelector(".quarvis-time").textContent };
  });
  await page.click(".quarvis-pause");
  assert.equal(before, 0);
  assert.ok(playing.time > 0, JSON.stringify(playing));
  assert.ok(playing.weights.some((w, i) => i > 0 && w > 0), "a later frame is weighted");
  assert.match(playing.text, new RegExp(`^t = [0-9.e-]+ of ${Number(facts.endTime.toPrecision(4))}$`));

  // Half-way through the crash (half the animation's pass, which maps the
  // model's times onto its seconds): the groups eroded by then are gone,
  // the others still there.
  const middle = facts.endTime / 2;
  const middleSeconds = facts.duration / 2;
  const scales = await page.evaluate(async ([t, names]) => {
    const v = await window.QuarvisGltfViewer.ready;
    v.setTime(t);
    return names.map((n) => v.partNodes.find((p) => p.name === n).scale.x);
  }, [middleSeconds, facts.groups.map((g) => g.name)]);
  facts.groups.forEach((g, i) =>
    assert.equal(scales[i] === 0, g.time < middle, `${g.name} (erodes at ${g.time}) at ${middle}: scale ${scales[i]}`));

  // What is drawn follows: the impactor's points in the merged faces have
  // moved from where they were at 0, and the index holds the groups not
  // eroded by then and none of the others.
  const drawn = await page.evaluate(async ([t, names]) => {
    const v = await window.QuarvisGltfViewer.ready;
    const impactor = (batch) => batch.parts.find((p) => p.node.name === "Impactor");
    const points = () => {
      const batch = v.batches.find(impactor), part = impactor(batch);
      return Array.from(batch.mesh.geometry.attributes.position.array.subarray(3 * part.vStart, 3 * (part.vStart + part.vCount)));
    };
    // Until the page shows the time set (a slow rasterizer may still be
    // busy with the frame before for a while).
    const frame = async () => {
      const until = performance.now() + 20000;
      do await new Promise((r) => requestAnimationFrame(r));
      while (!v.shown() && performance.now() < until);
    };
    v.setTime(0);
    await frame();
    const atStart = points();
    v.setTime(t);
    await frame();
    const moved = points().some((x, i) => Math.abs(x - atStart[i]) > 1e-6);
    const inIndex = names.map((n) => v.batches.some((b) => b.shownParts.some((p) => p.node.name === n)));
    return { moved, inIndex };
  }, [middleSeconds, facts.groups.map((g) => g.name)]);
  assert.ok(drawn.moved, "the impactor's drawn points move");
  facts.groups.forEach((g, i) => assert.equal(drawn.inIndex[i], g.time >= middle, `${g.name} drawn at ${middle}`));
  await page.waitForTimeout(300);
  await page.screenshot({ path: path.join(artefacts, "gltf-viewer.png") });
  console.log(`# screenshot: ${path.join(artefacts, "gltf-viewer.png")}`);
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

test("measuring: two clicks give the distance between the nearest points, and hide nothing", async () => {
  await page.evaluate(async () => (await window.QuarvisGltfViewer.ready).setTime(0));
  await page.check(".quarvis-measure");
  for (const name of ["Impactor", "Tube.middle"]) {
    const at = await partOnScreen(name);
    await page.mouse.click(at.x, at.y);
  }
  const text = await page.textContent(".quarvis-measure-result");
  const numbers = (s) => s.match(/-?[0-9.]+(e-?[0-9]+)?/g).map(Number);
  // Between two nodes (the scene gives their ids), with their coordinates.
  const m = /^Distance (\S+) from node \d+ \(([^)]*)\) to node \d+ \(([^)]*)\)$/.exec(text);
  assert.ok(m, text);
  const [a, b] = [numbers(m[2]), numbers(m[3])];
  assert.ok(Math.abs(Number(m[1]) - Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2])) < 1e-3 * Number(m[1]), text);
  assert.ok(Number(m[1]) > 0, text);
  const shown = await page.evaluate(async () => (await window.QuarvisGltfViewer.ready).partNodes.every((p) => p.visible));
  assert.ok(shown, "measuring hides nothing");
  await page.uncheck(".quarvis-measure");
  assert.deepEqual(problems, []);
});

test("the deformation scale multiplies the displacements drawn", async () => {
  const drawnAt = (scale) => page.evaluate(async ([scale, t]) => {
    const v = await window.QuarvisGltfViewer.ready;
    const input = document.querySelector(".quarvis-scale input");
    input.value = String(scale);
    input.dispatchEvent(new Event("change"));
    v.setTime(t);
    const until = performance.now() + 20000;  // until the page shows it
    do await new Promise((r) => requestAnimationFrame(r));
    while (!v.shown() && performance.now() < until);
    const batch = v.batches.find((b) => b.parts.some((p) => p.node.name === "Impactor"));
    const part = batch.parts.find((p) => p.node.name === "Impactor");
    return Array.from(batch.mesh.geometry.attributes.position.array.subarray(3 * part.vStart, 3 * (part.vStart + part.vCount)));
  }, [scale, facts.endTime / 2]);
  const base = await page.evaluate(async () => {
    const v = await window.QuarvisGltfViewer.ready;
    const batch = v.batches.find((b) => b.parts.some((p) => p.node.name === "Impactor"));
    const part = batch.parts.find((p) => p.node.name === "Impactor");
    return Array.from(batch.base.subarray(3 * part.vStart, 3 * (part.vStart + part.vCount)));
  });
  const [zero, one, two] = [await drawnAt(0), await drawnAt(1), await drawnAt(2)];
  zero.forEach((x, i) => assert.ok(Math.abs(x - base[i]) < 1e-6, `scale 0 draws the first state (${i})`));
  assert.ok(one.some((x, i) => Math.abs(x - base[i]) > 1e-4), "the impactor has moved half-way through");
  two.forEach((x, i) => assert.ok(Math.abs(x - base[i] - 2 * (one[i] - base[i])) < 1e-4, `scale 2 doubles (${i})`));
  await drawnAt(1);
  assert.deepEqual(problems, []);
});

test("stepping through states draws every state of a fast pass", async () => {
  const drawn = await page.evaluate(async () => {
    const v = await window.QuarvisGltfViewer.ready;
    const pass = document.querySelector(".quarvis-speed input");
    pass.value = "0.2";
    pass.dispatchEvent(new Event("change"));
    document.querySelector(".quarvis-step").click();
    v.setTime(0);
    const times = new Set();
    const render = v.renderer.render.bind(v.renderer);
    v.renderer.render = (s, c) => {
      times.add(v.state.time);
      render(s, c);
    };
    v.setPlaying(true);
    await new Promise((r) => setTimeout(r, 4000));
    v.setPlaying(false);
    v.renderer.render = render;
    document.querySelector(".quarvis-step").click();
    pass.value = "5";
    pass.dispatchEvent(new Event("change"));
    return { times: [...times], keys: v.model.animation.keyTimes };
  });
  const missed = drawn.keys.filter((k) => !drawn.times.some((t) => Math.abs(t - k) < 1e-9));
  assert.deepEqual(missed, [], `${drawn.times.length} frames drawn`);
  assert.deepEqual(problems, []);
});

test("moving frames over the budget are drawn coarser, down to a quarter, then with coarse triangles; finer again inside it; still frames full", async () => {
  const seen = await page.evaluate(async () => {
    const v = await window.QuarvisGltfViewer.ready;
    await v.coarse;
    const full = window.devicePixelRatio;
    const faces = v.batches.find((b) => !b.isLines);
    // Each frame drawn: its pixel ratio, whether it draws the coarse
    // triangles, and whether the triangles drawn are those of its index.
    const frame = () => {
      const geometry = faces.mesh.geometry, coarse = geometry.index === faces.coarse.attribute;
      return { ratio: v.renderer.getPixelRatio() / full, coarse,
               counted: geometry.drawRange.count === (coarse ? faces.coarse.count : faces.drawCount) };
    };
    const watch = async (ms) => {
      const frames = [];
      const render = v.renderer.render.bind(v.renderer);
      v.renderer.render = (s, c) => {
        frames.push(frame());
        render(s, c);
      };
      await new Promise((r) => setTimeout(r, ms));
      v.renderer.render = render;
      return frames;
    };
    v.movingBudget.ms = 0;  // every frame over it
    v.setPlaying(true);
    const over = await watch(3000);
    v.movingBudget.ms = 1e9;  // every frame well inside it
    const inside = await watch(3000);
    v.setPlaying(false);
    v.movingBudget.ms = 80;
    const until = performance.now() + 20000;
    do await new Promise((r) => requestAnimationFrame(r));
    while (!v.shown() && performance.now() < until);
    return { over, inside, still: frame(), share: faces.coarse.indices.length / faces.allIndices.length };
  });
  const close = (a, b) => Math.abs(a - b) < 1e-9;
  const list = (frames) => frames.map((f) => `${f.ratio.toFixed(3)}${f.coarse ? "c" : ""}`).join(" ");
  // The sample's larger parts are simplified to about a quarter; its
  // smallest are drawn whole.
  assert.ok(seen.share > 0.1 && seen.share < 0.6, `coarse triangles: ${seen.share} of all`);
  assert.ok(seen.over.length >= 6, `${seen.over.length} frames drawn over the budget`);
  const last = seen.over.at(-1);
  assert.ok(close(last.ratio, 1 / 4) && last.coarse, `over the budget: ${list(seen.over)}`);
  assert.ok(seen.over.every((f, i) => i === 0 || f.ratio <= seen.over[i - 1].ratio), `coarser only: ${list(seen.over)}`);
  assert.ok(seen.over.every((f) => !f.coarse || close(f.ratio, 1 / 4)), `coarse triangles at a quarter only: ${list(seen.over)}`);
  const back = seen.inside.at(-1);
  assert.ok(close(back.ratio, 1 / 2) && !back.coarse, `inside the budget: ${list(seen.inside)}`);
  assert.ok(seen.inside.every((f) => f.ratio <= 1 / 2 + 1e-9), "never finer than half while moving");
  assert.ok(close(seen.still.ratio, 1) && !seen.still.coarse, `still: ${list([seen.still])}`);
  assert.ok([...seen.over, ...seen.inside, seen.still].every((f) => f.counted), "each index drawn with its own count");
  assert.deepEqual(problems, []);
});

test("the screenshot button saves a PNG of the view", async () => {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click(".quarvis-screenshot")]);
  const file = path.join(artefacts, "gltf-screenshot-button.png");
  await download.saveAs(file);
  const bytes = readFileSync(file);
  assert.deepEqual([...bytes.subarray(1, 4)].map((c) => String.fromCharCode(c)).join(""), "PNG");
  assert.ok(bytes.length > 1000, `${bytes.length} bytes`);
  assert.deepEqual(problems, []);
});

test("a damaged scene file is named with what is wrong, in the scene's place", async () => {
  const folder = path.join(work, "crash_tube_web");
  const good = readFileSync(path.join(folder, "crash_tube.glb"));
  const index = readFileSync(path.join(folder, "index.html"), "utf8");
  const cases = [
    ["not-gltf.glb", Buffer.from("PK\x03\x04 a zip file, not a scene".padEnd(64, ".")), /not-gltf\.glb: not a binary glTF file/],
    ["cut.glb", good.subarray(0, Math.floor(good.length / 2)), /cut\.glb: the file is cut short: \d+ of its \d+ bytes/],
  ];
  for (const [name, bytes, expected] of cases) {
    writeFileSync(path.join(folder, name), bytes);
    writeFileSync(path.join(folder, name + ".html"), index.replaceAll("crash_tube.glb", name));
    const other = await browser.newPage();
    const errors = [];
    other.on("pageerror", (e) => errors.push(e.message));
    await other.goto(`${server.origin}/${name}.html`);
    await other.waitForSelector(".qg-status.qg-error");
    assert.match(await other.textContent(".qg-status"), expected);
    await other.close();
  }
});
