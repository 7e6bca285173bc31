#!/usr/bin/env node
// Loads Quarvis scenes (.wrl VRML 2.0, .x3d X3D XML) in X_ITE, an
// independent X3D/VRML browser running headless under Node.js, and reports
// what a viewer would trip over:
//   load       the file parses, X_ITE prints no error or warning, every ROUTE
//              written in the file exists in the loaded scene;
//   structure  viewpoints, clock and global scripts exist with the right node
//              types; InputData's part list matches the parts in the scene and
//              every part has its switch, collision, touch sensor, coordinate,
//              scripts, interpolator (dynamic scenes) and routes;
//   scripts    (--script-checks) events sent through the touch sensors and the
//              clock come out of the scripts, switches and coordinates as a
//              viewer would see them.
//
// Usage: node tests/browser/check-scene.mjs [--expect-parts N] [--script-checks]
//                                          [--timeout SECONDS] [--verbose] FILE...
// Exit status: 0 all files pass, 1 some file fails, 2 bad command line or
// X_ITE cannot be set up.

import { loadX3D } from "./xite-node.mjs";
import { readFileSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { parseArgs } from "node:util";

const out = (line) => process.stdout.write(line + "\n");
const err = (line) => process.stderr.write(line + "\n");

const USAGE =
  "usage: node tests/browser/check-scene.mjs [--expect-parts N] [--script-checks] " +
  "[--timeout SECONDS] [--verbose] FILE...";

// ---------------------------------------------------------------- arguments

function readArguments() {
  let parsed;
  try {
    parsed = parseArgs({
      allowPositionals: true,
      options: {
        "expect-parts": { type: "string" },
        "script-checks": { type: "boolean", default: false },
        timeout: { type: "string", default: "120" },
        verbose: { type: "boolean", short: "v", default: false },
        help: { type: "boolean", short: "h", default: false },
      },
    });
  } catch (error) {
    err(`check-scene: ${error.message}`);
    err(USAGE);
    process.exit(2);
  }
  const { values, positionals } = parsed;
  if (values.help) {
    out(USAGE);
    process.exit(0);
  }
  if (positionals.length === 0) {
    err("check-scene: no scene file given");
    err(USAGE);
    process.exit(2);
  }
  let expectedPartCount = null;
  if (values["expect-parts"] !== undefined) {
    if (!/^\d+$/.test(values["expect-parts"])) {
      err(`check-scene: --expect-parts needs a whole number, got '${values["expect-parts"]}'`);
      process.exit(2);
    }
    expectedPartCount = Number(values["expect-parts"]);
  }
  const timeout = Number(values.timeout);
  if (!(timeout > 0)) {
    err(`check-scene: --timeout needs a positive number of seconds, got '${values.timeout}'`);
    process.exit(2);
  }
  return {
    files: positionals,
    expectedPartCount,
    scriptChecks: values["script-checks"],
    timeoutMs: timeout * 1000,
    verbose: values.verbose,
  };
}

// ------------------------------------------------------ X_ITE under Node.js

// Everything X_ITE prints while a file is checked. X_ITE reports parse
// errors, unknown nodes, bad routes and script exceptions on the console and
// carries on, so these messages are the main source of load problems.
const consoleLog = [];
let captureVerbose = false;

function captureConsole() {
  for (const level of ["error", "warn", "log", "info", "debug", "trace"]) {
    console[level] = (...args) => {
      const text = args
        .map((a) => (a instanceof Error ? a.stack || String(a) : typeof a === "string" ? a : safeString(a)))
        .join(" ");
      consoleLog.push({ level, text });
      if (captureVerbose) err(`  [x_ite ${level}] ${text}`);
    };
  }
}

function safeString(value) {
  try {
    return String(value);
  } catch {
    return Object.prototype.toString.call(value);
  }
}

// ------------------------------------------------------------ file reading

// VRML text without comments and with string contents blanked, so ROUTE
// statements and node names inside script source or comments are not seen.
function stripVrml(text) {
  return text.replace(/"(?:[^"\\]|\\[\s\S])*"?|#[^\n\r]*/g, (m) => (m[0] === '"' ? '""' : ""));
}

