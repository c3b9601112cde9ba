// The page's server on its own: `node browser/test/serve-test.mjs`. It serves a
// made-up folder and asks it for what a browser, a stray link or a hostile
// request could ask: every answer is a file of that folder or a 404, nothing
// takes the server down, and the validators it sends get 304s. Run by
// `./test --web` before the browser test; ends with "N passed, N failed".
import { spawn } from 'node:child_process';
import { chmodSync, mkdtempSync, mkdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { execFileSync } from 'node:child_process';
import { gzipSync } from 'node:zlib';

const here = dirname(fileURLToPath(import.meta.url));
let passed = 0;
let failed = 0;
function check(name, ok, detail = '') {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} server: ${name}${detail ? ': ' + detail : ''}`);
}

const folder = mkdtempSync(join(tmpdir(), 'kickabout-serve-'));
chmodSync(folder, 0o755);
const page = join(folder, 'page');
mkdirSync(page, { mode: 0o755 });
writeFileSync(join(folder, 'secret.txt'), 'outside\n');
writeFileSync(join(page, 'kickabout.html'), '<!doctype html><p>page</p>\n');
writeFileSync(join(page, 'kickabout.js'), 'console.log("script");\n'.repeat(50));
writeFileSync(join(page, 'kickabout.js.gz'), gzipSync('console.log("script");\n'.repeat(50)));
writeFileSync(join(page, 'locked.data'), 'nobody may read this\n', { mode: 0o000 });
writeFileSync(join(page, '.hidden'), 'hidden\n');
symlinkSync(join(folder, 'secret.txt'), join(page, 'link.txt'));
execFileSync('mkfifo', [join(page, 'pipe.js')]);
mkdirSync(join(page, 'sub'), { mode: 0o755 });
writeFileSync(join(page, 'sub', 'icon.png'), 'png');

// A file that cannot be opened: root opens anything, so the server then runs
// as nobody, for whom the locked file is closed.
const asRoot = process.getuid && process.getuid() === 0;
const node = process.execPath;
const args = [join(here, '..', 'serve.mjs'), page, '0'];
const child = asRoot
  ? spawn('setpriv', ['--reuid=65534', '--regid=65534', '--clear-groups', node, ...args], { stdio: ['ignore', 'pipe', 'pipe'] })
  : spawn(node, args, { stdio: ['ignore', 'pipe', 'pipe'] });
let stderr = '';
child.stderr.on('data', (d) => (stderr += d));
const base = await new Promise((ok, fail) => {
  let out = '';
  child.stdout.on('data', (d) => {
    out += d;
    const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
    if (m) ok({ port: Number(m[1]) });
  });
  child.on('exit', (code) => fail(new Error(`the server stopped (${code}): ${stderr}`)));
  setTimeout(() => fail(new Error('the server did not start')), 10000);
});

/** A raw request: the path goes out exactly as given, not as a URL library would mend it. */
function get(path, headers = {}, method = 'GET') {
  return new Promise((ok) => {
    const req = request({ host: '127.0.0.1', port: base.port, method, path, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => ok({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
      res.on('error', () => ok({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', (e) => ok({ status: 0, error: e.message, headers: {}, body: Buffer.alloc(0) }));
    req.setTimeout(5000, () => req.destroy(new Error('no answer in 5 s')));
    req.end();
  });
}

try {
  const html = await get('/');
  check('"/" is the page', html.status === 200 && /page/.test(html.body) && /text\/html/.test(html.headers['content-type']));
  const cases = [
    ['//kickabout.html', 'a path beginning "//" (not a host name)'],
    ['//kickabout.js', 'the script asked for as "//kickabout.js"'],
    ['/../secret.txt', '".." out of the folder'],
    ['/%2e%2e/secret.txt', 'an encoded ".."'],
    ['/sub/..%2f..%2fsecret.txt', 'an encoded slash'],
    ['/link.txt', 'a link to a file outside the folder'],
    ['/.hidden', 'a hidden file'],
    ['/pipe.js', 'a FIFO'],
    ['/sub', 'a folder'],
    ['/kickabout.html%00.js', 'a NUL'],
    ['/%E0%A4%A', 'a broken escape'],
    ['kickabout.html', 'a path without its slash'],
    ['/kickabout.data', 'a file that is not there'],
  ];
  cases.push(['/locked.data', 'a file that cannot be opened']);
  const wrong = [];
  for (const [path, what] of cases) {
    const r = await get(path);
    if (r.status !== 404 && r.status !== 400) wrong.push(`${what} (${path}) -> ${r.status || r.error}`);
  }
  check('anything but a file of the folder is a 404, and the server lives on', wrong.length === 0, wrong.join('; '));
  const sub = await get('/sub/icon.png');
  check('a file in a subfolder is served', sub.status === 200 && sub.headers['content-type'] === 'image/png');

  const js = await get('/kickabout.js', { 'Accept-Encoding': 'gzip' });
  check('a file with a .gz beside it goes out compressed', js.status === 200 && js.headers['content-encoding'] === 'gzip');
  const etag = js.headers.etag;
  const modified = js.headers['last-modified'];
  check('every answer carries an ETag and a Last-Modified', !!etag && !!modified, `${etag} ${modified}`);
  const again = await get('/kickabout.js', { 'Accept-Encoding': 'gzip', 'If-None-Match': etag });
  check('a request naming the copy it holds gets a 304 with no body', again.status === 304 && again.body.length === 0,
    `${again.status}`);
  const plain = await get('/kickabout.js', { 'If-None-Match': etag });
  check('the compressed copy\'s tag does not match the plain copy', plain.status === 200 && !plain.headers['content-encoding']);
  const since = await get('/kickabout.html', { 'If-Modified-Since': modified });
  check('a request with its Last-Modified gets a 304', since.status === 304, `${since.status}`);
  const older = await get('/kickabout.html', { 'If-Modified-Since': new Date(0).toUTCString() });
  check('an older copy gets the file', older.status === 200);
  const post = await get('/kickabout.html', {}, 'POST');
  check('only GET and HEAD', post.status === 405);
  const last = await get('/kickabout.html');
  check('the server is still up after all that', last.status === 200 && child.exitCode === null, stderr.trim());
} finally {
  child.kill();
  rmSync(folder, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
