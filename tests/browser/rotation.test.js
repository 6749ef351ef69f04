// The body rotation in Chromium: neighbouring panels differ, bodies are rebuilt only when
// their render key changes, long transfer names are squeezed with the embedded fonts.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, runTo } from './harness.js';
import { S } from '../../pages/train/src/data.js';
import { LOOPS, getState } from '../../pages/train/src/clock.js';
import { typeFor, renderKey } from '../../pages/train/src/rotation.js';

const chromium = useBrowser();

const station = (e) => S.findIndex((s) => s.e === e);

// Arrival of the inner-loop train at station `to`, in ms since the epoch's first loop.
function arrival(to) {
  const leg = LOOPS[0].legs.find((l) => l.to === to);
  return leg.start + leg.travel;
}

// Records every replacement of a panel's body: when (page time), which panel, which screen,
// and which screens all panels show at that moment.
function watchBodies(page) {
  return page.evaluate(() => {
    window.rebuilds = [];
    const bodies = [...document.querySelectorAll('.bd')];
    bodies.forEach((bd, pos) => {
      new MutationObserver((records) => {
        for (const r of records) {
          if (r.type !== 'childList') continue;
          window.rebuilds.push({ t: Date.now(), pos, shown: bodies.map((b) => b.dataset.screen) });
        }
      }).observe(bd, { childList: true });
    });
  });
}

test('three panels with consecutive rotation indices never show the same screen at once', async () => {
  // Running in to Shinjuku and standing there: next, soon and now phases, pools of three
  // and of four entries.
  const start = arrival(station('Shinjuku')) - 30000;
  await chromium.withPage({ query: 'cars=3&seat=5', time: start, width: 1920, height: 360 }, async (page) => {
    const first = await page.evaluate(() => [...document.querySelectorAll('.bd')].map((b) => b.dataset.screen));
    assert.deepEqual(
      first,
      [5, 6, 7].map((i) => typeFor(getState(start), start, i)),
    );
    await watchBodies(page);
    await runTo(page, start + 60000);
    const rebuilds = await page.evaluate(() => window.rebuilds);
    assert.ok(rebuilds.length > 20, `${rebuilds.length} rebuilds`);
    const phases = new Set();
    for (const { t, shown } of rebuilds) {
      phases.add(getState(t).phase);
      const screens = shown.map((s) => s.replace(/E$/, ''));
      assert.equal(new Set(screens).size, 3, `at ${t}: ${shown}`);
      assert.deepEqual(
        shown,
        [5, 6, 7].map((i) => typeFor(getState(t), t, i)),
        `at ${t}`,
      );
    }
    assert.deepEqual([...phases].sort(), ['next', 'now', 'soon']);
  });
});

test('bodies are rebuilt only at screen beats and render key changes', async () => {
  // 80 simulated seconds: the next station's count falls from 2 minutes to 1, notice
  // pages turn, the phase turns from next to soon.
  const start = arrival(station('Shinjuku')) - 96000;
  const end = start + 80000;
  await chromium.withPage({ query: 'cars=4&seat=0', time: start, width: 1920, height: 270 }, async (page) => {
    await watchBodies(page);
    const from = await page.evaluate(() => Date.now());
    await runTo(page, end);
    const rebuilds = await page.evaluate(() => window.rebuilds);

    // What the render keys predict for the 100 ms ticks of the same stretch.
    const want = [];
    const last = [0, 1, 2, 3].map((i) => renderKey(typeFor(getState(from), from, i), getState(from), from));
    for (let t = from + 100; t <= end; t += 100) {
      const st = getState(t);
      for (let pos = 0; pos < 4; pos++) {
        const key = renderKey(typeFor(st, t, pos), st, t);
        if (key !== last[pos]) want.push({ t, pos });
        last[pos] = key;
      }
    }
    assert.deepEqual(
      rebuilds.map(({ t, pos }) => ({ t, pos })),
      want,
    );
    // Per panel: one per 8 s beat plus the few changes of what the screen shows.
    for (let pos = 0; pos < 4; pos++) {
      const n = rebuilds.filter((r) => r.pos === pos).length;
      assert.ok(n >= 10 && n <= 30, `panel ${pos}: ${n} rebuilds in 80 s`);
    }
    // Each rebuild has a reason that a passenger could see: a new screen beat, a new notice
    // page, a new phase or station, or a new minute count on a map.
    for (const { t, pos, shown } of rebuilds) {
      const [was, is] = [getState(t - 100), getState(t)];
      const type = shown[pos];
      const reasons = [
        t % 8000 === 0,
        type === 'info' && t % 4000 === 0,
        was.phase !== is.phase || was.from !== is.from || was.to !== is.to,
        /^(arc|loop)/.test(type) && Math.round(was.eta[1] / 60000) !== Math.round(is.eta[1] / 60000),
      ];
      assert.ok(reasons.some(Boolean), `panel ${pos} rebuilt at ${t} showing ${type}`);
    }
  });
});

