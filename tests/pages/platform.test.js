import { test } from 'node:test';
import assert from 'node:assert/strict';
import { platHTML, doorIcon, exitsFor, otherSide, carOrder, ICON, X0, W, cw } from '../../pages/train/src/platform.js';
import { rng } from '../../pages/train/src/rng.js';
import { EXITS } from '../../pages/train/src/data.js';

const near = (a, b, msg) => assert.ok(Math.abs(a - b) < 1e-9, `${msg}: ${a} is not ${b}`);
const draws = (si, n) => {
  const r = rng(si * 131 + 7);
  return Array.from({ length: n }, () => r());
};
const stepsOf = (d) => (d < 0.55 ? 'esc' : 'stairs');

test('the car cell width is not rounded', () => {
  near(cw, 1326 / 11, 'cw');
  assert.equal(X0, 124);
  assert.equal(W, 1326);
});

test('one-exit stations: a 380 px sign within 463 px of x 787, always with the lift', () => {
  for (const si of [7, 13, 15, 25]) {
    const [x, more] = exitsFor(si);
    assert.equal(more, undefined);
    const [, pos, steps] = draws(si, 3);
    assert.equal(x.gw, 380);
    near(x.cx, 787 + (pos - 0.5) * 926, `JY${si + 1} centre`);
    assert.ok(Math.abs(x.cx - 787) <= 463);
    assert.deepEqual(x.pics, [stepsOf(steps), 'elev'], `JY${si + 1} pictograms`);
    near(x.xs[0], x.cx - 42, 'first pictogram');
    near(x.xs[1], x.cx + 42, 'lift pictogram');
  }
});

test('four-exit stations: fixed centres, and every exit still spends its position draw', () => {
  const fourExits = EXITS.map((e, si) => (e.length === 4 ? si : -1)).filter((si) => si >= 0);
  assert.ok(fourExits.length >= 2);
  for (const si of fourExits) {
    const xs = exitsFor(si);
    const d = draws(si, 9);
    const lift = Math.floor(d[0] * 4);
    xs.forEach((x, i) => {
      near(x.cx, [289.75, 621.25, 952.75, 1284.25][i], `JY${si + 1} exit ${i}`);
      near(x.gw, 311.5, 'sign width');
      // Draw 1 + 2i went to the position, which had no room; 2 + 2i decides the steps.
      const want = [stepsOf(d[2 + 2 * i])];
      if (i === lift) want.push('elev');
      assert.deepEqual(x.pics, want, `JY${si + 1} exit ${i}`);
    });
    assert.equal(xs.filter((x) => x.pics.includes('elev')).length, 1);
  }
});

test('two and three exits: draws in order lift, then position and steps per exit', () => {
  for (const [si, m, gw, room] of [
    [3, 2, 380, 263],
    [2, 3, 380, 42],
  ]) {
    const xs = exitsFor(si);
    assert.equal(xs.length, m);
    const d = draws(si, 1 + 2 * m);
    const span = 1326 / m;
    xs.forEach((x, i) => {
      assert.equal(x.gw, gw);
      near(x.cx, 124 + span * (i + 0.5) + (d[1 + 2 * i] - 0.5) * room, `JY${si + 1} exit ${i}`);
      assert.equal(x.pics[0], stepsOf(d[2 + 2 * i]));
      assert.equal(x.pics.includes('elev'), i === Math.floor(d[0] * m));
    });
  }
});

test('at every station the signs stay over the strip, in list order, without overlapping', () => {
  EXITS.forEach((list, si) => {
    const xs = exitsFor(si);
    assert.deepEqual(
      xs.map(({ j, e }) => [j, e]),
      list,
    );
    let right = X0;
    for (const x of xs) {
      const left = x.cx - x.gw / 2;
      assert.ok(left >= right - 1e-9, `JY${si + 1}: sign at ${left} overlaps ${right}`);
      right = left + x.gw;
      assert.ok(x.xs.every((px) => px - 33 >= 0 && px + 33 <= 1600));
    }
    assert.ok(right <= X0 + W + 1e-9, `JY${si + 1}: sign ends at ${right}`);
    assert.deepEqual(exitsFor(si), xs, 'the same station always gives the same exits');
  });
});

test('door side: the opposite doors open at every third station from JY01', () => {
  const opposite = EXITS.map((_, si) => si).filter(otherSide);
  assert.deepEqual(opposite, [0, 3, 6, 9, 12, 15, 18, 21, 24, 27]);
  assert.equal(otherSide(0), true);
  assert.equal(otherSide(1), false);
});

