// A small static web server for the viewer's browser checks: serves one
// folder on 127.0.0.1 (an ephemeral port) and notes every request.

import { createReadStream, statSync } from "node:fs";
import http from "node:http";
import path from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
  ".wasm": "application/wasm",
  ".md": "text/markdown",
  ".wrl": "model/vrml",
  ".x3d": "model/x3d+xml",
};

// Serves the work folder; every request is noted.
export function startServer(folder) {
  const requests = [];
  const srv = http.createServer((req, res) => {
    let pathname;
    try {
      pathname = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    } catch {
      pathname = "/";
    }
    requests.push(pathname);
    if (pathname.endsWith("/")) pathname += "index.html";
    const file = path.join(folder, pathname);
    let size = -1;
    try {
      if (file.startsWith(folder + path.sep) && statSync(file).isFile()) size = statSync(file).size;
    } catch {
      size = -1;
    }
    if (size < 0) {
      res.writeHead(404, { "content-type": "text/plain" });
      res.end("not found\n");
      return;
    }
    res.writeHead(200, {
      "content-type": TYPES[path.extname(file).toLowerCase()] ?? "application/octet-stream",
      "content-length": size,
    });
    createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    srv.listen(0, "127.0.0.1", () => resolve({ srv, requests, origin: `http://127.0.0.1:${srv.address().port}` }));
  });
}
