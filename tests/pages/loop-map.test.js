// The loop map without a document: track geometry, the train marker and the markup.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  LPG,
  SPX,
  onTop,
  loopX,
  loopS,
  loopPt,
  loopMarker,
  loopHTML,
  kanjiColumns,
  kanjiSize,
  englishName,
} from '../../pages/train/src/loop.js';
import { S, n, BIG } from '../../pages/train/src/data.js';
import { LOOPS, getState, mins } from '../../pages/train/src/clock.js';

const { PI } = Math;
const EPS = 1e-6;

function near(actual, want, what, eps = EPS) {
  assert.ok(Math.abs(actual - want) <= eps, `${what}: ${actual} is not ${want}`);
}

// Angles compared round the circle, so 270 and -90 are the same heading.
function sameAngle(actual, want, what) {
  const d = ((((actual - want) % 360) + 540) % 360) - 180;
  assert.ok(Math.abs(d) <= 1e-6, `${what}: ${actual} degrees is not ${want}`);
}

function nearPoint(actual, [x, y, a], what) {
  near(actual.x, x, `${what} x`);
  near(actual.y, y, `${what} y`);
  sameAngle(actual.a, a, `${what} a`);
}

const BOTTOM0 = 1340 + 82 * PI; // path position where the bottom straight begins

test('the track geometry', () => {
  assert.deepEqual(
    { xL: LPG.xL, xR: LPG.xR, yT: LPG.yT, yB: LPG.yB, r: LPG.r, cy: LPG.cy, L: LPG.L },
    { xL: 130, xR: 1470, yT: 206, yB: 370, r: 82, cy: 288, L: 1340 },
  );
  near(LPG.P, 2680 + 164 * PI, 'P');
  near(LPG.P, 3195.22, 'P to two places', 0.005);
  near(SPX, 84.2857, 'SPX', 1e-4);
});

test('stations: which straight, x and path position', () => {
  // [idx, on top, x, s]
  const rows = [
    [1, true, 1390, 80], // JY02
    [15, true, 210, 1260], // JY16
    [16, false, 210, BOTTOM0 + 80], // JY17
    [29, false, 210 + 13 * SPX, BOTTOM0 + 80 + 13 * SPX], // JY30
    [0, false, 1390, BOTTOM0 + 1260], // JY01
  ];
  for (const [idx, top, x, s] of rows) {
    const name = `JY${String(idx + 1).padStart(2, '0')}`;
    assert.equal(onTop(idx), top, `${name} on top`);
    near(loopX(idx), x, `${name} x`);
    near(loopS(idx), s, `${name} s`);
  }
  near(loopX(29), 1305.71, 'JY30 x to two places', 0.005);
  const topCount = S.filter((_, idx) => onTop(idx)).length;
  assert.equal(topCount, 15);
});

test('neighbours are SPX apart on a straight, and the legs across an end are 417.61 long', () => {
  const { P } = LPG;
  for (let idx = 0; idx < n; idx++) {
    const next = (idx + 1) % n;
    const d = (loopS(next) - loopS(idx) + P) % P;
    const across = idx === 15 || idx === 0;
    near(d, across ? 160 + 82 * PI : SPX, `leg ${idx} to ${next}`);
  }
  near(160 + 82 * PI, 417.61, 'the long leg to two places', 0.005);
});