test('a fixed screen keeps its body while nothing it shows changes', async () => {
  const start = arrival(station('Mejiro')) - 40000;
  await chromium.withPage({ query: 'screen=xfer', time: start, width: 800, height: 450 }, async (page) => {
    assert.equal(await page.evaluate(() => document.querySelector('.bd').dataset.screen), 'xfer');
    // Mejiro has no connecting lines: the title bar alone.
    assert.deepEqual(
      await page.evaluate(() => [...document.querySelector('.bd').children].map((el) => el.className)),
      ['sub'],
    );
    await watchBodies(page);
    await runTo(page, start + 30000);
    const rebuilds = await page.evaluate(() => window.rebuilds);
    // Next to soon, 22 s before the arrival: the only change the key sees in these 30 s.
    assert.deepEqual(
      rebuilds.map((r) => getState(r.t).phase),
      ['soon'],
    );
  });
});

test('a screen name that matches none lists the names there are and stays put', async () => {
  const name = encodeURIComponent('<b id=x>platform</b>');
  await chromium.withPage({ query: `screen=${name}`, time: 0, width: 800, height: 450 }, async (page) => {
    const body = await page.evaluate(() => ({
      title: document.querySelector('.bd .sub').textContent,
      injected: !!document.getElementById('x') || document.body.innerHTML.includes('platform</b>'),
      names: [...document.querySelectorAll('.bd .help b')].map((b) => b.textContent),
    }));
    assert.deepEqual(body, {
      title: 'No screen has this name',
      injected: false,
      names: ['arc', 'arcE', 'loop', 'loopE', 'plat', 'xfer', 'info'].map((t) => `screen=${t}`),
    });
    await watchBodies(page);
    await runTo(page, 40000);
    assert.deepEqual(await page.evaluate(() => window.rebuilds), []);
  });
});

test('Japanese line names wider than 370 px are squeezed to 370 px with the embedded fonts', async () => {
  // Akihabara (Tsukuba Express) and Nippori (Nippori-Toneri Liner), each as the station ahead.
  for (const name of ['Akihabara', 'Nippori']) {
    const t = arrival(station(name)) - 60000;
    await chromium.withPage({ query: 'screen=xfer', time: t, width: 1600, height: 900 }, async (page) => {
      const got = await page.evaluate(async () => {
        const face = [...document.fonts].find((f) => f.family.includes('Noto Sans JP') && f.weight === '500');
        const scale = document.querySelector('.lcd').getBoundingClientRect().width / 1600;
        return {
          face: face && face.status,
          names: [...document.querySelectorAll('.xi .xj')].map((el) => {
            const box = el.getBoundingClientRect();
            const block = el.parentElement.getBoundingClientRect();
            return {
              text: el.textContent,
              natural: el.offsetWidth,
              shown: box.width / scale,
              leftKept: Math.abs(box.left - block.left) < 0.01,
              transform: el.style.transform,
            };
          }),
        };
      });
      assert.equal(got.face, 'loaded');
      let squeezed = 0;
      for (const n of got.names) {
        if (n.natural > 370) {
          squeezed++;
          assert.equal(n.transform, `scaleX(${(370 / n.natural).toFixed(3)})`, n.text);
          assert.ok(Math.abs(n.shown - 370) < 0.5, `${n.text}: ${n.shown}`);
          assert.ok(n.leftKept, `${n.text} is squeezed from its left edge`);
        } else {
          assert.equal(n.transform, '', n.text);
          assert.ok(Math.abs(n.shown - n.natural) < 1, n.text);
        }
      }
      assert.equal(squeezed, 1, `${name}: ${JSON.stringify(got.names)}`);
    });
  }
});

