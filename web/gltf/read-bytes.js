// Reads a file's bytes with progress(loaded, total) (total 0 when
// unknown): fetch for served files, XMLHttpRequest for local ones (a page
// or worker from a file may not fetch).
export async function readBytes(url, progress) {
  const address = new URL(url);
  if (address.protocol !== "file:") {
    const response = await fetch(address.href);
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    const total = Number(response.headers.get("Content-Length")) || 0;
    if (!response.body) return response.arrayBuffer();
    const reader = response.body.getReader();
    const chunks = [];
    let loaded = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      loaded += value.length;
      progress(loaded, total);
    }
    const bytes = new Uint8Array(loaded);
    let at = 0;
    for (const c of chunks) {
      bytes.set(c, at);
      at += c.length;
    }
    return bytes.buffer;
  }
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open("GET", address.href);
    request.responseType = "arraybuffer";
    request.onprogress = (e) => progress(e.loaded, e.lengthComputable ? e.total : 0);
    request.onload = () => (request.response && request.response.byteLength > 0
      ? resolve(request.response) : reject(new Error("cannot be read")));
    request.onerror = () => reject(new Error("cannot be read"));
    request.send();
  });
}
