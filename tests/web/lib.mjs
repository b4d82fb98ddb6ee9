// What the browser tests and the browser figures share: the page's server, Debian's Chromium
// with WebGL 2 on SwiftShader, a phone-sized touch page, and reading the page's pixels.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";
import { chromium } from "playwright-core";

export const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");

export function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

// scripts/web-play on a free port; resolves to its address once it listens.
export function serve(dir) {
  return new Promise((resolve, reject) => {
    const child = spawn("python3", [path.join(REPO, "scripts", "web-play"), "--dir", dir, "--port", "0"],
      { stdio: ["ignore", "pipe", "inherit"] });
    let out = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const m = /(http:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (m) resolve({ url: m[1], stop: () => child.kill() });
    });
    child.on("exit", (code) => reject(new Error("web-play ended with status " + code + ": " + out)));
  });
}

export async function launch(extraArgs = []) {
  const executablePath = option("--chromium", process.env.CHROMIUM || "/usr/bin/chromium");
  if (!existsSync(executablePath)) throw new Error(executablePath + " is missing: run scripts/install-deps");
  return chromium.launch({
    executablePath,
    headless: true,
    args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
      "--autoplay-policy=no-user-gesture-required", "--no-sandbox", ...extraArgs],
  });
}

// A portrait phone screen of 540x960 CSS pixels that takes touches.
export const PHONE = { viewport: { width: 540, height: 960 }, deviceScaleFactor: 1, isMobile: true, hasTouch: true };

// A page whose console lines and errors are kept for the checks.
export async function open(context, errors = null) {
  const page = await context.newPage();
  page.lines = [];
  page.on("console", (msg) => page.lines.push(msg.text()));
  page.on("pageerror", (err) => {
    page.lines.push("pageerror: " + err.message);
    if (errors) errors.push(err.message);
  });
  return page;
}

export function sleep(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

export async function until(what, check, seconds) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out after " + seconds + " s waiting for " + what);
    await sleep(100);
  }
}

export function state(page) {
  return page.evaluate(() => window.Module && window.Module.vmState);
}

export async function firstFrame(page, seconds = 120) {
  await until("the first frame", () => page.evaluate(() => window.vmTimes && window.vmTimes.firstFrame), seconds);
}

// The pixels of a PNG as Chromium writes its screenshots: 8-bit RGB or RGBA, not interlaced.
export function decodePng(buf) {
  let pos = 8;
  let width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString("ascii", pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) throw new Error("unexpected PNG format");
      channels = { 2: 3, 6: 4 }[data[9]];
      if (!channels) throw new Error("unexpected PNG colour type " + data[9]);
    } else if (type === "IDAT") {
      idat.push(data);
    }
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + x] = v & 255;
    }
  }
  return { width, height, channels, pixels: out };
}

export function distinctColours(png) {
  const { pixels, channels } = decodePng(png);
  const seen = new Set();
  for (let i = 0; i < pixels.length; i += channels) {
    seen.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
  }
  return seen.size;
}
