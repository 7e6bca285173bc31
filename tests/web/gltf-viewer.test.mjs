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
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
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

let work, server, browser, page, facts;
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
  server = await startServer(path.join(work, "crash_tube_web"));
  const profile = mkdtempSync(path.join(os.tmpdir(), "quarvis-chromium-"));
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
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

test("the viewer loads the scene and lists every part, groups folded under their part", async () => {
  const listed = await page.$$eval(".qg-parts label", (labels) => labels.map((l) => l.textContent.trim()));
  assert.deepEqual(listed.slice().sort(), facts.names.slice().sort());
  for (const g of facts.groups) {
    const owner = await page.$eval(`.qg-parts label[title]`, () => true).catch(() => false);
    assert.ok(owner, "groups carry their erosion time");
    const foldedUnder = await page.evaluate((name) => {
      const label = [...document.querySelectorAll(".qg-groups label")].find((l) => l.textContent.trim() === name);
      const groups = label?.closest(".qg-groups");
      return groups?.previousElementSibling?.querySelector("label")?.textContent.trim();
    }, g.name);
    assert.equal(foldedUnder, g.owner, g.name);
  }
  assert.deepEqual(problems, []);
});

test("hiding a part hides its groups; All shows everything again", async () => {
  const owner = facts.groups[0].owner;
  await page.evaluate((name) => {
    const label = [...document.querySelectorAll(".qg-parts label")].find((l) => l.textContent.trim() === name);
    label.querySelector("input").click();
  }, owner);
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
  // wall; both are drawn in the one batch of faces.
  for (const name of ["Impactor", "Tube.middle"]) {
    const at = await page.evaluate(async (name) => {
      const v = await window.QuarvisGltfViewer.ready;
      v.setTime(0);
      v.fitAll();
      const node = v.partNodes.find((p) => p.name === name);
      node.geometry.computeBoundingBox();
      const centre = node.geometry.boundingBox.getCenter(node.position.clone()).applyMatrix4(node.matrixWorld).project(v.camera);
      const r = v.renderer.domElement.getBoundingClientRect();
      return { x: r.left + ((centre.x + 1) / 2) * r.width, y: r.top + ((1 - centre.y) / 2) * r.height };
    }, name);
    await page.mouse.move(at.x, at.y);
    assert.equal(await page.$eval(".qg-pointer", (e) => e.textContent), name);
    await page.mouse.down();
    await page.mouse.up();
    const shown = await page.evaluate(async () =>
      Object.fromEntries((await window.QuarvisGltfViewer.ready).partNodes.map((p) => [p.name, p.visible])));
    const ownGroups = facts.groups.filter((g) => g.owner === name).map((g) => g.name);
    for (const [part, visible] of Object.entries(shown))
      assert.equal(visible, part !== name && !ownGroups.includes(part), `${part} after a click on ${name}`);
    await page.mouse.move(at.x, at.y + 1);
    assert.notEqual(await page.$eval(".qg-pointer", (e) => e.textContent), name, "a hidden part is not picked");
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
  await page.getByRole("button", { name: /Play/ }).click();
  await page.waitForTimeout(1500);
  const playing = await page.evaluate(async () => {
    const v = await window.QuarvisGltfViewer.ready;
    const mesh = v.partNodes.find((p) => p.morphTargetInfluences);
    return { time: v.modelTime(), weights: mesh.morphTargetInfluences.slice(), text: document.querySelector(".qg-time").textContent };
  });
  await page.getByRole("button", { name: /Pause/ }).click();
  assert.equal(before, 0);
  assert.ok(playing.time > 0, JSON.stringify(playing));
  assert.ok(playing.weights.some((w, i) => i > 0 && w > 0), "a later frame is weighted");
  assert.match(playing.text, /^t = [0-9.e-]+$/);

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
    const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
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
