// The page of the browser build: loads the game (lumen.js, lumen.wasm, lumen.data), paints the
// frames it lists on the canvas, passes it the pointer, the keys, the page's size, visibility and
// focus, plays its sounds with Web Audio, and keeps its saves in IndexedDB (synced after every
// save). A frame is asked for only when the game has one due, so an idle page schedules nothing.
import { cbc } from "./noble/aes.js";

globalThis.lumenAes = { cbc };

const canvas = document.getElementById("game");
const notice = document.getElementById("notice");
const ctx = canvas.getContext("2d", { alpha: false });
const stats = { turns: 0, paints: 0, firstFrameAt: 0, frameTimes: [] };
globalThis.lumenStats = stats;

function showNotice(text) {
  canvas.style.display = "none";
  notice.textContent = text;
  notice.style.display = "flex";
}

// ---- Sprites

const atlas = { image: null, rects: {}, tinted: new Map() };

async function loadAtlas() {
  const [index, image] = await Promise.all([
    fetch("sprites.json").then((r) => r.json()),
    new Promise((resolve, reject) => {
      const img = new Image();
      img.onload = () => resolve(img);
      img.onerror = () => reject(new Error("cannot load sprites.png"));
      img.src = "sprites.png";
    }),
  ]);
  atlas.image = image;
  atlas.rects = index.sprites;
}

// The sprite multiplied by the tint (alpha kept), made once per sprite and colour.
function spriteSource(name, r, g, b) {
  const rect = atlas.rects[name];
  if (!rect) return null;
  if (r === 255 && g === 255 && b === 255) return { image: atlas.image, rect };
  const key = name + "|" + r + "," + g + "," + b;
  let made = atlas.tinted.get(key);
  if (!made) {
    const [x, y, w, h] = rect;
    const off = document.createElement("canvas");
    off.width = w;
    off.height = h;
    const c = off.getContext("2d");
    c.drawImage(atlas.image, x, y, w, h, 0, 0, w, h);
    c.globalCompositeOperation = "multiply";
    c.fillStyle = `rgb(${r},${g},${b})`;
    c.fillRect(0, 0, w, h);
    c.globalCompositeOperation = "destination-in";
    c.drawImage(atlas.image, x, y, w, h, 0, 0, w, h);
    made = { image: off, rect: [0, 0, w, h] };
    if (atlas.tinted.size > 2000) atlas.tinted.clear();
    atlas.tinted.set(key, made);
  }
  return made;
}

// ---- Text

const kFonts = '"LumenSans", "DejaVu Sans", "Noto Sans CJK JP", "Noto Sans CJK KR", "Noto Sans CJK SC", sans-serif';
const kSmallestFit = 0.5;
const wideBreak = /[\u1100-\u11ff\u2e80-\u9fff\uac00-\ud7af\uf900-\ufaff\uff00-\uffef]/;

function fontOf(size, bold) {
  return (bold ? "bold " : "") + size.toFixed(1) + "px " + kFonts;
}

// Lines of `text` no wider than `width` (0: no wrapping): breaks at spaces, and between any two
// characters of the scripts written without spaces.
function wrapLines(text, width) {
  const lines = [];
  for (const paragraph of text.split("\n")) {
    if (width <= 0 || ctx.measureText(paragraph).width <= width) {
      lines.push(paragraph);
      continue;
    }
    const pieces = paragraph.match(/[\u1100-\u11ff\u2e80-\u9fff\uac00-\ud7af\uf900-\ufaff\uff00-\uffef]|[^\s\u1100-\u11ff\u2e80-\u9fff\uac00-\ud7af\uf900-\ufaff\uff00-\uffef]+|\s+/g) || [];
    let line = "";
    for (const piece of pieces) {
      const candidate = line + piece;
      if (line.trim() !== "" && ctx.measureText(candidate.trimEnd()).width > width && !/^\s+$/.test(piece)) {
        lines.push(line.trimEnd());
        line = piece.trimStart();
      } else {
        line = candidate;
      }
    }
    lines.push(line.trimEnd());
  }
  return lines;
}

// Sets the text as the window does: wrapped to the box, set smaller until its lines fit the
// box's height and no word is wider than the box.
function layoutText(item) {
  const width = Math.max(1, item.w - 2 * (item.in || 0));
  for (let size = item.f; ; size *= 0.92) {
    ctx.font = fontOf(size, item.b);
    const lines = wrapLines(item.n, width);
    const lineHeight = size * 1.17;
    const fits = lines.length <= 1 ? true : lines.length * lineHeight <= item.h;
    const widest = Math.max(...lines.map((l) => ctx.measureText(l).width));
    if ((fits && widest <= width + 0.5) || size <= item.f * kSmallestFit) return { lines, lineHeight, width };
  }
}

