// The train page left running for a long time, three panels, under the test's clock:
// first one whole timetable cycle tick by tick with every display frame, then a whole
// day in coarse steps, on the same page. Along the way no script error, no number
// garbage written into the document, every station shown in every phase and direction
// with every screen of its pools, and a document and a script heap that stay bounded.
//
// The test command runs the short form: one cycle, then the day in 1 min steps. The long
// form runs two cycles tick by tick and steps through the day every 10 s:
//   TETSUMADO_SOAK=long node --test tests/browser/soak.test.js
// (after `node tools/pages/build.js --out-dir build/pages`). Both print their figures.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage } from './harness.js';
import { installWatch, readWatch, heapSample, openCdp, maxima } from './soak-harness.js';
import { S } from '../../pages/train/src/data.js';
import { CYCLE } from '../../pages/train/src/clock.js';
import { SCREENS, POOLS } from '../../pages/train/src/screens.js';

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

// fine: page time run tick by tick with frames; coarse: page time after it, in jumps of
// `step` that fire each due timer once (one tick, one frame, one drift step per jump).
const PLANS = {
  short: { fine: CYCLE, coarse: DAY, step: MINUTE },
  long: { fine: 2 * CYCLE, coarse: DAY, step: 10_000 },
};
const MODE = process.env.TETSUMADO_SOAK === 'long' ? 'long' : 'short';
const PLAN = PLANS[MODE];

const QUERY = 'cars=3';
// Three 16:9 shares side by side.
const VIEW = { width: 1920, height: 360 };
// A cycle begins here, so the fine run is exactly one timetable from Tōkyō round and back.
const T0 = Math.ceil(Date.UTC(2026, 0, 1) / CYCLE) * CYCLE;

const FINE_CHUNK = MINUTE;
const HEAP_EVERY = 10 * MINUTE;

// Which screens a body may show, by phase and by whether the station has connecting
// lines, as the page's registry has them; the maps come in a Japanese and an English form.
const PHASES = Object.keys(POOLS);
const DIRS = [1, -1];
const FORMS = Object.fromEntries(SCREENS.map(({ type, english }) => [type, english ? [type, english] : [type]]));

function poolOf(station, phase) {
  return POOLS[phase][S[station].t.length ? 'xfer' : 'none'];
}

// Every station, phase, direction and screen of the pool that must be seen.
function required() {
  const ids = [];
  S.forEach((_, station) => {
    for (const dir of DIRS) for (const phase of PHASES) for (const type of poolOf(station, phase)) ids.push(`${type}|${station}|${dir}|${phase}`);
  });
  return ids;
}

// The same with each map in both languages: what the screens can show at all.
function allowed() {
  const ids = new Set();
  S.forEach((_, station) => {
    for (const dir of DIRS)
      for (const phase of PHASES)
        for (const type of poolOf(station, phase)) for (const form of FORMS[type]) ids.add(`${form}|${station}|${dir}|${phase}`);
  });
  return ids;
}

const byScreen = (id) => {
  const [type, ...rest] = id.split('|');
  return [type.replace(/E$/, ''), ...rest].join('|');
};

const chromium = useBrowser();

const clockText = (ms) => new Date(ms).toISOString();
const mb = (bytes) => (bytes / 1048576).toFixed(2);

function describeFaults(w, query) {
  return w.faults.map((f) => `${clockText(f.time)} (${f.time}) ?${query} ${f.kind} ${f.where} ${f.name}: ${f.text}`).join('\n');
}

