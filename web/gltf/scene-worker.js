// The worker that loads a glTF scene off the page's main thread: reads the
// file, decodes its compressed views, builds the viewer's batches and hands
// them over (transferred, not copied). Messages to the page:
//   { stage, done, total }      progress ("Loading", "Decoding", "Building")
//   { record }                  the scene (build-scene.js)
//   { ids }                     its parts' ids for picking (ids.js), when
//                               the page asks with { ids: true }
//   { unsupported }             a scene for three.js's loader instead
//   { error }                   what went wrong

import { readBytes } from "./read-bytes.js";
import { loadRecord } from "./load-record.js";

// The parts' ids, made when the page asks (once its first frame is shown).
let recoverIds = null;

self.onmessage = async ({ data }) => {
  const report = (stage, done, total) => self.postMessage({ stage, done, total });
  try {
    if (data.ids) {
      const ids = recoverIds();
      self.postMessage({ ids: ids.list }, ids.transfer);
      return;
    }
    const bytes = await readBytes(data.url, (done, total) => report("Loading", done, total));
    const loaded = await loadRecord(bytes, data.decoderUrl, report);
    recoverIds = loaded.recoverIds;
    self.postMessage({ record: loaded.record }, loaded.transfer);
  } catch (e) {
    if (e.name === "Unsupported") self.postMessage({ unsupported: e.message });
    else self.postMessage({ error: String(e.message ?? e) });
  }
};