function paintText(item) {
  const { lines, lineHeight, width } = layoutText(item);
  ctx.fillStyle = `rgba(${item.c[0]},${item.c[1]},${item.c[2]},${item.c[3] / 255})`;
  ctx.textBaseline = "middle";
  ctx.textAlign = item.al === 0 ? "left" : item.al === 2 ? "right" : "center";
  const x = item.al === 0 ? item.x - width / 2 : item.al === 2 ? item.x + width / 2 : item.x;
  const top = item.y - (lines.length * lineHeight) / 2 + lineHeight / 2;
  lines.forEach((line, i) => ctx.fillText(line, x, top + i * lineHeight));
}

// ---- The painter: the frame's list (engine/web/FrameList.h) on the canvas

function paintSprite(item) {
  const source = spriteSource(item.n, item.c[0], item.c[1], item.c[2]);
  if (!source) return;
  const [sx, sy, sw, sh] = source.rect;
  ctx.globalAlpha = item.c[3] / 255;
  if (!item.a && item.w > 0 && item.h > 0) {
    ctx.drawImage(source.image, sx, sy, sw, sh, item.x - item.w / 2, item.y - item.h / 2, item.w, item.h);
  } else {
    ctx.save();
    ctx.translate(item.x, item.y);
    if (item.a) ctx.rotate((item.a * Math.PI) / 180);
    ctx.scale(Math.sign(item.w) || 1, Math.sign(item.h) || 1);
    const w = Math.abs(item.w), h = Math.abs(item.h);
    ctx.drawImage(source.image, sx, sy, sw, sh, -w / 2, -h / 2, w, h);
    ctx.restore();
  }
  ctx.globalAlpha = 1;
}

function paint(frame) {
  const started = performance.now();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalAlpha = 1;
  const rgb = (c) => `rgba(${c[0]},${c[1]},${c[2]},${c[3] / 255})`;
  ctx.fillStyle = rgb(frame.bars);
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  const [cx, cy, cw, ch] = frame.canvas;
  ctx.fillStyle = rgb(frame.canvasColor);
  ctx.fillRect(cx, cy, cw, ch);
  ctx.save();
  ctx.beginPath();
  ctx.rect(cx, cy, cw, ch);
  ctx.clip();
  for (const item of frame.items) {
    if (item.k === 0) {
      ctx.fillStyle = rgb(item.c);
      ctx.fillRect(item.x - item.w / 2, item.y - item.h / 2, item.w, item.h);
    } else if (item.k === 1) {
      paintSprite(item);
    } else {
      paintText(item);
    }
  }
  ctx.restore();
  stats.paints++;
  stats.lastPaintMs = performance.now() - started;
}

// ---- Sound (Web Audio): clips decoded once, sources by the game's id

const audio = { context: null, buffers: new Map(), playing: new Map(), index: {} };

function audioContext() {
  if (!audio.context) {
    const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
    if (!Context) return null;
    audio.context = new Context();
  }
  return audio.context;
}

async function clipBuffer(name) {
  if (audio.buffers.has(name)) return audio.buffers.get(name);
  const context = audioContext();
  if (!context) return null;
  const promise = fetch("sounds/" + encodeURIComponent(name) + ".wav")
    .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(r.status))))
    .then((bytes) => context.decodeAudioData(bytes))
    .catch(() => null);
  audio.buffers.set(name, promise);
  return promise;
}

const sound = {
  async play(id, name, pitch, volume, loop, oneShot) {
    const context = audioContext();
    if (!context) return;
    // The source plays from now on, as far as the game asks, while its clip loads.
    const token = {};
    if (!oneShot) {
      sound.stop(id);
      audio.playing.set(id, token);
    }
    const buffer = await clipBuffer(name);
    if (!oneShot && audio.playing.get(id) !== token) return;  // stopped meanwhile
    if (!buffer) {
      if (!oneShot) audio.playing.delete(id);
      return;
    }
    const node = context.createBufferSource();
    node.buffer = buffer;
    node.loop = loop;
    node.playbackRate.value = pitch;
    const gain = context.createGain();
    gain.gain.value = volume;
    node.connect(gain).connect(context.destination);
    if (!oneShot) {
      audio.playing.set(id, node);
      node.onended = () => { if (audio.playing.get(id) === node) audio.playing.delete(id); };
    }
    node.start();
  },
  stop(id) {
    const node = audio.playing.get(id);
    if (node) {
      audio.playing.delete(id);
      if (node.stop) try { node.stop(); } catch (e) { /* already ended */ }
    }
  },
  isPlaying(id) { return audio.playing.has(id); },
};

// Browsers start sound only after the player's first gesture.
function unlockAudio() {
  const context = audioContext();
  if (context && context.state === "suspended") context.resume();
}

// ---- Saves: IndexedDB under /save, written back after each save

let syncing = false, syncAgain = false;
function syncSaves() {
  if (syncing) { syncAgain = true; return; }
  syncing = true;
  Module.FS.syncfs(false, (error) => {
    syncing = false;
    if (error) console.error("lumen: the saves could not be written to the browser's storage:", error);
    if (syncAgain) { syncAgain = false; syncSaves(); }
  });
}

// ---- Frames: asked for only when one is due

let Module = null;
let rafPending = false, timer = 0;

