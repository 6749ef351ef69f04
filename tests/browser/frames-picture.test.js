// Whatever the page does to spare display frames, the arc map on screen is at every frame
// what the per-frame formula draws for that moment: the arrow's transform and opacity, how
// far the sweep reaches and, where it is drawn as outlines, both outlines of every panel are
// compared, frame by frame, with the arc module's own arcFrame and sweepPoints (bundled from
// the sources), through running and standing spells, rests and holds, screen beats and a
// change of phase. Chromium composites, so the page draws the sweep as outlines; one case
// has it believe it paints one picture, as WebKitGTK without compositing does, so that the
// sweep goes on canvas tiles.

import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { bundledModules, useBrowser, openPage, settle } from './harness.js';
import { LOOPS, SOON } from '../../pages/train/src/clock.js';

const chromium = useBrowser();
let formula;
before(async () => {
  formula = await bundledModules(
    "export { arcFrame } from './arc-timeline.js'; export { sweepPoints, ARC_PTS } from './arc-geometry.js';",
    'arcFormula'
  );
});

const legTo = (to) => LOOPS[0].legs.find((l) => l.to === to);
const shinjuku = legTo(16);

// Opens the page, lets the fonts in, and from then on compares every display frame: a frame
// loop of the test's own, beside the page's, notes the frame's time and arrows, and looks once
// all of that frame's callbacks have run (a zero timeout runs after them). An arc map the tick
// built since the frame before gets that one frame's grace: under the test clock a frame asked
// for by a timer that runs at a frame's own time is served on the next one, where a browser
// serves it before painting. The counts below allow a new map one such frame, so none may be
// built between a frame and its look 1 ms later: the page ticks on whole 100 ms of its
// monotonic clock, which openPage starts at 0, frames come on whole 16 ms, and the look checks.
// Before the page's own scripts: the engine reports no 3D rendering, as one that paints
// the page as one picture does.
function paintsOnePicture() {
  const own = window.matchMedia.bind(window);
  window.matchMedia = (query) => (query === '(-webkit-transform-3d)' ? { ...own(query), matches: false } : own(query));
}

async function openWatched(query, time, { onCanvas = false } = {}) {
  const page = await openPage(chromium.browser, { query, time, width: 1600, height: 450 });
  if (onCanvas) {
    await page.addInitScript(paintsOnePicture);
    await page.reload();
  }
  await settle(page);
  await page.addScriptTag({ content: formula });
  await page.evaluate(() => {
    window.watched = { frames: 0, arcs: 0, wrong: [], between: [] };
    const arrowsNow = () => [...document.querySelectorAll('.car')].map((car) => car.querySelector('.bd .am'));
    const look = (t, arrows, judged) => {
      arrowsNow().forEach((am, n) => am !== arrows[n] && watched.between.push(`panel ${n} at ${t}`));
      const { arcs, wrong } = compareAt(t, judged);
      watched.frames++;
      watched.arcs += arcs;
      watched.wrong.push(...wrong);
    };
    let before = [];
    const note = () => {
      const t = performance.now();
      const arrows = arrowsNow();
      const judged = arrows.map((am, n) => (am === before[n] ? am : null));
      before = arrows;
      setTimeout(() => look(t, arrows, judged), 0);
      requestAnimationFrame(note);
    };
    requestAnimationFrame(note);
  });
  await page.evaluate(`window.compareAt = ${compareAt}`);
  return page;
}