// Reads a scene file as text: its encoding, the ROUTE statements it writes
// and whether it holds interpolators (a dynamic scene). X3D files go through
// jsdom's XML parser, which names the line and column of a malformed file
// where X_ITE only says it found no handler for it.
function readSceneText(file) {
  const text = readFileSync(file, "utf8");
  const head = text.replace(/^\uFEFF/, "").trimStart();
  if (head.startsWith("<")) {
    const doc = new window.DOMParser().parseFromString(text, "application/xml");
    const parseError = doc.getElementsByTagName("parsererror")[0];
    if (parseError) return { error: `malformed XML at ${parseError.textContent.trim()}` };
    const routes = Array.from(doc.getElementsByTagName("ROUTE"))
      .filter((route) => !route.closest("ProtoBody"))
      .map((route) => ["fromNode", "fromField", "toNode", "toField"].map((a) => route.getAttribute(a)));
    return {
      encoding: "X3D",
      routes,
      dynamic: doc.getElementsByTagName("CoordinateInterpolator").length > 0,
    };
  }
  if (!head.startsWith("#VRML V2.0 utf8")) return { error: "file starts neither with '#VRML V2.0 utf8' nor with XML" };
  const stripped = stripVrml(text);
  const routes = [];
  for (const m of stripped.matchAll(/\bROUTE\s+([^\s.]+)\s*\.\s*(\S+)\s+TO\s+([^\s.]+)\s*\.\s*(\S+)/g))
    routes.push([m[1], m[2], m[3], m[4]]);
  return { encoding: "VRML", routes, dynamic: /\bCoordinateInterpolator\b/.test(stripped) };
}

// ------------------------------------------------------------ scene access

// Field names as routes name them: "set_point", "point" and "point_changed"
// are the same inputOutput field.
function fieldKey(name) {
  return String(name).replace(/^set_/, "").replace(/_changed$/, "");
}

function routeKey([fromNode, fromField, toNode, toField]) {
  return `${fromNode}.${fieldKey(fromField)} TO ${toNode}.${fieldKey(toField)}`;
}

function routeText([fromNode, fromField, toNode, toField]) {
  return `ROUTE ${fromNode}.${fromField} TO ${toNode}.${toField}`;
}

function namedNode(scene, name) {
  try {
    return scene.getNamedNode(name);
  } catch {
    return null;
  }
}

function sceneRoutes(scene) {
  return Array.from(scene.routes, (route) => [
    route.sourceNode.getNodeName(),
    route.sourceField,
    route.destinationNode.getNodeName(),
    route.destinationField,
  ]);
}

// Routes of a that no route of b matches, each route of b matching once.
function missingFrom(a, b) {
  const counts = new Map();
  for (const route of b) counts.set(routeKey(route), (counts.get(routeKey(route)) ?? 0) + 1);
  const missing = [];
  for (const route of a) {
    const key = routeKey(route);
    const n = counts.get(key) ?? 0;
    if (n === 0) missing.push(route);
    else counts.set(key, n - 1);
  }
  return missing;
}

const VIEWPOINTS = ["Normal", "Front", "Rear", "Top", "Bottom", "Right_Side", "Left_Side"];
const GLOBAL_NODES = [
  ...VIEWPOINTS.map((name) => [name, "Viewpoint"]),
  ["Clock", "TimeSensor"],
  ["ClockControl", "Script"],
  ["ViewPartName", "Script"],
  ["TouchControl", "Script"],
  ["InputData", "Script"],
];
// In VRML the pointer-sensitive group is a Collision N_Detect; in X3D it is a
// Transform named N itself.
const PART_NODES = [
  ["_BodySwitch", "Switch"],
  ["_BodyTouch", "TouchSensor"],
  ["_Coordinate", "Coordinate"],
  ["_TextVisible", "Script"],
  ["_BodyVisible", "Script"],
];

// The routes one part needs; deletion routes only for parts with a deletion
// script.
function partRoutes(n, dynamic, hasDelete) {
  const routes = [];
  if (dynamic) {
    routes.push(["ClockControl", "fraction_changed", `${n}_Morph`, "set_fraction"]);
    routes.push([`${n}_Morph`, "value_changed", `${n}_Coordinate`, "set_point"]);
  }
  if (hasDelete) {
    routes.push(["ClockControl", "fraction_changed", `${n}_DELETE`, "set_fraction"]);
    routes.push([`${n}_DELETE`, "output", `${n}_BodySwitch`, "whichChoice"]);
  }
  routes.push([`${n}_BodyTouch`, "isOver", `${n}_TextVisible`, "isOver"]);
  routes.push([`${n}_TextVisible`, "partName", "ViewPartName", "partName"]);
  routes.push(["TouchControl", "enabled", `${n}_BodyTouch`, "set_enabled"]);
  routes.push([`${n}_BodyTouch`, "touchTime", `${n}_BodyVisible`, "touchTime"]);
  routes.push([`${n}_BodyVisible`, "output", `${n}_BodySwitch`, "whichChoice"]);
  return routes;
}

