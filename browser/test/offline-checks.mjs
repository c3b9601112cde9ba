// Installable and offline, a failed download and its Try again, and the download
// over a throttled link.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { check, executablePath, figures, launchArgs, pageFolder, requests, shots, sleep, url, watch } from './harness.mjs';
import { cdpOf, dump, fingersOn, js, menuUncovered, until, writeManifestSheet } from './game-page.mjs';

export async function offline() {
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
}

export async function failedDownloads() {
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
}

export async function throttled() {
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
}
