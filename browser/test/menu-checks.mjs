// The menu, and the sound and the saved volume: the first real tap starts the
// sound; a saved volume survives a reload and a closed browser.
import { join } from 'node:path';
import { check, figures, launch, profile, shots, sleep } from './harness.mjs';
import { activeIs, dragSlider, dump, fingersOn, js, menuUncovered, open, screenshotStats, sliderValue, tapElement, until } from './game-page.mjs';

export async function menuAndSound(run) {
  // 1. The menu appears.
  const loads = [];
  let { page, firstFrameMs } = await open(run.context, 'menu');
  loads.push(firstFrameMs);
  const d = await dump(page);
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
  const fingers = await fingersOn(page);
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
  await run.context.close();
  run.context = await launch(profile);
  ({ page, firstFrameMs } = await open(run.context, 'reopened'));
  loads.push(firstFrameMs);
  check('the saved volume is there after the browser was closed', Math.abs((await volumeAfter(page)) - saved) < 1e-6);
  return { page, loads };
}
