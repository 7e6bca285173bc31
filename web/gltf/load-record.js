// From a .glb's bytes to the viewer's record: the container, the decoded
// views, the batches. Runs in the worker, or on the page when no worker
// can start. report(stage, done, total) tells the progress.

import { bufferViews, parseGlb } from "./glb.js";
import { buildScene } from "./build-scene.js";

export async function loadRecord(bytes, decoderUrl, report) {
  const { json, bin } = parseGlb(bytes);
  let decoder = null;
  if ((json.extensionsUsed ?? []).includes("EXT_meshopt_compression")) {
    report("Decoding", 0, 1);
    decoder = (await import(decoderUrl)).MeshoptDecoder;
    await decoder.ready;
  }
  const views = bufferViews(json, bin, decoder);
  report("Building", 0, 1);
  return buildScene(json, views, (done, total) => {
    if (done % 64 === 0 || done === total) report("Building", done, total);
  });
}
