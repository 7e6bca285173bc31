// Loads a glTF scene for the viewer off the main thread: a worker reads,
// decodes and builds it (scene-worker.js). Where no worker can start (a
// page opened from a file in some browsers), the same steps run on the
// page. Resolves with { record, ids, coarse } or { unsupported } (a scene
// for three.js's loader); ids() makes the parts' ids for picking (a promise
// of attachIds's list), asked for once the first frame is shown: recovering
// a compact scene's takes a while; coarse(simplifierUrl) then the coarse
// triangles for moving frames (a promise of coarse.js's record, or null
// where there are none). onProgress(stage, done, total).

import { readBytes } from "./read-bytes.js";

function inWorker(url, decoderUrl, onProgress) {
  return new Promise((resolve, reject) => {
    let worker;
    try {
      worker = new Worker(new URL("./scene-worker.js", import.meta.url), { type: "module" });
    } catch {
      resolve(null);
      return;
    }
    let heard = false, record = false;
    // The page's questions once the record is there, and their answers;
    // the worker ends with the last (the coarse triangles).
    const asked = {};
    const ask = (of, message) => {
      asked[of] = {};
      const answer = new Promise((done, failed) => Object.assign(asked[of], { done, failed }));
      worker.postMessage(message);
      return answer;
    };
    const ids = () => ask("ids", { ids: true });
    const coarse = (simplifierUrl) => ask("coarse", { coarse: simplifierUrl });
    const failAsked = (message) => {
      for (const of of Object.keys(asked)) asked[of].failed(new Error(message));
    };
    worker.onmessage = ({ data }) => {
      heard = true;
      if (data.stage) return onProgress(data.stage, data.done, data.total);
      if (data.record) {
        record = true;
        return resolve({ record: data.record, ids, coarse });
      }
      if (data.ids) return asked.ids?.done(data.ids);
      if ("coarse" in data) {
        worker.terminate();
        return asked.coarse?.done(data.coarse);
      }
      if (data.error && data.of) {
        if (data.of === "coarse") worker.terminate();
        return asked[data.of]?.failed(new Error(data.error));
      }
      worker.terminate();
      if (data.error) reject(new Error(data.error));
      else resolve(data);
    };
    // A worker that cannot start says so before its first message.
    worker.onerror = (e) => {
      e.preventDefault();
      worker.terminate();
      if (record) failAsked(e.message || "the scene's worker failed");
      else if (heard) reject(new Error(e.message || "the scene's worker failed"));
      else resolve(null);
    };
    worker.postMessage({ url, decoderUrl });
  });
}

async function onPage(url, decoderUrl, onProgress) {
  const bytes = await readBytes(url, (done, total) => onProgress("Loading", done, total));
  const { loadRecord } = await import("./load-record.js");
  const pause = () => new Promise((r) => setTimeout(r, 0));
  await pause();
  try {
    const { record, recoverIds } = await loadRecord(bytes, decoderUrl, (stage, done, total) => onProgress(stage, done, total));
    // No coarse triangles on the page: making them would hold its thread.
    return { record, ids: () => pause().then(() => recoverIds().list), coarse: () => Promise.resolve(null) };
  } catch (e) {
    if (e.name === "Unsupported") return { unsupported: e.message };
    throw e;
  }
}

export async function loadSceneRecord(url, decoderUrl, onProgress) {
  const absolute = new URL(url, document.baseURI).href;
  return (await inWorker(absolute, decoderUrl, onProgress)) ?? onPage(absolute, decoderUrl, onProgress);
}
