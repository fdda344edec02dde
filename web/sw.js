// sw.js -- keeps the game for playing without a network.
//
// The page, its scripts, the loader, the module and the icons are kept in a cache named after
// the build, so a new build (a new sw.js) fills a cache of its own and deletes the old one. The
// network is asked first, so a player online always gets the newest build; only when it fails
// does the kept copy answer.
var CACHE = 'morvaltrek-@VERSION@';
// The same files as the version is made from (cmake/web_site.cmake).
var FILES = ['./', 'index.html', 'scale.js', 'keys.js', 'morvaltrek.js', 'morvaltrek.wasm',
             'manifest.webmanifest', 'favicon.ico', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', function(event) {
  event.waitUntil(caches.open(CACHE).then(function(cache) {
    // Asked past the browser's HTTP cache, so that the copy kept is this build's.
    return cache.addAll(FILES.map(function(file) { return new Request(file, {cache: 'reload'}); }));
  }).then(function() { return self.skipWaiting(); }));
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys().then(function(names) {
    return Promise.all(names.filter(function(name) {
      return name.indexOf('morvaltrek-') == 0 && name != CACHE;
    }).map(function(name) { return caches.delete(name); }));
  }).then(function() { return self.clients.claim(); }));
});

self.addEventListener('fetch', function(event) {
  if (event.request.method != 'GET') return;
  event.respondWith(fetch(event.request).catch(function(error) {
    return caches.open(CACHE).then(function(cache) {
      return cache.match(event.request, {ignoreSearch: true});
    }).then(function(kept) { return kept || Promise.reject(error); });
  }));
});
