// The browser build's figures, printed (not asserted): the download (gzip level 9, the fonts
// aside), the first frame after navigation, the wasm-and-drawing time of each painted frame while
// stage 1 is played at 720 x 1280, and the turns an idle page runs.
//   node bench.mjs BUILD_WEB_DIR      (LUMEN_WEB_NPM as for run.mjs; scripts/web.sh --bench)
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { gzipSync } from "node:zlib";
import { serve } from "./serve.mjs";

const root = resolve(process.argv[2] || "build/web");
const { chromium } = createRequire(resolve(process.env.LUMEN_WEB_NPM || ".") + "/")("playwright-core");
const executablePath = process.env.CHROMIUM ||
  execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" }).trim();

function files(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}
let raw = 0, packed = 0, fonts = 0;
for (const file of files(root)) {
  const bytes = readFileSync(file);
  if (file.includes("/fonts/")) { fonts += gzipSync(bytes, { level: 9 }).length; continue; }
  raw += bytes.length;
  packed += gzipSync(bytes, { level: 9 }).length;
}
const mb = (n) => (n / 1e6).toFixed(2) + " MB";
console.log(`download: ${mb(packed)} compressed (${mb(raw)} as built), fonts ${mb(fonts)} more`);

const server = await serve(root);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({ executablePath, args: ["--disable-gpu", "--no-first-run", "--disable-background-networking"] });

const firsts = [];
for (let i = 0; i < 5; ++i) {
  const context = await browser.newContext({ viewport: { width: 360, height: 640 }, deviceScaleFactor: 2 });
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => globalThis.lumenStats && globalThis.lumenStats.firstFrameAt > 0);
  firsts.push(await page.evaluate(() => globalThis.lumenStats.firstFrameAt));
  await context.close();
}
firsts.sort((a, b) => a - b);
console.log(`first frame: ${firsts[2].toFixed(0)} ms after navigation (median of 5; ${firsts.map((f) => f.toFixed(0)).join(", ")})`);

// 720 x 1280 surface pixels: a 360 x 640 page at two device pixels per CSS pixel.
const context = await browser.newContext({ viewport: { width: 360, height: 640 }, deviceScaleFactor: 2 });
const page = await context.newPage();
await page.goto(url);
const call = (fn, arg) => page.evaluate(([f, a]) => JSON.parse(a === undefined ? lumenModule.ccall(f, "string", [], []) : lumenModule.ccall(f, "string", ["string"], [a])), [fn, arg]);
await page.waitForFunction(() => globalThis.lumenModule && globalThis.lumenStats.paints > 0);
const tap = async (p) => { await page.mouse.click(p.x / 2, p.y / 2); };
const until = async (test) => { for (let i = 0; i < 200; ++i) { const s = await call("lumen_probe_state"); if (test(s)) return s; await page.waitForTimeout(50); } throw new Error("stuck"); };
await until((s) => s.PanStart && !s.PanLogo);
for (const [name, test] of [["GameStartClick", (s) => s.PanMenu], ["GamePlay1Click", (s) => s.G_MenuLevel === 200]]) {
  for (let i = 0; i < 5; ++i) { await tap(await call("lumen_probe_where", name)); try { await until(test); break; } catch { /* again */ } }
}
await page.waitForTimeout(1500);
const idleBefore = await page.evaluate(() => globalThis.lumenStats.turns);
await page.waitForTimeout(3000);
const idleTurns = (await page.evaluate(() => globalThis.lumenStats.turns)) - idleBefore;
console.log(`idle stage list: ${idleTurns} turns in 3 s`);
await tap(await call("lumen_probe_where", "List000000"));
await until((s) => s.G_MenuLevel === 210);
await page.evaluate(() => { globalThis.lumenStats.frameTimes = []; });
for (let moves = 0; moves < 200; ++moves) {
  const group = await call("lumen_probe_group");
  if (!group) break;
  await tap(group);
  await page.waitForTimeout(550);
}
await page.waitForTimeout(1500);
const times = (await page.evaluate(() => globalThis.lumenStats.frameTimes)).sort((a, b) => a - b);
const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
console.log(`frames while stage 1 is played at 720 x 1280: ${times.length} painted, median ${at(0.5).toFixed(2)} ms, p99 ${at(0.99).toFixed(2)} ms, worst ${times[times.length - 1].toFixed(2)} ms`);
await browser.close();
server.close();
