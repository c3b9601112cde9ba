// A phone's shape (notch, home bar, thumb-sized controls, held upright) and a tall
// desktop window.
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { check, executablePath, figures, launchArgs, shots, sleep, url, watch } from './harness.mjs';
import { cdpOf, controls, dump, fingersOn, js, locate, menuUncovered, object, screenshotStats, tapElement, tapToScene, until, waitFor } from './game-page.mjs';

export async function phone() {
  let d;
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
}
