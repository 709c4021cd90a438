// The game's service worker. It keeps the installed game's shell: every file of this version
// is kept on install, so the page opens without a network (the game then says it has no
// connection instead of showing nothing). The page and these files come from the cache first;
// the database, sign-in and storage requests always go to the network, never to a cache. It
// also shows the game's reminders, which phones' browsers show only through a worker.
const version = '__VERSION__';
const shell = __PRECACHE__;
const cacheName = 'mealvillage-' + version;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(shell)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('mealvillage-') && n !== cacheName).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

const scope = new URL(self.registration.scope);

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  // Only the game's own files; everything else of the server is live data.
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  if (request.mode === 'navigate') {
    // A new page when the server answers, the kept one when it does not.
    event.respondWith(fetch(request).catch(() => caches.match('./', { ignoreSearch: true })));
    return;
  }
  event.respondWith(caches.match(request).then((kept) => kept || fetch(request)));
});

// A reminder touched brings the game's page back (or opens it).
self.addEventListener('notificationclick', (event) => {
  event.notification.close();
  event.waitUntil(self.clients.matchAll({ type: 'window', includeUncontrolled: true }).then((pages) => {
    const open = pages.find((page) => 'focus' in page);
    return open ? open.focus() : self.clients.openWindow('./');
  }));
});