function closeTo(a, b) {
  return Math.abs(a - b) <= 1e-5 * Math.max(1, Math.abs(a), Math.abs(b));
}

function vecText(v) {
  return `${v.x} ${v.y} ${v.z}`;
}

// --------------------------------------------------------------- the checks

class FileCheck {
  constructor(browser, X3D, file, options) {
    this.browser = browser;
    this.X3D = X3D;
    this.file = file;
    this.options = options;
    this.problems = [];
    this.facts = [];
  }

  // Runs one stage of the checks; --verbose prints how long it took.
  async stage(name, body) {
    const started = performance.now();
    const result = await body();
    if (this.options.verbose) err(`  ${name}: ${((performance.now() - started) / 1000).toFixed(2)} s`);
    return result;
  }

  problem(text) {
    if (!this.problems.includes(text)) this.problems.push(text);
  }

  // X_ITE console output since `mark` that counts as a problem.
  // X_ITE often prints a load failure twice, once wrapped in "Couldn't load
  // URL"; a message already contained in an earlier one is left out.
  consoleProblems(mark, stage) {
    const reported = [];
    for (const { level, text } of consoleLog.slice(mark)) {
      if (level !== "error" && level !== "warn") continue;
      const message = tidy(text);
      if (reported.some((earlier) => earlier.includes(message.replace(/^Error: /, "")))) continue;
      reported.push(message);
      this.problem(`X_ITE ${level} during ${stage}: ${message}`);
    }
  }

  async run() {
    let source;
    try {
      source = readSceneText(this.file);
    } catch (error) {
      this.problem(`cannot read file: ${error.message}`);
      return;
    }
    if (source.error) {
      this.problem(source.error);
      return;
    }
    this.source = source;

    const scene = await this.stage("load", () => this.load());
    if (!scene) return;
    this.scene = scene;

    const parts = await this.stage("structure", () => {
      this.checkRoutes();
      return this.checkStructure();
    });
    this.facts.push(source.encoding, plural(parts.length, "part"), plural(scene.routes.length, "route"));
    if (source.dynamic) this.facts.push("dynamic");

    if (this.options.scriptChecks) {
      if (this.problems.length) {
        this.problem("script checks skipped: the scene failed the load or structure checks");
        return;
      }
      const mark = consoleLog.length;
      await this.stage("scripts", () => this.checkScripts(parts));
      this.consoleProblems(mark, "script checks");
    }
  }

  async load() {
    const { browser, X3D } = this;
    const url = pathToFileURL(path.resolve(this.file)).href;
    const mark = consoleLog.length;
    let failure = null;
    try {
      await browser.loadURL(new X3D.MFString(url));
    } catch (error) {
      failure = error;
    }
    // Scripts run initialize() while the scene is set up; one frame lets
    // their first events settle.
    if (!failure) {
      browser.beginUpdate();
      await browser.nextFrame();
    }
    this.consoleProblems(mark, "load");
    if (failure) {
      if (!this.problems.length) this.problem(`X_ITE could not load the file: ${tidy(String(failure))}`);
      return null;
    }
    const scene = browser.currentScene;
    if (!scene || scene.worldURL !== url) {
      this.problem("X_ITE did not make the file its current scene");
      return null;
    }
    return scene;
  }

  checkRoutes() {
    const written = this.source.routes;
    const loaded = sceneRoutes(this.scene);
    for (const route of missingFrom(written, loaded)) this.problem(`route not established in the scene: ${routeText(route)}`);
    for (const route of missingFrom(loaded, written))
      this.problem(`scene has a route the file does not write: ${routeText(route)}`);
  }

  requireNode(name, type, why = "") {
    const node = namedNode(this.scene, name);
    if (!node) {
      this.problem(`missing DEF ${name}${why}`);
      return null;
    }
    const actual = node.getNodeTypeName();
    if (actual !== type) {
      this.problem(`DEF ${name} is a ${actual}, expected a ${type}`);
      return null;
    }
    return node;
  }

