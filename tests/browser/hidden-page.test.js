// A page nobody can see does nothing: while the document is hidden the tick and the frame
// loop stop, and when it shows again its first frame is the picture for that moment, the
// same as a page that never stopped.

import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { bundledModules, useBrowser, openPage, settle } from './harness.js';
import { LOOPS } from '../../pages/train/src/clock.js';
import { driftOffset } from '../../pages/train/src/layout.js';
import { countWrites } from '../../bench/page/measure.js';

const chromium = useBrowser();
let formula;
before(async () => {
  formula = await bundledModules(
    "export { arcFrame } from './arc-timeline.js'; export { ARC_PTS } from './arc-geometry.js';",
    'arcFormula'
  );
});

const shinjuku = LOOPS[0].legs.find((l) => l.to === 16);

// Counts, from before the page's own scripts, the frames and timer callbacks it asks for and
// every fill of a canvas.
function countWork() {
  window.work = { frames: 0, timers: 0, fills: 0 };
  const ownFrame = window.requestAnimationFrame;
  window.requestAnimationFrame = (fn) => ownFrame((t) => (work.frames++, fn(t)));
  const ownTimeout = window.setTimeout;
  window.setTimeout = (fn, ms) => ownTimeout(() => (work.timers++, fn()), ms);
  const ownInterval = window.setInterval;
  window.setInterval = (fn, ms) => ownInterval(() => (work.timers++, fn()), ms);
  const ownFill = CanvasRenderingContext2D.prototype.fill;
  CanvasRenderingContext2D.prototype.fill = function (...args) {
    work.fills++;
    return ownFill.apply(this, args);
  };
}

// What a hidden window or a powered-off display tells the page.
function setHidden(hidden) {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
  document.dispatchEvent(new Event('visibilitychange'));
}

// What the panels show on the wall clock: the header's and the body's texts, the screen.
function texts() {
  const panels = window.tetsumado.panels();
  return [...document.querySelectorAll('.car')].map((car, n) => ({
    header: car.querySelector('.hd').textContent,
    body: car.querySelector('.bd').textContent,
    key: panels[n].key,
    car: panels[n].car,
  }));
}

// Shows the page again and notes, at the first display frame after, each arc map's arrow
// and sweep beside what the formula draws for that frame's time, and the drift.
function showAndWatch() {
  window.firstFrame = null;
  setHidden(false);
  requestAnimationFrame(() => {
    const t = performance.now();
    setTimeout(() => {
      window.firstFrame = window.tetsumado.panels().map((P, n) => {
        const am = document.querySelectorAll('.car')[n].querySelector('.am');
        const fr = arcFormula.arcFrame({ pts: arcFormula.ARC_PTS, moving: P.key.split('|')[4] !== 'now' }, t);
        return {
          shown: [am.getAttribute('transform'), am.getAttribute('opacity'), P.sweep],
          formula: [fr.transform, fr.opacity, fr.sweep],
          drift: [P.dx, P.dy],
          wall: Date.now(),
        };
      });
    }, 0);
  });
}

async function openCounted(query, time) {
  const page = await openPage(chromium.browser, { query, time, width: 1600, height: 450 });
  await page.addInitScript(countWork);
  await page.reload();
  await settle(page);
  return page;
}

test('hidden: no tick, no frame, no paint, no write for a minute; shown: the first frame is that moment', async () => {
  const start = shinjuku.start + 5000;
  const page = await openCounted('cars=3&carset=1,6,11&screen=arc', start);
  const steady = await openCounted('cars=3&carset=1,6,11&screen=arc', start);
  try {
    await page.evaluate(setHidden, true);
    await page.evaluate(countWrites);
    await page.evaluate(() => (window.work = { frames: 0, timers: 0, fills: 0 }));
    // A minute and more: the minute, the language beats, the drift and the arrival all pass.
    const away = 61300;
    await page.clock.runFor(away);
    await steady.clock.runFor(away);
    assert.deepEqual(await page.evaluate(() => ({ ...window.work, writes: window.benchWrites })), {
      frames: 0,
      timers: 0,
      fills: 0,
      writes: 0,
    });

    // Shown again, at the first display frame the texts are those of a page that never
    // rested, the arrows and sweeps what the formula draws for that frame, the drift fresh.
    await page.addScriptTag({ content: formula });
    await page.evaluate(`window.setHidden = ${setHidden}; (${showAndWatch})()`);
    await page.clock.runFor(17);
    await steady.clock.runFor(17);
    assert.deepEqual(await page.evaluate(texts), await steady.evaluate(texts));
    const first = await page.evaluate(() => window.firstFrame);
    assert.equal(first.length, 3);
    first.forEach(({ shown, formula, drift, wall }, pos) => {
      assert.deepEqual(shown, formula);
      assert.deepEqual(drift, driftOffset(wall / 1000, pos));
    });
    assert.ok(first.some(({ shown }) => shown[2] > 0), 'the sweep is drawn');
    assert.ok(await page.evaluate(() => window.work.frames > 0 && window.work.timers > 0));
    assert.deepEqual(page.errors, []);
  } finally {
    await page.context().close();
    await steady.context().close();
  }
});