// Every panel that showed the same arc map as judged at frame time t (and the frame before):
// what is on screen against what the formula draws for t. The render key carries the phase, which decides whether the arrow glides.
function compareAt(t, arrows) {
  const described = window.tetsumado.panels();
  const out = { arcs: 0, wrong: [] };
  document.querySelectorAll('.car').forEach((car, n) => {
    const am = car.querySelector('.bd .am');
    if (!am || am !== arrows[n]) return;
    out.arcs++;
    const phase = described[n].key.split('|')[4];
    const fr = arcFormula.arcFrame({ pts: arcFormula.ARC_PTS, moving: phase !== 'now' }, t);
    const outlines = arcFormula.sweepPoints(arcFormula.ARC_PTS, fr.sweep);
    const onCanvas = car.querySelector('.bd .asw').childElementCount > 0;
    const seen = {
      transform: am.getAttribute('transform'),
      opacity: am.getAttribute('opacity'),
      sweep: String(described[n].sweep),
      face: car.querySelector('.bd .ag').getAttribute('points'),
      side: car.querySelector('.bd .agd').getAttribute('points'),
    };
    const want = {
      transform: fr.transform,
      opacity: fr.opacity,
      sweep: String(fr.sweep),
      face: onCanvas ? '' : outlines.face,
      side: onCanvas ? '' : outlines.side,
    };
    for (const k of Object.keys(want)) {
      if (seen[k] !== want[k]) out.wrong.push(`panel ${n} ${k} at ${t}: ${String(seen[k]).slice(0, 50)} / ${want[k].slice(0, 50)}`);
    }
  });
  return out;
}

// Runs the page on for `ms` and gives back what the frames in that time showed.
async function compareFrames(page, ms) {
  await page.evaluate(() => (window.watched = { frames: 0, arcs: 0, wrong: [], between: [] }));
  await page.clock.runFor(ms);
  const seen = await page.evaluate(() => window.watched);
  assert.deepEqual(seen.wrong.slice(0, 8), []);
  assert.deepEqual(seen.between, [], 'an arc map built between a frame and the look at it');
  assert.ok(seen.frames >= ms / 16 - 2, `only ${seen.frames} frames in ${ms} ms`);
  return seen;
}

test('three arc maps: every frame of a glide, a rest, a fade and a whole sweep cycle while running', async () => {
  const page = await openWatched('cars=3&screen=arc', shinjuku.start + 5000);
  // Two sweep cycles and more than three glide cycles.
  const { frames, arcs } = await compareFrames(page, 8400);
  // All three judged in every frame but the first, which has no frame before it.
  assert.ok(arcs >= 3 * frames - 3, `${arcs} arc maps judged in ${frames} frames`);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('three arc maps: every frame while standing, across the change from arriving to standing', async () => {
  // 2 s before the stop: the render key changes with the phase, the arrow stops gliding.
  const page = await openWatched('cars=3&screen=arcE', shinjuku.start + shinjuku.travel - 2000);
  const { frames, arcs } = await compareFrames(page, 9000);
  // The phase changes once: three new bodies, each unjudged for a frame or two.
  assert.ok(arcs >= 3 * frames - 6, `${arcs} arc maps judged in ${frames} frames`);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the rotation: arc maps come and go with the screen beat and are right from their first frame', async () => {
  // Running toward Shinjuku, clear of the "soon" phase: the pool is arc, loop, info, so of
  // three neighbouring panels exactly one shows an arc map, and with each 8 s screen beat the
  // map moves on to the next panel, where it is drawn from scratch.
  const start = shinjuku.start + 4000;
  assert.ok(start + 9000 < shinjuku.start + shinjuku.travel - SOON);
  const page = await openWatched('cars=3', start);
  const { frames, arcs } = await compareFrames(page, 9000);
  // Every frame has one arc map, but for the frames in which a new one is left unjudged.
  assert.ok(arcs >= frames - 6, `an arc map was judged in ${arcs} of ${frames} frames`);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('three arc maps with the sweep on canvas tiles: every frame of a glide, a rest, a fade and a sweep cycle', async () => {
  const page = await openWatched('cars=3&screen=arc', shinjuku.start + 5000, { onCanvas: true });
  const { frames, arcs } = await compareFrames(page, 8400);
  assert.ok(arcs >= 3 * frames - 3, `${arcs} arc maps judged in ${frames} frames`);
  assert.equal(await page.evaluate(() => document.querySelectorAll('.asw canvas').length > 0), true);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
