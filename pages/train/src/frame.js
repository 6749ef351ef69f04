// The frame of the page: panels, their placement and drift, and the timers.
// This is the only module that looks at the document and the window.

import { getState } from './clock.js';
import { readOptions, panelTotal, carList } from './options.js';
import { placement, transformOf, driftOffset } from './layout.js';
import { updateHeader } from './header.js';
import { updateBody, animateBodies, bodiesStillFor, shownSweep } from './body.js';
import { screenOption } from './rotation.js';
import { newPace, workDue } from './pacing.js';
import { forgetMarkup } from './draw.js';
import { reportFirstFrame } from './drawn.js';

const TICK_MS = 100;
const DRIFT_MS = 1000;
// A page that sleeps through a still spell wakes this long before the next change.
const WAKE_EARLY_MS = 50;
const HEADER_SLOTS = ['dest', 'gbar', 'stat', 'c3', 'jyh', 'nm', 'clock', 'carn'];

const OPTS = readOptions(location.search);
const { DIM, CLOCK12 } = OPTS;
// The rotation also wants to know a screen name that matches none, to say so.
const SCREEN = screenOption(location.search);

let panels = [];

// A panel record (`P` wherever it is passed):
//   el                the panel's .car box
//   lcd               the 1600 x 900 canvas in it
//   i                 rotation index: SEAT plus the panel's place in the window
//   car               car number shown
//   dx, dy            drift offset, CSS pixels
//   dest, stat, c3, jyh, nm, clock, carn   the header's slots: destination, status words, code,
//                     badge, station name, clock, car number
//   bd                the body
// and what later steps keep per panel:
//   lcdTransform      the canvas transform last written (layout)
//   pixelScale        device pixels per canvas pixel (layout)
//   headerKey         what the header was last written for (header)
//   key, type         render key and screen type of the body shown (body)
//   screen            that screen's declaration (screens.js)
//   partNames         the fields its moving parts took on this record, let go with the body:
//                     lm and markerTransform on a loop map (loop.js), am, ag, agd, sweep and
//                     arc on an arc map (arc.js), each described where the screen makes them
function makePanel(pos, car) {
  const el = document.createElement('div');
  el.className = 'car';
  const lcd = document.createElement('div');
  lcd.className = 'lcd';
  const hd = document.createElement('div');
  hd.className = 'hd';
  const P = { el, lcd, i: OPTS.SEAT + pos, car, dx: 0, dy: 0 };
  for (const name of HEADER_SLOTS) {
    const slot = document.createElement('div');
    slot.className = name;
    hd.appendChild(slot);
    if (name !== 'gbar') P[name] = slot;
  }
  const bd = document.createElement('div');
  bd.className = 'bd';
  P.bd = bd;
  lcd.append(hd, bd);
  el.appendChild(lcd);
  return P;
}

function build() {
  const N = panelTotal(OPTS, innerWidth, innerHeight);
  if (panels.length === N) return;
  const stage = document.getElementById('stage');
  stage.replaceChildren();
  const cars = carList(N, OPTS);
  panels = cars.map((car, pos) => makePanel(pos, car));
  for (const P of panels) stage.appendChild(P.el);
  layout();
}

function layout() {
  const dpr = devicePixelRatio || 1;
  for (const P of panels) {
    const box = P.el.getBoundingClientRect();
    const place = placement(box.width, box.height, P.dx, P.dy, dpr);
    // Device pixels per canvas pixel: what drawings on a canvas of the body are sized by.
    P.pixelScale = place.s * dpr;
    const t = transformOf(place);
    // Compared with what was written, not read back: the browser rounds the scale it reports.
    if (P.lcdTransform !== t) P.lcd.style.transform = P.lcdTransform = t;
  }
}

function drift() {
  const t = Date.now() / 1000;
  let any = false;
  panels.forEach((P, pos) => {
    const [dx, dy] = driftOffset(t, pos);
    if (dx !== P.dx || dy !== P.dy) {
      P.dx = dx;
      P.dy = dy;
      any = true;
    }
  });
  if (any) layout();
}

