// The browser build's end-to-end test: `node browser/test/web-test.mjs PAGE_FOLDER`
// serves the built page on 127.0.0.1 and plays it in Debian's Chromium (headless,
// driven by playwright-core; never a downloaded browser) with real input events:
// fingers through the DevTools touch protocol, the mouse, keys. It checks that the
// menu is drawn (a screenshot that is not blank), that the first tap takes the page
// fullscreen and starts the sound, that a finger's path through the
// menus reaches a match whose controls move the player (two fingers at once), that
// losing focus and a hidden page pause the match, that a saved volume survives a
// reload and a closed tab, that refused storage leaves the game running, and that
// the console shows no error. Prints figures (load time, frame costs) for
// docs/web.md, and ends with "N passed, N failed".
//
// Chromium is found on PATH (chromium, chromium-browser) or in KICKABOUT_CHROMIUM.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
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
async function dump(page) {
  const text = await page.evaluate(() => (window.Module && Module._kickabout_dump ? Module.ccall('kickabout_dump', 'string', [], []) : ''));
  return text ? JSON.parse(text) : null;
}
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
  const where = await page.evaluate((n) => Module.ccall('kickabout_locate', 'string', ['string'], [n]), name);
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
  async tap(id, p, holdMs = 60) {
    await this.press(id, p);
    await sleep(holdMs);
    await this.release(id);
  }
}

async function tapElement(page, fingers, name) {
  await fingers.tap(1, await locate(page, name));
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

// --- one browser ----------------------------------------------------------------
const executablePath = findChromium();
const { server, url } = await serve(folder, 0);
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
  await page.waitForFunction(() => window.kickaboutStarted || window.kickaboutCannotStart, null, { timeout: 60000 });
  const cannot = await page.evaluate(() => window.kickaboutCannotStart || '');
  if (cannot) throw new Error(`the page did not start: ${cannot}`);
  const firstFrameMs = await page.evaluate(() => window.kickaboutFirstFrameMs);
  return { page, firstFrameMs, wallMs: Date.now() - t0 };
}

let context;
try {
  context = await launch(profile);
  const cdpFor = (page) => context.newCDPSession(page);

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

  // 2. A saved volume survives a reload and a closed tab.
  let fingers = new Fingers(await cdpFor(page));
  // Headless Chromium lets a page's sound run without a gesture, whatever the
  // autoplay flags say; a phone holds it suspended until one. The sound is held
  // here the same way, and the first tap has to bring it back.
  const soundBefore = await page.evaluate(async () => {
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (!ctx) return 'none';
    await ctx.suspend();
    return ctx.state;
  });
  await tapElement(page, fingers, 'ButtonSettings');
  await activeIs(page, 'PanelSettings', true);
  const soundAfter = await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', null, { timeout: 5000 })
    .then(() => 'running').catch(() => page.evaluate(() => Module.SDL2.audioContext.state));
  check('the first tap takes the page fullscreen', await page.evaluate(() => !!document.fullscreenElement));
  check('the sound waits for a gesture and runs after the first tap', soundBefore === 'suspended' && soundAfter === 'running',
    `${soundBefore} -> ${soundAfter}`);
  {
    const before = await sliderValue(page);
    await dragSlider(page, -0.3);
    const after = await sliderValue(page);
    check('the mouse drags the volume slider', Math.abs(after - before) > 0.05, `${before} -> ${after}`);
  }
  const saves = await page.evaluate(() => window.kickaboutSaved || 0);
  await tapElement(page, fingers, 'SaveVolumeButton');
  await page.waitForFunction((n) => (window.kickaboutSaved || 0) > n, saves, { timeout: 10000 });
  const saved = await sliderValue(page);
  const volumeAfter = async (p) => {
    const f = new Fingers(await cdpFor(p));
    await menuUncovered(p);
    await tapElement(p, f, 'ButtonSettings');
    await activeIs(p, 'PanelSettings', true);
    return sliderValue(p);
  };
  await page.reload();
  await page.waitForFunction(() => window.kickaboutStarted, null, { timeout: 60000 });
  loads.push(await page.evaluate(() => window.kickaboutFirstFrameMs));
  check('the saved volume is there after a reload', Math.abs((await volumeAfter(page)) - saved) < 1e-6, `${saved}`);
  await page.close();
  await context.close();
  context = await launch(profile);
  ({ page, firstFrameMs } = await open(context, 'reopened'));
  loads.push(firstFrameMs);
  check('the saved volume is there after the browser was closed', Math.abs((await volumeAfter(page)) - saved) < 1e-6);

  // 3. A finger's way to a match; two fingers play it.
  fingers = new Fingers(await cdpFor(page));
  await page.keyboard.press('Escape');  // closes the settings panel; the menu loads again
  await activeIs(page, 'PanelSettings', false);
  await menuUncovered(page);
  await tapElement(page, fingers, 'ButtonPlay');
  await inScene(page, 'Team Selection');
  await tapElement(page, fingers, 'ButtonNext');
  await inScene(page, 'Skin Selection');
  await tapElement(page, fingers, 'ButtonPlay');
  d = await inScene(page, 'Game');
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
    const f = new Fingers(await cdpFor(refusing));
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
  // point, mobile viewport, touch only. Taps land where the game draws its buttons.
  {
    const phoneBrowser = await chromium.launch({ executablePath, headless: true, args: launchArgs });
    try {
      const phone = await phoneBrowser.newContext({
        viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
      });
      const p = await phone.newPage();
      watch(p, 'phone');
      await p.goto(url + 'kickabout.html');
      await p.waitForFunction(() => window.kickaboutStarted || window.kickaboutCannotStart, null, { timeout: 60000 });
      const size = await p.evaluate(() => [Module.canvas.width, Module.canvas.height]);
      check('a phone gets a canvas of its full pixel size', size[0] === 844 * 3 && size[1] === 390 * 3, size.join('x'));
      const f = new Fingers(await phone.newCDPSession(p));
      await menuUncovered(p);
      await tapElement(p, f, 'ButtonPlay');
      const d2 = await inScene(p, 'Team Selection').catch(() => null);
      check('a phone\'s tap on Play opens the team selection', !!d2);
      await screenshotStats(p, join(shots, 'phone-team-selection.png'));
    } finally {
      await phoneBrowser.close();
    }
  }

  figures.firstFrameMs = loads;

  // 9. Frame costs of a match against the native build on the same machine, in
  // the same run: a match's 5400 frames of 1/60 s from the kickoff, simulation
  // only, medians of repeated runs. The native game runs headless, so its
  // start-up is measured apart (runs of no frames) and taken off.
  {
    const p = await context.newPage();
    watch(p, 'figures');
    await p.goto(url + 'kickabout.html');
    await p.waitForFunction(() => window.kickaboutStarted, null, { timeout: 60000 });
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
    try {
      const full = [];
      const empty = [];
      for (let i = 0; i < 9; i++) {
        full.push(runNative(frames));
        empty.push(runNative(0));
      }
      figures.nativeFrameMs = (median(full) - median(empty)) / frames;
      figures.browserOverNative = figures.browserFrameMs / figures.nativeFrameMs;
    } catch (e) {
      figures.nativeFrameMs = `not measured (${e.message.split('\n')[0]})`;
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
}

writeFileSync(join(shots, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
console.log('figures: ' + JSON.stringify(figures));
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
