// The platform screen in Chromium: its markup written into the page's own panels (so the
// page's styles and fonts apply), fitted the way the rotation fits it after a rebuild.

import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { bundledModules, useBrowser, openPage, settle } from './harness.js';
import { EXITS } from '../../pages/train/src/data.js';
import { getState, CYCLE } from '../../pages/train/src/clock.js';

const chromium = useBrowser();
let script;
before(async () => {
  // The screen's module as a script of its own, so the test can call it inside the page.
  script = await bundledModules("export * from './platform.js'; export { fit } from './draw.js';", 'plat');
});

// Writes the platform screen into every panel's body and fits the signs as a rebuild does:
// both lines of each sign to the sign's outer width less 16 px.
function draw(page, screens) {
  return page.evaluate(async (screens) => {
    const bodies = [...document.querySelectorAll('.bd')];
    screens.forEach(([dir, car, si, other], n) => {
      bodies[n].innerHTML = window.plat.platHTML({ dir }, car, si, other);
    });
    await document.fonts.ready;
    for (const bd of bodies) {
      for (const g of bd.querySelectorAll('.pg')) for (const line of g.children) window.plat.fit(line, g.offsetWidth - 16);
    }
  }, screens);
}

// Boxes of the first panel's body parts in canvas pixels, relative to the body.
function boxes(page, sel) {
  return page.evaluate((sel) => {
    const bd = document.querySelector('.bd');
    const b = bd.getBoundingClientRect();
    const k = b.width / 1600;
    return [...bd.querySelectorAll(sel)].map((el) => {
      const r = el.getBoundingClientRect();
      const round = (v) => Math.round(v * 100) / 100;
      return {
        x: round((r.left - b.left) / k),
        y: round((r.top - b.top) / k),
        w: round(r.width / k),
        h: round(r.height / k),
        text: el.textContent,
        bg: getComputedStyle(el).backgroundColor,
        color: getComputedStyle(el).color,
      };
    });
  }, sel);
}

const near = (a, b, tol, msg) => assert.ok(Math.abs(a - b) <= tol, `${msg}: ${a} is not ${b}`);

test('car strip reads 11 to 1 on the outer loop with the own car and its pointer in place', async () => {
  await chromium.withPage({ query: 'cars=1&car=4', time: 0, script }, async (page) => {
    for (const [dir, order] of [
      [-1, [11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1]],
      [1, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]],
    ]) {
      await draw(page, [[dir, 4, 1, false]]);
      const [strip] = await boxes(page, '.pstrip');
      assert.deepEqual([strip.x, strip.y, strip.w, strip.h], [122, 14, 1330, 66]);
      const cells = (await boxes(page, '.pc')).sort((a, b) => a.x - b.x);
      assert.deepEqual(
        cells.map((c) => Number(c.text)),
        order,
      );
      const me = cells.filter((c) => c.bg === 'rgb(214, 32, 39)');
      assert.deepEqual(
        me.map((c) => [c.text, c.color]),
        [['4', 'rgb(255, 255, 255)']],
      );
      const [pme] = await boxes(page, '.pme');
      const i = order.indexOf(4);
      near(pme.x + pme.w / 2, 124 + ((i + 0.5) * 1326) / 11, 0.05, 'pointer centre');
      near(me[0].x + me[0].w / 2, pme.x + pme.w / 2, 0.05, 'pointer under the own car');
      assert.deepEqual([pme.y, pme.w, pme.h], [80, 40, 24]);
    }
  });
});