// True when the panel's drawing on display frames changed.
function update(P, st, now) {
  updateHeader(P, st, now, CLOCK12);
  return updateBody(P, st, now, SCREEN);
}

// The drift steps on every tenth tick: one timer wakes the page, not two.
const TICKS_PER_DRIFT = DRIFT_MS / TICK_MS;
let ticksToDrift = TICKS_PER_DRIFT;

function tick() {
  if (--ticksToDrift === 0) {
    ticksToDrift = TICKS_PER_DRIFT;
    drift();
  }
  const now = Date.now();
  const st = getState(now);
  let framesChanged = false;
  for (const P of panels) if (update(P, st, now)) framesChanged = true;
  // A new arc map has its arrow placed by the next frame, whatever the loop was waiting for.
  if (framesChanged) wakeNow();
}

// Display frames are asked for only while something on the panels moves from one frame to
// the next. Through a spell in which nothing does (no arc map, or its arrow resting and its
// sweep holding), the page sleeps and wakes a little before the next change, so the screen
// shows at every frame what a loop that never stops would draw.
let frameAsked = null;
let wakeTimer = null;
const pace = newPace();

function askFrame() {
  if (frameAsked !== null) return;
  frameAsked = requestAnimationFrame(animate);
}

function wakeNow() {
  clearTimeout(wakeTimer);
  wakeTimer = null;
  askFrame();
}

// The animation runs on the page's monotonic clock: all panels of one page move in step.
function animate() {
  frameAsked = null;
  const now = performance.now();
  if (!workDue(pace, now)) {
    askFrame();
    return;
  }
  animateBodies(panels, now);
  const still = bodiesStillFor(panels, now);
  if (still === Infinity) return;
  if (still > 2 * WAKE_EARLY_MS) wakeTimer = setTimeout(wakeNow, still - WAKE_EARLY_MS);
  else askFrame();
}

// Once the embedded fonts are in, names are written and measured again with them.
function forgetMeasuredMarkup() {
  for (const P of panels) {
    forgetMarkup(P.dest);
    forgetMarkup(P.nm);
    P.headerKey = null;
    P.key = null;
  }
}

// A read-only look at the panels for whoever drives the page from outside (tests, tools).
function describePanels() {
  return panels.map((P) => {
    const { i, car, dx, dy, type, key } = P;
    return { i, car, dx, dy, type, key, sweep: shownSweep(P) };
  });
}

// While nobody can see the page (its window hidden, minimised or covered, the display off),
// the tick and the frame loop stop. The picture is a function of the clock, so the first
// tick and frame after it shows again draw that moment as if they had never stopped.
let tickTimer = null;
let started = false;

function run() {
  if (tickTimer !== null) return;
  // The drift's offset is stale after a rest; on the first start it steps with the tick.
  if (started) drift();
  started = true;
  tick();
  tickTimer = setInterval(tick, TICK_MS);
  wakeNow();
}

function rest() {
  clearInterval(tickTimer);
  tickTimer = null;
  clearTimeout(wakeTimer);
  wakeTimer = null;
  if (frameAsked !== null) cancelAnimationFrame(frameAsked);
  frameAsked = null;
}

function followVisibility() {
  if (document.hidden) rest();
  else run();
}

export function start() {
  document.getElementById('dim').style.opacity = String(DIM / 100);
  window.tetsumado = Object.freeze({ panels: describePanels, options: () => ({ ...OPTS }) });

  addEventListener('resize', () => {
    build();
    layout();
  });
  document.addEventListener('visibilitychange', followVisibility);
  if (document.fonts && document.fonts.ready) document.fonts.ready.then(forgetMeasuredMarkup);
  build();
  followVisibility();
  // Named since the fonts came in: forgetMeasuredMarkup runs first and clears headerKey.
  reportFirstFrame(() => panels.length > 0 && panels.every((P) => P.headerKey && P.nm.textContent));
}
