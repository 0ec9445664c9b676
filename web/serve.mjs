// Serves the built page on 127.0.0.1, gzip-compressed as a web server
// would send it: `node web/serve.mjs FOLDER [PORT]`. Also a module for the
// browser tests and the benchmark, which start it on a free port.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { basename, extname, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.wasm': 'application/wasm',
  '.otf': 'font/otf',
  '.png': 'image/png',
  '': 'text/plain; charset=utf-8',
};

// Only the page's own files, from the folder itself: the build's other
// files stay out of reach.
export function servePage(folder, port = 0) {
  const root = resolve(folder);
  // each file compressed once for as long as it stays the same, as a web
  // server sends files compressed ahead
  const packedFiles = new Map();
  const readPage = async (path) => {
    const { mtimeMs, size } = await stat(path);
    const kept = packedFiles.get(path);
    if (kept?.mtimeMs === mtimeMs && kept.size === size) {
      return [kept.body, kept.packed];
    }
    const body = await readFile(path);
    const packed = gzipSync(body, { level: 9 });
    packedFiles.set(path, { mtimeMs, size, body, packed });
    return [body, packed];
  };
  const server = createServer(async (request, response) => {
    // A malformed address (a lone %, an invalid URL) is the client's fault,
    // answered as such; it must never take the server down.
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    const name = path === '/' ? 'index.html' : path.slice(1);
    const type = TYPES[extname(name)];
    if (name !== basename(name) || name.startsWith('.') || type === undefined) {
      response.writeHead(404).end();
      return;
    }
    let body;
    let packed;
    try {
      [body, packed] = await readPage(join(root, name));
    } catch {
      response.writeHead(404).end();
      return;
    }
    const headers = { 'Content-Type': type, 'Cache-Control': 'no-cache' };
    if (/\bgzip\b/.test(request.headers['accept-encoding'] ?? '')) {
      body = packed;
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers).end(body);
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => {
      done({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const folder = process.argv[2] ?? 'build-web';
  const asked = process.argv[3] || process.env.PORT || '8000';
  const port = Number(asked);
  if (!/^[0-9]{1,5}$/.test(asked) || port > 65535) {
    console.error(`serve: ${asked} is not a port (0 to 65535)`);
    process.exit(2);
  }
  try {
    const { url } = await servePage(folder, port);
    console.log(`NOVAROUTE is served at ${url} (Ctrl-C stops the server)`);
  } catch (error) {
    // a port in use or not allowed is the user's to change: one line
    console.error(error.code === 'EADDRINUSE'
      ? `serve: port ${port} is in use; choose another with make serve PORT=N`
      : `serve: cannot listen on 127.0.0.1:${port}: ${error.message}`);
    process.exit(1);
  }
}
