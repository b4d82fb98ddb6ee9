// Lets the game start without a network after one visit. Every file is fetched from the network
// first, so an updated build is picked up on the next online start, and the copy kept in the
// cache answers when the network is away. The page, its script, the wasm and the content
// package must come from the same build, so they are stored together at install and refreshed
// one by one as the page fetches them.
"use strict";

const CACHE = "vantry-mobbel";
// Without these the game cannot start.
const FILES = [
  "./",
  "index.html",
  "vantry-mobbel.js",
  "vantry-mobbel.wasm",
  "vantry-mobbel.data",
];
// The home screen's look: kept when there, never a reason to give up the offline start.
const EXTRAS = [
  "manifest.webmanifest",
  "icons/vantry-mobbel-192.png",
  "icons/vantry-mobbel-512.png",
];

function fresh(file) {
  return new Request(file, { cache: "reload" });
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll(FILES.map(fresh));
    await Promise.all(EXTRAS.map((f) => cache.add(fresh(f)).catch(() => {})));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      const response = await fetch(request);
      // Whole answers only: a partial or failed one would poison the offline copy.
      if (response.ok && response.status === 200 && response.type === "basic") {
        // A page opened as index.html?script=NAME is kept as the page itself.
        const key = request.mode === "navigate" ? new URL(request.url).pathname : request;
        cache.put(key, response.clone()).catch(() => {});
      }
      return response;
    } catch (err) {
      const kept = await cache.match(request, { ignoreSearch: request.mode === "navigate" });
      if (kept) return kept;
      if (request.mode === "navigate") {
        const page = (await cache.match("index.html")) || (await cache.match("./"));
        if (page) return page;
      }
      throw err;
    }
  })());
});
