// Loads a glTF scene for the viewer off the main thread: a worker reads,
// decodes and builds it (scene-worker.js). Where no worker can start (a
// page opened from a file in some browsers), the same steps run on the
// page. Resolves with { record } or { unsupported } (a scene for three.js's
// loader); onProgress(stage, done, total).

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
    let heard = false;
    worker.onmessage = ({ data }) => {
      heard = true;
      if (data.stage) return onProgress(data.stage, data.done, data.total);
      worker.terminate();
      if (data.error) reject(new Error(data.error));
      else resolve(data);
    };
    // A worker that cannot start says so before its first message.
    worker.onerror = (e) => {
      e.preventDefault();
      worker.terminate();
      if (heard) reject(new Error(e.message || "the scene's worker failed"));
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
    const { record } = await loadRecord(bytes, decoderUrl, (stage, done, total) => onProgress(stage, done, total));
    return { record };
  } catch (e) {
    if (e.name === "Unsupported") return { unsupported: e.message };
    throw e;
  }
}

export async function loadSceneRecord(url, decoderUrl, onProgress) {
  const absolute = new URL(url, document.baseURI).href;
  return (await inWorker(absolute, decoderUrl, onProgress)) ?? onPage(absolute, decoderUrl, onProgress);
}