  // Checks names, node types, InputData's part list, interpolator sizes and
  // the routes each part needs. Returns the parts found, each with its nodes.
  checkStructure() {
    const { scene, source } = this;
    for (const [name, type] of GLOBAL_NODES) this.requireNode(name, type);

    const inputData = namedNode(scene, "InputData");
    let listed = [];
    if (inputData?.getNodeTypeName() === "Script") {
      let count = null;
      try {
        count = inputData.numberOfParts;
        listed = Array.from(inputData.partName, String);
      } catch (error) {
        this.problem(`InputData lacks numberOfParts or partName: ${error.message}`);
      }
      if (count !== null) {
        if (count !== listed.length)
          this.problem(`InputData numberOfParts is ${count} but partName lists ${listed.length} names`);
        if (this.options.expectedPartCount !== null && count !== this.options.expectedPartCount)
          this.problem(`InputData numberOfParts is ${count}, expected ${this.options.expectedPartCount}`);
      }
    }
    const seen = new Set();
    for (const name of listed) {
      if (seen.has(name)) this.problem(`InputData partName lists '${name}' twice`);
      seen.add(name);
    }

    // Every part switch in the scene must be one InputData lists.
    for (const node of scene.namedNodes) {
      const name = node.getNodeName();
      const m = /^(.*)_BodySwitch$/.exec(name);
      if (m && !seen.has(m[1])) this.problem(`part '${m[1]}' (DEF ${name}) is not listed in InputData partName`);
    }

    const expectedRoutes = [["Clock", "fraction_changed", "ClockControl", "set_fraction"]];
    const parts = [];
    for (const n of seen) {
      const part = { name: n };
      for (const [suffix, type] of PART_NODES) part[suffix] = this.requireNode(n + suffix, type);
      if (source.encoding === "VRML") this.requireNode(`${n}_Detect`, "Collision");
      else this.requireNode(n, "Transform");
      if (source.dynamic) {
        part.morph = this.requireNode(`${n}_Morph`, "CoordinateInterpolator", " (the scene is dynamic)");
        if (part.morph && part._Coordinate) this.checkMorphSize(part);
      } else if (namedNode(scene, `${n}_Morph`)) {
        this.problem(`DEF ${n}_Morph in a scene without interpolators`);
      }
      part.del = namedNode(scene, `${n}_DELETE`);
      if (part.del) {
        // A static VRML scene carries the deletion scripts too, with nothing
        // routed to or from them.
        if (source.encoding !== "VRML") this.problem(`DEF ${n}_DELETE in an X3D scene, which has no deletion scripts`);
        else this.requireNode(`${n}_DELETE`, "Script");
      }
      expectedRoutes.push(...partRoutes(n, source.dynamic, Boolean(part.del) && source.dynamic));
      parts.push(part);
    }

    for (const route of missingFrom(expectedRoutes, sceneRoutes(scene))) this.problem(`missing ${routeText(route)}`);
    return parts;
  }

  checkMorphSize(part) {
    const keys = part.morph.key.length;
    const values = part.morph.keyValue.length;
    const points = part._Coordinate.point.length;
    if (keys === 0) this.problem(`${part.name}_Morph has no keys`);
    else if (values !== keys * points)
      this.problem(
        `${part.name}_Morph has ${keys} keys and ${values} key values, ` +
          `but ${part.name}_Coordinate has ${points} points (expected ${keys * points} values)`,
      );
    for (let i = 1; i < keys; ++i)
      if (part.morph.key[i] < part.morph.key[i - 1]) {
        this.problem(`${part.name}_Morph keys decrease at index ${i}`);
        break;
      }
  }

  // Sends an event into the scene and lets it propagate through the routes.
  // Output fields (a touch sensor's isOver, the clock's fraction_changed)
  // are set through their field objects, as if the sensor had fired.
  async send(events) {
    for (const [node, field, value] of events) node.getField(field).setValue(value);
    await this.browser.nextFrame();
  }

