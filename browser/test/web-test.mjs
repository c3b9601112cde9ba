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
//
// This file runs the checks in their order; they live by topic in *-checks.mjs,
// over harness.mjs (the server, the browser, the count) and game-page.mjs (the
// game's state and its elements read from the page, the fingers).
import { rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  check, consoleErrors, failed, figures, gameErrors, launch, pageFolder, passed, profile, server, shots,
} from './harness.mjs';
import { menuAndSound } from './menu-checks.mjs';
import { frameCosts, matchAndPause } from './match-checks.mjs';
import { storage } from './storage-checks.mjs';
import { phone } from './phone-checks.mjs';
import { failedDownloads, offline, throttled } from './offline-checks.mjs';

// The menu's checks close the browser and open it again: the one to close at the end is run.context.
const run = { context: null };
try {
  run.context = await launch(profile);

  const { page, loads } = await menuAndSound(run);
  await matchAndPause(page);
  await storage(run.context);
  await phone();
  await offline();
  await failedDownloads();
  await throttled();

  figures.firstFrameMs = loads;

  await frameCosts(run.context);
  check('the console shows no error', consoleErrors.length === 0, consoleErrors.slice(0, 5).join(' | '));
  check('the game logged no error', gameErrors.length === 0, gameErrors.slice(0, 5).join(' | '));
} catch (e) {
  check('the browser test ran to its end', false, e.stack || String(e));
  if (consoleErrors.length) console.log('console errors: ' + consoleErrors.slice(0, 10).join(' | '));
} finally {
  if (run.context) await run.context.close().catch(() => {});
  server.close();
  rmSync(profile, { recursive: true, force: true });
  rmSync(pageFolder, { recursive: true, force: true });
}

writeFileSync(join(shots, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
console.log('figures: ' + JSON.stringify(figures));
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