function requestTurn() {
  if (rafPending || !Module) return;
  rafPending = true;
  requestAnimationFrame(runTurn);
}

function runTurn(now) {
  rafPending = false;
  const started = performance.now();
  const due = Module._lumen_turn(now / 1000);
  stats.turns++;
  if (Module._lumen_last_turn_painted()) {
    const spent = performance.now() - started;
    stats.frameTimes.push(spent);
    if (stats.frameTimes.length > 5000) stats.frameTimes.splice(0, 1000);
    if (!stats.firstFrameAt) stats.firstFrameAt = performance.now();
  }
  schedule(due);
}

function schedule(due) {
  clearTimeout(timer);
  if (!isFinite(due)) return;
  if (document.hidden) {
    timer = setTimeout(() => runTurn(performance.now()), Math.max(due, 0.05) * 1000);  // a held quit only
  } else if (due <= 1 / 60) {
    requestTurn();
  } else {
    timer = setTimeout(requestTurn, (due - 1 / 60) * 1000);
  }
}

// ---- Input

function surfacePoint(event) {
  const box = canvas.getBoundingClientRect();
  return [(event.clientX - box.left) * (canvas.width / box.width), (event.clientY - box.top) * (canvas.height / box.height)];
}

function pointer(phase, event) {
  if (!Module) return;
  const [x, y] = surfacePoint(event);
  Module._lumen_pointer(phase, event.pointerId, x, y);
  requestTurn();
}

const keyNames = { ArrowLeft: "Left", ArrowRight: "Right", ArrowUp: "Up", ArrowDown: "Down", Enter: "Return", " ": "Space",
                   Escape: "Escape", Backspace: "Backspace", Tab: "Tab", BrowserBack: "AC Back", GoBack: "AC Back" };

function key(event, down) {
  if (!Module) return;
  const name = keyNames[event.key] || (event.key.length === 1 ? event.key.toLowerCase() : event.key);
  const mods = (event.ctrlKey || event.metaKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.shiftKey ? 4 : 0);
  Module.ccall("lumen_key", null, ["string", "number", "number", "number"], [name, mods, down ? 1 : 0, event.repeat ? 1 : 0]);
  if (down && event.key.length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey)
    Module.ccall("lumen_type", null, ["string"], [event.key]);
  // The game's keys are the game's: no scrolling, no going back a page, no focus leaving.
  if (keyNames[event.key] || event.key.length === 1) event.preventDefault();
  requestTurn();
}

function resize() {
  const ratio = globalThis.devicePixelRatio || 1;
  const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
  const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  if (Module) {
    Module._lumen_resize(width, height);
    requestTurn();
  }
}

function listen() {
  canvas.addEventListener("pointerdown", (e) => {
    unlockAudio();
    canvas.focus();
    canvas.setPointerCapture(e.pointerId);
    pointer(0, e);
    e.preventDefault();
  });
  canvas.addEventListener("pointermove", (e) => pointer(1, e));
  canvas.addEventListener("pointerup", (e) => pointer(2, e));
  canvas.addEventListener("pointercancel", (e) => pointer(3, e));
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  addEventListener("keydown", (e) => { unlockAudio(); key(e, true); });
  addEventListener("keyup", (e) => key(e, false));
  new ResizeObserver(resize).observe(canvas);
  document.addEventListener("visibilitychange", () => {
    if (!Module) return;
    Module._lumen_visible(document.hidden ? 0 : 1);
    if (document.hidden) syncSaves();
    if (document.hidden) runTurn(performance.now()); else requestTurn();
  });
  addEventListener("focus", () => { if (Module) { Module._lumen_focused(1); requestTurn(); } });
  addEventListener("blur", () => { if (Module) { Module._lumen_focused(0); requestTurn(); } });
  addEventListener("pagehide", () => syncSaves());
}

// ---- Start

async function start() {
  try {
    await Promise.all([loadAtlas(), document.fonts.load("32px LumenSans"), document.fonts.load("bold 32px LumenSans")]);
  } catch (error) {
    showNotice("Lumen cannot load its pictures: " + error.message);
    return;
  }
  listen();
  // One game per origin, as one per data folder on the desktop: the first tab holds the lock for
  // as long as it is open; the game in a second tab then says that it is already running.
  const holdsSaves = await new Promise((resolve) => {
    if (!navigator.locks) return resolve(true);  // no Web Locks: each tab on its own
    navigator.locks.request("lumen-saves", { ifAvailable: true }, (lock) => {
      resolve(lock !== null);
      return lock ? new Promise(() => {}) : undefined;
    });
  });
  let started;
  const gameStarted = new Promise((resolve) => { started = resolve; });
  const module = await globalThis.createLumen({
    lumenPaint: paint,
    lumenSound: sound,
    lumenSyncSaves: syncSaves,
    lumenHoldsSaves: holdsSaves,
    lumenWake: () => requestTurn(),
    lumenStartFailed: (text) => showNotice(text),
    lumenStarted: () => started(),
  });
  await gameStarted;
  Module = module;
  globalThis.lumenModule = module;
  resize();
  requestTurn();
}

start();
