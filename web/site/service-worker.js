// SPDX-License-Identifier: GPL-3.0-or-later
// The site's service worker: on install it fetches the page and its files
// anew (past the HTTP cache) and keeps them, each checked against the SHA-256
// the build gave it, so that what is kept is what SHA256SUMS names, not what a
// stale cache or a proxy on the way held; from then on it answers every
// request for them from what it keeps, so the page opens with no network.
// The cache's name holds the page's SHA-256: a new build is a new service
// worker (this file changes with the page), whose cache replaces the old one.
// assemble_site.py fills in the names and digests.
"use strict";

const PAGE_SHA256 = "@PAGE_SHA256@";
// Path -> integrity ("sha256-<base64>"); "./" is the page under the folder's own address.
const FILES = @FILES@;
// The scope in the name too: two copies of the site under one origin keep
// their caches apart.
const PREFIX = `quendavir ${self.registration.scope} `;
const CACHE = PREFIX + PAGE_SHA256;

self.addEventListener("install", (event) => {
  event.waitUntil(
    (async () => {
      const fetched = await Promise.all(
        Object.entries(FILES).map(async ([path, integrity]) => {
          const response = await fetch(new Request(path, { cache: "reload", integrity }));
          if (!response.ok) throw new Error(`${path}: ${response.status}`);
          // Many hosts send index.html on to the folder's address. A browser
          // refuses a redirected answer to a page's load: keep it as a plain one.
          const plain = response.redirected
            ? new Response(await response.blob(), { headers: response.headers })
            : response;
          return [path, plain];
        }),
      );
      // The cache is made once every file has come: an install that fails
      // (the network gone half-way) leaves no cache behind, and the next
      // visit tries again.
      const cache = await caches.open(CACHE);
      for (const [path, response] of fetched) await cache.put(path, response);
      // The page is one file, all of it loaded: a new version may take over
      // an open page at once, which the next load then shows.
      await self.skipWaiting();
    })(),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) {
        if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
      }
      // The first visit's page comes under the worker too, without a reload.
      await self.clients.claim();
    })(),
  );
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
  event.respondWith(
    (async () => {
      // The page's address may carry a query (?module=portable): the same page.
      // caches.match, not caches.open: an old worker still answering while
      // a new one drops its cache would open that cache anew, empty, and
      // leave it behind.
      const kept = await caches.match(request, { cacheName: CACHE, ignoreSearch: true });
      return kept || fetch(request);
    })(),
  );
});