test('loopPt on each piece of the track, below zero and beyond one lap', () => {
  const { P } = LPG;
  const q = 41 * PI; // a quarter round an end
  // [s, x, y, a]
  const rows = [
    [0, 1470, 206, 180],
    [500, 970, 206, 180],
    [1340, 130, 206, 180],
    [1340 + q, 48, 288, 90],
    [1340 + q / 2, 130 - 82 * Math.sin(PI / 4), 288 - 82 * Math.cos(PI / 4), 135],
    [BOTTOM0, 130, 370, 0],
    [BOTTOM0 + 100, 230, 370, 0],
    [BOTTOM0 + 1340, 1470, 370, 0],
    [BOTTOM0 + 1340 + q, 1552, 288, -90],
    [BOTTOM0 + 1340 + 1.5 * q, 1470 + 82 * Math.sin(PI * 0.75), 288 + 82 * Math.cos(PI * 0.75), -135],
    [-q, 1552, 288, -90],
    [-q / 2, 1470 + 82 * Math.sin(PI * 0.75), 288 + 82 * Math.cos(PI * 0.75), -135],
    [-P, 1470, 206, 180],
    [P, 1470, 206, 180],
    [P + 500, 970, 206, 180],
    [3 * P + BOTTOM0 + 100, 230, 370, 0],
    [-2 * P + 1340 + q, 48, 288, 90],
  ];
  for (const [s, x, y, a] of rows) nearPoint(loopPt(s), [x, y, a], `s = ${s}`);
});

test('loopPt runs round the loop without a jump, heading the way it moves', () => {
  const { P } = LPG;
  const ds = 0.5;
  let prev = loopPt(0);
  for (let s = ds; s <= P + ds; s += ds) {
    const pt = loopPt(s);
    const dx = pt.x - prev.x;
    const dy = pt.y - prev.y;
    near(Math.hypot(dx, dy), ds, `step to ${s}`, 1e-3);
    sameAngleLoose(Math.atan2(dy, dx) * (180 / PI), (prev.a + pt.a) / 2, prev.a, pt.a, s);
    prev = pt;
  }
});

// The heading of a short chord lies between the headings at its two ends.
function sameAngleLoose(chord, mid, a0, a1, s) {
  const d = (x, y) => Math.abs(((((x - y) % 360) + 540) % 360) - 180);
  assert.ok(d(chord, a0) <= 0.5 && d(chord, a1) <= 0.5, `heading near s = ${s}: chord ${chord}, ends ${a0} and ${a1}`);
}

// A running state between two stations, as much of the leg done as p says.
function running(from, to, dir, p) {
  return { dir, from, to, phase: 'next', p, eta: [] };
}

test('loopMarker: standing, running along a straight and round the ends', () => {
  const mid16 = (loopX(16) + loopX(17)) / 2;
  // [state, x, y, a]
  const rows = [
    // halfway from JY16 to JY17 on the inner loop: the leftmost point, heading down
    [running(15, 16, 1, 0.5), 48, 288, 90],
    // the same leg the other way heads up
    [running(16, 15, -1, 0.5), 48, 288, -90],
    // direction -1 on the bottom straight points left
    [running(17, 16, -1, 0.5), mid16, 370, 180],
    // direction +1 on the bottom straight points right
    [running(16, 17, 1, 0.5), mid16, 370, 0],
    // direction +1 on top points left, direction -1 right
    [running(1, 2, 1, 0.25), 1390 - SPX / 4, 206, 180],
    [running(2, 1, -1, 0.25), 1390 - SPX * 0.75, 206, 0],
    // across the right end: Tōkyō to Kanda goes up, Kanda to Tōkyō comes down
    [running(0, 1, 1, 0.5), 1552, 288, -90],
    [running(1, 0, -1, 0.5), 1552, 288, 90],
    // at the very start and end of a leg the marker is on the stations
    [running(0, 1, 1, 0), 1390, 370, 0],
    [running(0, 1, 1, 1), 1390, 206, 180],
    [running(15, 16, 1, 1), 210, 370, 0],
    // standing is never turned, even where a running train would point left
    [{ dir: -1, from: 20, to: 20, phase: 'now', p: 0 }, loopX(20), 370, 0],
    [{ dir: 1, from: 7, to: 7, phase: 'now', p: 0 }, loopX(7), 206, 0],
  ];
  for (const [st, x, y, a] of rows) nearPoint(loopMarker(st), [x, y, a], JSON.stringify(st));
  assert.equal(loopMarker({ dir: -1, from: 20, to: 20, phase: 'now', p: 0 }).a, 0);
});

