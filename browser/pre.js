// The page's side of the browser build, run before the game's module starts
// (browser/shell.html has downloaded its files): the preference folder on the
// browser's own storage, what the page shows when the game cannot start, sound
// after the first gesture, the phone's covered edges and upright screen, and
// fullscreen and landscape on a phone's first tap.
/* global Module, FS, IDBFS, addRunDependency, removeRunDependency */

(function () {
  'use strict';
  var status = document.getElementById('status');
  var note = document.getElementById('note');

  function show(text, isError) {
    if (!status) return;
    status.textContent = text;
    status.className = isError ? 'error' : '';
    status.hidden = false;
  }
  function fail(text) {
    // The first reason stands: later ones are consequences of it.
    if (window.kickaboutCannotStart) return;
    window.kickaboutCannotStart = text;
    show(text, true);
    console.warn('kickabout: ' + text);
  }
  function tell(text) {
    if (!note) return;
    note.textContent = text;
    note.hidden = false;
  }

  Module.canvas = document.getElementById('canvas');
  Module.setStatus = function (text) {
    // The page has downloaded everything itself (browser/shell.html) and shows
    // its own progress; what is left here is emscripten starting the game.
    if (text && !window.kickaboutCannotStart && !window.kickaboutStarted && !window.kickaboutDownloadFailed) show('Starting Kickabout…');
  };
  Module.onAbort = function (what) {
    fail('Kickabout stopped: ' + (what || 'an error') + '. Reloading the page starts it again.');
  };
  window.addEventListener('error', function (e) {
    if (!window.kickaboutStarted) fail('Kickabout cannot start: ' + (e.message || 'a script error') + '.');
  });

  // Called by the game (browser/main.cpp).
  Module.kickaboutFirstFrame = function (scene) {
    window.kickaboutStarted = true;
    window.kickaboutFirstFrameMs = performance.now();
    if (status) status.hidden = true;
    console.log('kickabout: first frame of ' + scene + ' at ' + Math.round(window.kickaboutFirstFrameMs) + ' ms');
  };
  Module.kickaboutSay = function (kind, text) {
    if (kind === 'error') fail(text);
    else show(text, false);
  };

  // --- preferences -----------------------------------------------------------
  // The store writes its file atomically into /prefs as on the desktop; that
  // folder lives in memory and is copied to IndexedDB after every write. A
  // browser that refuses or runs out of storage leaves the game running with its
  // values in memory, and the page says once that they will not be kept.
  var storage = { ok: false, busy: false, again: false, failed: false };
  window.kickaboutStorage = storage;

  // Two tabs keep one store. The game writes the whole file as this tab knows
  // it; before it goes to IndexedDB, the entries this tab changed since it last
  // met the browser's copy are laid over that copy in one transaction, so a
  // choice another tab saved meanwhile stays. The store's file has one
  // "key":value entry a line (platform/prefs_format.cpp), which is merged as
  // text so that 1.0 stays a float and 1 an int.
  var PREFS_FILE = '/prefs/prefs.json';
  var PREFS_HEAD = '{"version":1,"values":{';
  var synced = null;  // the entries as this tab last read or wrote them in IndexedDB

  function entriesOf(bytes) {
    var text;
    try {
      text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    } catch (e) {
      return null;
    }
    var lines = text.split('\n');
    if (lines[0] !== PREFS_HEAD) return null;
    var out = new Map();
    for (var i = 1; i < lines.length; i++) {
      var line = lines[i];
      if (line === '}}' || line === '') continue;
      var m = /^("(?:[^"\\]|\\.)*"):([^,]+),?$/.exec(line);
      if (!m) return null;
      out.set(m[1], m[2]);
    }
    return out;
  }

  function textOf(entries) {
    var lines = [];
    entries.forEach(function (value, key) { lines.push(key + ':' + value); });
    lines.sort();
    return PREFS_HEAD + (lines.length ? '\n' + lines.join(',\n') : '') + '\n}}\n';
  }

  function readLocal() {
    try {
      return entriesOf(FS.readFile(PREFS_FILE));
    } catch (e) {
      return null;
    }
  }

  // Lays this tab's changed entries over the browser's copy of the store and
  // puts the result both there and in this tab's folder (with the same time,
  // so the copy of the folder that follows leaves it be).
  function mergeIntoBrowser(db, done) {
    if (!readLocal()) return done(null);
    var tx;
    try {
      tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
    } catch (e) {
      return done(e);
    }
    var store = tx.objectStore(IDBFS.DB_STORE_NAME);
    var merged = null;
    var failed = null;
    tx.oncomplete = function () {
      if (failed) return done(failed);
      if (merged) synced = merged;
      done(null);
    };
    tx.onerror = function (e) {
      failed = failed || tx.error || e;
      e.preventDefault();
    };
    tx.onabort = function () {
      done(failed || tx.error || new Error('the transaction was aborted'));
    };
    var get = store.get(PREFS_FILE);
    get.onsuccess = function () {
      // Read here, in the same turn as the write below: the game may have
      // saved again while the browser looked.
      var local = readLocal();
      if (!local) return;
      var record = get.result;
      var remote = record && record.contents ? entriesOf(record.contents) : null;
      merged = remote || new Map();
      local.forEach(function (value, key) {
        if (!synced || synced.get(key) !== value) merged.set(key, value);
      });
      // What another tab removed stays removed unless this tab changed it.
      if (!remote) merged = local;
      var bytes = new TextEncoder().encode(textOf(merged));
      var when = new Date();
      try {
        FS.writeFile(PREFS_FILE, bytes);
        FS.utime(PREFS_FILE, when.getTime(), when.getTime());
        var mode = FS.stat(PREFS_FILE).mode;
        store.put({ timestamp: FS.stat(PREFS_FILE).mtime, mode: mode, contents: bytes }, PREFS_FILE);
      } catch (e) {
        failed = e;
        tx.abort();
      }
    };
  }

  // The browser closes the database when the site's data is cleared while the
  // page is open; the next save opens it again rather than failing until a reload.
  function withDatabase(use, done) {
    var attempt = function (again) {
      IDBFS.getDB('/prefs', function (err, db) {
        if (err) return done(err);
        use(db, function (e) {
          if (e && !again && e.name === 'InvalidStateError') {
            delete IDBFS.dbs['/prefs'];
            return attempt(true);
          }
          done(e);
        });
      });
    };
    attempt(false);
  }

  function storageTrouble(why) {
    if (storage.failed) return;
    storage.failed = true;
    var text = 'Your choices are kept only until this page closes: the browser did not save them (' + why + ').';
    tell(text);
    console.warn('kickabout: ' + text);
  }

  Module.kickaboutPersist = function () {
    if (!storage.ok) return;
    // One copy at a time; a write during a copy is taken by one more copy after it.
    if (storage.busy) {
      storage.again = true;
      return;
    }
    storage.busy = true;
    var done = function (err) {
      storage.busy = false;
      if (err) {
        storageTrouble(err.name || err.message || String(err));
      } else if (storage.failed) {
        storage.failed = false;
        if (note) note.hidden = true;
      }
      if (storage.again) {
        storage.again = false;
        Module.kickaboutPersist();
      } else if (!err) {
        window.kickaboutSaved = (window.kickaboutSaved || 0) + 1;
      }
    };
    var syncRest = function (err) {
      if (err) return done(err);
      // Then the rest of the folder (a damaged store moved aside), as before.
      try {
        FS.syncfs(false, function (e) {
          if (e && e.name === 'InvalidStateError' && IDBFS.dbs['/prefs']) {
            delete IDBFS.dbs['/prefs'];
            return FS.syncfs(false, done);
          }
          done(e);
        });
      } catch (e) {
        done(e);
      }
    };
    try {
      withDatabase(function (db, next) {
        try {
          mergeIntoBrowser(db, next);
        } catch (e) {
          next(e);
        }
      }, syncRest);
    } catch (e) {
      done(e);
    }
  };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir('/prefs');
    var mounted = false;
    try {
      if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('no IndexedDB');
      FS.mount(IDBFS, {}, '/prefs');
      mounted = true;
    } catch (e) {
      storageTrouble(e.message || String(e));
    }
    if (!mounted) return;
    addRunDependency('kickabout-prefs');
    var finished = false;
    var finish = function (err) {
      if (finished) return;
      finished = true;
      if (err) {
        // Whatever was read stays; nothing more is copied back.
        storageTrouble(err.name || err.message || String(err));
      } else {
        storage.ok = true;
        synced = readLocal();
      }
      removeRunDependency('kickabout-prefs');
    };
    try {
      FS.syncfs(true, finish);
    } catch (e) {
      finish(e);
    }
  });

  // A loop on timers instead of animation frames (?loop=timer), for headless
  // browsers, which barely run animation frames; any other value is ignored.
  Module.postRun = Module.postRun || [];
  Module.postRun.push(function () {
    var params = new URLSearchParams(window.location.search);
    if (params.get('loop') === 'timer') Module._kickabout_set_timer_loop(16);
  });

  // --- gestures, sound, the phone's shape --------------------------------------
  function audioContext() {
    return Module.SDL2 && Module.SDL2.audioContext;
  }
  // Sound runs only after the player's first gesture (a real one: a script's
  // made-up event does not count), while the page is shown and the phone is
  // on its side. Phones hold it until then anyway; holding it here too makes
  // every browser behave the same, and the mixer's clock stands still until
  // then, so the menu music begins at its start whenever the sound comes on.
  var gestured = false;
  var turned = false;
  function soundMayRun() {
    return gestured && !document.hidden && !turned;
  }
  function keepSoundInStep() {
    var ctx = audioContext();
    if (!ctx) return;
    var p = null;
    if (soundMayRun() && ctx.state === 'suspended') p = ctx.resume();
    else if (!soundMayRun() && ctx.state === 'running') p = ctx.suspend();
    if (p && p.catch) p.catch(function () {});
  }
  window.kickaboutSoundInStep = keepSoundInStep;
  // SDL asks once, on the first touchstart, which a phone does not count as a
  // gesture; this asks on every gesture until the sound runs.
  function gesture(e) {
    if (!e.isTrusted) return;
    gestured = true;
    keepSoundInStep();
  }
  ['pointerdown', 'pointerup', 'touchend', 'keydown', 'mousedown'].forEach(function (type) {
    window.addEventListener(type, gesture, true);
  });
  // SDL's own resume on its first touch or key, or a context that started
  // running by itself, is put back in step at once.
  setInterval(keepSoundInStep, 250);
  document.addEventListener('visibilitychange', keepSoundInStep);

  // A phone held upright sees the "turn your phone" screen (the page's style
  // sheet shows it); the game stands still under it and goes on when the
  // phone is turned back. A desktop window made tall is not a phone.
  var upright = window.matchMedia ? window.matchMedia('(orientation: portrait) and (pointer: coarse) and (hover: none)') : null;
  function followShape() {
    var now = !!(upright && upright.matches);
    if (now !== turned) {
      turned = now;
      if (Module._kickabout_set_turned) Module._kickabout_set_turned(turned ? 1 : 0);
      window.kickaboutTurned = turned;
      keepSoundInStep();
    }
    // The edges the phone covers (its notch, rounded corners, home bar), from
    // the browser's safe-area insets, as fractions of the canvas.
    var probe = document.getElementById('edges');
    var canvas = Module.canvas;
    if (probe && canvas && Module._kickabout_set_covered_edges) {
      var cs = getComputedStyle(probe);
      var w = Math.max(canvas.clientWidth, 1);
      var h = Math.max(canvas.clientHeight, 1);
      var edges = [parseFloat(cs.paddingLeft) / w, parseFloat(cs.paddingRight) / w,
                   parseFloat(cs.paddingTop) / h, parseFloat(cs.paddingBottom) / h].map(function (f) {
        return isFinite(f) ? f : 0;
      });
      var key = edges.join(' ');
      if (key !== window.kickaboutCoveredEdges) {
        window.kickaboutCoveredEdges = key;
        Module._kickabout_set_covered_edges(edges[0], edges[1], edges[2], edges[3]);
      }
    }
  }
  if (upright && upright.addEventListener) upright.addEventListener('change', followShape);
  window.addEventListener('resize', followShape);
  window.addEventListener('orientationchange', followShape);
  // Insets can change with nothing else changing (a browser bar coming and
  // going); a cheap look twice a second catches those.
  setInterval(followShape, 500);
  Module.postRun.push(function () {
    // The game runs from here: tell it the shape it runs in.
    followShape();
    keepSoundInStep();
  });

  // A phone's first tap takes the page fullscreen and turns it to landscape,
  // where the browser allows either; a refusal changes nothing.
  var wentFullscreen = false;
  function fullscreenOnFirstTap(e) {
    if (wentFullscreen || e.pointerType !== 'touch') return;
    wentFullscreen = true;
    var el = document.documentElement;
    var request = el.requestFullscreen || el.webkitRequestFullscreen;
    var lock = function () {
      if (screen.orientation && screen.orientation.lock) {
        var l = screen.orientation.lock('landscape');
        if (l && l.catch) l.catch(function () {});
      }
    };
    if (!request || document.fullscreenElement) {
      lock();
      return;
    }
    try {
      var p = request.call(el, { navigationUI: 'hide' });
      if (p && p.then) p.then(lock, function () {});
      else lock();
    } catch (err) {
      // Not allowed here: the game plays in the page as it is.
    }
  }
  window.addEventListener('pointerup', fullscreenOnFirstTap, true);
})();
