// Keeps the site for offline use: every file of the site is fetched from the network when it
// answers, and taken from the cache when it does not. The cache is filled at the first visit.
'use strict';
const kCache = 'peoplex-site';
const kSiteFiles = ['./', 'index.html', 'page.css', 'page.js', 'peoplex.js', 'peoplex.wasm',
  'peoplex-convert.js', 'peoplex-convert.wasm', 'EGAVGA.BGI', 'TRIP.CHR', 'LITT.CHR',
  'manifest.webmanifest', 'icon-128.png', 'icon-256.png', 'icon.svg'];

self.addEventListener('install', event => {
  event.waitUntil(caches.open(kCache).then(cache => cache.addAll(kSiteFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => { event.waitUntil(self.clients.claim()); });

self.addEventListener('fetch', event => {
  if (event.request.method !== 'GET') return;
  event.respondWith(fetch(event.request).then(response => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(kCache).then(cache => cache.put(event.request, copy));
    }
    return response;
  }).catch(() => caches.match(event.request, {ignoreSearch: true}).then(cached => cached || Response.error())));
});
