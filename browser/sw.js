// The page's offline copy. browser/finish-page.mjs writes this build's name and
// files in below; a new build is a new sw.js, which the browser notices on the
// next visit: it then keeps the new files under the new name and drops the old.
//
// The first visit has downloaded every file already (the page registers this
// worker once they are there), so filling the copy asks the server with the
// validators it sent and gets 304s, not the files again. From then on every
// file of the build comes from the copy, on line or off, and the network only
// for what the copy lacks.
/* eslint-env serviceworker */
'use strict';

const VERSION = '@VERSION@';
const FILES = '@FILES@';
const CACHE = 'kickabout-' + VERSION;
const PREFIX = 'kickabout-';

// The page's own files, by their name under the worker's folder; "" is the
// folder itself, which the server answers with the page.
function nameOf(url) {
  const u = new URL(url);
  const base = new URL('./', self.registration.scope);
  if (u.origin !== base.origin || !u.pathname.startsWith(base.pathname)) return null;
  const name = u.pathname.slice(base.pathname.length);
  return name === '' ? 'kickabout.html' : name;
}

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith(PREFIX) && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const name = nameOf(request.url);
  if (!name || !FILES.includes(name)) return;
  event.respondWith(
    caches.open(CACHE).then((cache) =>
      // The page's address may carry options (?loop=timer): the page is the same.
      cache.match(name, { ignoreSearch: name === 'kickabout.html' }).then((hit) => {
        if (hit) return hit;
        return fetch(request).then((response) => {
          if (response.ok && !new URL(request.url).search) cache.put(name, response.clone()).catch(() => {});
          return response;
        });
      })),
  );
});
