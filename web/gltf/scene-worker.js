// The worker that loads a glTF scene off the page's main thread: reads the
// file, decodes its compressed views, builds the viewer's batches and hands
// them over (transferred, not copied). Messages to the page:
//   { stage, done, total }      progress ("Loading", "Decoding", "Building")
//   { record }                  the scene (build-scene.js)
//   { ids }                     its parts' ids for picking (ids.js), when
//                               the page asks with { ids: true }
//   { coarse }                  the coarse triangles for moving frames
//                               (coarse.js), when the page asks with
//                               { coarse: SIMPLIFIER_URL }; null: none
//   { unsupported }             a scene for three.js's loader instead
//   { error, of }               what went wrong (of: "ids", "coarse", or
//                               absent while loading)

import { readBytes } from "./read-bytes.js";
import { loadRecord } from "./load-record.js";
import { coarseFaces, keepFaces } from "./coarse.js";

// The parts' ids, made when the page asks (once its first frame is shown),
// and what the coarse triangles are made from.
let recoverIds = null, faces = null;

self.onmessage = async ({ data }) => {
  const report = (stage, done, total) => self.postMessage({ stage, done, total });
  const of = data.ids ? "ids" : data.coarse ? "coarse" : undefined;
  try {
    if (data.ids) {
      const ids = recoverIds();
      self.postMessage({ ids: ids.list }, ids.transfer);
      return;
    }
    if (data.coarse) {
      const kept = faces;
      faces = null;
      if (!kept) return self.postMessage({ coarse: null });
      const { MeshoptSimplifier } = await import(data.coarse);
      await MeshoptSimplifier.ready;
      const coarse = coarseFaces(kept, MeshoptSimplifier);
      self.postMessage({ coarse }, [coarse.indices.buffer, coarse.starts.buffer, coarse.counts.buffer]);
      return;
    }
    const bytes = await readBytes(data.url, (done, total) => report("Loading", done, total));
    const loaded = await loadRecord(bytes, data.decoderUrl, report);
    recoverIds = loaded.recoverIds;
    faces = keepFaces(loaded.record);
    self.postMessage({ record: loaded.record }, loaded.transfer);
  } catch (e) {
    if (e.name === "Unsupported") self.postMessage({ unsupported: e.message });
    else self.postMessage({ error: String(e.message ?? e), of });
  }
};
