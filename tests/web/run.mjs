// The browser build's tests: the page in Debian's Chromium, headless, on a phone-sized touch
// screen. Run by `make test` after `make web`:
//   node tests/web/run.mjs [--dir build/web] [--out build/web-test] [--only PART | --test NAME]
// Each test has a fresh browser profile (its own IndexedDB and service worker). The pictures go
// to the --out folder.
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import {
  PHONE, REPO, distinctColours, firstFrame, launch, open, option, serve, sleep, state, until,
} from "./lib.mjs";

const dir = path.resolve(option("--dir", path.join(REPO, "build", "web")));
const out = path.resolve(option("--out", path.join(REPO, "build", "web-test")));
const only = option("--only", null);
// One test by its whole name (CTest runs each on its own).
const exact = option("--test", null);
mkdirSync(out, { recursive: true });

const MAIN_SCREEN = ["Prepare", "MainScreen"];

function printed(page, ref) {
  // The runner's `print REF` lines: "REF = VALUE".
  return page.lines.filter((l) => l.startsWith(ref + " = ")).map((l) => l.slice(ref.length + 3));
}

function numbers(text) {
  return (text.match(/-?\d+(?:\.\d+)?(?:e[-+]?\d+)?/gi) || []).map(Number);
}

async function scriptEnd(page, name, seconds) {
  const title = await until(name + " to end", async () => {
    // A script that cannot be read or started says so on the console and draws nothing.
    const refused = page.lines.find((l) => l.startsWith("vantry-mobbel: "));
    if (refused) throw new Error(refused);
    const t = await page.title();
    return t.startsWith(name + ".vms: ") ? t : null;
  }, seconds);
  if (!title.startsWith(name + ".vms: passed")) throw new Error("the scenario failed: " + title);
  return title;
}

// Where the move stick rests on the screen: anchored at the bottom left, 250 and 270 units in on
// the 1080x1920 reference canvas.
async function moveStick(page) {
  const box = await page.locator("#canvas").boundingBox();
  return { x: box.x + box.width * (250 / 1080), y: box.y + box.height * (1 - 270 / 1920), box };
}

