// The page's service worker. Installing it caches the page itself; the page loads the game only
// once this worker controls it, so the script, the WebAssembly and the packed assets are fetched
// once, through here, and kept. Later visits start from the cache, with or without a network. The
// version and the list are written in by web/dist.py; a new version caches itself beside the old
// one and deletes it once active.
const VERSION = "@VERSION@";
const PAGE = @PAGE@;
const FILES = new Set(@FILES@);
const CACHE = "wallhoppers-" + VERSION;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(PAGE)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("wallhoppers-") && k !== CACHE)
      .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  const name = url.pathname.startsWith(scope.pathname) ? url.pathname.slice(scope.pathname.length) : null;
  // Reports and leaderboard calls (posts, other servers) go to the network untouched.
  if (request.method !== "GET" || url.origin !== scope.origin || name === null || !FILES.has(name || "./")) return;
  // One entry per file: the page's address may carry ?seed=N and the like.
  const key = new URL(name || "./", scope).href;
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(key).then((hit) => hit ||
    fetch(request).then((response) => {
      if (response.ok) cache.put(key, response.clone());
      return response;
    }))));
});
