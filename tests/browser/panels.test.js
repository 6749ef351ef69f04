// Panels, options, layout, drift and the pointer, in Chromium.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, runTo } from './harness.js';
import { placement, driftOffset } from '../../pages/train/src/layout.js';

const chromium = useBrowser();

async function panelsOf(page) {
  return page.evaluate(() => ({
    panels: window.tetsumado.panels(),
    shown: [...document.querySelectorAll('.car .cn')].map((el) => Number(el.textContent)),
    boxes: document.querySelectorAll('#stage > .car').length,
  }));
}

// The browser reports the transform to six significant digits.
function assertPlaced(transform, want, label) {
  const m = /^translate\(([-\d.]+)px, ([-\d.]+)px\) scale\(([\d.]+)\)$/.exec(transform);
  assert.ok(m, `${label}: ${transform}`);
  const [x, y, s] = m.slice(1).map(Number);
  assert.ok(Math.abs(x - want.x) < 1e-5, `${label}: x ${x} against ${want.x}`);
  assert.ok(Math.abs(y - want.y) < 1e-5, `${label}: y ${y} against ${want.y}`);
  assert.ok(Math.abs(s - want.s) < 1e-5, `${label}: scale ${s} against ${want.s}`);
  return { x, y };
}

test('panel counts and cars for window shapes and options', async () => {
  // [query, width, height, cars, rotation indices]; null cars = checked by rule below.
  const rows = [
    ['', 160, 90, [1], [0]],
    ['', 320, 90, [1, 11], [0, 1]],
    ['', 480, 90, null, [0, 1, 2]],
    ['', 210, 90, [1], [0]], // 21:9
    ['', 240, 90, [1, 11], [0, 1]], // 1.5 shares round up
    ['', 1600, 90, null, [0, 1, 2, 3, 4, 5]], // stops at six
    ['cars=3&carset=1,6,11&seat=2', 160, 90, [1, 6, 11], [2, 3, 4]],
    ['cars=3&carset=4', 160, 90, [4, 4, 4], [0, 1, 2]],
    ['cars=2&carset=1,6,11', 160, 90, [1, 6], [0, 1]],
    ['carset=0,12,x', 320, 90, [1, 11], [0, 1]],
    ['car=10&cars=3', 160, 90, [10, 11, 1], [9, 10, 11]],
    ['car=0', 160, 90, [1], [0]],
    ['car=&seat=', 320, 90, [1, 11], [0, 1]],
    ['cars=1', 480, 90, [1], [0]],
    ['cars=0', 320, 90, [1, 11], [0, 1]],
  ];
  for (const [query, width, height, cars, seats] of rows) {
    await chromium.withPage({ settled: false, query, width, height }, async (page) => {
      const { panels, shown, boxes } = await panelsOf(page);
      const label = `${query || '(no query)'} at ${width}x${height}`;
      assert.equal(boxes, seats.length, label);
      assert.deepEqual(
        panels.map((p) => p.i),
        seats,
        label,
      );
      const got = panels.map((p) => p.car);
      assert.deepEqual(shown, got, `${label}: header shows the panel's car`);
      if (cars) assert.deepEqual(got, cars, label);
      else {
        assert.equal(got[0], 1, label);
        assert.equal(got.at(-1), 11, label);
        const middle = got.slice(1, -1);
        assert.equal(new Set(middle).size, middle.length, label);
        assert.deepEqual([...middle].sort((a, b) => a - b), middle, label);
        for (const c of middle) assert.ok(c >= 2 && c <= 10, label);
      }
    });
  }
});

test('dim darkens the whole window by the clamped percentage', async () => {
  for (const [query, opacity] of [['', '0'], ['dim=100', '0.8'], ['dim=-5', '0'], ['dim=abc', '0'], ['dim=12.5', '0.125']]) {
    await chromium.withPage({ settled: false, query, width: 160, height: 90 }, async (page) => {
      const style = await page.evaluate(() => {
        const s = getComputedStyle(document.getElementById('dim'));
        return { opacity: s.opacity, position: s.position, events: s.pointerEvents, z: s.zIndex };
      });
      assert.deepEqual(style, { opacity, position: 'fixed', events: 'none', z: '9' }, query);
    });
  }
});

test('only clock=12 gives the 12-hour clock', async () => {
  const time = Date.UTC(2025, 0, 1, 13, 7, 1);
  for (const [query, text] of [['clock=12', '1:07'], ['clock=24', '13:07'], ['clock=12h', '13:07'], ['', '13:07']]) {
    await chromium.withPage({ settled: false, query, time, width: 160, height: 90 }, async (page) => {
      const clock = await page.evaluate(() => document.querySelector('.clock').textContent);
      assert.ok(clock.includes(text), `${query}: ${clock}`);
      if (text === '13:07') assert.equal(clock, '13:07');
    });
  }
});

