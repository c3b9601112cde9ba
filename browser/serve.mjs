// Serves the built page from one folder on 127.0.0.1 only: `node browser/serve.mjs
// FOLDER [PORT]` (PORT 0 or none: any free port). Prints the address. Files that
// have a .gz beside them go out compressed to browsers that accept it, so what
// travels is what the figures in docs/web.md count. Also used by the test driver.
import { createServer } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
import { extname, join, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
};

function isFile(path) {
  try {
    return statSync(path).isFile();
  } catch {
    return false;
  }
}

/** Starts the server; resolves to {server, url}. */
export function serve(folder, port = 0) {
  const root = resolve(folder);
  const server = createServer((req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (path === '/') path = '/kickabout.html';
    // Only files inside the folder, by name: no "..", no hidden files, no NUL.
    const file = resolve(root, '.' + path);
    if (path.includes('\0') || !file.startsWith(root + sep) || /(^|[\\/])\./.test(path) || !isFile(file)) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    const headers = {
      'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      'X-Content-Type-Options': 'nosniff',
      Vary: 'Accept-Encoding',
    };
    let body = file;
    if (/\bgzip\b/.test(req.headers['accept-encoding'] || '') && isFile(file + '.gz')) {
      body = file + '.gz';
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = statSync(body).size;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') res.end();
    else createReadStream(body).pipe(res);
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => {
      const { port: p } = server.address();
      ok({ server, url: `http://127.0.0.1:${p}/` });
    });
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [folder, portText = '0'] = process.argv.slice(2);
  const port = Number(portText);
  if (!folder || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: node browser/serve.mjs FOLDER [PORT]');
    process.exit(2);
  }
  // A port in use: the next ones, a few of them (0 always finds one).
  let started;
  for (let p = port; !started; p++) {
    try {
      started = await serve(folder, p);
    } catch (e) {
      if (e.code !== 'EADDRINUSE' || port === 0 || p >= port + 20 || p >= 65535) throw e;
    }
  }
  console.log(`Kickabout is at ${started.url}  (Ctrl-C stops it)`);
}
