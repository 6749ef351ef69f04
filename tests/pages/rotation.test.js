// The body rotation's decisions: pools, the type of a panel at a moment, the language
// switch, the screen option and the render key that decides when a body is drawn again.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { S } from '../../pages/train/src/data.js';
import { getState, LOOPS, CYCLE } from '../../pages/train/src/clock.js';
import {
  TYPES,
  POOLS,
  UNKNOWN,
  poolFor,
  typeFor,
  renderKey,
  screenOption,
  unknownHTML,
  screenOf,
} from '../../pages/train/src/rotation.js';
import { SCREENS } from '../../pages/train/src/screens.js';
import { infoBlock as noticeBlock, infoPage as noticePage } from '../../pages/train/src/info.js';

const station = (e) => S.findIndex((s) => s.e === e);

// A train state with just the fields the rotation reads.
function state(phase, target, { dir = 1, eta1 = 120000 } = {}) {
  const from = phase === 'now' ? target : target - dir;
  return { phase, dir, from, to: target, eta: [0, eta1] };
}

test('pools by phase and by whether the target station has connecting lines', () => {
  const rows = [
    ['next', 'Shinjuku', ['arc', 'loop', 'info']],
    ['next', 'Mejiro', ['arc', 'loop', 'info']],
    ['soon', 'Shinjuku', ['plat', 'xfer', 'arc']],
    ['soon', 'Mejiro', ['plat', 'arc', 'loop']],
    ['soon', 'Shin-Ōkubo', ['plat', 'arc', 'loop']],
    ['now', 'Tōkyō', ['arc', 'loop', 'xfer', 'info']],
    ['now', 'Shin-Ōkubo', ['arc', 'loop', 'info']],
  ];
  for (const [phase, name, want] of rows) {
    assert.deepEqual(poolFor(state(phase, station(name))), want, `${phase} at ${name}`);
  }
  // While running, the target is the station ahead, not the one just left.
  const leaving = { phase: 'soon', dir: -1, from: station('Shinjuku'), to: station('Shin-Ōkubo'), eta: [0, 9000] };
  assert.deepEqual(poolFor(leaving), ['plat', 'arc', 'loop']);
});

test('the worked example: panels 0, 1 and 2 at 0, 8,000 and 24,000 ms', () => {
  const at = (now) => [0, 1, 2].map((i) => typeFor(getState(now), now, i));
  assert.equal(getState(0).phase, 'next');
  assert.deepEqual(at(0), ['arc', 'loop', 'info']);
  assert.deepEqual(at(8000), ['loop', 'info', 'arcE']);
  assert.equal(typeFor(getState(24000), 24000, 0), 'arcE');
  // The type holds for the whole screen beat.
  assert.deepEqual(at(7999), at(0));
});

test('the maps switch language every second time round the pool, whatever the pool size', () => {
  const rows = [
    // phase, target, rotation index, screen beats 0.. -> types
    ['next', 'Kanda', 0, ['arc', 'loop', 'info', 'arcE', 'loopE', 'info', 'arc']],
    ['soon', 'Mejiro', 0, ['plat', 'arc', 'loop', 'plat', 'arcE', 'loopE', 'plat']],
    ['soon', 'Shinjuku', 1, ['xfer', 'arc', 'plat', 'xfer', 'arcE', 'plat', 'xfer']],
    ['now', 'Shinjuku', 0, ['arc', 'loop', 'xfer', 'info', 'arcE', 'loopE', 'xfer', 'info', 'arc']],
  ];
  for (const [phase, name, i, want] of rows) {
    const st = state(phase, station(name));
    const got = want.map((_, b) => typeFor(st, b * 8000, i));
    assert.deepEqual(got, want, `${phase} at ${name}, index ${i}`);
  }
});

test('negative and large rotation indices and times stay in the pool and keep the language rule', () => {
  const st = state('next', station('Kanda'));
  // k = -1: last entry of the pool, and floor(-1 / 3) = -1 is odd.
  assert.equal(typeFor(st, 0, -1), 'info');
  assert.equal(typeFor(st, 0, -3), 'arcE');
  assert.equal(typeFor(st, 0, -6), 'arc');
  const late = Date.UTC(2031, 0, 1);
  for (let i = 0; i < 5; i++) assert.ok(POOLS.next.xfer.concat(['arcE', 'loopE']).includes(typeFor(st, late, i)));
});

test('a phase change within a screen beat switches at once to the new pool at the same k', () => {
  const target = station('Shinjuku');
  const now = 5 * 8000 + 3000; // k = 5 for rotation index 0
  assert.equal(typeFor(state('next', target), now, 0), 'info'); // 5 mod 3 = 2
  assert.equal(typeFor(state('soon', target), now, 0), 'arcE'); // entry 2, second round
  assert.equal(typeFor(state('now', target), now, 0), 'loopE'); // 5 mod 4 = 1, second round
});

