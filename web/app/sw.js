// The app's service worker: it keeps the whole app in a cache of its own,
// so that the page opens and works offline after the first visit.
//
// The cache is named from a digest of the app's files, filled in by the
// build. A new version of the app has a new name here, so the browser,
// which looks at this file at each visit, installs the new version beside
// the old one; it takes over at once, serves the next load, and the old
// cache is deleted.
const CACHE = 'vold-krt-%APP_DIGEST%';
const FILES = ['./', 'index.html', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('vold-krt-') && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// From the cache first, so that the app is the same offline; what it does
// not hold comes from the network.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(event.request)));
});
