// The browser build's tests, in Debian's headless Chromium driven by playwright-core: the page as
// a player meets it, pressed with real mouse and touch events at the places the game reports.
//   node run.mjs BUILD_WEB_DIR [--only NAME] [--shots DIR] [--savecheck PROGRAM]
// LUMEN_WEB_NPM names the folder whose node_modules holds playwright-core (scripts/web.sh sets it);
// CHROMIUM the browser (default: chromium on PATH).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, writeFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { serve } from "./serve.mjs";

const args = process.argv.slice(2);
const root = resolve(args[0] || "build/web");
const option = (name) => { const at = args.indexOf(name); return at >= 0 ? args[at + 1] : undefined; };
const shots = resolve(option("--shots") || join(root, "..", "web-test"));
const savecheck = option("--savecheck");
const only = option("--only");
mkdirSync(shots, { recursive: true });

const { chromium } = createRequire(resolve(process.env.LUMEN_WEB_NPM || ".") + "/")("playwright-core");
const executablePath = process.env.CHROMIUM ||
  execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" }).trim();

// ---- Talking to the game

async function probe(page, name, arg) {
  const text = await page.evaluate(([fn, a]) => {
    const m = globalThis.lumenModule;
    if (!m) return "null";
    return a === undefined ? m.ccall(fn, "string", [], []) : m.ccall(fn, "string", ["string"], [a]);
  }, [name, arg]);
  return JSON.parse(text);
}
const state = (page) => probe(page, "lumen_probe_state");

// A surface pixel of the game's in the page's CSS pixels.
async function toPage(page, point) {
  const box = await page.evaluate(() => {
    const c = document.getElementById("game");
    const r = c.getBoundingClientRect();
    return { left: r.left, top: r.top, ratio: c.width / r.width };
  });
  return { x: box.left + point.x / box.ratio, y: box.top + point.y / box.ratio };
}

async function waitFor(page, what, test, timeout = 10000) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    last = await state(page);
    if (last && test(last)) return last;
    await page.waitForTimeout(50);
  }
  throw new Error("timed out waiting for " + what + "; last state: " + JSON.stringify(last).slice(0, 600));
}

// Presses the point with the page's mouse, or with a finger on a touch screen.
async function pressAt(page, point, touch) {
  const p = await toPage(page, point);
  if (touch) await page.touchscreen.tap(p.x, p.y);
  else await page.mouse.click(p.x, p.y);
}

async function press(page, name, touch = false, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const at = await probe(page, "lumen_probe_where", name);
    if (at) return pressAt(page, at, touch);
    if (Date.now() > end) throw new Error("no active object " + name);
    await page.waitForTimeout(50);
  }
}

// Presses `name` until the game shows `what` (a press during a screen's entrance is not taken).
async function pressUntil(page, name, what, test, touch = false) {
  for (let tries = 0; ; ++tries) {
    await press(page, name, touch);
    try {
      return await waitFor(page, what, test, 2000);
    } catch (error) {
      if (tries === 4) throw error;
    }
  }
}

const startScreen = (s) => s.PanStart === true && s.PanLogo === false;

async function openGame(context, url) {
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => { if (m.type() === "error" && !/Failed to load resource/.test(m.text())) errors.push(m.text()); });
  page.errors = errors;
  await page.goto(url);
  await page.waitForFunction(() => globalThis.lumenStats && globalThis.lumenStats.paints > 0, null, { timeout: 15000 });
  return page;
}

// From the start screen into stage 1 of the score set.
async function startStageOne(page, touch) {
  await waitFor(page, "the start screen", startScreen);
  await pressUntil(page, "GameStartClick", "the menu", (s) => s.PanMenu === true, touch);
  await pressUntil(page, "GamePlay1Click", "the stage list", (s) => s.G_MenuLevel === 200, touch);
  return pressUntil(page, "List000000", "stage 1 on the board", (s) => s.G_MenuLevel === 210 && s.stageInPlay === 0 &&
    /^[0-9]{100}$/.test(s.board) && s.board !== "9".repeat(100), touch);
}

// Plays group after group until none is left, each as a player's press on its piece.
async function playToTheEnd(page, touch) {
  for (let moves = 0; moves < 200; ++moves) {
    const group = await probe(page, "lumen_probe_group");
    if (!group) break;
    await pressAt(page, group, touch);
    await page.waitForTimeout(550);  // the fall
  }
  return waitFor(page, "the end-of-play card", (s) => (s.popups || []).includes("SprPlayEnd"), 15000);
}

async function shot(page, name) {
  const file = join(shots, name + ".png");
  await page.screenshot({ path: file });
  return file;
}

// ---- The tests

const tests = [];
const test = (name, body) => tests.push({ name, body });

test("the page loads and draws the start screen", async ({ browser, url }) => {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  const page = await openGame(context, url);
  const s = await waitFor(page, "the start screen", startScreen);
  assert.equal(s.definitionsLoaded, true, "both stage sets read from the shipped tables");
  await page.waitForTimeout(300);
  await shot(page, "start");
  // Painted, not blank: the canvas holds the game's many colours.
  const colours = await page.evaluate(() => {
    const c = document.getElementById("game");
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    for (let i = 0; i < d.length; i += 4 * 97) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
    return seen.size;
  });
  assert.ok(colours > 200, "the start screen has " + colours + " colours");
  assert.deepEqual(page.errors, []);
  await context.close();
});