test('consecutive rotation indices never share a screen while the pool has room for them', () => {
  const step = 1000;
  for (let now = 0; now < CYCLE; now += step) {
    const st = getState(now);
    const m = poolFor(st).length;
    for (const panels of [3, m]) {
      const base = Math.floor(now / 1777) % 7; // the leftmost seat varies too
      const shown = Array.from({ length: panels }, (_, j) => typeFor(st, now, base + j).replace(/E$/, ''));
      assert.equal(new Set(shown).size, panels, `at ${now}: ${shown}`);
    }
  }
});

test('the screen option fixes the type: no language switch, xfer even without lines', () => {
  for (const type of TYPES) {
    const screen = screenOption(`?screen=${type}`);
    assert.deepEqual(screen, { type });
    for (let b = 0; b < 8; b++) assert.equal(typeFor(state('now', station('Mejiro')), b * 8000, b, screen), type);
  }
  assert.equal(screenOption(''), null);
  assert.equal(screenOption('?screen='), null);
  assert.equal(screenOption('?cars=2'), null);
  assert.deepEqual(screenOption('?screen=Plat'), { type: UNKNOWN });
  assert.deepEqual(screenOption('?screen=plat%20'), { type: UNKNOWN });
  // A key that occurs twice counts with its first value.
  assert.deepEqual(screenOption('?screen=loop&screen=arc'), { type: 'loop' });
});

test('render keys: made of type, from, to, direction and phase, plus minutes on maps and the notice on info', () => {
  const st = { phase: 'next', dir: -1, from: 4, to: 3, eta: [0, 150000] };
  const now = 70000; // notice block 1, page 1
  assert.equal(noticeBlock(now), 1);
  assert.equal(noticePage(now), 1);
  const want = {
    arc: 'arc|4|3|-1|next|3',
    arcE: 'arcE|4|3|-1|next|3',
    loop: 'loop|4|3|-1|next|3',
    loopE: 'loopE|4|3|-1|next|3',
    plat: 'plat|4|3|-1|next',
    xfer: 'xfer|4|3|-1|next',
    info: 'info|4|3|-1|next|1|1',
  };
  for (const type of TYPES) assert.equal(renderKey(type, st, now), want[type], type);
  const keys = new Set(TYPES.map((type) => renderKey(type, st, now)));
  assert.equal(keys.size, TYPES.length);
});

test('render keys stay equal while nothing shown changes and differ when it does, within one beat', () => {
  // Tokyo to Kanda: the next station's count turns from 2 to 1 minute 5 s into the run.
  const key = (type, now) => renderKey(type, getState(now), now);
  for (const type of TYPES) assert.equal(key(type, 100), key(type, 3900), `${type}: nothing changed`);
  for (const type of ['arc', 'arcE', 'loop', 'loopE']) assert.notEqual(key(type, 4900), key(type, 5100), `${type}: 2 min to 1 min`);
  for (const type of ['plat', 'xfer', 'info']) assert.equal(key(type, 4900), key(type, 5100), `${type}: minutes are not shown`);
  assert.notEqual(key('info', 3900), key('info', 4100), 'info: next notice page');
  assert.notEqual(key('info', 63900), key('info', 64100), 'info: next notice block');

  // The phase turns from next to soon 22 s before the arrival: every type is drawn anew.
  const leg = LOOPS[0].legs[0];
  const before = leg.travel - 22000 - 50;
  for (const type of TYPES) assert.notEqual(key(type, before), key(type, before + 100), `${type}: next to soon`);
});

test('a body is drawn at most a few times per screen beat, all round the timetable', () => {
  let worst = 0;
  for (const i of [0, 1, 2, 3]) {
    let last = null;
    let beatNo = -1;
    let count = 0;
    for (let now = 0; now < CYCLE; now += 100) {
      const st = getState(now);
      const b = Math.floor(now / 8000);
      if (b !== beatNo) {
        worst = Math.max(worst, count);
        beatNo = b;
        count = 0;
      }
      const key = renderKey(typeFor(st, now, i), st, now);
      if (key !== last) count++;
      last = key;
    }
  }
  // The beat itself, a notice page, a phase or station change and a minute count.
  assert.ok(worst <= 4, `worst beat: ${worst} rebuilds`);
});

test('a mistyped screen name lists the names that work and is drawn once', () => {
  const html = unknownHTML();
  for (const type of TYPES) assert.ok(html.includes(`<b>screen=${type}</b>`), type);
  const unknown = { type: UNKNOWN };
  const keys = [0, 8000, 64000, 9e5].map((now) => renderKey(typeFor(getState(now), now, 0, unknown), getState(now), now));
  assert.deepEqual(new Set(keys).size, 1);
});

test('the screen registry: one declaration per type, and the pools and language forms name declared screens', () => {
  assert.equal(new Set(TYPES).size, SCREENS.length, 'types are unique');
  for (const screen of SCREENS) {
    assert.equal(screenOf(screen.type), screen);
    assert.ok(screen.shows && typeof screen.html === 'function', screen.type);
    if (screen.english) assert.ok(TYPES.includes(screen.english), `${screen.type}: ${screen.english}`);
  }
  for (const [phase, pools] of Object.entries(POOLS)) {
    for (const [kind, pool] of Object.entries(pools)) {
      for (const type of pool) assert.ok(TYPES.includes(type), `${phase}.${kind}: ${type}`);
    }
  }
});
