// The loop map in Chromium: where the rotated English labels and the stacked Japanese
// labels really land, and that between two rebuilds only the train marker moves.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, runTo } from './harness.js';
import { showInBody, boxesIn, markerPlace } from './loop-harness.js';
import { LOOPS, getState } from '../../pages/train/src/clock.js';
import { loopHTML, loopMarker, loopX, onTop, kanjiSize } from '../../pages/train/src/loop.js';
import { S, n } from '../../pages/train/src/data.js';

const chromium = useBrowser();

// Every embedded face in, so that the labels are measured in the fonts they are shown in.
function loadAllFonts(page) {
  return page.evaluate(() => Promise.all([...document.fonts].map((f) => f.load())));
}

async function showLoop(page, st, en) {
  await showInBody(page, loopHTML(st, en));
  await loadAllFonts(page);
}

// No label may run into the footnote along the bottom of the body.
async function assertClearOfFootnote(page, sel) {
  const [foot] = await boxesIn(page, '.foot');
  assert.ok(foot && foot.bottom <= 600.5 && foot.left >= 35.5, 'the footnote sits at the bottom left');
  for (const box of await boxesIn(page, sel)) {
    const apart = box.bottom <= foot.top || box.right <= foot.left || box.left >= foot.right;
    assert.ok(apart, `${box.text} runs into the footnote`);
  }
}

function near(actual, want, what, eps = 1) {
  assert.ok(Math.abs(actual - want) <= eps, `${what}: ${actual} is not ${want}`);
}

// The axis-aligned box of a w x h element turned by deg degrees (clockwise on screen for
// positive values) about the corner at (ox, oy), given the corners relative to that one.
function turnedBox(ox, oy, corners, deg) {
  const c = Math.cos((deg * Math.PI) / 180);
  const s = Math.sin((deg * Math.PI) / 180);
  const pts = corners.map(([x, y]) => [ox + x * c - y * s, oy + x * s + y * c]);
  const xs = pts.map((p) => p[0]);
  const ys = pts.map((p) => p[1]);
  return { left: Math.min(...xs), right: Math.max(...xs), top: Math.min(...ys), bottom: Math.max(...ys) };
}

const T_RUN = LOOPS[0].legs[10].start + 20000;

test('English labels: on top they rise to the upper right, at the bottom they run to the lower left', async () => {
  await chromium.withPage({ query: 'cars=1', time: T_RUN }, async (page) => {
    await showLoop(page, getState(T_RUN), true);
    const labels = await boxesIn(page, '.le');
    assert.equal(labels.length, n);
    labels.forEach((box, idx) => {
      const { w, h } = box;
      const x = loopX(idx);
      const name = S[idx].e;
      let want;
      if (onTop(idx)) {
        // turned about its bottom-left corner, which sits just above the band
        want = turnedBox(x - 6, 172, [[0, 0], [w, 0], [0, -h], [w, -h]], -62);
        assert.ok(box.top < 172 - 0.8 * w, `${name} rises`);
        assert.ok(box.right > x - 6 + 0.4 * w, `${name} runs to the right`);
        assert.ok(box.bottom <= 174, `${name} stays clear of the band`);
        assert.ok(box.top >= 0, `${name} stays inside the body`);
      } else {
        // turned about its top-right corner, which sits just below the band
        want = turnedBox(x + 6, 404, [[0, 0], [-w, 0], [0, h], [-w, h]], -62);
        assert.ok(box.bottom > 404 + 0.8 * w, `${name} runs down`);
        assert.ok(box.left < x + 6 - 0.4 * w, `${name} runs to the left`);
        assert.ok(box.top >= 402, `${name} stays clear of the band`);
        assert.ok(box.bottom <= 610, `${name} stays inside the body`);
      }
      for (const side of ['left', 'right', 'top', 'bottom']) near(box[side], want[side], `${name} ${side}`, 1.5);
      assert.ok(box.left >= 0 && box.right <= 1600, `${name} stays inside the canvas`);
    });
    // one line each, except Takanawa Gateway on two
    const lineH = 22 * 1.05;
    labels.forEach((box, idx) => near(box.h, idx === 25 ? 2 * lineH : lineH, `${S[idx].e} height`, 1));
    const takanawa = await page.evaluate(() => {
      const el = document.querySelectorAll('.bd .le')[25];
      return { html: el.innerHTML, align: getComputedStyle(el).textAlign };
    });
    assert.deepEqual(takanawa, { html: 'Takanawa<br>Gateway', align: 'right' });
    await assertClearOfFootnote(page, '.le');
  });
});

