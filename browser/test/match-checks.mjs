// A match played with fingers, keys, the mouse and a gamepad; away from the page
// it pauses. And the frame costs of a match against the native build's.
import { join, resolve } from 'node:path';
import { execFileSync } from 'node:child_process';
import { check, figures, folder, mean, median, profile, shots, sleep, url, watch } from './harness.mjs';
import { dump, fingersOn, js, locate, menuUncovered, object, sceneLoads, screenshotStats, tapToScene, until, waitFor, waitForLoad } from './game-page.mjs';

export async function matchAndPause(page) {
  let d;
  // 3. A finger's way to a match; two fingers play it.
  const fingers = await fingersOn(page);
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
}

export async function frameCosts(context) {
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
}
