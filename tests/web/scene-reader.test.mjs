// The viewer's scene reader (web/quarvis-scene-reader.js): a scene split into
// skeleton and arrays, loaded in X_ITE and filled, must be the scene X_ITE
// reads from the whole text, whatever the chunk sizes; bad arrays give a
// located message.
//
// Usage: node tests/web/scene-reader.test.mjs QUARVIS_EXECUTABLE

import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";
import { mkdtempSync, copyFileSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { loadX3D } from "../browser/xite-node.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.join(here, "..", "..");
const { SceneSplitter, fillSceneArrays } = createRequire(import.meta.url)(path.join(root, "web", "quarvis-scene-reader.js"));

const quarvis = process.argv[2];

const X3D = loadX3D();
const browser = X3D.createBrowser().browser;

function split(bytes, chunkSize, name = "scene") {
  const splitter = new SceneSplitter(name);
  for (let at = 0; at < bytes.length; at += chunkSize) splitter.push(bytes.subarray(at, at + chunkSize));
  return splitter.finish();
}

// X_ITE prints parse problems and carries on; a test fails on any of them.
async function parseQuietly(text) {
  const messages = [];
  const saved = { warn: console.warn, error: console.error };
  console.warn = console.error = (...args) => messages.push(args.join(" "));
  try {
    const scene = await browser.createX3DFromString(text);
    return { scene, messages };
  } finally {
    Object.assign(console, saved);
  }
}

async function sceneText(scene) {
  return scene.encoding === "XML" ? scene.toXMLString() : scene.toVRMLString();
}

// Loads the text whole and through the reader in chunks of each size; the
// scenes X_ITE builds must print the same.
async function assertSameScene(bytes, chunkSizes) {
  const whole = await parseQuietly(new TextDecoder().decode(bytes));
  assert.deepEqual(whole.messages, []);
  const expected = await sceneText(whole.scene);
  for (const size of chunkSizes) {
    const parts = split(bytes, size);
    const loaded = await parseQuietly(parts.skeleton);
    assert.deepEqual(loaded.messages, [], `chunks of ${size}`);
    fillSceneArrays(loaded.scene, parts.arrays, X3D.X3DConstants);
    assert.equal(await sceneText(loaded.scene), expected, `chunks of ${size}`);
  }
}

const encoder = new TextEncoder();

// Arrays in every written form, and look-alikes the reader must leave alone:
// a comment and a string that read "point [", a 2D texture coordinate's
// point, a script field named keyValue.
const VRML_FIXTURE = `#VRML V2.0 utf8
# point [ 1 2 3 ]
DEF Mover Script {
  field MFVec3f keyValue [ 7 8 9 ]
  url "javascript: function f() { var s = 'point [ 4 5 6 ]'; }"
}
Shape {
  geometry IndexedFaceSet {
    coord DEF C Coordinate { point [ 0 0 0, 1 0 0 # a comment inside
      1,1,0 .5 +2 -1e-3, 1.2345678901234567 3.4028235e38 1E5
      0.1 0.2 0.3 ] }
    coordIndex [ 0, 1, 2, -1
      3 2 1 -1 ]
    texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] }
  }
}
DEF M CoordinateInterpolator {
  key [ 0 1 ]
  keyValue [ 0 0 0 1 1 1, 2 2 2 3 3 3 ]
}
Shape { geometry IndexedLineSet { coord Coordinate { point [] } coordIndex [] } }
`;

const X3D_FIXTURE = `<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE X3D PUBLIC "ISO//Web3D//DTD X3D 3.0//EN" "http://www.web3d.org/specifications/x3d-3.0.dtd">
<X3D profile='Immersive' version='3.0'>
  <Scene>
    <!-- <Coordinate point='1 2 3'/> -->
    <Shape>
      <IndexedFaceSet coordIndex="0 1 2 -1,
        3 2 1 -1">
        <Coordinate DEF="C" point='0 0 0, 1 0 0
          1 1 0, .5 +2 -1e-3'/>
        <TextureCoordinate point="0 0 1 0 1 1"/>
      </IndexedFaceSet>
    </Shape>
    <CoordinateInterpolator DEF='M' key='0 1' keyValue='0 0 0 1 1 1 2 2 2 3 3 3'/>
    <Script DEF='S'><![CDATA[
ecmascript: function f() { return "<Coordinate point='9 9 9'/>"; }
]]></Script>
  </Scene>
</X3D>
`;

test("fixtures load as X_ITE reads the whole text, in chunks of any size", async () => {
  for (const fixture of [VRML_FIXTURE, X3D_FIXTURE]) {
    await assertSameScene(encoder.encode(fixture), [1, 3, 64, 1 << 20]);
  }
});

test("the skeleton keeps look-alike arrays and replaces only the bulk ones", () => {
  const parts = split(encoder.encode(VRML_FIXTURE), 5);
  assert.equal(parts.format, "vrml");
  assert.deepEqual(
    parts.arrays.map((a) => [a.kind, a.data.length]),
    [["vec3", 18], ["int32", 8], ["vec3", 12], ["vec3", 0], ["int32", 0]],
  );
  assert.match(parts.skeleton, /# point \[ 1 2 3 \]/);
  assert.match(parts.skeleton, /keyValue \[ 7 8 9 \]/);
  assert.match(parts.skeleton, /'point \[ 4 5 6 \]'/);
  assert.match(parts.skeleton, /TextureCoordinate \{ point \[ 0 0, 1 0, 1 1, 0 1 \] \}/);
  assert.doesNotMatch(parts.skeleton, /1\.2345678901234567/);
  // The numbers as X_ITE would store them: correctly rounded, then float32.
  assert.deepEqual(
    Array.from(parts.arrays[0].data),
    [0, 0, 0, 1, 0, 0, 1, 1, 0, 0.5, 2, -1e-3, 1.2345678901234567, 3.4028235e38, 1e5, 0.1, 0.2, 0.3].map(Math.fround),
  );

  const xml = split(encoder.encode(X3D_FIXTURE), 7);
  assert.equal(xml.format, "x3d");
  assert.deepEqual(
    xml.arrays.map((a) => [a.kind, a.data.length]),
    [["int32", 8], ["vec3", 12], ["vec3", 12]],
  );
  assert.match(xml.skeleton, /<!-- <Coordinate point='1 2 3'\/> -->/);
  assert.match(xml.skeleton, /<TextureCoordinate point="0 0 1 0 1 1"\/>/);
  assert.match(xml.skeleton, /"<Coordinate point='9 9 9'\/>"/);
});

test("bad scenes are refused with the file, the line and what was found", () => {
  const cases = [
    ["#VRML V2.0 utf8\nCoordinate { point [\n 1 2 x ] }\n", "s.wrl, line 3: expected a number, found 'x'"],
    ["#VRML V2.0 utf8\nIndexedFaceSet { coordIndex [ 0 1\n 1.5 ] }\n", "s.wrl, line 3: expected an integer, found '1.5'"],
    ["#VRML V2.0 utf8\nIndexedFaceSet { coordIndex [ 0 1 9999999999 ] }\n", "s.wrl, line 2: expected an integer, found '9999999999'"],
    ["#VRML V2.0 utf8\nCoordinate { point [ 1 2 3 4 ] }\n", "s.wrl, line 2: expected three numbers per point, found 4 numbers"],
    ["#VRML V2.0 utf8\nCoordinate { point [ 1 2 3\n", "s.wrl, line 3: expected the end of the array, found the end of the file"],
    ["<X3D><Scene><Coordinate point='1 2 3,4 5'/></Scene></X3D>", "s.wrl, line 1: expected three numbers per point, found 5 numbers"],
    ["<X3D><Scene><Coordinate point=1/></Scene></X3D>", "s.wrl, line 1: expected a quoted attribute value, found '1'"],
    ["", "s.wrl, line 1: expected a VRML or X3D scene, found an empty file"],
    ["\n\nPK\u0003\u0004", "s.wrl, line 3: expected a VRML ('#VRML V2.0 utf8') or X3D ('<?xml', '<X3D') scene, found 'P'"],
  ];
  for (const [text, message] of cases) {
    for (const size of [2, 1 << 20]) {
      assert.throws(() => split(encoder.encode(text), size, "s.wrl"), { message }, `${JSON.stringify(text)} in chunks of ${size}`);
    }
  }
});

test("an array with no node to take it is reported", async () => {
  const parts = split(encoder.encode("#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coordIndex [ 0 1 2 ] } }\n"), 8);
  const { scene } = await parseQuietly(parts.skeleton);
  parts.arrays.push({ kind: "vec3", data: new Float32Array(3) });
  assert.throws(() => fillSceneArrays(scene, parts.arrays, X3D.X3DConstants), /1 of 2/);
});

test("the bundled sample's VRML and X3D scenes", { skip: !quarvis && "no quarvis executable given" }, async () => {
  const work = mkdtempSync(path.join(tmpdir(), "quarvis-reader-"));
  try {
    for (const name of ["crash_tube.dyn", "crash_tube.tme"]) {
      copyFileSync(path.join(root, "samples", "crash_tube", name), path.join(work, name));
    }
    const deck = path.join(work, "crash_tube.dyn");
    const history = path.join(work, "crash_tube.tme");
    for (const format of ["vrml", "x3d"]) {
      execFileSync(quarvis, ["convert", deck, "--history", history, "--format", format], { stdio: "ignore" });
      const file = path.join(work, format === "vrml" ? "crash_tube.wrl" : "crash_tube.x3d");
      await assertSameScene(new Uint8Array(readFileSync(file)), [4099]);
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});
