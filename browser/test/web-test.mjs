// The browser build's end-to-end test: `node browser/test/web-test.mjs PAGE_FOLDER`
// serves a copy of the built page on 127.0.0.1 and plays it in Debian's Chromium
// (headless, driven by playwright-core; never a downloaded browser) with real input
// events: fingers through the DevTools touch protocol, the mouse, keys. The game's
// state is read by scripts that carry no user gesture, so only the input sent as
// input counts as the player's. It checks that the menu is drawn, that the first
// tap takes the page fullscreen and is what lets the sound run, that a finger's path
// through the menus reaches a match whose controls move the player (two fingers at
// once, a thumb sliding from one run button to the other), that losing focus and a
// hidden page pause the match, that a saved volume survives a reload and a closed
// tab, that refused storage leaves the game running; as a phone, that the controls
// keep clear of the notch and are large enough for a thumb and that an upright phone
// is asked to turn; that the page installs, starts with the network off after one
// visit, replaces its offline copy with a newer build's, shows its download and gets
// over a failed one with its Try again button; and that the console shows no error.
// Prints figures (load times, throttled downloads, frame costs) for docs/web.md,
// and ends with "N passed, N failed".
//
// Chromium is found on PATH (chromium, chromium-browser) or in KICKABOUT_CHROMIUM.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { serve } from '../serve.mjs';

const folder = process.argv[2];
if (!folder) {
  console.error('usage: node browser/test/web-test.mjs PAGE_FOLDER [SHOT_FOLDER]');
  process.exit(2);
}
const shots = resolve(process.argv[3] || join(folder, '..', 'web-test'));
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
let passed = 0;
let failed = 0;
const figures = {};
function check(name, ok, detail = '') {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.floor(s.length / 2)] : NaN;
};
const mean = (xs) => xs.reduce((a, b) => a + b, 0) / Math.max(xs.length, 1);

// --- the game, seen from the page ------------------------------------------------
// One DevTools session a page, for the fingers and for reading the page. Its
// scripts run without a user gesture (Playwright's own evaluate carries one),
// so nothing the test reads makes the page think the player touched it.
const sessions = new WeakMap();
async function cdpOf(page) {
  let s = sessions.get(page);
  if (!s) {
    s = await page.context().newCDPSession(page);
    sessions.set(page, s);
  }
  return s;
}
async function js(page, expression) {
  const r = await (await cdpOf(page)).send('Runtime.evaluate',
    { expression, returnByValue: true, awaitPromise: true, userGesture: false });
  if (r.exceptionDetails) {
    throw new Error(`${expression.slice(0, 60)}: ${(r.exceptionDetails.exception && r.exceptionDetails.exception.description) || r.exceptionDetails.text}`);
  }
  return r.result.value;
}
async function until(page, what, expression, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await js(page, expression).catch(() => undefined);
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}
async function dump(page) {
  const text = await js(page, "window.Module && Module._kickabout_dump ? Module.ccall('kickabout_dump', 'string', [], []) : ''");
  return text ? JSON.parse(text) : null;
}
const sceneLoads = (page) => js(page, 'window.Module && Module._kickabout_scene_loads ? Module._kickabout_scene_loads() : 0');
const object = (d, name) => (d ? d.objects.find((o) => o.name === name) : undefined);

async function waitFor(page, what, predicate, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  let last = null;
  while (Date.now() < end) {
    last = await dump(page);
    if (last && predicate(last)) return last;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what} (scene ${last ? last.scene : 'none'})`);
}
const inScene = (page, scene, ms) => waitFor(page, `scene ${scene}`, (d) => d.scene === scene, ms);
const activeIs = (page, name, on, ms) =>
  waitFor(page, `${name} ${on ? 'on' : 'off'}`, (d) => object(d, name) && object(d, name).active === on, ms);

/** The menu's loading screen is over: its panel gone, then the transit panel over it. */
async function menuUncovered(page) {
  await activeIs(page, 'PanelLoading', false, 20000);
  await activeIs(page, 'PanelTransit', false, 20000);
}

/** Page pixels of a UI element's centre, from the game's own layout. */
async function locate(page, name) {
  const where = await js(page, `Module.ccall('kickabout_locate', 'string', ['string'], [${JSON.stringify(name)}])`);
  if (!where) throw new Error(`no live element ${name}`);
  const [fx, fy, fw, fh] = where.split(' ').map(Number);
  const box = await page.locator('#canvas').boundingBox();
  return { x: box.x + fx * box.width, y: box.y + fy * box.height, w: fw * box.width, h: fh * box.height };
}

const sliderValue = async (page) =>
  object(await dump(page), 'VolumeSlider').components.find((c) => c.class === 'Slider').fields.value;

/** Drags the volume slider's knob with the mouse, by `fraction` of its length. */
async function dragSlider(page, fraction) {
  const s = await locate(page, 'VolumeSlider');
  await page.mouse.move(s.x, s.y);
  await page.mouse.down();
  await page.mouse.move(s.x + s.w * fraction, s.y, { steps: 5 });
  await page.mouse.up();
  await sleep(100);
}

/** Fingers through the DevTools protocol, as a touch screen sends them. */
class Fingers {
  constructor(cdp) {
    this.cdp = cdp;
    this.down = new Map();
  }
  async send(type) {
    const touchPoints = [...this.down.entries()].map(([id, p]) => ({ x: p.x, y: p.y, id, radiusX: 8, radiusY: 8, force: 1 }));
    await this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  }
  async press(id, p) {
    this.down.set(id, p);
    await this.send('touchStart');
  }
  async release(id) {
    const p = this.down.get(id);
    this.down.delete(id);
    // touchEnd lists the fingers still down; the one missing is the one lifted.
    if (p) await this.send('touchEnd');
  }
  async move(id, p) {
    this.down.set(id, p);
    await this.send('touchMove');
  }
  async tap(id, p, holdMs = 60) {
    await this.press(id, p);
    await sleep(holdMs);
    await this.release(id);
  }
}
const fingersOn = async (page) => new Fingers(await cdpOf(page));

async function tapElement(page, fingers, name) {
  await fingers.tap(1, await locate(page, name));
}

/**
 * Taps `button` and waits for `scene` to be loaded anew: not for a panel of
 * the scene on screen, which may still be the old one for a frame or two.
 */
async function tapToScene(page, fingers, button, scene, timeoutMs = 20000) {
  const before = await sceneLoads(page);
  await tapElement(page, fingers, button);
  return waitForLoad(page, before, scene, timeoutMs);
}
async function waitForLoad(page, before, scene, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if ((await sceneLoads(page)) > before) {
      const d = await dump(page);
      if (d && d.scene === scene) return d;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for scene ${scene} to load`);
    await sleep(50);
  }
}