const tests = {
  // The page as a player meets it: the loading screen and its moving bar give way to the main
  // screen with real pictures on it; the first tap goes full screen and starts a run (a second
  // tap clears the first run's training panel); a finger dragged on the move stick walks the hero.
  async "main screen, tap, touch drag"(browser, url) {
    const context = await browser.newContext(PHONE);
    await context.addInitScript(() => {
      // Every value the loading bar takes before the first frame, and whether the loading
      // screen was up as it moved: a fast load may be over before the page's load event.
      window.vmBar = [];
      window.vmLoadingShown = false;
      document.addEventListener("DOMContentLoaded", () => {
        const bar = document.getElementById("bar");
        const loading = document.getElementById("loading");
        const look = () => {
          if (window.vmTimes && window.vmTimes.firstFrame) return;
          if (!loading.hidden && loading.getClientRects().length) window.vmLoadingShown = true;
        };
        look();
        new MutationObserver(() => {
          if (!(window.vmTimes && window.vmTimes.firstFrame)) window.vmBar.push(Number(bar.getAttribute("aria-valuenow")));
          look();
        }).observe(bar, { attributes: true, attributeFilter: ["aria-valuenow"] });
      });
    });
    const page = await open(context, pageErrors);
    await page.goto(url + "index.html?script=web-watch");
    if (!(await page.evaluate(() => window.vmLoadingShown))) throw new Error("no loading screen while the game loads");
    await firstFrame(page);
    const seen = await page.evaluate(() => window.vmBar);
    if (!seen.some((v) => v > 0 && v < 100)) {
      throw new Error("the progress bar did not move while loading: " + seen.join(", "));
    }
    if (await page.isVisible("#loading")) throw new Error("the loading screen stayed over the first frame");
    await until("the main screen", async () => MAIN_SCREEN.includes(await state(page)), 60);
    await until("the game's own loading panel to go", () => printed(page, "GameManager.GameState").length, 60);
    // A moment for the main screen's labels and the traffic behind it.
    await sleep(1500);
    const size = await page.evaluate(() => {
      const c = document.getElementById("canvas");
      const r = c.getBoundingClientRect();
      return { w: c.width, h: c.height, cw: r.width, ch: r.height, dpr: devicePixelRatio };
    });
    if (size.w !== Math.round(size.cw * size.dpr) || size.h !== Math.round(size.ch * size.dpr) || size.h <= size.w) {
      throw new Error("the canvas is not a portrait one at the device pixel ratio: " + JSON.stringify(size));
    }
    const shot = await page.screenshot({ path: path.join(out, "main-screen.png") });
    const colours = distinctColours(shot);
    if (colours < 200) throw new Error("the main screen shows only " + colours + " colours");

    const stick = await moveStick(page);
    // On the street between the menu's buttons and the tap hint, where a tap is the screen's own.
    const centre = { x: stick.box.x + stick.box.width / 2, y: stick.box.y + stick.box.height * 0.68 };
    const cdp = await context.newCDPSession(page);
    const touch = (type, x, y) => cdp.send("Input.dispatchTouchEvent",
      { type, touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1, radiusX: 8, radiusY: 8, force: 1 }] });
    // A finger's tap rests on the glass for a tenth of a second or so, over a few frames.
    const tap = async (x, y) => {
      await touch("touchStart", x, y);
      await sleep(120);
      await touch("touchEnd");
    };
    // Taps until the run has started and the first run's training panel has gone. One tap each
    // is what a player needs; with a scenario running beside the game, at a few frames a second
    // (two busy cores), a tap is now and then not taken, so it is given again a few times and
    // the count is in the note.
    let taps = 0;
    for (;;) {
      const now = await state(page);
      if (now === "Playing") break;
      if (taps === 12) throw new Error("still " + now + " after " + taps + " taps");
      await tap(centre.x, centre.y);
      taps++;
      if (taps === 1) {
        await until("the first tap to go full screen", () => page.evaluate(() => !!document.fullscreenElement), 5);
      }
      const before = now;
      await until("the tap to be taken", async () => (await state(page)) !== before, 2.5).catch(() => {});
      await sleep(1000);  // the training panel takes taps once it has been up a moment
    }
    await until("the hero's place before the drag", () => printed(page, "/Hero.position").length >= 2, 30);

    // A finger down on the stick, pushed to the right and up, held, and lifted.
    await touch("touchStart", stick.x, stick.y);
    const reach = stick.box.width * 0.12;
    for (let i = 1; i <= 10; i++) {
      await touch("touchMove", stick.x + (reach * i) / 10, stick.y - (reach * i) / 20);
      await sleep(30);
    }
    const held = Date.now();
    while (Date.now() - held < 2500) {
      await touch("touchMove", stick.x + reach, stick.y - reach / 2);
      await sleep(100);
    }
    await page.screenshot({ path: path.join(out, "run-drag.png") });
    await touch("touchEnd");
    await scriptEnd(page, "web-watch", 60);
    const places = printed(page, "/Hero.position").map(numbers);
    const before = places[1], after = places[2];
    const moved = Math.hypot(after[0] - before[0], after[2] - before[2]);
    if (!(moved > 1)) {
      throw new Error("the hero moved " + moved.toFixed(2) + " m under the drag: " + places.slice(1, 3).join(" -> "));
    }
    await context.close();
    return "hero walked " + moved.toFixed(1) + " m, main screen " + colours + " colours, " + taps + " taps to play";
  },

  // A sharp picture on a phone of two device pixels to the CSS pixel, drawn over the whole
  // canvas; turned to landscape (a desktop window) the game stands as a portrait column.
  async "device pixel ratio and landscape"(browser, url) {
    const context = await browser.newContext({ ...PHONE, viewport: { width: 412, height: 915 }, deviceScaleFactor: 2 });
    const page = await open(context, pageErrors);
    await page.goto(url + "index.html");
    await firstFrame(page);
    await until("the main screen", async () => MAIN_SCREEN.includes(await state(page)), 60);
    await sleep(1500);
    const canvasSize = () => page.evaluate(() => {
      const c = document.getElementById("canvas");
      const r = c.getBoundingClientRect();
      return { w: c.width, h: c.height, cw: r.width, ch: r.height, left: r.left };
    });
    const phone = await canvasSize();
    if (phone.w !== 824 || phone.h !== 1830) throw new Error("the canvas holds " + phone.w + "x" + phone.h + " pixels, not 824x1830");
    // Each quarter of the picture has the game in it, not a corner of it.
    const shot = await page.screenshot({ path: path.join(out, "phone-dpr2.png") });
    for (const [x, y] of [[0, 0], [206, 0], [0, 457], [206, 457]]) {
      const part = distinctColours(await page.screenshot({ clip: { x, y, width: 206, height: 457 } }));
      if (part < 50) throw new Error("the quarter at " + x + "," + y + " shows only " + part + " colours");
    }
    await page.setViewportSize({ width: 1280, height: 720 });
    const wide = await until("the canvas to follow the window", async () => {
      const c = await canvasSize();
      return c.ch === 720 && Math.abs(c.cw - 405) <= 1 ? c : null;
    }, 10);
    await sleep(500);
    const after = await canvasSize();
    if (after.w !== Math.round(after.cw * 2) || after.h !== 1440) throw new Error("after the turn the canvas holds " + after.w + "x" + after.h);
    await page.screenshot({ path: path.join(out, "landscape.png") });
    await context.close();
    return "824x1830 on the phone, " + after.w + "x" + after.h + " at " + Math.round(wide.left) + " px in a landscape window; " +
      distinctColours(shot) + " colours";
  },

  // The main screen in Russian, the game's other language: drawn, and with other words than the
  // English one.
  async "main screen in Russian"(browser, url) {
    const context = await browser.newContext(PHONE);
    const page = await open(context, pageErrors);
    await page.goto(url + "index.html?script=web-russian");
    await scriptEnd(page, "web-russian", 120);
    await sleep(500);
    const shot = await page.screenshot({ path: path.join(out, "main-screen-ru.png") });
    const colours = distinctColours(shot);
    if (colours < 200) throw new Error("the Russian main screen shows only " + colours + " colours");
    await context.close();
    return colours + " colours";
  },

  // A scenario served beside the page runs in it to a game over (nobody steers, and the first
  // car that meets the grandma ends the run); its last line is the title and on the console.
  async "scenario to a game over"(browser, url) {
    const context = await browser.newContext(PHONE);
    await context.addInitScript(() => {
      // The game's states as the frames pass.
      window.vmStates = [];
      const look = () => {
        const now = window.Module && window.Module.vmState;
        if (now && now !== window.vmStates[window.vmStates.length - 1]) window.vmStates.push(now);
        requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
    const page = await open(context, pageErrors);
    await page.goto(url + "index.html?script=grandma_struck&seed=1");
    const title = await scriptEnd(page, "grandma_struck", 300);
    if (!page.lines.includes(title)) throw new Error("the last line is not on the console: " + title);
    const states = await page.evaluate(() => window.vmStates);
    if (!states.includes("Playing") || !states.includes("GameOver")) {
      throw new Error("the run did not reach its game over: " + states.join(" > "));
    }
    await context.close();
    return title + " (" + states.join(" > ") + ")";
  },

  // A reload keeps the save: the figures the second load starts with are those the first ended
  // with, and the run changed them.
  async "reload keeps the save"(browser, url) {
    const context = await browser.newContext(PHONE);
    const page = await open(context, pageErrors);
    await page.goto(url + "index.html?script=web-save");
    await scriptEnd(page, "web-save", 120);
    // The module counts finished flushes; wait for one after the last write.
    await until("the save to reach IndexedDB", () => page.evaluate(() => window.Module.vmFlushed > 0), 30);
    await sleep(1500);
    await until("every flush to finish", async () => {
      const a = await page.evaluate(() => window.Module.vmFlushed);
      await sleep(700);
      return a === (await page.evaluate(() => window.Module.vmFlushed));
    }, 30);
    const first = { best: printed(page, "ScoreManager.bestDistance"), games: printed(page, "/Canvas/MenuUI/Games/Count:Text.text") };
    page.lines.length = 0;
    await page.reload();
    await scriptEnd(page, "web-save", 120);
    const second = { best: printed(page, "ScoreManager.bestDistance"), games: printed(page, "/Canvas/MenuUI/Games/Count:Text.text") };
    if (first.best[0] === first.best[1] || first.games[0] === first.games[1]) {
      throw new Error("the run changed nothing to check: " + JSON.stringify(first));
    }
    if (second.best[0] !== first.best[1] || second.games[0] !== first.games[1]) {
      throw new Error("after the reload best " + second.best[0] + ", games " + second.games[0] +
        "; before it best " + first.best[1] + ", games " + first.games[1]);
    }
    await context.close();
    return "best " + second.best[0] + ", games " + second.games[0] + " after the reload";
  },

  // After one visit the game starts with the network gone, from the service worker's cache;
  // the manifest names icons that are there.
  async "offline start and home screen"(browser, url) {
    const context = await browser.newContext(PHONE);
    const page = await open(context, pageErrors);
    await page.goto(url + "index.html");
    await firstFrame(page);
    await page.evaluate(() => navigator.serviceWorker.ready);
    const manifest = await (await page.request.get(url + "manifest.webmanifest")).json();
    if (manifest.display !== "fullscreen" || manifest.orientation !== "portrait") {
      throw new Error("the manifest does not ask for a portrait full screen");
    }
    for (const icon of manifest.icons) {
      const r = await page.request.get(url + icon.src);
      if (!r.ok()) throw new Error("the manifest's icon " + icon.src + " is missing");
    }
    if (!manifest.icons.some((i) => i.sizes === "512x512") || !manifest.icons.some((i) => i.sizes === "192x192")) {
      throw new Error("a home screen needs a 192 and a 512 pixel icon");
    }
    await until("the files to be kept for offline", () => page.evaluate(async () =>
      (await (await caches.open("vantry-mobbel")).keys()).length >= 5), 60);
    await context.setOffline(true);
    page.lines.length = 0;
    await page.goto(url + "index.html");
    await firstFrame(page);
    await until("the main screen offline", async () => MAIN_SCREEN.includes(await state(page)), 60);
    await context.close();
    return "started offline";
  },

  // A browser without WebGL 2 gets the message, and the game is not loaded behind it.
  async "no WebGL 2 message"(browser, url) {
    const context = await browser.newContext(PHONE);
    await context.addInitScript(() => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === "webgl2" ? null : get.call(this, kind, ...rest);
      };
    });
    const page = await open(context, pageErrors);
    await page.goto(url + "index.html");
    await sleep(500);
    if (!(await page.isVisible("#nogl"))) throw new Error("no message without WebGL 2");
    if (await page.isVisible("#loading")) throw new Error("the loading screen stays up without WebGL 2");
    const loaded = await page.evaluate(() => !!document.querySelector('script[src="vantry-mobbel.js"]'));
    if (loaded) throw new Error("the game was loaded without WebGL 2");
    await page.screenshot({ path: path.join(out, "no-webgl2.png") });
    await context.close();
    return "message shown";
  },
};

