// SPDX-License-Identifier: GPL-3.0-or-later
// The page served as a site (scripts/build-web's site folder, whose page
// names its manifest) keeps itself for use offline: a service worker
// (site/service-worker.js) holds the page and its files once the first visit
// has fetched them, so that a phone that added it to its home screen opens it
// with no network. The single file opened from disk names no manifest and
// asks for nothing. Where the browser has no service worker (a page not
// served over HTTPS or from this machine) or refuses it, the page works as
// it is, only not offline: nothing to tell the user.
"use strict";

if (document.querySelector('link[rel="manifest"]') && "serviceWorker" in navigator) {
  navigator.serviceWorker.register("service-worker.js").catch(() => {});
}
