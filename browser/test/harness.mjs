// The browser test's harness: the page folder from the command line, a copy of
// it served on 127.0.0.1, Debian's Chromium found and launched, every page's
// console watched, and the checks counted. Importing it starts the server.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { serve } from '../serve.mjs';

export const folder = process.argv[2];
if (!folder) {
  console.error('usage: node browser/test/web-test.mjs PAGE_FOLDER [SHOT_FOLDER]');
  process.exit(2);
}
export const shots = resolve(process.argv[3] || join(folder, '..', 'web-test'));
mkdirSync(shots, { recursive: true });

function findChromium() {
  if (process.env.KICKABOUT_CHROMIUM) return process.env.KICKABOUT_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', 'command -v "$1"', 'sh', name], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no chromium on PATH (scripts/setup-deps web installs Debian\'s), nor KICKABOUT_CHROMIUM');
}

// --- results -------------------------------------------------------------------
export let passed = 0;
export let failed = 0;
export const figures = {};
export function check(name, ok, detail = '') {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  return ok;
}
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.floor(s.length / 2)] : NaN;
};
export const mean = (xs) => xs.reduce((a, b) => a + b, 0) / Math.max(xs.length, 1);

// --- one browser ----------------------------------------------------------------
export const executablePath = findChromium();
// A copy of the page, so the test can serve a newer build's offline copy.
export const pageFolder = mkdtempSync(join(tmpdir(), 'kickabout-page-'));
cpSync(folder, pageFolder, { recursive: true });
export const { server, url } = await serve(pageFolder, 0);
export let requests = 0;
server.on('request', () => requests++);
export const profile = mkdtempSync(join(tmpdir(), 'kickabout-chromium-'));
export const consoleErrors = [];
export const gameErrors = [];

export const launchArgs = [
  '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader',
  // A page in a background tab must not be throttled while the test is not looking at it.
  '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
];

export async function launch(dir) {
  return chromium.launchPersistentContext(dir, {
    executablePath, headless: true, args: launchArgs, hasTouch: true, viewport: { width: 1280, height: 720 },
  });
}

export function watch(page, label) {
  page.kickaboutLog = [];
  page.on('console', (m) => {
    const text = m.text();
    page.kickaboutLog.push(text);
    if (m.type() === 'error') consoleErrors.push(`${label}: ${text}`);
    // The game's log: a hook that threw, a scene that failed its checks.
    if (/^Error\b|^Cannot load|failed/.test(text)) gameErrors.push(`${label}: ${text}`);
    if (process.env.KICKABOUT_WEB_TEST_VERBOSE) console.log(`  [${label}] ${text}`);
  });
  page.on('pageerror', (e) => consoleErrors.push(`${label}: ${e.message}`));
  page.on('response', (r) => {
    if (r.status() >= 400) consoleErrors.push(`${label}: ${r.status()} for ${r.url()}`);
  });
}