test(`${MODE} soak: ${PLAN.fine / 1000} s tick by tick, then ${PLAN.coarse / HOUR} h in ${PLAN.step / 1000} s steps, three panels`, async (t) => {
  const page = await openPage(chromium.browser, { query: QUERY, time: T0, ...VIEW, timezoneId: 'Asia/Tokyo' });
  const consoleErrors = [];
  page.on('console', (msg) => {
    if (msg.type() === 'error') consoleErrors.push(msg.text());
  });
  const started = Date.now();
  try {
    await page.evaluate(() => document.fonts.ready);
    await installWatch(page);
    const cdp = await openCdp(page);
    const figures = maxima();
    figures.add(await heapSample(cdp), T0);

    // Fails at once with the page time and address, so the moment can be opened by hand.
    const checkpoint = async (from, to) => {
      const w = await readWatch(page);
      const where = `between ${clockText(from)} and ${clockText(to)} (${from}..${to} ms), ?${QUERY}`;
      assert.deepEqual(page.errors.map(String), [], `page error ${where}`);
      assert.deepEqual(consoleErrors, [], `console error ${where}`);
      assert.equal(w.faultCount, 0, `garbage written ${where}:\n${describeFaults(w, QUERY)}`);
      return w;
    };
    // A script error inside a timer comes back from the clock call that fired it.
    const advance = async (from, to, move) => {
      try {
        await move();
      } catch (err) {
        throw new Error(`page error between ${clockText(from)} and ${clockText(to)} (${from}..${to} ms), ?${QUERY}: ${err.message}`, { cause: err });
      }
    };

    let now = T0;
    let nextHeap = T0 + HEAP_EVERY;
    const fineEnd = T0 + PLAN.fine;
    while (now < fineEnd) {
      const to = Math.min(fineEnd, now + FINE_CHUNK);
      await advance(now, to, () => page.clock.runFor(to - now));
      await checkpoint(now, to);
      now = to;
      if (now >= nextHeap) {
        figures.add(await heapSample(cdp), now);
        nextHeap += HEAP_EVERY;
      }
    }
    const fineWall = Date.now() - started;
    if (figures.series.at(-1).time !== now) figures.add(await heapSample(cdp), now);
    const heapAfterFine = figures.series.at(-1).heap;
    const fine = await readWatch(page, true);

    const seen = new Set(fine.shown.map(([id]) => id));
    const legal = allowed();
    const stray = [...seen].filter((id) => !legal.has(id));
    assert.deepEqual(stray, [], 'screens shown outside their pools (type|station|dir|phase)');
    const seenScreens = new Set([...seen].map(byScreen));
    const need = required();
    const missing = need.filter((id) => !seenScreens.has(id));
    assert.deepEqual(missing, [], 'never shown in the whole cycle (type|station|dir|phase)');

    const coarseStart = Date.now();
    const coarseEnd = now + PLAN.coarse;
    let nextCheck = now + HOUR;
    let from = now;
    while (now < coarseEnd) {
      const to = Math.min(coarseEnd, now + PLAN.step);
      await advance(now, to, () => page.clock.fastForward(to - now));
      now = to;
      if (now >= nextCheck || now === coarseEnd) {
        await checkpoint(from, now);
        figures.add(await heapSample(cdp), now);
        from = now;
        nextCheck += HOUR;
      }
    }
    const coarseWall = Date.now() - coarseStart;
    const end = await readWatch(page, true);
    const { heap, heapBeforeGc, liveNodes } = figures.figures;
    const allSeen = new Set(end.shown.map(([id]) => id));

    // Both languages of every map are not reachable: where a stop has four screens, the
    // cycle (880 screen beats) and the day (10,800) are whole multiples of the eight beats
    // of a language round, so each such map comes back in the same language every time.
    // With rotation indices 0 to 2 that leaves 855 of the 900 forms; other seats show the rest.
    const report = {
      mode: MODE,
      simulated: `${PLAN.fine / 1000} s tick by tick + ${PLAN.coarse / 1000} s in ${PLAN.step / 1000} s steps`,
      wall: `${((fineWall) / 1000).toFixed(1)} s + ${(coarseWall / 1000).toFixed(1)} s`,
      documentNodes: `start ${end.nodes.start}, max ${end.nodes.max} at ${clockText(end.nodes.maxAt)}, end ${end.nodes.last}`,
      liveNodesAfterGc: `start ${liveNodes.start}, max ${liveNodes.max}, end ${liveNodes.last}`,
      heapAfterGc: `start ${mb(heap.start)} MB, max ${mb(heap.max)} MB at ${clockText(heap.maxAt)}, end ${mb(heap.last)} MB`,
      heapBeforeGc: `start ${mb(heapBeforeGc.start)} MB, max ${mb(heapBeforeGc.max)} MB`,
      coverage: `tick by tick: ${need.length - missing.length}/${need.length} station-phase-direction-screens, ${seen.size}/${legal.size} with both map languages; with the day: ${allSeen.size}/${legal.size}`,
      writes: `${end.records} mutation records, ${end.rebuilds} body rebuilds checked`,
      heapSeries: `MB after collection, every ${HEAP_EVERY / MINUTE} min, then every hour: ${figures.series.map((x) => mb(x.heap)).join(' ')}`,
    };
    for (const [name, value] of Object.entries(report)) t.diagnostic(`${name}: ${value}`);

    assert.equal(end.faultCount, 0);
    const stray24 = [...allSeen].filter((id) => !legal.has(id));
    assert.deepEqual(stray24, [], 'screens shown outside their pools during the day');
    // Bounded: a few bodies more or less, never growing with time. The margins are wide,
    // so only a real leak (bodies, listeners or records kept) crosses them.
    assert.ok(end.nodes.max <= 2 * end.nodes.start + 2000, report.documentNodes);
    assert.ok(liveNodes.max <= 2 * liveNodes.start + 2000, report.liveNodesAfterGc);
    assert.ok(heap.max <= 2 * heap.start + 4 * 1048576, report.heapAfterGc);
    // Once every screen has been drawn for every station, a day of more of the same must
    // not add to what the page holds.
    const dayMax = Math.max(...figures.series.filter((x) => x.time > T0 + PLAN.fine).map((x) => x.heap));
    assert.ok(dayMax <= heapAfterFine + 1048576, `${mb(heapAfterFine)} MB after the timetable, ${mb(dayMax)} MB during the day`);
  } finally {
    await page.context().close();
  }
});