test('the arc map hands its arrow to the per-frame animation after every rebuild', async () => {
  const start = arrival(station('Shinjuku')) - 25000;
  await chromium.withPage({ query: 'screen=arcE', time: start, width: 800, height: 450 }, async (page) => {
    const arrow = () => page.evaluate(() => document.querySelector('.bd .am')?.getAttribute('transform'));
    await page.clock.runFor(100);
    const a = await arrow();
    await page.clock.runFor(500);
    const b = await arrow();
    assert.ok(a && b && a !== b, `${a} then ${b}`);
    // The phase turning to soon rebuilds the body; the new arrow moves too.
    await runTo(page, start + 5000);
    await page.clock.runFor(100);
    const c = await arrow();
    await page.clock.runFor(500);
    assert.notEqual(await arrow(), c);
    // Standing at the station, the arrow stays where it is.
    await runTo(page, start + 27000);
    assert.equal(getState(start + 27000).phase, 'now');
    const d = await arrow();
    await page.clock.runFor(700);
    assert.equal(await arrow(), d);
  });
});

test('the loop map keeps its body and moves only its train marker, once per tick', async () => {
  const start = arrival(station('Shinjuku')) - 60000;
  await chromium.withPage({ query: 'screen=loopE', time: start, width: 800, height: 450 }, async (page) => {
    await watchBodies(page);
    await page.evaluate(() => {
      window.moves = [];
      const lm = document.querySelector('.bd .lm');
      new MutationObserver((records) => window.moves.push(...records.map(() => Date.now()))).observe(lm, {
        attributes: true,
        attributeFilter: ['transform'],
      });
    });
    await page.clock.runFor(1000);
    const { moves, rebuilds } = await page.evaluate(() => ({ moves: window.moves, rebuilds: window.rebuilds }));
    assert.deepEqual(rebuilds, []);
    const t0 = await page.evaluate(() => Date.now()) - 1000;
    assert.deepEqual(moves, Array.from({ length: 10 }, (_, k) => t0 + 100 * (k + 1)));
  });
});

test('the platform screen gets the panel\'s car and the door side of the target station', async () => {
  // Running in to Tokyo (JY01: the doors on the opposite side) and to Kanda (this side).
  const rows = [
    ['Tōkyō', '反対側のドアが開きます'],
    ['Kanda', 'こちら側のドアが開きます'],
  ];
  for (const [name, door] of rows) {
    const t = arrival(station(name)) - 10000;
    await chromium.withPage({ query: 'screen=plat&cars=2&car=4', time: t, width: 1600, height: 450 }, async (page) => {
      const got = await page.evaluate(() =>
        [...document.querySelectorAll('.bd')].map((bd) => ({
          me: bd.querySelector('.pc.me').textContent,
          door: bd.querySelector('.dbt .jp').textContent,
        })),
      );
      assert.deepEqual(got, [
        { me: '4', door },
        { me: '5', door },
      ]);
    });
  }
});

test('transfer marks keep their given size when drawn, two-letter circles included', async () => {
  const rows = [
    // station ahead, mark text, style, width, height, corner, face
    ['Ōtsuka', 'SA', 'c', 60, 60, '50%', 'rgb(255, 255, 255)'],
    ['Tōkyō', '新', 's', 60, 60, '4px', 'rgb(31, 95, 168)'],
    ['Tōkyō', 'JK', 'o', 60, 60, '3px', 'rgb(255, 255, 255)'],
  ];
  for (const [name, text, style, w, h, radius, face] of rows) {
    const t = arrival(station(name)) - 40000;
    await chromium.withPage({ query: 'screen=xfer', time: t, width: 800, height: 450 }, async (page) => {
      const got = await page.evaluate((text) => {
        const mk = [...document.querySelectorAll('.xi .mk')].find((el) => el.textContent === text);
        const cs = getComputedStyle(mk);
        return [mk.classList[1], mk.offsetWidth, mk.offsetHeight, cs.borderTopLeftRadius, cs.backgroundColor];
      }, text);
      assert.deepEqual(got, [style, w, h, radius, face], `${text} at ${name}`);
    });
  }
});