test('two platform screens at once: distinct clipping identifiers, each door clips its own leaves', async () => {
  await chromium.withPage({ query: 'cars=2', time: 0, script }, async (page) => {
    await draw(page, [
      [1, 1, 1, false],
      [1, 11, 4, false],
    ]);
    const doors = await page.evaluate(() =>
      [...document.querySelectorAll('svg.dic')].map((svg) => {
        const ref = svg.querySelector('g[clip-path]').getAttribute('clip-path');
        const id = /url\(#(.+)\)/.exec(ref)[1];
        const target = document.getElementById(id);
        return {
          id,
          own: target?.closest('svg') === svg,
          leaves: [...svg.querySelectorAll('g[clip-path] > .lf')].map((g) => g.getAttribute('class')),
        };
      }),
    );
    assert.equal(doors.length, 2);
    assert.notEqual(doors[0].id, doors[1].id);
    for (const d of doors) {
      assert.match(d.id, /^dc\d+$/);
      assert.equal(d.own, true, `${d.id} clips inside its own drawing`);
      assert.deepEqual(d.leaves, ['lf l', 'lf r']);
    }
    // With the doors open, what is left of each leaf shows inside the doorway (x 29 to 33)
    // and the rest, slid out past the frame, is cut away.
    const hits = await page.evaluate(() =>
      [...document.querySelectorAll('svg.dic')].map((svg) => {
        for (const a of svg.getAnimations({ subtree: true })) {
          a.pause();
          a.currentTime = 5200;
        }
        const r = svg.getBoundingClientRect();
        const k = r.width / 230;
        const at = (x, y) => {
          const el = document.elementFromPoint(r.left + x * k, r.top + y * k);
          return el.closest('.lf') ? el.closest('.lf').getAttribute('class') : el.tagName;
        };
        return [at(31, 120), at(15, 120), at(199, 120), at(215, 120), at(115, 120)];
      }),
    );
    for (const h of hits) assert.deepEqual(h, ['lf l', 'svg', 'lf r', 'svg', 'rect']);
  });
});

test('doors: closed at 2.0 s, open 82 units each way after 5.2 s; the opposite side never moves', async () => {
  await chromium.withPage({ query: 'cars=2', time: 0, script }, async (page) => {
    await draw(page, [
      [1, 3, 1, false],
      [1, 3, 0, true],
    ]);
    const shifts = await page.evaluate(() => {
      const [open, shut] = [...document.querySelectorAll('svg.dic')];
      const leaves = [open.querySelector('.lf.l'), open.querySelector('.lf.r')];
      const anims = leaves.map((g) => g.getAnimations());
      const at = (t) => {
        for (const [a] of anims) {
          a.pause();
          a.currentTime = t;
        }
        return leaves.map((g) => new DOMMatrix(getComputedStyle(g).transform).e);
      };
      return {
        classes: [open.getAttribute('class'), shut.getAttribute('class')],
        names: anims.map((list) => list.map((a) => a.animationName)),
        easings: anims[0][0].effect.getKeyframes().map((k) => [k.offset, k.easing]),
        timing: (({ delay, duration, iterations, fill }) => ({ delay, duration, iterations, fill }))(anims[0][0].effect.getTiming()),
        still: [...shut.querySelectorAll('.lf')].map((g) => g.getAnimations().length),
        byTime: [0, 2000, 4600, 4900, 5200, 60000].map((t) => [t, at(t)]),
      };
    });
    assert.deepEqual(shifts.classes, ['dic open', 'dic']);
    assert.deepEqual(shifts.names, [['dOL'], ['dOR']]);
    assert.deepEqual(shifts.timing, { delay: 2200, duration: 3000, iterations: 1, fill: 'both' });
    assert.deepEqual(shifts.easings, [
      [0, 'cubic-bezier(0.45, 0, 0.2, 1)'],
      [0.8, 'ease-in-out'],
      [0.9, 'ease'],
      [1, 'ease'],
    ]);
    assert.deepEqual(shifts.still, [0, 0]);
    assert.deepEqual(shifts.byTime, [
      [0, [0, 0]],
      [2000, [0, 0]],
      [4600, [-86, 86]],
      [4900, [-79, 79]],
      [5200, [-82, 82]],
      [60000, [-82, 82]],
    ]);
  });
});

test('exit signs: every text stays inside its sign at every station', async () => {
  await chromium.withPage({ query: 'cars=1', time: 0, script }, async (page) => {
    const worst = [];
    for (let si = 0; si < EXITS.length; si++) {
      await draw(page, [[1, 1, si, si % 3 === 0]]);
      const signs = await page.evaluate(() => {
        const k = document.querySelector('.bd').getBoundingClientRect().width / 1600;
        return [...document.querySelectorAll('.pg')].map((g) => {
          const r = g.getBoundingClientRect();
          return {
            w: g.offsetWidth,
            h: g.offsetHeight,
            lines: [...g.children].map((el) => {
              const l = el.getBoundingClientRect();
              return { left: (l.left - r.left) / k, right: (r.right - l.right) / k, natural: el.offsetWidth, wraps: l.height / k > 40 };
            }),
          };
        });
      });
      assert.equal(signs.length, EXITS[si].length);
      for (const s of signs) {
        assert.equal(s.h, 72);
        for (const l of s.lines) {
          assert.ok(l.left >= 7.99 && l.right >= 7.99, `JY${si + 1}: a line comes within 8 px of its sign's edge`);
          assert.equal(l.wraps, false);
          worst.push(l.natural / (s.w - 16));
        }
      }
    }
    // The one-exit signs are wide; the four-exit ones are where a long name must be narrowed.
    assert.ok(Math.max(...worst) > 0.5);
  });
});

test('the door band and the exits stand where the screen puts them', async () => {
  await chromium.withPage({ query: 'cars=1', time: 0, script }, async (page) => {
    await draw(page, [[1, 1, 7, false]]);
    const [pf] = await boxes(page, '.pf');
    assert.deepEqual([pf.x, pf.y, pf.w, pf.h], [0, 108, 1600, 254]);
    const [db] = await boxes(page, '.db');
    assert.deepEqual([db.x, db.y, db.w, db.h], [0, 410, 1600, 200]);
    const [dic] = await boxes(page, '.dic');
    // Vertically centred in the band: 410 + (200 - 172) / 2.
    assert.deepEqual([dic.x, dic.y, dic.w, dic.h], [110, 424, 230, 172]);
    const [dbt] = await boxes(page, '.dbt');
    assert.equal(dbt.x, 430);
    assert.equal(dbt.text, 'こちら側のドアが開きますDoors on this side will open.');
    const pics = await boxes(page, '.pic');
    const posts = await boxes(page, '.pln');
    const [sign] = await boxes(page, '.pg');
    assert.equal(pics.length, 2);
    for (const [n, p] of pics.entries()) {
      assert.deepEqual([p.y, p.w, p.h], [126, 66, 66]);
      near(posts[n].x + 1.5, p.x + 33, 0.01, 'post under its tile');
      assert.deepEqual([posts[n].y, posts[n].h], [192, 110]);
    }
    near((pics[0].x + pics[1].x) / 2 + 33, sign.x + sign.w / 2, 0.01, 'tiles centred over the sign');
    assert.deepEqual([sign.y, sign.w, sign.h], [300, 380, 72]);
  });
});

// A moment in the given loop direction and phase, searched second by second from `from`.
function momentWith(dir, phase, from = 0) {
  for (let t = from; ; t += 1000) {
    const st = getState(t);
    if (st.dir === dir && st.phase === phase) return { t, st };
  }
}

test('the page forced to the platform screen shows the target station in every phase', async () => {
  const rows = [
    // Running: the station approached; standing: the station stood at.
    momentWith(1, 'next'),
    momentWith(1, 'now'),
    momentWith(-1, 'soon', CYCLE / 2),
    momentWith(-1, 'now', CYCLE / 2),
  ];
  for (const { t, st } of rows) {
    const page = await openPage(chromium.browser, { query: 'screen=plat&cars=2&car=3', time: t });
    try {
      await settle(page);
      const shown = await page.evaluate(() =>
        [...document.querySelectorAll('.bd')].map((bd) => ({
          cells: [...bd.querySelectorAll('.pc')].map((c) => c.textContent + (c.classList.contains('me') ? '*' : '')),
          exits: [...bd.querySelectorAll('.pg')].map((g) => [...g.children].map((l) => l.textContent)),
          door: bd.querySelector('.dbt').textContent,
          open: bd.querySelector('.dic').classList.contains('open'),
          clip: bd.querySelector('clipPath').id,
          inside: [...bd.querySelectorAll('.pg')].every((g) => {
            const r = g.getBoundingClientRect();
            return [...g.children].every((l) => {
              const b = l.getBoundingClientRect();
              return b.left >= r.left && b.right <= r.right;
            });
          }),
        })),
      );
      const si = st.phase === 'now' ? st.from : st.to;
      const other = si % 3 === 0;
      const order = st.dir === 1 ? [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11] : [11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1];
      assert.equal(shown.length, 2);
      shown.forEach((p, n) => {
        const car = 3 + n;
        assert.deepEqual(
          p.cells,
          order.map((c) => `${c}${c === car ? '*' : ''}`),
        );
        assert.deepEqual(p.exits, EXITS[si], `at ${t} the exits of JY${si + 1}`);
        assert.equal(p.door, other ? '反対側のドアが開きますDoors on the opposite side will open.' : 'こちら側のドアが開きますDoors on this side will open.');
        assert.equal(p.open, !other);
        assert.equal(p.inside, true);
      });
      assert.notEqual(shown[0].clip, shown[1].clip);
      assert.deepEqual(page.errors, []);
    } finally {
      await page.context().close();
    }
  }
});