test('loopMarker follows the clock: on the leg, moving forward, at even pace', () => {
  const { P } = LPG;
  for (const loop of LOOPS) {
    for (const leg of [loop.legs[0], loop.legs[15], loop.legs[22]]) {
      const t0 = (loop.dir > 0 ? 0 : LOOPS[0].len) + leg.start;
      let prevS = null;
      for (let i = 0; i < 10; i++) {
        const f = i / 10;
        const st = getState(t0 + f * leg.travel);
        assert.equal(st.from, leg.from);
        const m = loopMarker(st);
        const sa = loopS(leg.from);
        const legLen = loop.dir > 0 ? (loopS(leg.to) - sa + P) % P : (sa - loopS(leg.to) + P) % P;
        const s = sa + loop.dir * legLen * st.p;
        nearPoint(m, [loopPt(s).x, loopPt(s).y, loopPt(s).a + (loop.dir > 0 ? 0 : 180)], `t ${t0 + f * leg.travel}`);
        if (prevS !== null) near((loop.dir * (s - prevS) + P) % P, legLen * 0.1, 'even pace', 1e-3);
        prevS = s;
      }
    }
  }
});

// ---- markup ----

const attrs = (tag) => Object.fromEntries([...tag.matchAll(/([\w-]+)="([^"]*)"/g)].map((m) => [m[1], m[2]]));
const circles = (html) => [...html.matchAll(/<circle [^>]*>/g)].map((m) => attrs(m[0]));
const texts = (html) => [...html.matchAll(/<text ([^>]*)>([^<]*)<\/text>/g)].map((m) => ({ ...attrs(m[1]), text: m[2] }));
const stationCircles = (html) => circles(html).filter((c) => c.cx !== undefined);

// Where each station's mark sits in the markup, keyed by x and y to two places.
function markAt(html, idx) {
  const p = loopPt(loopS(idx));
  const key = (x, y) => `${Math.round(x * 100) / 100},${Math.round(y * 100) / 100}`;
  return stationCircles(html).filter((c) => key(+c.cx, +c.cy) === key(p.x, p.y));
}

function legState(dir, k, phase) {
  const loop = LOOPS[dir > 0 ? 0 : 1];
  const leg = loop.legs[k];
  const base = dir > 0 ? 0 : LOOPS[0].len;
  const t = base + leg.start + (phase === 'now' ? leg.travel + 1000 : phase === 'soon' ? leg.travel - 1000 : 1000);
  const st = getState(t);
  assert.equal(st.phase, phase);
  return st;
}

test('minute circles: thirteen ahead, the next in yellow, dots for the rest', () => {
  for (const dir of [1, -1]) {
    for (const phase of ['next', 'soon', 'now']) {
      for (const k of [0, 7, 15, 29]) {
        const st = legState(dir, k, phase);
        const html = loopHTML(st, k % 2 === 0);
        const what = `dir ${dir} leg ${k} ${phase}`;
        const big = stationCircles(html).filter((c) => c.r === '22');
        const dots = stationCircles(html).filter((c) => c.r === '11');
        assert.equal(big.length, 13, what);
        assert.equal(dots.length, phase === 'now' ? 16 : 17, what);
        assert.equal(big.filter((c) => c.fill === '#f4d43a').length, 1, what);
        for (const c of big) assert.deepEqual([c.stroke, c['stroke-width']], ['#3a3d44', '2'], what);
        for (const c of dots) assert.equal(c.fill, '#fff', what);

        // the j-th station ahead carries its minutes; the yellow one is the next
        for (let j = 1; j <= 29; j++) {
          const idx = (st.from + dir * j + 2 * n) % n;
          const at = markAt(html, idx);
          assert.equal(at.length, 1, `${what}: one mark at station ${idx}`);
          assert.equal(at[0].r, j <= 13 ? '22' : '11', `${what}: station ${idx}, ${j} ahead`);
          if (j === 1) assert.equal(at[0].fill, '#f4d43a', what);
        }
        assert.equal(markAt(html, st.from).length, phase === 'now' ? 0 : 1, `${what}: the station at hand`);

        const counts = texts(html);
        assert.deepEqual(
          counts.map((t) => t.text),
          Array.from({ length: n }, (_, idx) => (dir > 0 ? (idx - st.from + n) % n : (st.from - idx + n) % n))
            .filter((j) => j >= 1 && j <= 13)
            .map((j) => String(mins(st.eta[j]))),
          what,
        );
        for (const t of counts) {
          assert.deepEqual([t['text-anchor'], t['font-size'], t['font-weight'], t.fill], ['middle', '26', '700', '#1b1e24']);
        }
      }
    }
  }
});

test('with direction -1 from Tōkyō, Yūrakuchō is the yellow next station', () => {
  const st = { dir: -1, from: 0, to: 29, phase: 'next', p: 0.3, eta: Array.from({ length: 16 }, (_, j) => j * 60000) };
  const yellow = stationCircles(loopHTML(st, true)).filter((c) => c.fill === '#f4d43a');
  const p = loopPt(loopS(29));
  assert.deepEqual(yellow.map((c) => [+c.cx, +c.cy]), [[Math.round(p.x * 100) / 100, p.y]]);
});

test('the marker: a square while standing, a chevron while running, never placed by the markup', () => {
  const standing = loopHTML(legState(1, 3, 'now'), false);
  const moving = loopHTML(legState(1, 3, 'next'), true);
  for (const html of [standing, moving]) {
    const groups = html.match(/<g class="lm">/g);
    assert.equal(groups?.length, 1);
    assert.doesNotMatch(html, /class="lm"[^>]*transform/);
    // drawn after every station, so it lies on top of them
    assert.ok(html.indexOf('class="lm"') > html.lastIndexOf('<circle cx='));
  }
  const lm = (html) => html.slice(html.indexOf('<g class="lm">'), html.indexOf('</g>') + 4);
  assert.equal(
    lm(standing),
    '<g class="lm"><rect x="-20" y="-20" width="40" height="40" rx="5" fill="#a8121a" stroke="#fff" stroke-width="3"/><circle r="7" fill="#fff"/></g>',
  );
  assert.equal(
    lm(moving),
    '<g class="lm"><polygon points="-10,-28 14,0 -10,28 -26,28 -2,0 -26,-28" fill="#a8121a" stroke="#fff" stroke-width="3" stroke-linejoin="round"/></g>',
  );
});

test('track and direction chevrons', () => {
  for (const [dir, left, right] of [
    [1, 297, 279],
    [-1, 279, 297],
  ]) {
    const html = loopHTML(legState(dir, 4, 'next'), true);
    assert.match(html, /^<svg class="lp" width="1600" height="610" viewBox="0 0 1600 610">/);
    assert.ok(html.includes('<path d="M1470 206H130A82 82 0 0 0 130 370H1470A82 82 0 0 0 1470 206Z" fill="none" stroke="#4dab2c" stroke-width="64"/>'));
    assert.ok(
      html.includes(`<path d="M16 288L48 ${left}L80 288M1520 288L1552 ${right}L1584 288" fill="none" stroke="#fff" stroke-width="3"/>`),
      `chevrons for direction ${dir}`,
    );
  }
});

const divs = (html, cls) =>
  [...html.matchAll(/<div class="([^"]*)" style="([^"]*)">(.*?)<\/div>(?=<div class="(?:l[ej]|foot))/g)]
    .map((m) => ({ cls: m[1].split(' '), style: m[2], body: m[3] }))
    .filter((d) => d.cls.includes(cls));

test('English labels: placement, the one two-line name, weight for the hubs, footnote', () => {
  const html = loopHTML(legState(1, 10, 'next'), true);
  const labels = divs(html, 'le');
  assert.equal(labels.length, n);
  labels.forEach((lab, idx) => {
    const x = loopX(idx);
    const r2 = (v) => Math.round(v * 100) / 100;
    if (onTop(idx)) {
      assert.deepEqual(lab.cls.filter((c) => c !== 'big'), ['le']);
      assert.equal(lab.style, `left:${r2(x - 6)}px;bottom:438px`);
    } else {
      assert.deepEqual(lab.cls.filter((c) => c !== 'big'), ['le', 'b']);
      assert.equal(lab.style, `right:${r2(1600 - x - 6)}px;top:404px`);
    }
    assert.equal(lab.cls.includes('big'), BIG.has(idx), S[idx].e);
    assert.equal(lab.body, idx === 25 ? 'Takanawa<br>Gateway' : S[idx].e);
  });
  assert.equal(englishName('Nishi-Nippori'), 'Nishi-Nippori');
  assert.equal(englishName('Takanawa Gateway'), 'Takanawa<br>Gateway');
  assert.equal(englishName('Twelve chars'), 'Twelve chars');
  assert.ok(html.endsWith('<div class="foot">Transfer and waiting times are not included. Times may differ by train.</div>'));
  assert.doesNotMatch(html, /class="[^"]*\bjp\b/);
});

test('Japanese labels: columns, stacked characters, sizes, placement, footnote', () => {
  const html = loopHTML(legState(-1, 10, 'now'), false);
  const labels = divs(html, 'lj');
  assert.equal(labels.length, n);
  labels.forEach((lab, idx) => {
    const top = onTop(idx);
    assert.ok(lab.cls.includes('jp'));
    assert.equal(lab.cls.includes('big'), BIG.has(idx), S[idx].k);
    const size = Math.round(kanjiSize(S[idx].k, top) * 100) / 100;
    const place = top ? 'bottom:442px' : 'top:408px';
    assert.equal(lab.style, `left:${Math.round(loopX(idx) * 100) / 100}px;${place};font-size:${size}px`);
    const cols = [...lab.body.matchAll(/<div class="vc">(.*?)<\/div>/g)].map((m) => [...m[1].matchAll(/<span>(.)<\/span>/gu)].map((c) => c[1]).join(''));
    const want = idx === 25 ? ['高輪', 'ゲ｜トウェイ'] : [S[idx].k];
    assert.deepEqual(cols, want);
  });
  assert.ok(html.endsWith('<div class="foot jp">のりかえ、待合せ時間は含まれません。電車により多少時間が異なります。</div>'));
});

test('Japanese text sizes for three-, four- and eight-character names', () => {
  // [name, on top, size]
  const rows = [
    ['秋葉原', true, 36],
    ['代々木', false, 36],
    ['東京', false, 36],
    ['西日暮里', true, 160 / 4 / 1.14],
    ['高田馬場', true, 160 / 4 / 1.14],
    ['新大久保', true, 160 / 4 / 1.14],
    ['高輪ゲートウェイ', false, 148 / 6 / 1.14],
  ];
  for (const [k, top, size] of rows) near(kanjiSize(k, top), size, k);
  near(kanjiSize('西日暮里', true), 35.09, 'four characters to two places', 0.005);
  near(kanjiSize('高輪ゲートウェイ', false), 21.64, 'eight characters to two places', 0.005);
  assert.deepEqual(kanjiColumns('高輪ゲートウェイ'), [['高', '輪'], [...'ゲートウェイ']]);
  assert.deepEqual(kanjiColumns('あいうえお'), [[...'あいうえお']]);
});

test('the markup follows the state only: same state, same text', () => {
  const st = legState(1, 12, 'soon');
  assert.equal(loopHTML(st, true), loopHTML({ ...st }, true));
  assert.notEqual(loopHTML(st, true), loopHTML(st, false));
});
