// The arc map in the train page itself (screen=arc, three panels): the page's own frame
// loop places every arrow, and two frames in a row while nothing moves change nothing.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, settle } from './harness.js';
import { LOOPS } from '../../pages/train/src/clock.js';

const chromium = useBrowser();

const legTo = (to) => LOOPS[0].legs.find((l) => l.to === to);
const SHINJUKU = 16;
const FRAME = 16;

// Next page-clock moment (ms from now) at which a stretch of `span` ms lies inside every
// window: monotonic-time windows [from, to) modulo a cycle, and wall-clock windows likewise,
// so that no beat, drift step or minute turns during it. Within 30 s, so that the train
// stays in the phase and at the minute count the test chose.
function nextQuiet({ mono, wall }, monoWindows, span) {
  const inside = (t, [cycle, from, to]) => {
    const m = ((t % cycle) + cycle) % cycle;
    return m >= from && m + span < to;
  };
  const wallWindows = [
    [1000, 50, 950],
    [4000, 100, 3900],
    [60000, 100, 59900],
  ];
  for (let d = 200; d < 30000; d++) {
    if (monoWindows.every((w) => inside(mono + d, w)) && wallWindows.every((w) => inside(wall + d, w))) return d;
  }
  throw new Error('no quiet stretch found');
}

async function quietFrames(page, monoWindows) {
  const clocks = await page.evaluate(() => ({ mono: performance.now(), wall: Date.now() }));
  await page.clock.runFor(nextQuiet(clocks, monoWindows, 4 * FRAME));
  // One frame to settle on the stretch, then two frames watched.
  await page.clock.runFor(FRAME + 1);
  await page.evaluate(() => {
    window.seen = [];
    window.watch = new MutationObserver((r) => window.seen.push(...r));
    watch.observe(document, { subtree: true, attributes: true, childList: true, characterData: true });
  });
  const frames = [];
  for (let n = 0; n < 2; n++) {
    const before = await page.evaluate(() => window.frameCount);
    await page.clock.runFor(FRAME + 1);
    frames.push((await page.evaluate(() => window.frameCount)) - before);
  }
  const seen = await page.evaluate(() => {
    seen.push(...watch.takeRecords());
    watch.disconnect();
    return seen.map((r) => `${r.type} ${r.attributeName ?? ''} ${r.target.getAttribute?.('class') ?? r.target.nodeName}`);
  });
  return { frames, seen };
}

function withArcScreen(time, fn) {
  return chromium.withPage({ query: 'cars=3&screen=arcE', time, width: 1600, height: 300 }, async (page) => {
    // Counts display frames alongside the page's own loop.
    await page.evaluate(() => {
      window.frameCount = 0;
      const count = () => {
        window.frameCount++;
        requestAnimationFrame(count);
      };
      requestAnimationFrame(count);
    });
    await page.clock.runFor(200);
    await fn(page);
  });
}

// Every panel's arrow as the frame loop placed it.
function arrows(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('.am')].map((am) => [am.getAttribute('transform'), am.getAttribute('opacity')])
  );
}

test('standing train: every panel animated, then two frames in a row write nothing', async () => {
  const leg = legTo(SHINJUKU);
  await withArcScreen(leg.start + leg.travel + 2000, async (page) => {
    const placed = await arrows(page);
    assert.equal(placed.length, 3);
    for (const [transform, opacity] of placed) {
      assert.match(transform, /^translate\(958\.\d\d 558\.\d\d\) rotate\(-110\.\d\d\) scale\(1\.0658\)$/);
      assert.equal(opacity, '1');
    }
    // The band stays green from 1890 to 4200 ms of every 4200 ms.
    const { frames, seen } = await quietFrames(page, [[4200, 1900, 4190]]);
    assert.ok(frames.every((n) => n >= 1), `frames ran: ${frames}`);
    assert.deepEqual(seen, []);
  });
});

test('running train: arrow at rest and band all green, two frames in a row write nothing', async () => {
  const leg = legTo(SHINJUKU);
  // From 10 s into the 95 s run on, the count to Shinjuku reads 1 until the phase turns
  // to arriving 22 s before it: the body is not rebuilt in between.
  await withArcScreen(leg.start + 10000, async (page) => {
    const { frames, seen } = await quietFrames(page, [
      [2600, 1830, 2230],
      [4200, 1900, 4190],
    ]);
    assert.ok(frames.every((n) => n >= 1), `frames ran: ${frames}`);
    assert.deepEqual(seen, []);
    // All three panels' arrows rest at the end of their glide, in step.
    const placed = await arrows(page);
    assert.equal(new Set(placed.map(([t]) => t)).size, 1);
    assert.match(placed[0][0], /^translate\(943\.6\d 520\.8\d\) rotate\(-113\.5\d\) scale\(1\.0510\)$/);
  });
});