  async checkScripts(parts) {
    const { scene, browser } = this;
    const viewPartName = namedNode(scene, "ViewPartName");
    const clock = namedNode(scene, "Clock");
    const clockControl = namedNode(scene, "ClockControl");

    // Pointing at a part makes its TextVisible script name it, leaving it
    // clears the name: every part at once, each script read directly.
    for (const [over, name] of [
      [true, (part) => part.name],
      [false, () => ""],
    ]) {
      await this.send(parts.map((part) => [part._BodyTouch, "isOver", over]));
      for (const part of parts) {
        const actual = part._TextVisible.partName;
        if (actual !== name(part))
          this.problem(
            `isOver ${over ? "TRUE" : "FALSE"} on ${part.name}_BodyTouch: ` +
              `${part.name}_TextVisible.partName is '${actual}', expected '${name(part)}'`,
          );
      }
    }

    // The name reaches ViewPartName; one part at a time, so for a sample of
    // parts (the routes of all of them are checked with the structure).
    for (const i of spread(parts.length, 10)) {
      const part = parts[i];
      for (const [over, expected] of [
        [true, part.name],
        [false, ""],
      ]) {
        await this.send([[part._BodyTouch, "isOver", over]]);
        if (viewPartName.PartNameText !== expected)
          this.problem(
            `isOver ${over ? "TRUE" : "FALSE"} on ${part.name}_BodyTouch: ViewPartName.PartNameText is ` +
              `'${viewPartName.PartNameText}', expected '${expected}'`,
          );
      }
    }

    // Clicking a part hides it, clicking again shows it.
    for (const expected of [1, 0]) {
      await this.send(parts.map((part) => [part._BodyTouch, "touchTime", browser.currentTime]));
      for (const part of parts) {
        const actual = part._BodySwitch.whichChoice;
        if (actual !== expected)
          this.problem(
            `touchTime on ${part.name}_BodyTouch (click ${2 - expected}): ` +
              `${part.name}_BodySwitch.whichChoice is ${actual}, expected ${expected}`,
          );
      }
    }

    // The clock's fraction passes through ClockControl, reversed on request.
    const fractionCases = [
      [false, 0.25, 0.25],
      [true, 0.25, 0.75],
      [false, 0.25, 0.25],
    ];
    for (const [reverse, fraction, expected] of fractionCases) {
      await this.send([[clockControl, "IsReverse", reverse]]);
      await this.send([[clock, "fraction_changed", fraction]]);
      const actual = clockControl.fraction_changed;
      if (!closeTo(actual, expected))
        this.problem(
          `ClockControl with IsReverse ${reverse ? "TRUE" : "FALSE"}: fraction ${fraction} ` +
            `gave fraction_changed ${actual}, expected ${expected}`,
        );
    }

    if (this.source.dynamic) await this.checkMorphs(parts);
    await this.checkDeletes(parts);
  }

  // At a key's fraction every part's coordinates equal that key's values.
  async checkMorphs(parts) {
    const clock = namedNode(this.scene, "Clock");
    const morphing = parts.filter((part) => part.morph);
    const fractions = new Set();
    for (const part of morphing) for (const i of sampleKeys(part.morph.key)) fractions.add(part.morph.key[i]);

    for (const fraction of [...fractions].sort((a, b) => a - b)) {
      await this.send([[clock, "fraction_changed", fraction]]);
      for (const part of morphing) {
        const keys = Array.from(part.morph.key);
        const k = keys.indexOf(fraction);
        if (k < 0 || keys.lastIndexOf(fraction) !== k) continue; // not one of its keys, or an ambiguous one
        const point = part._Coordinate.point;
        const keyValue = part.morph.keyValue;
        const count = point.length;
        for (let i = 0; i < count; ++i) {
          const want = keyValue[k * count + i];
          const got = point[i];
          if (!closeTo(got.x, want.x) || !closeTo(got.y, want.y) || !closeTo(got.z, want.z)) {
            this.problem(
              `clock fraction ${fraction} (key ${k}): ${part.name}_Coordinate point ${i} is ` +
                `${vecText(got)}, expected ${vecText(want)}`,
            );
            break;
          }
        }
      }
    }
  }

  // A part with a deletion script is shown up to its deletion fraction and
  // hidden after it. Each script gets a fraction just below, just above and
  // again below its own deletion fraction, all parts in the same frame; the
  // clock's route to these scripts is checked with the structure, and going
  // through the clock here would move every part's geometry each frame.
  async checkDeletes(parts) {
    const deleting = this.source.dynamic ? parts.filter((part) => part.del) : [];
    if (!deleting.length) return;
    const step = 1e-3;
    const cases = [
      [-step, 0, "below"],
      [step, 1, "above"],
      [-step, 0, "back below"],
    ];
    for (const [offset, expected, where] of cases) {
      const sent = [];
      for (const part of deleting) {
        const fraction = part.del.deleteFraction + offset;
        if (fraction >= 0 && fraction <= 1) sent.push([part, fraction]);
      }
      await this.send(sent.map(([part, fraction]) => [part.del, "set_fraction", fraction]));
      for (const [part, fraction] of sent) {
        const actual = part._BodySwitch.whichChoice;
        if (actual !== expected)
          this.problem(
            `set_fraction ${fraction.toFixed(4)} (${where} deleteFraction ${part.del.deleteFraction}) on ` +
              `${part.name}_DELETE: ${part.name}_BodySwitch.whichChoice is ${actual}, expected ${expected}`,
          );
      }
    }
  }
}

