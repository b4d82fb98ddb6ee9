// The browser build's figures, printed by `make web-bench`:
//   node tests/web/bench.mjs [--dir build/web] --native build/bench/vantry-mobbel [--seconds 20]
// - download: the gzip size of what a first visit fetches (wasm, js, the content package, the
//   page and its small files);
// - load: from the start of navigation to the first drawn frame, in headless Chromium with a
//   fresh profile each time (the median of three);
// - frames: the time per frame while the pilot plays, in the page and in the native offscreen
//   build on this machine, at the same 540x960 size, and their ratio.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { PHONE, REPO, firstFrame, launch, open, option, serve, sleep, state, until } from "./lib.mjs";

const dir = path.resolve(option("--dir", path.join(REPO, "build", "web")));
const native = option("--native", null);
const seconds = Number(option("--seconds", "20"));
const MB = 1024 * 1024;

function files(root, sub = "") {
  return readdirSync(path.join(root, sub)).flatMap((name) => {
    const rel = path.join(sub, name);
    return statSync(path.join(root, rel)).isDirectory() ? files(root, rel) : [rel];
  });
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

// --- download size
let total = 0, raw = 0;
const parts = [];
for (const rel of files(dir)) {
  const data = readFileSync(path.join(dir, rel));
  const gz = zlib.gzipSync(data, { level: 9 }).length;
  total += gz;
  raw += data.length;
  if (/^vantry-mobbel\./.test(rel)) parts.push(rel + " " + (gz / MB).toFixed(2) + " MB");
}
console.log("web-bench: download " + (total / MB).toFixed(2) + " MB gzip (" + (raw / MB).toFixed(2) +
  " MB as stored; " + parts.join(", ") + "); goal at most 15 MB");

const server = await serve(dir);
// No frame-rate cap, so a frame's time is what the frame costs, not a whole number of the
// display's intervals.
const browser = await launch(["--disable-frame-rate-limit", "--disable-gpu-vsync"]);

// --- load to first frame
const loads = [];
for (let i = 0; i < 3; i++) {
  const context = await browser.newContext(PHONE);
  const page = await open(context);
  await page.goto(server.url + "index.html");
  await firstFrame(page);
  loads.push(await page.evaluate(() => window.vmTimes.firstFrame));
  await context.close();
}
console.log("web-bench: load to first frame " + (median(loads) / 1000).toFixed(2) + " s (median of " +
  loads.map((v) => (v / 1000).toFixed(2)).join(", ") + " s)");

// --- frame time while the pilot plays, in the page
const context = await browser.newContext(PHONE);
await context.addInitScript(() => {
  // Every animation frame: when it started, how long the game's own work in it took, and
  // whether a run was being played through it.
  const raf = window.requestAnimationFrame.bind(window);
  window.vmFrames = [];
  window.requestAnimationFrame = (cb) => raf((t) => {
    const start = performance.now();
    const before = window.Module && window.Module.vmState;
    cb(t);
    const after = window.Module && window.Module.vmState;
    window.vmFrames.push([start, performance.now() - start, before === "Playing" && after === "Playing"]);
  });
});
const page = await open(context);
await page.goto(server.url + "index.html?autoplay=1&seed=1");
await firstFrame(page);
await until("the pilot's first run", async () => (await state(page)) === "Playing", 120);
await sleep(3000);  // past the run's first frames, which build the level
await page.evaluate(() => { window.vmFrames.length = 0; });
await sleep(seconds * 1000);
const frames = await page.evaluate(() => window.vmFrames);
await context.close();
await browser.close();
server.stop();
// A frame of play lasts from its start to the next frame's start; the frames around a game over
// and the main screen between runs are left out.
let played = 0, playedMs = 0, workMs = 0;
for (let i = 0; i + 1 < frames.length; i++) {
  if (!frames[i][2] || !frames[i + 1][2]) continue;
  played++;
  playedMs += frames[i + 1][0] - frames[i][0];
  workMs += frames[i][1];
}
if (!played) throw new Error("no frame of play was seen in " + seconds + " s");
const pageMs = playedMs / played;
console.log("web-bench: page frame " + pageMs.toFixed(2) + " ms mean over " + played + " frames of play (" +
  (1000 / pageMs).toFixed(1) + " per second; " + (workMs / played).toFixed(2) + " ms of it inside the game's " +
  "frame, where its WebGL calls wait whenever SwiftShader falls behind)");

// --- the same in the native offscreen build
if (native) {
  const data = mkdtempSync(path.join(os.tmpdir(), "vm-web-bench-"));
  try {
    const frames = 1800;
    const outText = execFileSync(native, ["--offscreen", "--autoplay", "--seed", "1", "--frames", String(frames),
      "--data-dir", data], { env: { ...process.env, ALSOFT_DRIVERS: "null", SDL_VIDEODRIVER: "offscreen" }, encoding: "utf8" });
    const m = /offscreen: frames (\d+), .* wall (\d+) ms/.exec(outText);
    if (!m) throw new Error("no summary line from " + native + ":\n" + outText);
    const nativeMs = Number(m[2]) / Number(m[1]);
    const ratio = pageMs / nativeMs;
    console.log("web-bench: native offscreen frame " + nativeMs.toFixed(2) + " ms mean over " + m[1] + " frames");
    console.log("web-bench: page / native frame time " + ratio.toFixed(2) + "; goal at most 2.5");
  } finally {
    rmSync(data, { recursive: true, force: true });
  }
} else {
  console.log("web-bench: no --native build given, so no ratio");
}