if (exact !== null && !(exact in tests)) {
  console.log("web test: no test named " + JSON.stringify(exact));
  process.exit(1);
}

// Uncaught errors of every page, whoever opened it.
const pageErrors = [];

const server = await serve(dir);
const browser = await launch();
let failed = 0;
const started = Date.now();
for (const [name, test] of Object.entries(tests)) {
  if ((only && !name.includes(only)) || (exact !== null && name !== exact)) continue;
  const t0 = Date.now();
  try {
    const note = await test(browser, server.url);
    // Script errors in the page are faults even where the checks above held.
    const errors = pageErrors.splice(0);
    if (errors.length) throw new Error("errors in the page: " + [...new Set(errors)].join("; "));
    console.log("web test: ok   " + name + " (" + ((Date.now() - t0) / 1000).toFixed(1) + " s): " + note);
  } catch (err) {
    failed++;
    console.log("web test: FAIL " + name + " (" + ((Date.now() - t0) / 1000).toFixed(1) + " s): " + err.message);
    for (const ctx of browser.contexts()) {
      for (const p of ctx.pages()) {
        const lines = (p.lines || []).slice(-25);
        if (lines.length) console.log("  last console lines:\n    " + lines.join("\n    "));
        await p.screenshot({ path: path.join(out, "failed-" + name.replace(/\W+/g, "-") + ".png") }).catch(() => {});
      }
      await ctx.close().catch(() => {});
    }
  }
}
await browser.close();
server.stop();
console.log("web test: " + (failed ? failed + " failed" : "all passed") + " in " +
  ((Date.now() - started) / 1000).toFixed(0) + " s; pictures in " + out);
// The whole run's verdict; CTest keeps each test's own.
if (exact === null) writeFileSync(path.join(out, "result.txt"), failed ? "failed\n" : "passed\n");
process.exit(failed ? 1 : 0);
