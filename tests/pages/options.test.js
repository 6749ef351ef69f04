import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import {
  readInt,
  readOptions,
  panelCount,
  panelTotal,
  carList,
  CARS,
  MAX_PANELS,
} from '../../pages/train/src/options.js';

test('whole numbers are read up to the first other character', () => {
  for (const [text, want] of [['3', 3], [' 3', 3], ['+4', 4], ['-5', -5], ['2.7', 2], ['3x', 3], ['x3', NaN], ['', NaN], ['- 3', NaN], ['9'.repeat(400), NaN]]) {
    assert.deepEqual(readInt(text), want, `readInt(${JSON.stringify(text)})`);
  }
});

test('a number too long to hold leaves car and seat at their defaults', () => {
  const o = readOptions(`car=${'7'.repeat(400)}&seat=${'5'.repeat(400)}`);
  assert.equal(o.base, 1);
  assert.equal(o.SEAT, 0);
  assert.deepEqual(carList(2, o), [1, 2]);
});

test('dim: decimal percent clamped to 0..80, unreadable is 0', () => {
  for (const [query, want] of [['', 0], ['dim=100', 80], ['dim=-5', 0], ['dim=abc', 0], ['dim=12.5', 12.5], ['dim=40&dim=10', 40], ['dim=&dim=30', 0], ['dim=%2030', 30]]) {
    assert.equal(readOptions(query).DIM, want, query);
  }
});

test('clock: only exactly "12" selects the 12-hour clock', () => {
  for (const [query, want] of [['clock=12', true], ['clock=24', false], ['clock=12h', false], ['clock=+12', false], ['', false], ['clock=12&clock=24', true]]) {
    assert.equal(readOptions(query).CLOCK12, want, query);
  }
});

test('cars: 0, negative or unreadable counts as absent', () => {
  for (const [query, want] of [['cars=3', 3], ['cars=2.7', 2], ['cars=0', null], ['cars=x', null], ['cars=', null], ['', null], ['cars=-2', null], ['cars=12', 12], ['cars=13', 12], ['cars=99999999999999999999', 12]]) {
    assert.equal(readOptions(query).cars, want, query);
  }
});

test('carset: invalid entries are dropped; none left counts as absent', () => {
  for (const [query, want] of [['carset=1,6,11', [1, 6, 11]], ['carset=0,12,x', null], ['carset=3,0,5x', [3, 5]], ['carset=%204', [4]], ['carset=', null]]) {
    assert.deepEqual(readOptions(query).carset, want, query);
  }
});

test('car and seat decide the base car and the rotation index', () => {
  const rows = [
    ['', false, 1, 0],
    ['car=10', true, 10, 9],
    ['car=0', true, 1, 0],
    ['car=abc', true, 1, 0],
    ['car=', false, 1, 0],
    ['car=15', true, 15, 14],
    ['car=10&seat=2', true, 10, 2],
    ['seat=2', false, 1, 2],
    ['seat=x', false, 1, 0],
    ['car=4&seat=x', true, 4, 0],
  ];
  for (const [query, hasCar, base, seat] of rows) {
    const o = readOptions(query);
    assert.deepEqual([o.hasCar, o.base, o.SEAT], [hasCar, base, seat], query);
  }
});

test('screen: only the known screen names', () => {
  for (const [query, want] of [['screen=arc', 'arc'], ['screen=loopE', 'loopE'], ['screen=info', 'info'], ['screen=map', null], ['', null]]) {
    assert.equal(readOptions(query).screen, want, query);
  }
});

test('panels follow the aspect rule: one per 16:9 share, halves up, 1 to 6', () => {
  const rows = [
    [1600, 900, 1],
    [3200, 900, 2],
    [4800, 900, 3],
    [2100, 900, 1], // 21:9
    [2400, 900, 2], // exactly 1.5 shares
    [2399, 900, 1],
    [1920, 1080, 1],
    [900, 1600, 1],
    [16000, 900, 6],
    [0, 0, 1],
  ];
  for (const [w, h, want] of rows) assert.equal(panelCount(w, h), want, `${w}x${h}`);
});