function plural(count, noun) {
  return `${count} ${noun}${count === 1 ? "" : "s"}`;
}

// First, last and a few evenly spaced key indices, skipping keys that repeat
// (where the interpolator's value is ambiguous).
function sampleKeys(key, wanted = 5) {
  const n = key.length;
  return spread(n, wanted).filter((i) => (i === 0 || key[i - 1] !== key[i]) && (i === n - 1 || key[i + 1] !== key[i]));
}

// Up to `wanted` evenly spaced indices into n items, first and last included.
function spread(n, wanted) {
  const indices = new Set();
  for (let s = 0; s < wanted && n > 0; ++s) indices.add(Math.round((s * (n - 1)) / Math.max(1, wanted - 1)));
  return [...indices];
}

// X_ITE frames parse errors in rows of asterisks and appends stack frames;
// keep the message.
function tidy(text) {
  return text
    .split("\n")
    .filter((line) => !/^\*+$/.test(line.trim()) && !/^at /.test(line.trim()))
    .join("\n")
    .replace(/\n{2,}/g, "\n")
    .trim()
    .replace(/\n/g, "\n      ");
}

// --------------------------------------------------------------------- main

async function main() {
  const options = readArguments();
  captureVerbose = options.verbose;
  captureConsole();

  let current = null;
  const internalError = (kind) => (error) => {
    const text = `X_ITE ${kind}: ${tidy(error?.stack || String(error))}`;
    if (current) current.problem(text);
    else err(`check-scene: ${text}`);
  };
  process.on("uncaughtException", internalError("exception"));
  process.on("unhandledRejection", internalError("unhandled rejection"));

  let X3D, browser;
  try {
    X3D = loadX3D();
    browser = X3D.createBrowser().browser;
    // The wrapper turns loading of url objects off; scripts need it on.
    browser.setBrowserOption("LoadUrlObjects", true);
    // X_ITE skips frames that come sooner than its frame-rate cap (80 per
    // second); nothing is shown here, so let every frame through.
    browser.setBrowserOption("MaximumFrameRate", 1e6);
  } catch (error) {
    err(`check-scene: cannot set up X_ITE: ${error.message || error}`);
    process.exit(2);
  }

  let passed = 0;
  let failed = 0;
  let timedOut = false;
  for (const file of options.files) {
    if (timedOut) {
      // The timed-out checks may still be running in this browser.
      ++failed;
      out(`FAIL ${file}\n  - not checked: an earlier file timed out`);
      continue;
    }
    const check = new FileCheck(browser, X3D, file, options);
    current = check;
    const started = performance.now();
    let timer;
    const timeout = new Promise((resolve) => {
      timer = setTimeout(() => resolve("timeout"), options.timeoutMs);
    });
    try {
      const result = await Promise.race([check.run(), timeout]);
      if (result === "timeout") {
        timedOut = true;
        check.problem(`checks did not finish within ${options.timeoutMs / 1000} s`);
      }
    } catch (error) {
      check.problem(`checker error: ${error.stack || error}`);
    } finally {
      clearTimeout(timer);
    }
    const seconds = ((performance.now() - started) / 1000).toFixed(2);
    const facts = [...check.facts, `${seconds} s`].join(", ");
    if (check.problems.length === 0) {
      ++passed;
      out(`ok   ${file} (${facts})`);
    } else {
      ++failed;
      out(`FAIL ${file} (${facts})`);
      for (const problem of check.problems) out(`  - ${problem}`);
    }
    current = null;
  }

  out(`scene check: ${passed} of ${options.files.length} files passed${failed ? `, ${failed} failed` : ""}`);
  try {
    browser.dispose();
  } catch {
    // The process ends next anyway.
  }
  process.exit(failed ? 1 : 0);
}

await main();