test("stage 1 is played to its end by mouse", async ({ browser, url }) => {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  const page = await openGame(context, url);
  await startStageOne(page, false);
  await shot(page, "stage");
  const end = await playToTheEnd(page, false);
  assert.equal(end.SprPlayEndMessage, "Stage Completed");
  assert.ok(end.G_CurrScore >= 1890, "score " + end.G_CurrScore + " passes the stage");
  await page.waitForTimeout(800);
  await shot(page, "stage-end");
  assert.deepEqual(page.errors, []);
  await context.close();
});

test("stage 1 is played to its end by touch on a phone", async ({ browser, url }) => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const page = await openGame(context, url);
  await startStageOne(page, true);
  const end = await playToTheEnd(page, true);
  assert.equal(end.SprPlayEndMessage, "Stage Completed");
  await page.waitForTimeout(800);
  await shot(page, "phone-stage-end");
  assert.deepEqual(page.errors, []);
  await context.close();
});

test("undo, restart and the back key", async ({ browser, url }) => {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  const page = await openGame(context, url);
  const start = await startStageOne(page, false);
  await pressAt(page, await probe(page, "lumen_probe_group"), false);
  const moved = await waitFor(page, "a move", (s) => s.board !== start.board);
  await page.waitForTimeout(600);
  await press(page, "GameUndoStartClick");
  await waitFor(page, "the move undone", (s) => s.board === start.board && s.G_CurrScore === 0);
  await pressAt(page, await probe(page, "lumen_probe_group"), false);
  await waitFor(page, "a second move", (s) => s.board !== start.board);
  await page.waitForTimeout(600);
  await press(page, "GameRestartClick");
  await waitFor(page, "the stage started again", (s) => s.board === start.board && s.G_CurrScore === 0);
  assert.notEqual(moved.board, start.board);
  await page.keyboard.press("Escape");
  await waitFor(page, "the back key's screen", (s) => s.G_MenuLevel !== 210 || (s.popups || []).length > 0);
  await shot(page, "back-key");
  assert.deepEqual(page.errors, []);
  await context.close();
});

test("a reload keeps the progress, and the desktop reads the browser's save", async ({ browser, url }) => {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  let page = await openGame(context, url);
  await startStageOne(page, false);
  const end = await playToTheEnd(page, false);
  await page.waitForTimeout(1500);  // the save, and its write to IndexedDB
  const files = await page.evaluate(() => {
    const FS = globalThis.lumenModule.FS;
    const out = {};
    const walk = (dir) => {
      for (const name of FS.readdir(dir)) {
        if (name === "." || name === "..") continue;
        const path = dir + "/" + name;
        if (FS.isDir(FS.stat(path).mode)) walk(path);
        else out[path] = Array.from(FS.readFile(path));
      }
    };
    walk("/save");
    return out;
  });
  await page.reload();
  await page.waitForFunction(() => globalThis.lumenStats && globalThis.lumenStats.paints > 0);
  await waitFor(page, "the start screen", startScreen);
  await pressUntil(page, "GameStartClick", "the menu", (s) => s.PanMenu === true);
  const list = await pressUntil(page, "GamePlay1Click", "the stage list", (s) => s.G_MenuLevel === 200 && s.stageButtons);
  assert.equal(list.stageButtons[0].best, end.G_CurrScore, "stage 1's best survives the reload");
  assert.equal(list.stageButtons[1].open, true, "stage 2 stays open");
  if (savecheck) {
    const folder = mkdtempSync(join(tmpdir(), "lumen-web-save-"));
    for (const [path, bytes] of Object.entries(files)) {
      const target = join(folder, path.replace(/^\/save\//, ""));
      mkdirSync(join(target, ".."), { recursive: true });
      writeFileSync(target, Buffer.from(bytes));
    }
    const snapshot = join(folder, "snapshot.txt");
    execFileSync(savecheck, ["--data", join(folder, "Data"), "--config", join(root, "..", "..", "assets", "lumen.toml"), "--write", snapshot], { stdio: "pipe" });
    const text = (await import("node:fs")).readFileSync(snapshot, "utf8");
    rmSync(folder, { recursive: true, force: true });
    assert.match(text, new RegExp("^S 0 \\d+ " + end.G_CurrScore + " 1$", "m"), "the desktop deciphers the browser's stage list");
  }
  assert.deepEqual(page.errors, []);
  await context.close();
});

test("a second tab says that the game is already open", async ({ browser, url }) => {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  const first = await openGame(context, url);
  await waitFor(first, "the start screen", startScreen);
  const second = await context.newPage();
  await second.goto(url);
  await second.waitForSelector("#notice", { state: "visible", timeout: 15000 });
  const text = await second.textContent("#notice");
  assert.match(text, /^Lumen is already running \(.* is in use by another running game\)$/);
  await shot(second, "second-tab");
  await first.close();
  // With the first tab closed, a new one plays again.
  const third = await openGame(context, url);
  await waitFor(third, "the start screen", startScreen);
  await context.close();
});

// ---- Running them

const server = await serve(root);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath,
  args: ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
let failed = 0;
for (const t of tests) {
  if (only && !t.name.includes(only)) continue;
  const started = Date.now();
  try {
    await t.body({ browser, url });
    console.log(`ok      ${t.name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (error) {
    failed++;
    console.log(`FAILED  ${t.name}\n        ${String(error.stack || error).split("\n").join("\n        ")}`);
  }
}
await browser.close();
server.close();
console.log(failed ? `${failed} browser test(s) failed` : "all browser tests passed");
process.exit(failed ? 1 : 0);