test('car lists from carset, from car, and the default front-to-back rule', () => {
  const opts = (query) => readOptions(query);
  assert.deepEqual(carList(3, opts('carset=1,6,11')), [1, 6, 11]);
  assert.deepEqual(carList(3, opts('carset=4')), [4, 4, 4]);
  assert.deepEqual(carList(2, opts('carset=1,6,11')), [1, 6]);
  assert.deepEqual(carList(5, opts('carset=2,3')), [2, 3, 2, 3, 2]);
  assert.deepEqual(carList(3, opts('car=10')), [10, 11, 1]);
  assert.deepEqual(carList(3, opts('car=15')), [4, 5, 6]);
  assert.deepEqual(carList(2, opts('carset=0,12,x&car=3')), [3, 4]);
  assert.deepEqual(carList(1, opts('')), [1]);
  assert.deepEqual(carList(2, opts('')), [1, CARS]);
});

test('middle cars are distinct, drawn at random and sorted', () => {
  const seen = new Set();
  let seed = 7;
  const random = () => ((seed = (seed * 16807) % 2147483647) - 1) / 2147483646;
  for (let run = 0; run < 200; run++) {
    for (const N of [3, 4, 6, 11]) {
      const cars = carList(N, readOptions(''), random);
      assert.equal(cars.length, N);
      assert.equal(cars[0], 1);
      assert.equal(cars[N - 1], 11);
      const middle = cars.slice(1, -1);
      assert.equal(new Set(middle).size, middle.length);
      assert.deepEqual([...middle].sort((a, b) => a - b), middle);
      for (const c of middle) assert.ok(c >= 2 && c <= 10);
      if (N === 3) seen.add(middle[0]);
    }
  }
  assert.equal(seen.size, 9, 'every middle car turns up');
});

test('more panels than cars repeat middle cars instead of running dry', () => {
  const cars = carList(14, readOptions(''));
  assert.equal(cars.length, 14);
  assert.deepEqual([cars[0], cars[13]], [1, 11]);
});

test('the panels the host hands over are shown as handed, whatever the window and without drawing', () => {
  const noDraw = () => assert.fail('a page given its cars drew middle cars itself');
  // [query the host writes, window width, height, panels, cars, seat]
  const rows = [
    ['cars=1&carset=1&seat=0', 1920, 1080, 1, [1], 0],
    ['cars=1&carset=1&seat=0', 3840, 1080, 1, [1], 0],
    ['cars=2&carset=8%2C11&seat=1', 1920, 1080, 2, [8, 11], 1],
    ['cars=3&carset=1%2C5%2C11&clock=12&dim=35&seat=0', 800, 450, 3, [1, 5, 11], 0],
    ['cars=2&carset=11%2C1&seat=10', 0, 0, 2, [11, 1], 10],
  ];
  for (const [query, w, h, total, cars, seat] of rows) {
    const o = readOptions(query);
    assert.equal(panelTotal(o, w, h), total, `${query} at ${w}x${h}`);
    assert.deepEqual(carList(total, o, noDraw), cars, query);
    assert.equal(o.SEAT, seat, query);
  }
});

test('a page opened by hand chooses its panels from the shape of its window', () => {
  for (const [w, h, want] of [[1600, 900, 1], [3200, 900, 2], [2400, 900, 2], [16000, 900, 6]]) {
    const o = readOptions('');
    assert.equal(panelTotal(o, w, h), want, `${w}x${h}`);
    assert.equal(panelTotal(o, w, h), panelCount(w, h), `${w}x${h}`);
  }
});

test('the length of the train and the most panels of a window agree with the host', () => {
  const header = (name) => readFileSync(new URL(`../../host/core/${name}`, import.meta.url), 'utf8');
  const constant = (text, name) => Number(new RegExp(`constexpr int ${name} = (\\d+);`).exec(text)?.[1]);
  assert.equal(constant(header('cars.h'), 'CARS'), CARS);
  assert.equal(constant(header('geometry.h'), 'mostPanelsPerWindow'), MAX_PANELS);
});