test('car strip: 1 to 11 on the inner loop, 11 to 1 on the outer, own car marked in place', () => {
  assert.deepEqual(carOrder(1), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]);
  assert.deepEqual(carOrder(-1), [11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1]);
  for (const [dir, car, pos] of [
    [1, 1, 0],
    [1, 4, 3],
    [-1, 4, 7],
    [-1, 11, 0],
    [-1, 1, 10],
  ]) {
    const html = platHTML({ dir }, car, 5, false);
    const cells = [...html.matchAll(/<div class="pc([^"]*)"[^>]*>(\d+)<\/div>/g)];
    assert.deepEqual(
      cells.map((c) => Number(c[2])),
      carOrder(dir),
    );
    assert.deepEqual(
      cells.map((c) => c[1].includes('me')),
      carOrder(dir).map((c) => c === car),
    );
    assert.ok(cells[0][1].includes('first') && cells.slice(1).every((c) => !c[1].includes('first')));
    const left = Number(html.match(/class="pme" style="left:([\d.]+)px"/)[1]);
    assert.ok(Math.abs(left + 20 - (124 + pos * cw + cw / 2)) < 0.001, `pointer for car ${car}, dir ${dir}`);
  }
});

test('door band texts and pictogram form follow the door side', () => {
  const rows = [
    [0, true, 'こちら側', '反対側のドアが開きます', 'Doors on the opposite side will open.'],
    [1, false, '反対側', 'こちら側のドアが開きます', 'Doors on this side will open.'],
  ];
  for (const [si, other, absent, j, e] of rows) {
    assert.equal(otherSide(si), other);
    const html = platHTML({ dir: 1 }, 3, si, other);
    assert.ok(html.includes(`<div class="jp">${j}</div><div>${e}</div>`));
    assert.ok(!html.includes(absent));
    assert.equal(/class="dic open"/.test(html), !other);
    assert.equal(html.includes('fill="#e2463c"'), other);
  }
});

test('every door pictogram clips its leaves with an identifier of its own', () => {
  const ids = [];
  for (const other of [false, true, false]) {
    const svg = doorIcon(other);
    const id = svg.match(/<clipPath id="(dc\d+)">/)[1];
    assert.equal((svg.match(/clip-path=/g) || []).length, 1);
    assert.ok(svg.includes(`<g clip-path="url(#${id})"><g class="lf l">`));
    assert.ok(svg.includes('<g class="lf r">'));
    ids.push(Number(id.slice(2)));
  }
  assert.deepEqual(ids, [ids[0], ids[0] + 1, ids[0] + 2]);
  const a = platHTML({ dir: 1 }, 1, 1, false).match(/id="(dc\d+)"/)[1];
  const b = platHTML({ dir: 1 }, 1, 1, false).match(/id="(dc\d+)"/)[1];
  assert.notEqual(a, b);
});

test('a station looks the same in both directions apart from the car strip', () => {
  const withoutStrip = (html) => html.replace(/^.*?<div class="pf">/, '').replace(/dc\d+/g, 'dc');
  for (const si of [0, 7, 16, 29]) {
    assert.equal(withoutStrip(platHTML({ dir: 1 }, 2, si, otherSide(si))), withoutStrip(platHTML({ dir: -1 }, 9, si, otherSide(si))));
  }
});

test('body order: strip, pointer, triangle, platform, each exit\'s tiles and posts then its sign, door band', () => {
  const html = platHTML({ dir: 1 }, 6, 2, false);
  const order = [...html.matchAll(/<div class="(pstrip|pme|ptri|pf|pic|pln|pg|db)"/g)].map((m) => m[1]);
  const exits = exitsFor(2)
    .map((x) => [...x.pics.flatMap(() => ['pic', 'pln']), 'pg'])
    .flat();
  assert.deepEqual(order, ['pstrip', 'pme', 'ptri', 'pf', ...exits, 'db']);
  const signs = [...html.matchAll(/<div class="pg" style="left:([\d.]+)px;width:([\d.]+)px"><b class="jp">([^<]+)<\/b><span>([^<]+)<\/span><\/div>/g)];
  assert.deepEqual(
    signs.map((s) => [s[3], s[4]]),
    EXITS[2],
  );
});

test('pictograms are 40-unit drawings in the one dark ink', () => {
  assert.deepEqual(Object.keys(ICON).sort(), ['elev', 'esc', 'stairs']);
  for (const svg of Object.values(ICON)) {
    assert.ok(svg.startsWith('<svg viewBox="0 0 40 40"'));
    const colours = new Set(svg.match(/#[0-9a-f]{3,6}/gi));
    assert.deepEqual([...colours], ['#1d2530']);
  }
});
