// The browser's storage: refused, missing, damaged, shared by two tabs, closed
// under the page.
import { check, sleep, url, watch } from './harness.mjs';
import { activeIs, dragSlider, dump, fingersOn, menuUncovered, object, tapElement } from './game-page.mjs';

export async function storage(context) {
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
}
