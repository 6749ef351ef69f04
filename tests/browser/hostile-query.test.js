// Whatever a page address carries, the train page comes up with a sane number of panels, raises
// no error, writes no NaN or undefined, and nothing from the query reaches the document as markup.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, newContext, pageUrl, pauseClockAt } from './harness.js';
import { TYPES } from '../../pages/train/src/screens.js';

const QUERIES = Number(process.env.TETSUMADO_HOSTILE_QUERIES || 2000);
const RUN_MS = Number(process.env.TETSUMADO_HOSTILE_RUN_MS || 2000);
const START = Date.UTC(2026, 11, 15, 3, 21, 0);

// A small seeded generator, so a failure names a query that can be replayed.
function generator(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const KEYS = ['dim', 'clock', 'cars', 'carset', 'car', 'seat', 'screen', 'x', 'DIM', '__proto__', 'constructor', ''];
const VALUES = [
  '', '0', '-0', '1', '3', '12', '24', '80', '81', '100', '-5', '12.5', '1e3', '0x10', 'NaN', 'Infinity',
  '-Infinity', '9007199254740993', '-9007199254740993', '99999999999999999999999999999', '1e309', ' 7', '+3',
  '3x', '１２', ...TYPES, 'ARC', 'toString', '__proto__',
  '1,6,11', '0,12,-1', ',,,', '1,,2', '11,11,11,11', '<script>window.__pwned=1</script>',
  '"><img src=x onerror="window.__pwned=1">', "'><svg onload=window.__pwned=1>", '%3Cb%20id%3Dinjected%3E',
  '%', '%zz', '%00', '%E9', '%C3%28', '%F0%9F%9A%86', '+', '%2B', '&', '=', '#frag', 'javascript:alert(1)',
  '${7*7}', '{{7*7}}', '\\u0041',
];

function hostileQuery(random) {
  const pick = (list) => list[Math.floor(random() * list.length)];
  const pairs = [];
  const count = 1 + Math.floor(random() * 7);
  for (let i = 0; i < count; i++) {
    const key = pick(KEYS);
    let value = pick(VALUES);
    const r = random();
    if (r < 0.1) value = value.repeat(1 + Math.floor(random() * 2000));
    else if (r < 0.2) value = String(Math.floor((random() - 0.5) * 10 ** Math.floor(random() * 30)));
    else if (r < 0.25) value = Array.from({ length: 1 + Math.floor(random() * 40) }, () => String.fromCharCode(32 + Math.floor(random() * 95))).join('');
    // Most values travel as written; some with every byte escaped, some raw.
    const encode = random() < 0.3 ? encodeURIComponent : (text) => text.replace(/[#\s]/g, encodeURIComponent);
    pairs.push(`${encode(key)}=${encode(value)}`);
  }
  return pairs.join(random() < 0.9 ? '&' : '&&');
}

const chromium = useBrowser();

// Every clock call stays with its context and each page load replays them all, so a context
// serves BATCH queries and the next one starts where the last would have stood by then.
const BATCH = 250;

// Loads one query after another in a page of its own and checks what it drew, the k-th of them
// with the clock at START + 1000 + k * RUN_MS. progress(n) after every n queries checked.
async function checkQueries(queries, progress) {
  for (let k = 0; k < queries.length; k += BATCH) {
    await checkBatch(queries.slice(k, k + BATCH), k * RUN_MS);
    progress(Math.min(BATCH, queries.length - k));
  }
}

// Queries in a context of their own, its pages starting `ran` ms on from START + 1000: a page
// replays each runFor as both clocks moved on by its length, so one call stands for all before.
async function checkBatch(queries, ran) {
  const context = await newContext(chromium.browser, { viewport: { width: 960, height: 270 }, timezoneId: 'Asia/Tokyo' });
  await pauseClockAt(context, START + 1000);
  if (ran) await context.clock.runFor(ran);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (err) => errors.push(err));
  try {
    for (const [i, query] of queries) {
      errors.length = 0;
      await page.goto(`${pageUrl()}?${query}`, { waitUntil: 'domcontentloaded' });
      // A couple of seconds of ticks and frames, across a language beat on some queries.
      await page.clock.runFor(RUN_MS);
      const seen = await page.evaluate(() => {
        // Everything the page drew: the panels and the dimming layer, not its own scripts.
        const drawn = document.getElementById('stage').outerHTML + document.getElementById('dim').outerHTML;
        const attributes = [...document.querySelectorAll('*')].flatMap((el) => [...el.attributes].map((a) => a.name));
        const bad = /\bNaN\b|\bundefined\b|\bInfinity\b/.exec(drawn);
        return {
          panels: document.querySelectorAll('#stage > .car').length,
          headers: document.querySelectorAll('.car .cn').length,
          bad: bad ? drawn.slice(Math.max(0, bad.index - 200), bad.index + 50) : null,
          injected: document.querySelectorAll('#injected, img[src="x"], svg[onload], [onerror], [onload]').length,
          handlers: attributes.filter((name) => name.startsWith('on')).length,
          pwned: window.__pwned ?? null,
        };
      });
      const where = `query ${i}: ?${query.slice(0, 300)}`;
      assert.deepEqual(errors.map(String), [], where);
      assert.ok(seen.panels >= 1 && seen.panels <= 12, `${where}: ${seen.panels} panels`);
      assert.equal(seen.headers, seen.panels, `${where}: every panel has its header`);
      assert.equal(seen.bad, null, `${where}: wrote ${seen.bad}`);
      assert.equal(seen.injected + seen.handlers, 0, `${where}: markup from the query`);
      assert.equal(seen.pwned, null, where);
    }
  } finally {
    await context.close();
  }
}

test(`${QUERIES} random and hostile queries give a working page`, { timeout: 60 * 60 * 1000 }, async (t) => {
  const random = generator(20261215);
  const queries = Array.from({ length: QUERIES }, (_, i) => [i, hostileQuery(random)]);
  const started = performance.now();
  let done = 0;
  const progress = (n) => {
    done += n;
    if (Math.floor(done / 500) > Math.floor((done - n) / 500) || done === QUERIES) {
      t.diagnostic(`${done} of ${QUERIES} queries in ${((performance.now() - started) / 1000).toFixed(1)} s`);
    }
  };
  // Two pages at a time, one per core.
  await Promise.all([0, 1].map((w) => checkQueries(queries.filter(([i]) => i % 2 === w), progress)));
});
