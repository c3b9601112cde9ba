// The game, seen from its page: its state read through the DevTools protocol,
// its elements found by the game's own layout, fingers sent as a touch screen
// sends them.
import { sleep, url, watch } from './harness.mjs';

// One DevTools session a page, for the fingers and for reading the page. Its
// scripts run without a user gesture (Playwright's own evaluate carries one),
// so nothing the test reads makes the page think the player touched it.
const sessions = new WeakMap();
export async function cdpOf(page) {
  let s = sessions.get(page);
  if (!s) {
    s = await page.context().newCDPSession(page);
    sessions.set(page, s);
  }
  return s;
}
export async function js(page, expression) {
  const r = await (await cdpOf(page)).send('Runtime.evaluate',
    { expression, returnByValue: true, awaitPromise: true, userGesture: false });
  if (r.exceptionDetails) {
    throw new Error(`${expression.slice(0, 60)}: ${(r.exceptionDetails.exception && r.exceptionDetails.exception.description) || r.exceptionDetails.text}`);
  }
  return r.result.value;
}
export async function until(page, what, expression, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await js(page, expression).catch(() => undefined);
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}
export async function dump(page) {
  const text = await js(page, "window.Module && Module._kickabout_dump ? Module.ccall('kickabout_dump', 'string', [], []) : ''");
  return text ? JSON.parse(text) : null;
}
export const sceneLoads = (page) => js(page, 'window.Module && Module._kickabout_scene_loads ? Module._kickabout_scene_loads() : 0');
export const object = (d, name) => (d ? d.objects.find((o) => o.name === name) : undefined);

export async function waitFor(page, what, predicate, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  let last = null;
  while (Date.now() < end) {
    last = await dump(page);
    if (last && predicate(last)) return last;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what} (scene ${last ? last.scene : 'none'})`);
}
export const inScene = (page, scene, ms) => waitFor(page, `scene ${scene}`, (d) => d.scene === scene, ms);
export const activeIs = (page, name, on, ms) =>
  waitFor(page, `${name} ${on ? 'on' : 'off'}`, (d) => object(d, name) && object(d, name).active === on, ms);

/** The menu's loading screen is over: its panel gone, then the transit panel over it. */
export async function menuUncovered(page) {
  await activeIs(page, 'PanelLoading', false, 20000);
  await activeIs(page, 'PanelTransit', false, 20000);
}

/** Page pixels of a UI element's centre, from the game's own layout. */
export async function locate(page, name) {
  const where = await js(page, `Module.ccall('kickabout_locate', 'string', ['string'], [${JSON.stringify(name)}])`);
  if (!where) throw new Error(`no live element ${name}`);
  const [fx, fy, fw, fh] = where.split(' ').map(Number);
  const box = await page.locator('#canvas').boundingBox();
  return { x: box.x + fx * box.width, y: box.y + fy * box.height, w: fw * box.width, h: fh * box.height };
}

export const sliderValue = async (page) =>
  object(await dump(page), 'VolumeSlider').components.find((c) => c.class === 'Slider').fields.value;

/** Drags the volume slider's knob with the mouse, by `fraction` of its length. */
export async function dragSlider(page, fraction) {
  const s = await locate(page, 'VolumeSlider');
  await page.mouse.move(s.x, s.y);
  await page.mouse.down();
  await page.mouse.move(s.x + s.w * fraction, s.y, { steps: 5 });
  await page.mouse.up();
  await sleep(100);
}

/** Fingers through the DevTools protocol, as a touch screen sends them. */
export class Fingers {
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
export const fingersOn = async (page) => new Fingers(await cdpOf(page));

export async function tapElement(page, fingers, name) {
  await fingers.tap(1, await locate(page, name));
}

/**
 * Taps `button` and waits for `scene` to be loaded anew: not for a panel of
 * the scene on screen, which may still be the old one for a frame or two.
 */
export async function tapToScene(page, fingers, button, scene, timeoutMs = 20000) {
  const before = await sceneLoads(page);
  await tapElement(page, fingers, button);
  return waitForLoad(page, before, scene, timeoutMs);
}
export async function waitForLoad(page, before, scene, timeoutMs = 20000) {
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
export async function controls(page) {
  const list = JSON.parse(await js(page, "Module.ccall('kickabout_controls', 'string', [], [])"));
  const box = await page.locator('#canvas').boundingBox();
  return list.map((c) => ({ ...c, x: box.x + c.x * box.width, y: box.y + c.y * box.height, w: c.w * box.width, h: c.h * box.height }));
}

/** A screenshot that shows something: many colours, not one flat fill. */
export async function screenshotStats(page, file) {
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
export async function writeManifestSheet(context, m, file, installErrors) {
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

export async function open(context, label, query = '') {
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