/** Every button and slider of the scene, in CSS pixels of the page. */
async function controls(page) {
  const list = JSON.parse(await js(page, "Module.ccall('kickabout_controls', 'string', [], [])"));
  const box = await page.locator('#canvas').boundingBox();
  return list.map((c) => ({ ...c, x: box.x + c.x * box.width, y: box.y + c.y * box.height, w: c.w * box.width, h: c.h * box.height }));
}

/** A screenshot that shows something: many colours, not one flat fill. */
async function screenshotStats(page, file) {
  const png = await page.screenshot({ path: file });
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const data = ctx.getImageData(0, 0, c.width, c.height).data;
    const colours = new Set();
    let lit = 0;
    for (let i = 0; i < data.length; i += 4 * 7) {
      colours.add((data[i] >> 3) * 1024 + (data[i + 1] >> 3) * 32 + (data[i + 2] >> 3));
      if (data[i] + data[i + 1] + data[i + 2] > 60) lit++;
    }
    return { colours: colours.size, litFraction: lit / (data.length / 28) };
  }, png.toString('base64'));
}

/** A picture of what the browser read from the manifest, with its icons (the maskable ones under a circle mask). */
async function writeManifestSheet(context, m, file, installErrors) {
  const page = await context.newPage();
  await page.setViewportSize({ width: 640, height: 170 });
  const esc = (t) => String(t).replace(/[&<>]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;' })[c]);
  const rows = ['name', 'short_name', 'display', 'orientation', 'theme_color', 'background_color', 'start_url']
    .map((k) => `<tr><th>${k}</th><td>${esc(m[k])}</td></tr>`).join('');
  const icons = (m.icons || []).filter((i) => i.sizes.startsWith('192')).map((i) => `<figure><img src="${url}${i.src}"
    style="${i.purpose === 'maskable' ? 'clip-path: circle(40%)' : 'border-radius: 18%'}"><figcaption>${esc(i.sizes)} ${esc(i.purpose)}</figcaption></figure>`).join('');
  await page.setContent(`<style>body{margin:0;padding:16px;background:#f4f4f8;font:14px system-ui;display:flex;gap:20px}
    table{border-collapse:collapse}th{text-align:left;padding:3px 10px 3px 0;color:#555}td{font-weight:600}
    figure{margin:0;text-align:center}img{width:96px;height:96px;display:block}figcaption{font-size:12px;color:#555}
    .ok{margin-top:10px;font-weight:600;color:${installErrors.length ? '#a00' : '#060'}}</style>
    <div><table>${rows}</table><div class="ok">${installErrors.length ? 'not installable: ' + esc(installErrors.map((e) => e.errorId).join(', ')) : 'installable: no errors'}</div></div>${icons}`);
  await page.waitForFunction(() => [...document.images].every((i) => i.complete));
  await page.screenshot({ path: file, scale: 'css' });
  await page.close();
}

// --- one browser ----------------------------------------------------------------
const executablePath = findChromium();
// A copy of the page, so the test can serve a newer build's offline copy.
const pageFolder = mkdtempSync(join(tmpdir(), 'kickabout-page-'));
cpSync(folder, pageFolder, { recursive: true });
const { server, url } = await serve(pageFolder, 0);
let requests = 0;
server.on('request', () => requests++);
const profile = mkdtempSync(join(tmpdir(), 'kickabout-chromium-'));
const consoleErrors = [];
const gameErrors = [];

const launchArgs = [
  '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader',
  // A page in a background tab must not be throttled while the test is not looking at it.
  '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
];

async function launch(dir) {
  return chromium.launchPersistentContext(dir, {
    executablePath, headless: true, args: launchArgs, hasTouch: true, viewport: { width: 1280, height: 720 },
  });
}

function watch(page, label) {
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

async function open(context, label, query = '') {
  const page = await context.newPage();
  watch(page, label);
  const t0 = Date.now();
  await page.goto(url + 'kickabout.html' + query);
  await until(page, 'the page to start', 'window.kickaboutStarted || window.kickaboutCannotStart', 60000);
  const cannot = await js(page, "window.kickaboutCannotStart || ''");
  if (cannot) throw new Error(`the page did not start: ${cannot}`);
  const firstFrameMs = await js(page, 'window.kickaboutFirstFrameMs');
  return { page, firstFrameMs, wallMs: Date.now() - t0 };
}

let context;
try {
  context = await launch(profile);

  // 1. The menu appears.
  const loads = [];
  let { page, firstFrameMs } = await open(context, 'menu');
  loads.push(firstFrameMs);
  let d = await dump(page);
  check('the game starts on the menu', d && d.scene === 'Menu', d ? d.scene : 'no dump');
  await page.screenshot({ path: join(shots, 'menu-loading.png') });
  await menuUncovered(page);
  const stats = await screenshotStats(page, join(shots, 'menu.png'));
  check('the menu draws a picture', stats.colours > 50 && stats.litFraction > 0.2,
    `${stats.colours} colours, ${Math.round(stats.litFraction * 100)}% lit`);
  const renderer = await page.evaluate(() => {
    const gl = document.createElement('canvas').getContext('webgl');
    return gl ? 'WebGL' : 'no WebGL';
  });
  figures.renderer = renderer;

  // 2. The sound waits for the player's first real gesture; a saved volume
  // survives a reload and a closed tab.
  let fingers = await fingersOn(page);
  const audioState = "Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'";
  await sleep(600);
  const soundBefore = await js(page, audioState);
  // A script's made-up tap is not the player's.
  await js(page, "window.dispatchEvent(new PointerEvent('pointerup', {pointerType: 'touch'})), window.dispatchEvent(new KeyboardEvent('keydown', {key: 'a'})), 1");
  await sleep(600);
  const soundScripted = await js(page, audioState);
  await tapElement(page, fingers, 'ButtonSettings');
  await activeIs(page, 'PanelSettings', true);
  const soundAfter = await until(page, 'the sound to run', `(${audioState}) === 'running' && 'running'`, 5000)
    .catch(() => js(page, audioState));
  check('the first tap takes the page fullscreen', await js(page, '!!document.fullscreenElement'));
  check('the sound stays off until a real tap, and runs after it', soundBefore === 'suspended' && soundScripted === 'suspended' &&
    soundAfter === 'running', `${soundBefore}, after a scripted tap ${soundScripted}, after a real one ${soundAfter}`);
  {
    const before = await sliderValue(page);
    await dragSlider(page, -0.3);
    const after = await sliderValue(page);
    check('the mouse drags the volume slider', Math.abs(after - before) > 0.05, `${before} -> ${after}`);
  }
  const saves = await js(page, 'window.kickaboutSaved || 0');
  await tapElement(page, fingers, 'SaveVolumeButton');
  await until(page, 'the saved volume to be copied', `(window.kickaboutSaved || 0) > ${saves}`, 10000);
  const saved = await sliderValue(page);
  const volumeAfter = async (p) => {
    const f = await fingersOn(p);
    await menuUncovered(p);
    await tapElement(p, f, 'ButtonSettings');
    await activeIs(p, 'PanelSettings', true);
    return sliderValue(p);
  };
  await page.reload();
  await until(page, 'the page to start again', 'window.kickaboutStarted', 60000);
  loads.push(await js(page, 'window.kickaboutFirstFrameMs'));
  check('the saved volume is there after a reload', Math.abs((await volumeAfter(page)) - saved) < 1e-6, `${saved}`);
  await page.close();
  await context.close();
  context = await launch(profile);
  ({ page, firstFrameMs } = await open(context, 'reopened'));
  loads.push(firstFrameMs);
  check('the saved volume is there after the browser was closed', Math.abs((await volumeAfter(page)) - saved) < 1e-6);

  // 3. A finger's way to a match; two fingers play it.
  fingers = await fingersOn(page);
  {
    const before = await sceneLoads(page);
    await page.keyboard.press('Escape');  // closes the settings panel; the menu loads again
    await waitForLoad(page, before, 'Menu');
  }
  await menuUncovered(page);
  // On the menu itself Escape reaches nothing: there is no Quit to press in a page.
  {
    const quit = object(await dump(page), 'ButtonQuit');
    const t0 = (await dump(page)).time;
    await page.keyboard.press('Escape');
    await sleep(500);
    const after = await dump(page);
    const text = await js(page, "document.getElementById('status').hidden ? '' : document.getElementById('status').textContent");
    check('the menu shows no Quit, and Escape on it leaves the game running', quit && !quit.active && after.scene === 'Menu' &&
      after.time > t0 && !/ended/.test(text), `Quit ${quit ? (quit.active ? 'shown' : 'hidden') : 'missing'}, ${text}`);
  }
  await tapToScene(page, fingers, 'ButtonPlay', 'Team Selection');
  await tapToScene(page, fingers, 'ButtonNext', 'Skin Selection');
  await tapToScene(page, fingers, 'ButtonPlay', 'Game');
  d = await dump(page);
  check('taps lead from the menu to a match', d.scene === 'Game');
  // Wait for the kickoff: the clock runs once the match is live.
  d = await waitFor(page, 'the clock to run', (x) => x.timeScale > 0 && object(x, 'Player'), 20000);
  await sleep(1500);
  const start = object(await dump(page), 'Player');
  await fingers.press(1, await locate(page, 'MoveRight'));
  await sleep(400);
  await fingers.press(2, await locate(page, 'Jump'));
  await sleep(80);
  await fingers.release(2);
  await sleep(150);
  const moving = object(await dump(page), 'Player');
  await sleep(600);
  await fingers.release(1);
  await sleep(300);
  const moved = object(await dump(page), 'Player');
  check('a held finger on MoveRight runs the player right', moved.position[0] > start.position[0] + 0.3,
    `x ${start.position[0].toFixed(2)} -> ${moved.position[0].toFixed(2)}`);
  check('a second finger jumps while the first holds', moving.position[1] > start.position[1] + 0.2 || moving.velocity[1] > 0.5,
    `y ${start.position[1].toFixed(2)} -> ${moving.position[1].toFixed(2)}, vy ${moving.velocity[1].toFixed(2)}`);
  await screenshotStats(page, join(shots, 'match.png'));
  // Keys press the same buttons.
  const beforeKeys = object(await dump(page), 'Player');
  await page.keyboard.down('ArrowLeft');
  await sleep(600);
  await page.keyboard.up('ArrowLeft');
  const afterKeys = object(await dump(page), 'Player');
  check('a held Left key runs the player left', afterKeys.position[0] < beforeKeys.position[0] - 0.3,
    `x ${beforeKeys.position[0].toFixed(2)} -> ${afterKeys.position[0].toFixed(2)}`);

  // A thumb rocking from run left to run right crosses the gap between them:
  // the run turns, it does not stop. With a finger and with the mouse.
  {
    const left = await locate(page, 'MoveLeft');
    const right = await locate(page, 'MoveRight');
    const gap = { x: (left.x + left.w / 2 + right.x - right.w / 2) / 2, y: (left.y + right.y) / 2 };
    const slide = async (down, move, up) => {
      await down(left);
      await sleep(500);
      const before = object(await dump(page), 'Player');
      await move(gap);
      await sleep(50);
      await move({ x: (gap.x + right.x) / 2, y: right.y });
      await move(right);
      await sleep(150);
      const arrived = object(await dump(page), 'Player');
      await sleep(500);
      const later = object(await dump(page), 'Player');
      await up();
      await sleep(300);
      return { before, arrived, later };
    };
    const report = (r) => `x ${r.before.position[0].toFixed(2)} -> ${r.arrived.position[0].toFixed(2)} -> ${r.later.position[0].toFixed(2)}`;
    const finger = await slide((p) => fingers.press(1, p), (p) => fingers.move(1, p), () => fingers.release(1));
    check('a thumb sliding from MoveLeft across the gap onto MoveRight turns the run', finger.later.position[0] > finger.arrived.position[0] + 0.3,
      report(finger));
    const mouse = await slide(async (p) => {
      await page.mouse.move(p.x, p.y);
      await page.mouse.down();
    }, (p) => page.mouse.move(p.x, p.y), () => page.mouse.up());
    check('the mouse dragged from MoveLeft across the gap onto MoveRight turns the run', mouse.later.position[0] > mouse.arrived.position[0] + 0.3,
      report(mouse));
  }

  // A gamepad (the browser's Gamepad API, standard mapping): d-pad right runs him right.
  {
    await page.evaluate(() => {
      const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
      const pad = { id: 'Test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
        timestamp: performance.now(), axes: [0, 0, 0, 0], buttons };
      window.kickaboutTestPad = pad;
      navigator.getGamepads = () => [pad, null, null, null];
      const e = new Event('gamepadconnected');
      Object.defineProperty(e, 'gamepad', { value: pad });
      window.dispatchEvent(e);
    });
    await sleep(300);
    const setDpadRight = (on) => page.evaluate((v) => {
      const pad = window.kickaboutTestPad;
      pad.buttons[15] = { pressed: v, touched: v, value: v ? 1 : 0 };
      pad.timestamp = performance.now();
    }, on);
    const before = object(await dump(page), 'Player');
    await setDpadRight(true);
    await sleep(600);
    await setDpadRight(false);
    await sleep(100);
    const after = object(await dump(page), 'Player');
    check('a gamepad\'s d-pad right runs the player right', after.position[0] > before.position[0] + 0.3,
      `x ${before.position[0].toFixed(2)} -> ${after.position[0].toFixed(2)}`);
  }

  // Frame costs of the match, for the figures.
  await page.evaluate(() => Module._kickabout_clear_frame_times());
  await sleep(4000);
  const times = JSON.parse(await page.evaluate(() => Module.ccall('kickabout_frame_times', 'string', [], [])));
  figures.matchFrames = times.frameMs.length;
  figures.frameMsMean = mean(times.frameMs);
  figures.frameMsMedian = median(times.frameMs);
  figures.drawMsMedian = median(times.drawMs);

  // 4. Away from the page: focus lost, then a hidden page, each pause the match.
  // (Headless Chromium keeps every tab visible, whatever the driver does to
  // it, so the hidden page is the browser's event sent by hand.)
  const paused = (x) => object(x, 'PanelPause') && object(x, 'PanelPause').active;
  await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
  d = await waitFor(page, 'the pause panel', paused, 5000).catch(() => null);
  check('losing focus pauses the match', !!d && d.timeScale === 0);
  await page.evaluate(() => window.dispatchEvent(new FocusEvent('focus')));
  await page.keyboard.press('Escape');  // resumes
  d = await waitFor(page, 'the match to go on', (x) => !paused(x) && x.timeScale > 0, 5000).catch(() => null);
  check('Escape resumes the match', !!d);
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await sleep(300);
  const clockHidden = (await dump(page)).time;
  await sleep(500);
  const clockStill = (await dump(page)).time;
  await page.evaluate(() => {
    delete document.hidden;
    delete document.visibilityState;
    document.dispatchEvent(new Event('visibilitychange'));
  });
  d = await waitFor(page, 'the pause panel', paused, 5000).catch(() => null);
  check('a hidden page pauses the match and stops the clock', !!d && d.timeScale === 0 && clockStill === clockHidden,
    `time ${clockHidden} then ${clockStill}`);
  await page.close();

  // 5. Storage the browser refuses: the game runs, the page says so, values live in memory.
  const refusing = await context.newPage();
  watch(refusing, 'refused');
  await refusing.addInitScript(() => {
    // Every write to IndexedDB fails as a full disk does.
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function () {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    };
    void put;
  });
  await refusing.goto(url + 'kickabout.html');
  await refusing.waitForFunction(() => window.kickaboutStarted, null, { timeout: 60000 });
  {
    const f = await fingersOn(refusing);
    await menuUncovered(refusing);
    await tapElement(refusing, f, 'ButtonSettings');
    await activeIs(refusing, 'PanelSettings', true);
    await dragSlider(refusing, 0.2);
    await tapElement(refusing, f, 'SaveVolumeButton');
    await refusing.waitForFunction(() => window.kickaboutStorage && window.kickaboutStorage.failed, null, { timeout: 10000 })
      .catch(() => {});
    const note = await refusing.evaluate(() => {
      const n = document.getElementById('note');
      return n && !n.hidden ? n.textContent : '';
    });
    check('full storage: the page says choices are not kept', /not save|kept only/.test(note), note);
    await tapElement(refusing, f, 'SaveVolumeButton');
    await sleep(300);
    const still = await dump(refusing);
    check('full storage: the game goes on', still && still.scene === 'Menu' && object(still, 'PanelSettings').active);
  }
  await refusing.close();

  // 6. A browser without WebAssembly is told so in the page; one without
  // IndexedDB plays, and the page says choices are not kept.
  {
    const p = await context.newPage();
    await p.addInitScript(() => {
      delete window.WebAssembly;
    });
    await p.goto(url + 'kickabout.html');
    const text = await p.waitForFunction(() => window.kickaboutCannotStart, null, { timeout: 20000 })
      .then(() => p.evaluate(() => document.getElementById('status').textContent)).catch(() => '');
    check('no WebAssembly: the page says why it cannot start', /WebAssembly/.test(text), text);
    await p.close();
  }
  {
    const p = await context.newPage();
    watch(p, 'no-indexeddb');
    await p.addInitScript(() => {
      Object.defineProperty(window, 'indexedDB', { configurable: true, get: () => undefined });
    });
    await p.goto(url + 'kickabout.html');
    await p.waitForFunction(() => window.kickaboutStarted || window.kickaboutCannotStart, null, { timeout: 60000 });
    const d = await dump(p);
    const note = await p.evaluate(() => document.getElementById('note').hidden ? '' : document.getElementById('note').textContent);
    check('no IndexedDB: the game plays and the page says choices are not kept', d && d.scene === 'Menu' && /kept only/.test(note), note);
    await p.close();
  }

  // 7. A damaged store in the browser's storage is moved aside once, and the
  // next visit starts clean instead of finding it again.
  {
    const p = await context.newPage();
    watch(p, 'damaged');
    await p.goto(url + 'kickabout.html');
    await p.waitForFunction(() => window.kickaboutStarted, null, { timeout: 60000 });
    const saves = await p.evaluate(() => window.kickaboutSaved || 0);
    await p.evaluate(() => {
      FS.writeFile('/prefs/prefs.json', '{"version": 1, "values": ');
      Module.kickaboutPersist();
    });
    await p.waitForFunction((n) => (window.kickaboutSaved || 0) > n, saves, { timeout: 10000 });
    const unreadable = (page) => page.kickaboutLog.filter((l) => /unreadable store/.test(l));
    p.kickaboutLog = [];
    await p.reload();
    await p.waitForFunction(() => window.kickaboutStarted, null, { timeout: 60000 });
    const first = unreadable(p);
    await sleep(500);  // the copy after moving it aside
    p.kickaboutLog = [];
    await p.reload();
    await p.waitForFunction(() => window.kickaboutStarted, null, { timeout: 60000 });
    const second = unreadable(p);
    check('a damaged store is moved aside once, and the next visit starts clean',
      first.length === 1 && second.length === 0, `${first.length} then ${second.length}: ${first[0] || ''}`);
    await p.close();
  }

  // 7b. Two tabs on one store: each one's save lays its own changes over what
  // the other saved, so neither loses a choice; and a database the browser
  // closed under the page (its data cleared) is opened again by the next save.
  {
    const a = await context.newPage();
    const b = await context.newPage();
    watch(a, 'tab a');
    watch(b, 'tab b');
    for (const p of [a, b]) {
      await p.goto(url + 'kickabout.html');
      await p.waitForFunction(() => window.kickaboutStarted, null, { timeout: 60000 });
    }
    // A save as the game writes it: the tab's whole store, its own key changed.
    const save = async (p, key, value) => {
      const before = await p.evaluate(() => window.kickaboutSaved || 0);
      await p.evaluate(([k, v]) => {
        let text = '{"version":1,"values":{\n}}\n';
        try { text = new TextDecoder().decode(FS.readFile('/prefs/prefs.json')); } catch (e) { /* none yet */ }
        const lines = text.split('\n').slice(1).filter((l) => l && l !== '}}').map((l) => l.replace(/,$/, ''));
        const kept = lines.filter((l) => !l.startsWith(JSON.stringify(k) + ':'));
        kept.push(JSON.stringify(k) + ':' + v);
        FS.writeFile('/prefs/prefs.json', '{"version":1,"values":{\n' + kept.sort().join(',\n') + '\n}}\n');
        Module.kickaboutPersist();
      }, [key, value]);
      await p.waitForFunction((n) => (window.kickaboutSaved || 0) > n || (window.kickaboutStorage || {}).failed, before,
        { timeout: 10000 });
    };
    await save(a, 'tabA', '1');
    await save(b, 'tabB', '2.0');
    await save(a, 'tabA', '3');
    await a.evaluate(() => {
      // The browser letting go of the database, as when the site's data is cleared.
      IDBFS.dbs['/prefs'].close();
    });
    await save(a, 'afterClose', '4');
    const failed = await a.evaluate(() => !!window.kickaboutStorage.failed);
    const c = await context.newPage();
    await c.goto(url + 'kickabout.html');
    await c.waitForFunction(() => window.kickaboutStarted, null, { timeout: 60000 });
    const stored = await c.evaluate(() => new TextDecoder().decode(FS.readFile('/prefs/prefs.json')));
    check('two tabs keep each other\'s choices', /"tabA":3/.test(stored) && /"tabB":2\.0/.test(stored), stored);
    check('a database the browser closed is opened again by the next save', !failed && /"afterClose":4/.test(stored),
      stored);
    for (const p of [a, b, c]) await p.close();
  }

  // 8. A phone's shape: a landscape screen of 844x390 points at three pixels a
  // point, mobile viewport, touch only, with a notch of 47 points on either
  // side and a home bar of 21 below. Taps land where the game draws its
  // buttons; every control keeps clear of the covered edges and is large
  // enough for a thumb (44 points) in every scene.
  const phoneBrowser = await chromium.launch({ executablePath, headless: true, args: launchArgs });
  try {
    const notch = { left: 47, right: 47, top: 0, bottom: 21 };
    const phone = await phoneBrowser.newContext({
      viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
    });
    const p = await phone.newPage();
    watch(p, 'phone');
    await (await cdpOf(p)).send('Emulation.setSafeAreaInsetsOverride', { insets: notch });
    await p.goto(url + 'kickabout.html');
    await until(p, 'the phone page to start', 'window.kickaboutStarted || window.kickaboutCannotStart', 60000);
    const size = await js(p, '[Module.canvas.width, Module.canvas.height]');
    check('a phone gets a canvas of its full pixel size', size[0] === 844 * 3 && size[1] === 390 * 3, size.join('x'));
    const f = await fingersOn(p);
    await menuUncovered(p);
    await p.screenshot({ path: join(shots, 'phone-menu.png'), scale: 'css' });
    const small = [];
    const measure = async (scene) => {
      for (const c of await controls(p)) {
        if (Math.min(c.w, c.h) < 44) small.push(`${scene}/${c.name} ${c.w.toFixed(0)}x${c.h.toFixed(0)}`);
      }
    };
    await measure('Menu');
    await tapToScene(p, f, 'ButtonPlay', 'Team Selection');
    check('a phone\'s tap on Play opens the team selection', true);
    await measure('Team Selection');
    await screenshotStats(p, join(shots, 'phone-team-selection.png'));
    await tapToScene(p, f, 'ButtonNext', 'Skin Selection');
    await measure('Skin Selection');
    await tapToScene(p, f, 'ButtonPlay', 'Game');
    await waitFor(p, 'the clock to run', (x) => x.timeScale > 0 && object(x, 'Player'), 20000);
    await measure('Game');
    const at = {};
    for (const name of ['MoveLeft', 'MoveRight', 'Jump', 'Shoot', 'Pushing', 'ButtonPause']) {
      const r = await locate(p, name);
      at[name] = { left: r.x - r.w / 2, right: r.x + r.w / 2, top: r.y - r.h / 2, bottom: r.y + r.h / 2 };
    }
    const inside = Object.entries(at).filter(([, r]) => r.left < notch.left || r.right > 844 - notch.right ||
      r.top < notch.top || r.bottom > 390 - notch.bottom).map(([n, r]) => `${n} ${r.left.toFixed(0)}..${r.right.toFixed(0)} x ${r.top.toFixed(0)}..${r.bottom.toFixed(0)}`);
    check('the corner controls and the pause button keep clear of the notch and the home bar', inside.length === 0,
      inside.join('; ') || `MoveLeft from ${at.MoveLeft.left.toFixed(0)}, Shoot to ${at.Shoot.right.toFixed(0)}, pause to ${at.ButtonPause.right.toFixed(0)} CSS px`);
    figures.phoneTargetsCssPx = Object.fromEntries(Object.entries(at).map(([n, r]) => [n, Math.round(Math.min(r.right - r.left, r.bottom - r.top))]));
    await p.screenshot({ path: join(shots, 'phone-match.png'), scale: 'css' });

    // Turned upright mid-match: the "turn your phone" screen over a paused,
    // standing game; turned back, it is where it was.
    const turnShown = "getComputedStyle(document.getElementById('turn')).display !== 'none'";
    await p.setViewportSize({ width: 390, height: 844 });
    await until(p, 'the turn screen', `window.kickaboutTurned && ${turnShown}`, 5000).catch(() => null);
    await sleep(300);
    const upright = await dump(p);
    await sleep(600);
    const stillUpright = await dump(p);
    const shown = await js(p, turnShown);
    await p.screenshot({ path: join(shots, 'phone-portrait-match.png'), scale: 'css' });
    await p.setViewportSize({ width: 844, height: 390 });
    await until(p, 'the turn screen to go', `!window.kickaboutTurned && !(${turnShown})`, 5000).catch(() => null);
    await sleep(300);
    const back = await dump(p);
    const pausedBack = object(back, 'PanelPause') && object(back, 'PanelPause').active;
    check('an upright phone shows the turn screen over a paused, standing match', shown && upright.time === stillUpright.time &&
      object(upright, 'PanelPause').active, `turn screen ${shown ? 'shown' : 'not shown'}, time ${upright.time} then ${stillUpright.time}`);
    check('turned back, the match is where it was and goes on from its pause', pausedBack && back.scene === 'Game' &&
      Math.abs(back.time - upright.time) < 0.05, `time ${upright.time} then ${back.time}`);
    await tapElement(p, f, 'ButtonResume');
    d = await waitFor(p, 'the match to go on', (x) => x.timeScale > 0 && !object(x, 'PanelPause').active, 5000).catch(() => null);
    check('a tap on Resume plays on', !!d);

    // The other scenes, loaded straight, for their controls' sizes.
    for (const scene of ['EndGame', 'Tutorial', 'Credits']) {
      await js(p, `Module.ccall('kickabout_time_scene', 'number', ['string', 'number', 'number'], [${JSON.stringify(scene)}, 2, 0])`);
      await measure(scene);
    }
    check('every control is at least 44 CSS px on the phone, in every scene', small.length === 0, small.join('; '));

    // Held upright from the start: the turn screen, and the game waits for the
    // phone to be turned before it starts.
    const tall = await phone.newPage();
    watch(tall, 'upright');
    await tall.setViewportSize({ width: 390, height: 844 });
    await tall.goto(url + 'kickabout.html');
    await until(tall, 'the turn screen', `window.kickaboutTurned && ${turnShown}`, 60000).catch(() => null);
    const t1 = await dump(tall);
    await sleep(600);
    const t2 = await dump(tall);
    await tall.screenshot({ path: join(shots, 'phone-portrait.png'), scale: 'css' });
    check('a phone opened upright shows the turn screen, the game standing under it',
      (await js(tall, turnShown)) && t1 && t2 && t1.time === t2.time, t1 && t2 ? `time ${t1.time} then ${t2.time}` : 'no game');
    await tall.setViewportSize({ width: 844, height: 390 });
    await until(tall, 'the game to start once turned', 'window.kickaboutStarted', 20000).catch(() => null);
    const t3 = await dump(tall);
    check('turned to its side it starts', (await js(tall, `!(${turnShown})`)) && t3 && t3.scene === 'Menu' && t3.time > t2.time);
    await tall.close();
  } finally {
    await phoneBrowser.close();
  }

  // A desktop window made tall keeps the game as it is: no turn screen.
  {
    const desk = await chromium.launch({ executablePath, headless: true, args: launchArgs });
    try {
      const p = await (await desk.newContext({ viewport: { width: 720, height: 1280 } })).newPage();
      watch(p, 'tall desktop');
      await p.goto(url + 'kickabout.html');
      await until(p, 'the page to start', 'window.kickaboutStarted', 60000);
      const a = await dump(p);
      await sleep(400);
      const b = await dump(p);
      check('a tall desktop window plays with no turn screen', !(await js(p, "getComputedStyle(document.getElementById('turn')).display !== 'none'")) &&
        b.time > a.time);
    } finally {
      await desk.close();
    }
  }

  // 9. Installable and offline: the manifest and its icons pass the browser's
  // own installability check; after one visit the page starts with the network
  // off and nothing reaching the server; a newer build replaces the offline copy
  // and the older one is dropped.
  {
    // A profile of its own: a browser offers to install nothing in a private window.
    const dir = mkdtempSync(join(tmpdir(), 'kickabout-install-'));
    const ctx = await chromium.launchPersistentContext(dir, {
      executablePath, headless: true, args: launchArgs, viewport: { width: 844, height: 390 }, deviceScaleFactor: 3,
      isMobile: true, hasTouch: true,
    });
    try {
      const p = ctx.pages()[0] || await ctx.newPage();
      watch(p, 'offline');
      await p.goto(url + 'kickabout.html');
      await until(p, 'the page to start', 'window.kickaboutStarted', 60000);
      const cdp = await cdpOf(p);
      const manifest = await cdp.send('Page.getAppManifest');
      const parsed = JSON.parse(manifest.data || '{}');
      const installErrors = (await cdp.send('Page.getInstallabilityErrors')).installabilityErrors || [];
      const icons = await js(p, `Promise.all(${JSON.stringify(parsed.icons || [])}.map((i) => new Promise((ok) => {
        const img = new Image();
        img.onload = () => ok(i.sizes === img.naturalWidth + 'x' + img.naturalHeight ? '' : i.src + ' is ' + img.naturalWidth + 'x' + img.naturalHeight);
        img.onerror = () => ok(i.src + ' did not load');
        img.src = i.src;
      }))).then((xs) => xs.filter(Boolean))`);
      const purposes = new Set((parsed.icons || []).map((i) => `${i.sizes} ${i.purpose}`));
      check('the manifest names the game, landscape, fullscreen, its colours and icons', manifest.errors.length === 0 &&
        parsed.name === 'Kickabout' && parsed.short_name && parsed.orientation === 'landscape' && parsed.display === 'fullscreen' &&
        parsed.theme_color && parsed.background_color && ['192x192 any', '512x512 any', '192x192 maskable', '512x512 maskable'].every((k) => purposes.has(k)) &&
        icons.length === 0, [...manifest.errors.map((e) => e.message), ...icons].join('; '));
      check('the browser finds the page installable', installErrors.length === 0,
        installErrors.map((e) => e.errorId).join(', '));
      await writeManifestSheet(ctx, parsed, join(shots, 'manifest-check.png'), installErrors);

      const version = await js(p, 'window.kickaboutBuild.version');
      const files = JSON.parse(/const FILES = (\[.*\]);/.exec(readFileSync(join(pageFolder, 'sw.js'), 'utf8'))[1]);
      const cached = `caches.open('kickabout-${version}').then((c) => c.keys()).then((k) => k.length)`;
      await until(p, 'the offline copy', `navigator.serviceWorker.controller && (${cached}) === ${files.length}`, 30000).catch(() => null);
      check('the first visit leaves an offline copy of every file', (await js(p, cached)) === files.length, `${await js(p, cached)} of ${files.length}`);

      await ctx.setOffline(true);
      const asked = requests;
      const t0 = Date.now();
      await p.reload().catch(() => {});
      const started = await until(p, 'the page to start offline', 'window.kickaboutStarted || window.kickaboutCannotStart || window.kickaboutDownloadFailed', 30000)
        .catch(() => false);
      figures.offlineStartMs = Date.now() - t0;
      figures.offlineFirstFrameMs = await js(p, 'window.kickaboutFirstFrameMs');
      const od = await dump(p);
      check('with the network off it starts from its offline copy', started === true && od && od.scene === 'Menu' && requests === asked,
        `${await js(p, "window.kickaboutDownloadFailed || window.kickaboutCannotStart || ''")} ${requests - asked} requests reached the server`);
      await menuUncovered(p);
      await ctx.setOffline(false);

      // A newer build: another sw.js is served; it takes over and drops the older
      // copy. Headless Chromium does not look for it by itself (neither on a
      // visit nor when the page asks), so the test asks as the browser would.
      const swFile = join(pageFolder, 'sw.js');
      writeFileSync(swFile, readFileSync(swFile, 'utf8').replace(`const VERSION = "${version}";`, `const VERSION = "${version}-next";`));
      await p.reload();
      await until(p, 'the page to start', 'window.kickaboutStarted', 60000);
      await sleep(500);
      await p.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
      const keys = await until(p, 'only the newer copy', `caches.keys().then((k) => k.length === 1 && k[0] === 'kickabout-${version}-next' && k)`, 30000)
        .catch(() => js(p, 'caches.keys()'));
      check('a newer build takes over the offline copy and the older one is dropped', Array.isArray(keys) && keys.length === 1 &&
        keys[0] === `kickabout-${version}-next`, JSON.stringify(keys));
    } finally {
      await ctx.close();
      rmSync(dir, { recursive: true, force: true });
    }
  }

  // 10. A failed download says so and gets over it with its Try again button,
  // tapped as a finger: the script answered 404, the connection reset in the
  // middle of the wasm, the data cut short. And the download shows its bytes.
  {
    const b = await chromium.launch({ executablePath, headless: true, args: launchArgs });
    try {
      const ctx = await b.newContext({ viewport: { width: 844, height: 390 }, hasTouch: true, serviceWorkers: 'block' });
      const cases = [
        ['kickabout.js', 'the script answered 404', (route) => route.fulfill({ status: 404, body: 'not found' }), /script did not arrive/],
        ['kickabout.wasm', 'the connection reset during the wasm', (route) => route.abort('connectionreset'), /connection was lost/],
        ['kickabout.data', 'the data cut short', async (route) => {
          const r = await route.fetch();
          const body = await r.body();
          await route.fulfill({ status: 200, headers: { 'content-type': 'application/octet-stream' }, body: body.subarray(0, body.length >> 1) });
        }, /incomplete/],
      ];
      for (const [file, what, fault, message] of cases) {
        const p = await ctx.newPage();
        let spoiled = 0;
        await p.route(`**/${file}`, async (route) => {
          if (spoiled++ === 0) return fault(route);
          return route.continue();
        });
        await p.goto(url + 'kickabout.html');
        const failedText = await until(p, 'the failure', "window.kickaboutDownloadFailed && document.getElementById('retry') && document.getElementById('status').textContent", 30000)
          .catch(() => '');
        const retry = await p.locator('#retry').boundingBox().catch(() => null);
        if (retry) await (await fingersOn(p)).tap(1, { x: retry.x + retry.width / 2, y: retry.y + retry.height / 2 });
        const ok = await until(p, 'the game after Try again', 'window.kickaboutStarted', 60000).then(() => true).catch(() => false);
        const d2 = ok ? await dump(p) : null;
        check(`${what}: the page says so, and Try again starts the game`, message.test(failedText) && !!retry && retry.height >= 44 &&
          ok && d2 && d2.scene === 'Menu', `${failedText.replace(/Try again$/, '')} (button ${retry ? Math.round(retry.height) + ' px' : 'missing'})`);
        await p.close();
      }
    } finally {
      await b.close();
    }
  }

  // 11. Phone figures over a throttled link (1.6 Mbit/s down, 750 kbit/s up,
  // 150 ms each way, as DevTools' "fast 3G"): the first visit, a repeat visit
  // (its offline copy), and what the page showed while it downloaded.
  {
    const b = await chromium.launch({ executablePath, headless: true, args: launchArgs });
    try {
      const ctx = await b.newContext({ viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
      const p = await ctx.newPage();
      watch(p, 'throttled');
      const cdp = await cdpOf(p);
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency: 300, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8,
      });
      const seen = new Set();
      let t0 = Date.now();
      await p.goto(url + 'kickabout.html');
      const total = await until(p, 'the download to start', 'window.kickaboutProgress && window.kickaboutProgress.total', 30000);
      while (!(await js(p, 'window.kickaboutStarted || window.kickaboutDownloadFailed || false')) && Date.now() - t0 < 120000) {
        seen.add(await js(p, "document.getElementById('status').textContent"));
        await sleep(250);
      }
      figures.throttledFirstVisitMs = Date.now() - t0;
      const counts = [...seen].filter((t) => /Downloading Kickabout: [\d.]+ of [\d.]+ MB/.test(t));
      check('the download shows its bytes of the total as they arrive', counts.length >= 3 &&
        (await js(p, 'window.kickaboutStarted')) === true, `${counts.length} steps of ${(total / 1e6).toFixed(1)} MB: ${counts[0]} ... ${counts[counts.length - 1]}`);
      const version = await js(p, 'window.kickaboutBuild.version');
      await until(p, 'the offline copy', `navigator.serviceWorker.controller && caches.open('kickabout-${version}').then((c) => c.keys()).then((k) => k.length > 10)`, 60000).catch(() => null);
      t0 = Date.now();
      await p.reload();
      await until(p, 'the repeat visit', 'window.kickaboutStarted', 60000);
      figures.throttledRepeatVisitMs = Date.now() - t0;
    } finally {
      await b.close();
    }
  }

  figures.firstFrameMs = loads;

  // 12. Frame costs of a match against the native build on the same machine, in
  // the same run: a match's 5400 frames of 1/60 s from the kickoff, simulation
  // only, medians of repeated runs. The native game runs headless, so its
  // start-up is measured apart (runs of no frames) and taken off.
  {
    const p = await context.newPage();
    watch(p, 'figures');
    await p.goto(url + 'kickabout.html');
    await until(p, 'the page to start', 'window.kickaboutStarted', 60000);
    const frames = 5400;
    const browserRuns = [];
    const drawnRuns = [];
    for (let i = 0; i < 5; i++) {
      browserRuns.push(await p.evaluate((n) => Module.ccall('kickabout_time_scene', 'number', ['string', 'number', 'number'], ['Game', n, 0]), frames));
      drawnRuns.push(await p.evaluate((n) => Module.ccall('kickabout_time_scene', 'number', ['string', 'number', 'number'], ['Game', n, 1]), 300));
    }
    figures.browserFrameMs = median(browserRuns) / frames;
    figures.browserDrawnFrameMs = median(drawnRuns) / 300;
    const native = resolve(folder, '..', '..', 'kickabout');
    const runNative = (n) => {
      const t = process.hrtime.bigint();
      execFileSync(native, ['--headless', '--scene', 'Game', '--frames', String(n), '--prefs', join(profile, 'native-prefs.json')],
        { stdio: 'ignore' });
      return Number(process.hrtime.bigint() - t) / 1e6;
    };
    // ./test --web builds the native game first; without it the comparison fails, it is not skipped.
    try {
      const full = [];
      const empty = [];
      for (let i = 0; i < 9; i++) {
        full.push(runNative(frames));
        empty.push(runNative(0));
      }
      figures.nativeFrameMs = (median(full) - median(empty)) / frames;
      figures.browserOverNative = figures.browserFrameMs / figures.nativeFrameMs;
      check('the page\'s frame time is measured against the native game\'s', figures.nativeFrameMs > 0,
        `${figures.browserOverNative.toFixed(2)} times the native build's`);
    } catch (e) {
      check('the page\'s frame time is measured against the native game\'s', false, `${native}: ${e.message.split('\n')[0]}`);
    }
    await p.close();
  }
  check('the console shows no error', consoleErrors.length === 0, consoleErrors.slice(0, 5).join(' | '));
  check('the game logged no error', gameErrors.length === 0, gameErrors.slice(0, 5).join(' | '));
} catch (e) {
  check('the browser test ran to its end', false, e.stack || String(e));
  if (consoleErrors.length) console.log('console errors: ' + consoleErrors.slice(0, 10).join(' | '));
} finally {
  if (context) await context.close().catch(() => {});
  server.close();
  rmSync(profile, { recursive: true, force: true });
  rmSync(pageFolder, { recursive: true, force: true });
}

writeFileSync(join(shots, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
console.log('figures: ' + JSON.stringify(figures));
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