test('Japanese labels: 高輪ゲートウェイ in two columns with 高輪 on the right; names end near the track', async () => {
  await chromium.withPage({ query: 'cars=1', time: T_RUN }, async (page) => {
    await showLoop(page, getState(T_RUN), false);

    const label = (await boxesIn(page, '.lj'))[25];
    const cols = await page.evaluate(() => {
      const lab = document.querySelectorAll('.bd .lj')[25];
      const b = document.querySelector('.bd').getBoundingClientRect();
      return [...lab.querySelectorAll('.vc')].map((vc) => ({
        r: vc.getBoundingClientRect().toJSON(),
        scrollH: vc.scrollHeight,
        chars: [...vc.children].map((ch) => ({ text: ch.textContent, top: ch.getBoundingClientRect().top - b.top })),
        bodyTop: b.top,
        bodyLeft: b.left,
      }));
    });
    assert.equal(cols.length, 2);
    const [first, second] = cols;
    assert.equal(first.chars.map((c) => c.text).join(''), '高輪');
    assert.equal(second.chars.map((c) => c.text).join(''), 'ゲ｜トウェイ');
    // the first column stands on the right, 3 px apart from the second
    near(first.r.left - second.r.right, 3, 'gap between the columns', 0.5);
    for (const col of cols) {
      near(col.r.height, 148, 'column height', 0.5);
      assert.ok(col.scrollH <= 148, 'nothing of the name is hidden');
      // packed against the top, just below the band, read top to bottom
      near(col.chars[0].top, 408, 'first character at the top', 0.5);
      col.chars.forEach((c, i) => i && assert.ok(c.top > col.chars[i - 1].top, 'characters go downwards'));
    }
    near(label.top, 408, 'label top');
    near((label.left + label.right) / 2, loopX(25), 'label centred on its station', 1);
    const fs = await page.evaluate(() => getComputedStyle(document.querySelectorAll('.bd .lj')[25]).fontSize);
    near(parseFloat(fs), kanjiSize('高輪ゲートウェイ', false), 'text size', 0.01);

    // a name on top ends just above the band and is centred on its station
    for (const idx of [1, 7, 15]) {
      const box = (await boxesIn(page, '.lj'))[idx];
      const last = await page.evaluate((i) => {
        const vc = document.querySelectorAll('.bd .lj')[i].querySelector('.vc');
        const b = document.querySelector('.bd').getBoundingClientRect();
        return { bottom: vc.lastElementChild.getBoundingClientRect().bottom - b.top, cols: vc.parentElement.children.length };
      }, idx);
      assert.equal(last.cols, 1, S[idx].k);
      near(box.bottom, 168, `${S[idx].k} label bottom`, 0.5);
      near(last.bottom, 168, `${S[idx].k} last character at the bottom`, 0.5);
      near((box.left + box.right) / 2, loopX(idx), `${S[idx].k} centred`, 1);
    }
    await assertClearOfFootnote(page, '.lj');
  });
});

// What changed in the body, tick by tick: each batch is what one task wrote.
function watchBody(page) {
  return page.evaluate(() => {
    const bd = document.querySelector('.bd');
    window.loopBatches = [];
    new MutationObserver((list) => {
      window.loopBatches.push(
        list.map((r) => ({
          type: r.type,
          attr: r.attributeName,
          onBody: r.target === bd,
          onMarker: r.target instanceof Element && r.target.classList.contains('lm') && r.target.isConnected,
        })),
      );
    }).observe(bd, { subtree: true, childList: true, attributes: true, characterData: true });
  });
}

function takeBatches(page) {
  return page.evaluate(() => window.loopBatches.splice(0));
}

async function assertMarkerOnTrack(page) {
  const now = await page.evaluate(() => Date.now());
  const want = loopMarker(getState(now));
  const got = await markerPlace(page);
  assert.ok(got, 'the body has a placed marker');
  near(got.x, want.x, 'marker x', 0.05);
  near(got.y, want.y, 'marker y', 0.05);
  const turn = ((((got.a - want.a) % 360) + 540) % 360) - 180;
  near(turn, 0, 'marker turn', 0.05);
}

// Runs the page on to `time` and checks every write on the way: rebuilds replace the body
// whole (the body's own attributes may change with it) and place the new marker in the same
// tick; between them only the marker's transform changes.
async function runWatching(page, time) {
  await runTo(page, time);
  const batches = await takeBatches(page);
  let rebuilds = 0;
  let moves = 0;
  for (const batch of batches) {
    const rebuilt = batch.some((r) => r.type === 'childList' && r.onBody);
    for (const r of batch) {
      const ok =
        (rebuilt && r.onBody) || (r.type === 'attributes' && r.attr === 'transform' && r.onMarker);
      assert.ok(ok, `unexpected write: ${JSON.stringify(r)}`);
    }
    if (rebuilt) {
      rebuilds++;
      assert.ok(batch.some((r) => r.onMarker && r.attr === 'transform'), 'a new map places its marker in the same tick');
    } else {
      moves++;
    }
  }
  await assertMarkerOnTrack(page);
  return { rebuilds, moves };
}

test('between two rebuilds only the marker moves, ten times a second, along the track', async () => {
  // Ōsaki to Shinagawa, the longest run: 95 s before arrival, the next count is 2 minutes
  const loop = LOOPS[0];
  const leg = loop.legs.find((l) => l.from === 23);
  const arrive = leg.start + leg.travel;
  const t0 = arrive - 95000;
  await chromium.withPage({ query: 'cars=1&screen=loop', time: t0 }, async (page) => {
    await watchBody(page);
    await assertMarkerOnTrack(page);

    // 10 s running: the next count goes from 2 to 1 minute at 90 s before arrival
    const run = await runWatching(page, t0 + 10000);
    assert.equal(run.rebuilds, 1, 'one rebuild for the new minute count');
    assert.ok(run.moves >= 95, `the marker moved on ${run.moves} ticks`);
    const turn = await markerPlace(page);
    assert.match(turn.transform, /^translate\([-\d.]+[ ,]+[-\d.]+\)\s*rotate\([-\d.]+\)$/);

    // arriving: the running chevron gives way to the standing square, once
    await runTo(page, arrive - 3000);
    await takeBatches(page);
    const stop = await runWatching(page, arrive + 3000);
    assert.equal(stop.rebuilds, 1, 'one rebuild on arrival');
    const shape = await page.evaluate(() => document.querySelector('.bd .lm').firstElementChild.tagName);
    assert.equal(shape, 'rect');
    const place = await markerPlace(page);
    near(place.x, loopX(24), 'standing at Shinagawa');
    near(place.a, 0, 'standing marker unturned', 0.01);
  });
});
