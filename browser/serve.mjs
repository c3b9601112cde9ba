// Serves the built page from one folder on 127.0.0.1 only: `node browser/serve.mjs
// FOLDER [PORT]` (PORT 0 or none: any free port). Prints the address. Files that
// have a .gz beside them go out compressed to browsers that accept it, so what
// travels is what the figures in docs/web.md count. Every answer carries an ETag
// and a Last-Modified, and a request that names the copy it holds gets a 304,
// so a reload asks instead of downloading again. Also used by the test driver.
import { createServer } from 'node:http';
import { constants, createReadStream, promises as fsp, realpathSync } from 'node:fs';
import { extname, join, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
};

// A path is a few names of letters, digits, '.', '_' and '-', none of them
// starting with a dot, joined by single slashes: no "..", no hidden files, no
// empty part (so "//name" is never read as a host), no NUL, no backslash.
const NAME = /^[A-Za-z0-9_-][A-Za-z0-9._-]*$/;

function pathOf(rawUrl) {
  const raw = String(rawUrl || '');
  if (!raw.startsWith('/')) return null;
  const end = raw.search(/[?#]/);
  let path;
  try {
    path = decodeURIComponent(end < 0 ? raw : raw.slice(0, end));
  } catch {
    return null;
  }
  if (path === '/') return ['kickabout.html'];
  const parts = path.slice(1).split('/');
  return parts.every((p) => NAME.test(p)) ? parts : null;
}

/** Opens `file` if it is a regular file that lies inside `root` once links are followed. */
async function openInside(root, file) {
  let handle;
  try {
    // Without blocking: a FIFO put in the folder must not hold a worker for ever.
    handle = await fsp.open(file, constants.O_RDONLY | constants.O_NONBLOCK);
    const st = await handle.stat();
    const real = await fsp.realpath(file);
    if (!st.isFile() || !real.startsWith(root + sep)) throw new Error('not a file of the folder');
    return { handle, stat: st };
  } catch {
    if (handle) await handle.close().catch(() => {});
    return null;
  }
}

function notFound(res) {
  if (!res.headersSent) res.writeHead(404, { 'Content-Type': 'text/plain' });
  res.end('not found\n');
}

async function answer(root, req, res) {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    res.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  const parts = pathOf(req.url);
  if (!parts) return notFound(res);
  const file = join(root, ...parts);
  let opened = null;
  let encoding = '';
  if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
    opened = await openInside(root, file + '.gz');
    if (opened) encoding = 'gzip';
  }
  // The plain file must exist too: a lone .gz is not a file of the page.
  const plain = await openInside(root, file);
  if (!plain) {
    if (opened) await opened.handle.close();
    return notFound(res);
  }
  if (opened) await plain.handle.close();
  else opened = plain;
  const { handle, stat } = opened;
  // The copy's identity: its size and time, and which encoding it is.
  const etag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}${encoding ? '-gz' : ''}"`;
  const headers = {
    'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
    // Kept, but asked about again before each use (a 304 when unchanged).
    'Cache-Control': 'no-cache',
    ETag: etag,
    'Last-Modified': new Date(Math.floor(stat.mtimeMs / 1000) * 1000).toUTCString(),
    'X-Content-Type-Options': 'nosniff',
    Vary: 'Accept-Encoding',
  };
  if (encoding) headers['Content-Encoding'] = encoding;
  const match = req.headers['if-none-match'];
  const since = Date.parse(req.headers['if-modified-since'] || '');
  const unchanged = match !== undefined
    ? match.split(',').some((t) => t.trim().replace(/^W\//, '') === etag || t.trim() === '*')
    : Number.isFinite(since) && Math.floor(stat.mtimeMs / 1000) * 1000 <= since;
  if (unchanged) {
    await handle.close();
    res.writeHead(304, headers).end();
    return;
  }
  headers['Content-Length'] = stat.size;
  if (req.method === 'HEAD') {
    await handle.close();
    res.writeHead(200, headers).end();
    return;
  }
  res.writeHead(200, headers);
  const stream = createReadStream(null, { fd: handle.fd, autoClose: false });
  let closed = false;
  const done = () => {
    if (closed) return;
    closed = true;
    handle.close().catch(() => {});
  };
  stream.on('error', () => {
    // The headers are out: all that is left is to cut the answer short.
    res.destroy();
    done();
  });
  stream.on('end', done);
  res.on('close', () => {
    stream.destroy();
    done();
  });
  stream.pipe(res);
}

/** Starts the server; resolves to {server, url}. */
export function serve(folder, port = 0) {
  const root = realpathSync(folder);
  const server = createServer((req, res) => {
    answer(root, req, res).catch(() => {
      // Whatever went wrong with this one file, the server goes on.
      if (!res.headersSent) res.writeHead(500, { 'Content-Type': 'text/plain' }).end('cannot read that file\n');
      else res.destroy();
    });
  });
  // A request that is not HTTP, or a client that goes away mid-answer, is not
  // the server's failure.
  server.on('clientError', (err, socket) => {
    if (socket.writable && err.code !== 'ECONNRESET') socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
    else socket.destroy();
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
