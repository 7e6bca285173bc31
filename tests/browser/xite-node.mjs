// X_ITE (npm x_ite-node) set up to run headless under Node.js for the scene
// checks and the scene reader's tests.

import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

// Stand-in for the skia-canvas module the wrapper wants for 2D contexts. Its
// native binary is never downloaded (installs run with ignore-scripts) and
// nothing here is drawn, so a 2D context that accepts and ignores every call
// is enough.
class StandInCanvas {
  constructor(width = 300, height = 150) {
    this.width = width;
    this.height = height;
  }
  getContext() {
    const canvas = this;
    const state = { canvas };
    return new Proxy(state, {
      get(target, key) {
        if (key in target) return target[key];
        if (key === "getImageData" || key === "createImageData")
          return (x, y, w = canvas.width, h = canvas.height) => ({
            width: w,
            height: h,
            data: new Uint8ClampedArray(Math.max(0, w * h * 4)),
          });
        if (key === "measureText") return () => ({ width: 0, actualBoundingBoxAscent: 0, actualBoundingBoxDescent: 0 });
        return () => undefined;
      },
      set(target, key, value) {
        target[key] = value;
        return true;
      },
    });
  }
  toURLSync() {
    return "data:,";
  }
}

// WebGL calls X_ITE makes that the headless GL stand-in of the wrapper lacks.
// Without them the render loop throws from a timer as soon as a geometry is
// rebuilt (for example after an interpolator moved its points).
const MISSING_GL_CALLS = [
  "deleteRenderbuffer",
  "deleteVertexArray",
  "drawArraysInstanced",
  "getBufferSubData",
  "readBuffer",
  "texParameterf",
  "texParameterfv",
  "texSubImage2D",
];

export function loadX3D() {
  const here = path.dirname(fileURLToPath(import.meta.url));
  const require = createRequire(path.join(here, "..", "..", "package.json"));

  // X_ITE defines Float16Array on jsdom's window when missing, but its glTF
  // code names the global directly, which Node.js 20 does not have.
  globalThis.Float16Array ??= Uint16Array;

  let wrapperPath;
  try {
    wrapperPath = require.resolve("x_ite-node");
  } catch {
    throw new Error("x_ite-node is not installed; run 'npm ci' at the repository root");
  }
  const skiaPath = createRequire(wrapperPath).resolve("skia-canvas");
  require.cache[skiaPath] = {
    id: skiaPath,
    filename: skiaPath,
    loaded: true,
    exports: { Canvas: StandInCanvas },
  };

  const X3D = require("x_ite-node");

  // Quarvis writes VRML and X3D XML only. X_ITE tries its file parsers in
  // turn, the XML one (a full DOM parse) before the VRML one; keeping the two
  // needed, VRML first, saves a large VRML file the XML attempt and lets no
  // other format (glTF, OBJ, STL, ...) pass for a scene.
  const { GoldenGate, VRMLParser, XMLParser } = X3D;
  if (GoldenGate?.getParsers && VRMLParser && XMLParser) {
    GoldenGate.removeParsers(...GoldenGate.getParsers());
    GoldenGate.addParsers(VRMLParser, XMLParser);
  }

  const createContext = X3D.Context.create;
  X3D.Context.create = function (...args) {
    const gl = createContext.apply(this, args);
    for (const name of MISSING_GL_CALLS) gl[name] ??= () => undefined;
    gl.getProgramInfoLog ??= () => "";
    gl.getShaderInfoLog ??= () => "";
    return gl;
  };
  return X3D;
}
