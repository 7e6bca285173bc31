// The worker that loads a glTF scene off the page's main thread: reads the
// file, decodes its compressed views, builds the viewer's batches and hands
// them over (transferred, not copied). Messages to the page:
//   { stage, done, total }      progress ("Loading", "Decoding", "Building")
//   { record }                  the scene (build-scene.js)
//   { ids }                     then its parts' ids for picking (ids.js)
//   { unsupported }             a scene for three.js's loader instead
//   { error }                   what went wrong

import { readBytes } from "./read-bytes.js";
import { loadRecord } from "./load-record.js";

self.onmessage = async ({ data }) => {
  const report = (stage, done, total) => self.postMessage({ stage, done, total });
  try {
    const bytes = await readBytes(data.url, (done, total) => report("Loading", done, total));
    const { record, transfer, recoverIds } = await loadRecord(bytes, data.decoderUrl, report);
    self.postMessage({ record }, transfer);
    // The ids for picking while the page makes its first frame.
    const ids = recoverIds();
    self.postMessage({ ids: ids.list }, ids.transfer);
  } catch (e) {
    if (e.name === "Unsupported") self.postMessage({ unsupported: e.message });
    else self.postMessage({ error: String(e.message ?? e) });
  }
};
