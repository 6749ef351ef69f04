import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DWELL, DWELL_BIG, SOON, wrap, buildLoop, LOOPS, CYCLE, getState, mins } from '../../pages/train/src/clock.js';

test('timing constants', () => {
  assert.deepEqual([DWELL, DWELL_BIG, SOON], [25000, 35000, 22000]);
});

test('wrap maps any whole number onto a station index', () => {
  for (const [i, want] of [[0, 0], [29, 29], [30, 0], [31, 1], [-1, 29], [-30, 0], [-31, 29], [95, 5]]) {
    assert.equal(wrap(i), want, `wrap(${i})`);
  }
});

test('the telling rows of the loop table', () => {
  const rows = [
    [0, 0, 0, 1, 95000, 25000, 0],
    [0, 3, 3, 4, 75000, 35000, 335000],
    [0, 29, 29, 0, 75000, 35000, 3410000],
    [1, 0, 0, 29, 75000, 25000, 0],
    [1, 5, 25, 24, 85000, 35000, 565000],
    [1, 6, 24, 23, 135000, 25000, 685000],
    [1, 29, 1, 0, 95000, 35000, 3390000],
  ];
  for (const [loop, k, from, to, travel, dwell, start] of rows) {
    assert.deepEqual(LOOPS[loop].legs[k], { from, to, travel, dwell, start }, `loop ${loop} leg ${k}`);
  }
});

test('each loop lasts 58 min 40 s and a cycle 1 h 57 min 20 s', () => {
  assert.deepEqual(LOOPS.map((l) => l.dir), [1, -1]);
  for (const loop of LOOPS) {
    assert.equal(loop.legs.length, 30);
    assert.equal(loop.len, 3520000);
    assert.equal(loop.legs.reduce((s, l) => s + l.travel, 0), 2710000);
    assert.equal(loop.legs.reduce((s, l) => s + l.dwell, 0), 810000);
  }
  assert.equal(CYCLE, 7040000);
  assert.deepEqual(buildLoop(-1), LOOPS[1]);
  assert.equal(86400000 % CYCLE, 1920000);
});

test('a stretch takes the same time in both directions', () => {
  const inner = new Map(LOOPS[0].legs.map((l) => [`${l.from}-${l.to}`, l.travel]));
  for (const l of LOOPS[1].legs) assert.equal(l.travel, inner.get(`${l.to}-${l.from}`));
});

const cases = [
  {
    now: 0,
    want: { dir: 1, from: 0, to: 1, phase: 'next', p: 0 },
    eta: [0, 95000, 210000, 310000, 410000, 535000],
    O: [0, 1, 2],
  },
  { now: 73000, want: { dir: 1, from: 0, to: 1, phase: 'next' }, eta: [0, 22000] },
  { now: 73001, want: { dir: 1, from: 0, to: 1, phase: 'soon' }, eta: [0, 21999] },
  { now: 95000, want: { dir: 1, from: 1, to: 1, phase: 'now', p: 0 }, eta: [0, 115000], O: [1, 2] },
  { now: 120000, want: { dir: 1, from: 1, to: 2, phase: 'next', p: 0 }, eta: [0, 90000] },
  { now: 3485000, want: { dir: 1, from: 0, to: 0, phase: 'now', p: 0 }, eta: [0, 130000], O: [0, 1] },
  { now: 3520000, want: { dir: -1, from: 0, to: 29, phase: 'next', p: 0 }, eta: [0, 75000], O: [0, 29, 28] },
  { now: 1735689600000, want: { dir: -1, from: 12, to: 11, phase: 'next' }, eta: [0, 55000], O: [12, 11] },
];

test('train state at the edge times', () => {
  for (const { now, want, eta, O } of cases) {
    const st = getState(now);
    for (const [key, value] of Object.entries(want)) assert.equal(st[key], value, `${key} at ${now}`);
    assert.deepEqual(st.eta.slice(0, eta.length), eta, `eta at ${now}`);
    if (O) assert.deepEqual(st.O.slice(0, O.length), O, `O at ${now}`);
    assert.equal(st.O.length, 30);
    assert.equal(new Set(st.O).size, 30);
    assert.equal(st.eta.length, 16);
    assert.ok(st.p >= 0 && st.p < 1);
  }
});

test('1 January 2025 is 60 s into the 115 s run Ikebukuro to Ōtsuka', () => {
  const st = getState(1735689600000);
  assert.ok(Math.abs(st.p - 60000 / 115000) < 1e-12);
  assert.equal(st.p.toFixed(4), '0.5217');
});

test('one whole cycle later the state is the same', () => {
  for (const now of [0, 95000, 3485000, 5760000]) assert.deepEqual(getState(now + CYCLE), getState(now));
});

test('eta counts on in the current direction past the turn at Tōkyō', () => {
  // Standing at Tōkyō at the end of the inner loop: the counts continue as if round again.
  const st = getState(3485000);
  const legs = LOOPS[0].legs;
  assert.equal(st.eta[2] - st.eta[1], legs[0].dwell + legs[1].travel);
  for (let j = 2; j < 16; j++) assert.ok(st.eta[j] > st.eta[j - 1]);
});

test('the state walks continuously: the arrival time only ever counts down within a leg', () => {
  let prev = getState(0);
  for (let now = 1000; now < CYCLE; now += 1000) {
    const st = getState(now);
    if (st.O[1] === prev.O[1] && st.dir === prev.dir) assert.equal(st.eta[1], prev.eta[1] - 1000, `at ${now}`);
    prev = st;
  }
});

test('mins rounds to the nearest minute, halves up, never below 1', () => {
  for (const [ms, want] of [[0, 1], [29999, 1], [89999, 1], [90000, 2], [149999, 2], [150000, 3], [600000, 10]]) {
    assert.equal(mins(ms), want, `mins(${ms})`);
  }
});