test('a resize keeps the panels while their number stays, and rebuilds them when it changes', async () => {
  await chromium.withPage({ settled: false, width: 320, height: 90 }, async (page) => {
    await page.evaluate(() => {
      for (const el of document.querySelectorAll('.car')) el.dataset.old = '1';
    });
    const before = await panelsOf(page);
    await page.setViewportSize({ width: 340, height: 90 });
    await page.waitForFunction(() => document.querySelector('.car').getBoundingClientRect().width === 170);
    const same = await panelsOf(page);
    assert.deepEqual(same.panels.map((p) => p.car), before.panels.map((p) => p.car));
    assert.equal(await page.evaluate(() => document.querySelectorAll('.car[data-old]').length), 2);
    // The canvases were placed again for the new size.
    const scale = await page.evaluate(() => document.querySelector('.lcd').style.transform);
    assert.match(scale, /scale\(0\.1\)$/);

    await page.setViewportSize({ width: 480, height: 90 });
    await page.waitForFunction(() => document.querySelectorAll('.car').length === 3);
    const rebuilt = await panelsOf(page);
    assert.equal(await page.evaluate(() => document.querySelectorAll('.car[data-old]').length), 0);
    assert.deepEqual([rebuilt.panels[0].car, rebuilt.panels[2].car], [1, 11]);
    // A rebuilt panel is filled by the next tick.
    await page.clock.runFor(100);
    assert.deepEqual((await panelsOf(page)).shown, rebuilt.panels.map((p) => p.car));
  });

  await chromium.withPage({ settled: false, query: 'cars=2', width: 320, height: 90 }, async (page) => {
    await page.setViewportSize({ width: 480, height: 90 });
    await page.waitForFunction(() => document.querySelector('.car').getBoundingClientRect().width === 240);
    assert.equal((await panelsOf(page)).boxes, 2);
  });
});

test('drift moves each canvas by whole device pixels, centred in its box', async () => {
  // A moment at which both panels have drifted off centre in both directions.
  let time = Date.UTC(2025, 0, 1, 12, 0, 0);
  const offsets = (t) => [0, 1].map((i) => driftOffset(t / 1000, i));
  while (offsets(time + 1000).flat().some((v) => v === 0)) time += 1000;

  const dpr = 1.5;
  await chromium.withPage({ settled: false, query: 'cars=2', time, width: 333, height: 201, dpr }, async (page) => {
    const read = () =>
      page.evaluate(() =>
        [...document.querySelectorAll('.car')].map((el) => {
          const r = el.getBoundingClientRect();
          return { w: r.width, h: r.height, transform: el.querySelector('.lcd').style.transform };
        }),
      );
    // Made with no offset; the first drift step, a second later, moves them.
    let boxes = await read();
    for (const b of boxes) assertPlaced(b.transform, placement(b.w, b.h, 0, 0, dpr), 'at load');
    await runTo(page, time + 1000);
    boxes = await read();
    const want = offsets(time + 1000);
    boxes.forEach((b, i) => {
      const { x, y } = assertPlaced(b.transform, placement(b.w, b.h, want[i][0], want[i][1], dpr), `panel ${i}`);
      for (const v of [x, y]) assert.ok(Math.abs(v * dpr - Math.round(v * dpr)) < 1e-5, `${v} is not on a device pixel`);
    });
    const panels = (await panelsOf(page)).panels;
    assert.deepEqual(
      panels.map((p) => [p.dx, p.dy]),
      want,
    );
  });
});

test('the pointer hides at load and 2.5 s after the mouse stops', async () => {
  await chromium.withPage({ settled: false, width: 320, height: 180 }, async (page) => {
    const state = () =>
      page.evaluate(() => ({
        idle: document.body.classList.contains('idle'),
        cursor: getComputedStyle(document.querySelector('.nm')).cursor,
      }));
    assert.deepEqual(await state(), { idle: true, cursor: 'none' });
    await page.mouse.move(10, 10);
    await page.mouse.move(40, 30);
    assert.deepEqual(await state(), { idle: false, cursor: 'auto' });
    await page.clock.runFor(2000);
    await page.mouse.move(60, 50); // starts the timeout afresh
    await page.clock.runFor(2499);
    assert.equal((await state()).idle, false);
    await page.clock.runFor(1);
    assert.deepEqual(await state(), { idle: true, cursor: 'none' });
  });
});
