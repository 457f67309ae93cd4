// The page's service worker. Installing it caches the page itself; the page loads the game only
// once this worker controls it, so the script, the WebAssembly and the packed assets are fetched
// once, through here, and kept. Later visits start from the cache, with or without a network. The
// version and the list are written in by web/dist.py; a new version caches itself beside the old
// one and deletes it once active.
const VERSION = "@VERSION@";
const PAGE = @PAGE@;
const FILES = new Set(@FILES@);
const CACHE = "wallhoppers-" + VERSION;

// What this worker downloads, it asks the server for (a 304 when unchanged): a copy the browser's
// HTTP cache still holds as fresh may be the previous version's, and would be kept under this one.
function download(url, redirect) {
  return fetch(new Request(url, {cache: "no-cache", redirect: redirect || "follow"}));
}

function keyOf(name) {
  return new URL(name || "./", self.registration.scope).href;
}

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(PAGE.map((name) => new Request(keyOf(name), {cache: "no-cache"}))))
    .then(() => self.skipWaiting()));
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
  const key = keyOf(name);
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(key).then((hit) => hit ||
    download(request.url, request.redirect).then((response) => {
      if (response.ok) cache.put(key, response.clone());
      return response;
    }))));
});

// The page asks once the game runs: what it fetched before this worker took over (it waits 3 s at
// most), or what a newer version has not cached yet, is kept now, so the next visit plays offline.
self.addEventListener("message", (event) => {
  if (event.data !== "keep") return;
  event.waitUntil(caches.open(CACHE).then((cache) => Promise.all([...FILES].filter((name) => name !== "sw.js")
    .map((name) => cache.match(keyOf(name)).then((hit) => hit || download(keyOf(name)).then((response) => {
      if (response.ok) return cache.put(keyOf(name), response);
    }))))).catch(() => {}));
});
